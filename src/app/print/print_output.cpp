#include "app/print/print_output.h"

#include <QObject>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "app/ui/app_context.h"
#include "app/ui/dialogs.h"
#include "app/ui/printing.h"

namespace velm::app {
namespace {

class DeviceOutput : public PrintOutput {
 public:
  bool preview(AppContext& ctx, const print::Document& doc, const QString& pdfPath) override {
    QPrinter printer(QPrinter::HighResolution);
    if (!hasPrinter()) {
      // No printer: the preview's print button writes the PDF file.
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(pdfPath);
    } else {
      usePrinterOfSettings(ctx, printer);
    }
    preparePrinter(printer, doc);
    QPrintPreviewDialog dialog(&printer);
    dialog.setWindowTitle(QStringLiteral("打印预览"));
    bool failed = false;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, [&](QPrinter* pr) {
      if (!paintDocument(*pr, doc)) failed = true;
    });
    ctx.dialogs.printPreview(dialog);
    return !failed;
  }

  bool toPrinter(AppContext& ctx, const print::Document& doc, PageRange range) override {
    QPrinter printer(QPrinter::HighResolution);
    usePrinterOfSettings(ctx, printer);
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

PrintOutput& devices() {
  static DeviceOutput d;
  return d;
}

PrintOutput*& current() {
  static PrintOutput* output = &devices();
  return output;
}

}  // namespace

PrintOutput& printOutput() { return *current(); }

RecordingOutput::RecordingOutput(bool printerPresent)
    : printerPresent_(printerPresent), previous_(current()) {
  current() = this;
}

RecordingOutput::~RecordingOutput() { current() = previous_; }

bool RecordingOutput::preview(AppContext&, const print::Document& doc, const QString& pdfPath) {
  jobs.push_back({Kind::Preview, doc, pdfPath, {}});
  return !fail;
}

bool RecordingOutput::toPrinter(AppContext&, const print::Document& doc, PageRange range) {
  jobs.push_back({Kind::Printer, doc, {}, range});
  return !fail;
}

bool RecordingOutput::toPdf(const print::Document& doc, const QString& path, PageRange range) {
  jobs.push_back({Kind::Pdf, doc, path, range});
  if (fail) return false;
  return !writePdfs || devices().toPdf(doc, path, range);
}

}  // namespace velm::app
