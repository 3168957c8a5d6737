#include "app/ui/printing.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QPrinter>

#include "app/print/print_output.h"
#include "app/ui/app_context.h"
#include "app/ui/dialogs.h"
#include "core/base/text.h"
#include "core/model/app_settings.h"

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

QFont paperFont() {
  static const QFont font = [] {
    const QString family = QStringLiteral("WenQuanYi Zen Hei Mono");
    if (!QFontDatabase::hasFamily(family)) return listingFont();
    QFont f(family);
    f.setFixedPitch(true);
    f.setStyleHint(QFont::TypeWriter);
    return f;
  }();
  return font;
}

void usePrinterOfSettings(AppContext& ctx, QPrinter& printer) {
  model::AppSettings s(ctx.installation);
  QString name = QString::fromStdString(s.get(model::AppSettings::kPrinter));
  if (!name.isEmpty()) printer.setPrinterName(name);
}

void preparePrinterSetup(AppContext& ctx, QPrinter& printer) {
  usePrinterOfSettings(ctx, printer);
  if (!printOutput().hasPrinter()) printer.setOutputFileName(reportsPdfPath(ctx, "打印"));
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
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
      c = QLatin1Char('_');
  if (name.isEmpty()) name = QStringLiteral("打印");
  const QDir reports(QString::fromStdString(ctx.installation.resolve("reports").string()));
  return reports.filePath(name + QStringLiteral(".pdf"));
}

QString placeOf(const AppContext& ctx, const QString& path) {
  return QString::fromStdString(ctx.installation.locationPath(path.toStdString()));
}

namespace {

void tellWritten(AppContext& ctx, const QString& path) {
  ctx.dialogs.information(QStringLiteral("已输出到文件 ") + placeOf(ctx, path));
}

// The path itself when no file is there or the user lets it be replaced; else the first free
// numbered name beside it.
QString pathToWrite(AppContext& ctx, const QString& path) {
  if (!QFileInfo::exists(path)) return path;
  if (ctx.dialogs.question(
          QStringLiteral("文件 ") + placeOf(ctx, path) + QStringLiteral(" 已存在，是否替换？"),
          Buttons::YesNo, Answer::No) == Answer::Yes)
    return path;
  const QFileInfo file(path);
  for (int n = 2;; ++n) {
    const QString next =
        file.dir().filePath(file.completeBaseName() + QStringLiteral("(%1).pdf").arg(n));
    if (!QFileInfo::exists(next)) return next;
  }
}

}  // namespace

bool writeReportsPdf(AppContext& ctx, const print::Document& doc, const std::string& name) {
  const QString path = pathToWrite(ctx, reportsPdfPath(ctx, name));
  if (printOutput().toPdf(doc, path, {})) {
    tellWritten(ctx, path);
    return true;
  }
  ctx.dialogs.information(QStringLiteral("打印未能完成：无法写入文件 ") + placeOf(ctx, path));
  return false;
}

bool previewDocument(AppContext& ctx, const print::Document& doc) {
  const PreviewOutcome outcome = printOutput().preview(ctx, doc, reportsPdfPath(ctx, doc.title));
  if (!outcome.pdfWritten.isEmpty()) tellWritten(ctx, outcome.pdfWritten);
  if (outcome.ok) return true;
  ctx.dialogs.information(QStringLiteral(
      "打印未能完成：打印机无法启动，请检查打印机设置（可在打印预览中选择输出为PDF文件）。"));
  return false;
}

void printListing(AppContext& ctx, const print::Listing& listing) {
  previewDocument(ctx, print::layoutListing(listing, print::planListing(listing)));
}

namespace {

// A report's name from its title line: the words without the blanks and marks that space or
// frame them ("[综表过录表生成报告]", "zjz12->数 据 汇 总 报 告").
std::string reportName(const QStringList& lines) {
  for (const QString& l : lines) {
    QString name;
    for (QChar c : l)
      if (!c.isSpace() && !QStringLiteral("[]<>*:?\"|").contains(c)) name += c;
    if (!name.isEmpty()) return name.toStdString();
  }
  return "报告";
}

}  // namespace

void printListing(AppContext& ctx, const QStringList& lines) {
  std::vector<std::string> gbk;
  gbk.reserve(static_cast<std::size_t>(lines.size()));
  for (const QString& l : lines) gbk.push_back(text::fromUtf8(l.toStdString()));
  printListing(ctx, print::Listing::ofLines(reportName(lines), std::move(gbk)));
}

}  // namespace velm::app
