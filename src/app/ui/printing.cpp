#include "ui/printing.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "model/app_settings.h"
#include "ui/app_context.h"
#include "ui/dialogs.h"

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

namespace {

// Whether the printer can start, asked before a painter tries it (which would only complain on
// the console).
bool canStart(const QPrinter& printer) {
  if (printer.outputFormat() == QPrinter::PdfFormat) {
    const QFileInfo file(printer.outputFileName());
    return !printer.outputFileName().isEmpty() && QFileInfo(file.absolutePath()).isWritable() &&
           (!file.exists() || file.isWritable());
  }
  return printer.isValid();
}

}  // namespace

bool printLines(QPrinter& printer, const QStringList& lines) {
  if (!canStart(printer)) return false;
  QPainter p;
  if (!p.begin(&printer)) return false;
  QFont font = listingFont();
  font.setPointSizeF(9);
  p.setFont(font);
  QFontMetrics fm(font, &printer);
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  const int lineHeight = fm.lineSpacing();
  const int perPage = qMax(1, page.height() / lineHeight);
  int y = 0;
  for (int i = 0; i < lines.size(); ++i) {
    if (y == perPage) {
      if (!printer.newPage()) return false;
      y = 0;
    }
    p.drawText(0, y * lineHeight + fm.ascent(), lines[i]);
    ++y;
  }
  return p.end();
}

void printListing(AppContext& ctx, const QStringList& lines) {
  QPrinter printer(QPrinter::HighResolution);
  if (QPrinterInfo::availablePrinters().isEmpty()) {
    // No printer: the preview's print button then asks for a PDF file to write.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QDir::home().filePath(QStringLiteral("打印.pdf")));
  } else {
    usePrinterOfSettings(ctx, printer);
  }
  QPrintPreviewDialog dialog(&printer);
  dialog.setWindowTitle(QStringLiteral("打印预览"));
  bool failed = false;
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, [&](QPrinter* pr) {
    if (!printLines(*pr, lines)) failed = true;
  });
  ctx.dialogs.printPreview(dialog);
  if (failed)
    ctx.dialogs.information(
        QStringLiteral("打印未能完成：打印机无法启动，请检查打印机设置（可在打印预览中选择输出为PDF文件）。"));
}

}  // namespace velm::app
