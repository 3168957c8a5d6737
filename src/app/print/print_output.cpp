/*
 * Sends documents to a preview, a printer or a PDF file through one replaceable output. Screens
 * and batches ask printOutput() for the current one, which is the real devices unless a
 * RecordingOutput has put itself in their place. The device routes share one order: choose the
 * device or file, prepare the paper, then paint. The recorder keeps a copy of each job and can
 * still have the real devices write a PDF.
 */
#include "app/print/print_output.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QObject>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

#include "app/ui/app_context.h"
#include "app/ui/dialogs.h"
#include "app/ui/printing.h"

namespace velm::app {
namespace {

// The preview takes the room of the window it opens over (the screen's when there is none),
// with its print button first on its toolbar, captioned, so that it stays in view on a small
// screen instead of going behind the toolbar's overflow.
void fitPreview(QPrintPreviewDialog& dialog) {
  QWidget* over = QApplication::activeWindow();
  if (!over)
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->inherits("QMainWindow") && w->isVisible()) over = w;
  QScreen* screen = over ? over->screen() : QGuiApplication::primaryScreen();
  QRect room = screen ? screen->availableGeometry() : QRect();
  // A window at (1000, 500) of 1200 x 800 on a room of 1920 x 1040 from the origin gives 920 x
  // 540. If the two do not meet, the result is not valid and the dialog keeps its own geometry.
  if (over) room = room.isValid() ? room.intersected(over->geometry()) : over->geometry();
  if (room.isValid()) dialog.setGeometry(room);
  for (QToolBar* bar : dialog.findChildren<QToolBar*>()) {
    const QList<QAction*> actions = bar->actions();
    if (actions.isEmpty()) continue;
    // The button is found by its translated text; the last action stands in when none matches.
    QAction* print = actions.back();
    for (QAction* a : actions)
      if (a->text() == QCoreApplication::translate("QPrintPreviewDialog", "Print")) print = a;
    // insertAction() moves an action the bar already holds. The list was taken before the move, so
    // its front is still the old first action and the separator falls between the two.
    bar->insertAction(actions.front(), print);
    bar->insertSeparator(actions.front());
    if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(print)))
      button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  }
}

class DeviceOutput : public PrintOutput {
 public:
  PreviewOutcome preview(AppContext& ctx, const print::Document& doc,
                         const QString& pdfPath) override {
    QPrinter printer(QPrinter::HighResolution);
    if (!hasPrinter()) {
      // No printer: the preview's print button writes the PDF file.
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(pdfPath);
    } else {
      usePrinterOfSettings(ctx, printer);
    }
    preparePrinter(printer, doc);
    // The dialog works on this printer by pointer, so the printer is declared first and outlives
    // it.
    QPrintPreviewDialog dialog(&printer);
    dialog.setWindowTitle(QStringLiteral("打印预览"));
    fitPreview(dialog);
    bool failed = false;
    // Emitted for each rendering, the one on screen as well as the printed one; a single failure
    // marks the whole preview as failed.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, [&](QPrinter* pr) {
      if (!paintDocument(*pr, doc)) failed = true;
    });
    ctx.dialogs.printPreview(dialog);
    PreviewOutcome outcome{!failed, {}};
    // The preview is accepted when its print button printed; the print dialog may have turned
    // a printer into a PDF file.
    if (dialog.result() == QDialog::Accepted && !failed &&
        printer.outputFormat() == QPrinter::PdfFormat &&
        QFileInfo::exists(printer.outputFileName()))
      outcome.pdfWritten = printer.outputFileName();
    return outcome;
  }

  bool toPrinter(AppContext& ctx, const print::Document& doc, PageRange range) override {
    QPrinter printer(QPrinter::HighResolution);
    usePrinterOfSettings(ctx, printer);
    // Comes before preparePrinter so that the paper is set on the device that will really print.
    if (!printer.isValid()) printer.setPrinterName(QPrinterInfo::defaultPrinterName());
    preparePrinter(printer, doc);
    return paintDocument(printer, doc, range);
  }

  bool toPdf(const print::Document& doc, const QString& path, PageRange range) override {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    preparePrinter(printer, doc);
    return paintDocument(printer, doc, range);
  }

  bool hasPrinter() const override { return !QPrinterInfo::availablePrinters().isEmpty(); }
};

// A function-local static, built on first use and shared by all callers.
PrintOutput& devices() {
  static DeviceOutput d;
  return d;
}

// Returns the pointer by reference so that a recorder can exchange it and later put it back.
PrintOutput*& current() {
  static PrintOutput* output = &devices();
  return output;
}

}  // namespace

PrintOutput& printOutput() { return *current(); }

// The output in force is remembered before this one replaces it. Nested recorders must therefore
// end in reverse order, or a pointer to a dead one would be restored.
RecordingOutput::RecordingOutput(bool printerPresent)
    : printerPresent_(printerPresent), previous_(current()) {
  current() = this;
}

RecordingOutput::~RecordingOutput() { current() = previous_; }

PreviewOutcome RecordingOutput::preview(AppContext&, const print::Document& doc,
                                        const QString& pdfPath) {
  // Recorded before fail is looked at, so a failing output still leaves its job to inspect.
  jobs.push_back({Kind::Preview, doc, pdfPath, {}});
  if (fail) return {false, {}};
  if (previewWritesPdf && devices().toPdf(doc, pdfPath, {})) return {true, pdfPath};
  return {};
}

bool RecordingOutput::toPrinter(AppContext&, const print::Document& doc, PageRange range) {
  jobs.push_back({Kind::Printer, doc, {}, range});
  return !fail;
}

bool RecordingOutput::toPdf(const print::Document& doc, const QString& path, PageRange range) {
  jobs.push_back({Kind::Pdf, doc, path, range});
  if (fail) return false;
  // Without writePdfs this reports success though no file exists; with it, the real devices decide
  // the result.
  return !writePdfs || devices().toPdf(doc, path, range);
}

}  // namespace velm::app
