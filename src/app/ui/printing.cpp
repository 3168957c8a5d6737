#include "ui/printing.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "model/app_settings.h"
#include "ui/app_context.h"

namespace velm::app {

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

void printLines(QPrinter& printer, const QStringList& lines) {
  QPainter p;
  if (!p.begin(&printer)) return;
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSizeF(9);
  p.setFont(font);
  QFontMetrics fm(font, &printer);
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  const int lineHeight = fm.lineSpacing();
  const int perPage = qMax(1, page.height() / lineHeight);
  int y = 0;
  for (int i = 0; i < lines.size(); ++i) {
    if (y == perPage) {
      printer.newPage();
      y = 0;
    }
    p.drawText(0, y * lineHeight + fm.ascent(), lines[i]);
    ++y;
  }
  p.end();
}

void printListing(AppContext& ctx, const QStringList& lines, bool preview) {
  QPrinter printer(QPrinter::HighResolution);
  usePrinterOfSettings(ctx, printer);
  if (!preview) {
    printLines(printer, lines);
    return;
  }
  QPrintPreviewDialog dialog(&printer);
  dialog.setWindowTitle(QStringLiteral("打印预览"));
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                   [&lines](QPrinter* pr) { printLines(*pr, lines); });
  dialog.exec();
}

}  // namespace velm::app
