#pragma once
// Where printed documents go: one interface for the preview, the printer without a dialog and
// PDF files, so that screens and batches print the same way and tests record instead.
#include <QString>
#include <vector>

#include "app/print/page_painter.h"
#include "core/print/document.h"

namespace velm::app {

struct AppContext;

struct PreviewOutcome {
  bool ok = true;      // false when printing failed
  QString pdfWritten;  // the PDF file its print button wrote, if any
};

class PrintOutput {
 public:
  virtual ~PrintOutput() = default;
  // A modal preview on the printer of the settings, from which the user prints; without a
  // printer on the system its print button offers `pdfPath` (the print dialog asks before it
  // replaces a file there).
  virtual PreviewOutcome preview(AppContext& ctx, const print::Document& doc,
                                 const QString& pdfPath) = 0;
  // Straight to the printer of the settings (the system's default when that one is gone),
  // without a dialog. False when the printer could not print.
  virtual bool toPrinter(AppContext& ctx, const print::Document& doc, PageRange range) = 0;
  // Writes a PDF file. False when it could not be written.
  virtual bool toPdf(const print::Document& doc, const QString& path, PageRange range) = 0;
  // Whether the system has a printer at all.
  virtual bool hasPrinter() const = 0;
};

// The output in use: the devices, or the one a test installed.
PrintOutput& printOutput();

// Records every document instead of showing or printing it (for tests), while it lives.
class RecordingOutput : public PrintOutput {
 public:
  enum class Kind { Preview, Printer, Pdf };
  struct Job {
    Kind kind;
    print::Document doc;
    QString path;  // the PDF's (Pdf), or the one a preview offers
    PageRange range;
  };

  explicit RecordingOutput(bool printerPresent = true);
  ~RecordingOutput() override;
  PreviewOutcome preview(AppContext& ctx, const print::Document& doc,
                         const QString& pdfPath) override;
  bool toPrinter(AppContext& ctx, const print::Document& doc, PageRange range) override;
  bool toPdf(const print::Document& doc, const QString& path, PageRange range) override;
  bool hasPrinter() const override { return printerPresent_; }

  std::vector<Job> jobs;
  bool writePdfs = false;         // toPdf also writes the file, for reading back
  bool fail = false;              // every output reports failure
  bool previewWritesPdf = false;  // the preview's print button writes the offered PDF

 private:
  bool printerPresent_;
  PrintOutput* previous_;
};

}  // namespace velm::app
