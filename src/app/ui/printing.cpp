#include "app/ui/printing.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QPrinter>

#include "core/base/text.h"
#include "core/model/app_settings.h"
#include "app/print/print_output.h"
#include "app/ui/app_context.h"
#include "app/ui/dialogs.h"

namespace velm::app {

QFont listingFont() {
  static const QFont font = [] {
    for (const char* family : {"Noto Sans Mono CJK SC", "Noto Sans Mono CJK TC",
                               "WenQuanYi Zen Hei Mono", "Sarasa Mono SC"}) {
      if (QFontDatabase::hasFamily(QString::fromLatin1(family))) {
        QFont f(QString::fromLatin1(family));
        f.setFixedPitch(true);
        f.setStyleHint(QFont::TypeWriter);
        return f;
      }
    }
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
  }();
  return font;
}

void usePrinterOfSettings(AppContext& ctx, QPrinter& printer) {
  model::AppSettings s(ctx.installation);
  QString name = QString::fromStdString(s.get(model::AppSettings::kPrinter));
  if (!name.isEmpty()) printer.setPrinterName(name);
}

void rememberPrinter(AppContext& ctx, const QPrinter& printer) {
  model::AppSettings s(ctx.installation);
  s.set(model::AppSettings::kPrinter, printer.printerName().toStdString());
  s.save();
}

QString reportsPdfPath(AppContext& ctx, const std::string& title) {
  QString name = QString::fromStdString(title).trimmed();
  // A title becomes a file name: no folder separators or control characters in it.
  for (QChar& c : name)
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control) c = QLatin1Char('_');
  if (name.isEmpty()) name = QStringLiteral("打印");
  const QDir reports(QString::fromStdString(ctx.installation.resolve("reports").string()));
  return reports.filePath(name + QStringLiteral(".pdf"));
}

bool previewDocument(AppContext& ctx, const print::Document& doc) {
  if (printOutput().preview(ctx, doc, reportsPdfPath(ctx, doc.title))) return true;
  ctx.dialogs.information(
      QStringLiteral("打印未能完成：打印机无法启动，请检查打印机设置（可在打印预览中选择输出为PDF文件）。"));
  return false;
}

void printListing(AppContext& ctx, const print::Listing& listing) {
  previewDocument(ctx, print::layoutListing(listing, print::planListing(listing)));
}

void printListing(AppContext& ctx, const QStringList& lines) {
  std::vector<std::string> gbk;
  gbk.reserve(static_cast<std::size_t>(lines.size()));
  for (const QString& l : lines) gbk.push_back(text::fromUtf8(l.toStdString()));
  printListing(ctx, print::Listing::ofLines("打印", std::move(gbk)));
}

}  // namespace velm::app
