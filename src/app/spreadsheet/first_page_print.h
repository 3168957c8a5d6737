#pragma once
// Page 1 of each header workbook an export writes, printed from the same rows through the form
// prints of a print batch (its filler and layout for the table) on the one print path: straight
// to the printer, or without one into one PDF of the run's pages. A failure never stops the
// export: the user is told once, at the end, that the workbooks were saved.
#include <QStringList>
#include <string>

#include "core/model/run_context.h"
#include "core/print/document.h"

namespace velm::print {
struct PrintBatchDesc;
}

namespace velm::app {

struct AppContext;

class FirstPagePrinter {
 public:
  // `batch` names the print batch whose forms print the tables; `pdfName` the file of the pages
  // without a printer; `school` the current school whose rows the base tables print (empty: the
  // whole table).
  FirstPagePrinter(AppContext& ctx, const std::string& batch, std::string pdfName,
                   std::string school);

  // Prints page 1 of the table of that code (the template's code: "zjj21", "zjz11").
  void print(model::RunContext& run, const std::string& code, bool transcription);
  // After the run: the PDF written without a printer. The notices to show: where the PDF went,
  // and a failure, once.
  QStringList finish();

  bool failed() const { return failed_; }

 private:
  bool printOne(model::RunContext& run, const std::string& code, bool transcription);

  AppContext& ctx_;
  const print::PrintBatchDesc* batch_;
  std::string pdfName_, school_;
  bool toFile_;
  print::Document pages_;
  bool failed_ = false;
};

}  // namespace velm::app
