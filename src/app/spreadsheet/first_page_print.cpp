#include "app/spreadsheet/first_page_print.h"

#include <algorithm>

#include "app/print/form_prints.h"
#include "app/print/print_output.h"
#include "app/ui/app_context.h"
#include "app/ui/printing.h"
#include "core/base/error.h"
#include "core/dbf/table.h"
#include "core/print/batches.h"
#include "core/print/fillers.h"
#include "core/print/layout.h"
#include "core/print/work_tables.h"

namespace velm::app {

namespace {

// The cover's code of a family ("zjz11" of "zjz12"): the code's last two characters "11".
std::string coverOf(const std::string& code) {
  return code.size() > 2 ? code.substr(0, code.size() - 2) + "11" : code;
}

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

FirstPagePrinter::FirstPagePrinter(AppContext& ctx, const std::string& batch, std::string pdfName,
                                   std::string school)
    : ctx_(ctx),
      batch_(print::findPrintBatch(batch)),
      pdfName_(std::move(pdfName)),
      school_(std::move(school)),
      toFile_(!printOutput().hasPrinter()) {
  pages_.title = pdfName_;
}

void FirstPagePrinter::print(model::RunContext& run, const std::string& code, bool transcription) {
  bool ok = false;
  try {
    ok = printOne(run, code, transcription);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) failed_ = true;
}

bool FirstPagePrinter::printOne(model::RunContext& run, const std::string& code,
                                bool transcription) {
  if (!batch_) return false;
  const std::string source = transcription ? "gl" + code : code;
  const print::BatchForm* form = nullptr;
  bool cover = false;
  for (const print::BatchForm& f : batch_->forms)
    if (std::find(f.args.begin(), f.args.end(), source) != f.args.end()) form = &f;
  if (!form) {
    // A cover sheet prints first in the form of its family's first table.
    for (const print::BatchForm& f : batch_->forms)
      if (endsWith(f.filler, "-cover") && !f.args.empty() && coverOf(f.args[0]) == source) {
        form = &f;
        cover = true;
        break;
      }
  }
  if (!form) return false;
  const print::Layout* layout = print::findLayout(form->layout);
  if (!layout) return false;
  print::FillResult filled;
  std::string filler = form->filler;
  // The table's own page leaves its family's cover out.
  if (!cover && endsWith(filler, "-cover"))
    filler.resize(filler.size() - std::string("-cover").size());
  if (filler == "genprdax" && form->args.size() == 2)
    filled =
        print::unitRows(run, form->args[0], form->args[1], "xxdm", school_);  // the exported rows
  else
    filled = print::runFiller(run, filler, form->args);
  if (filled.skip) return false;
  if (!cover && !layout->coverTable.empty()) {
    const print::WorkTableDecl* w = print::findWorkTable(layout->coverTable);
    if (!w) return false;
    dbf::Table(w->decl.structure)
        .save(print::workTablePath(run.installation(), layout->coverTable));
  }
  print::Document doc = layoutDocument(ctx_, form->layout);
  if (doc.pages.empty()) return false;
  doc.pages.resize(1);
  if (toFile_) {
    pages_.append(std::move(doc));
    return true;
  }
  return printOutput().toPrinter(ctx_, doc, PageRange{1, 1});
}

QStringList FirstPagePrinter::finish() {
  QStringList notices;
  if (toFile_ && !pages_.pages.empty()) {
    const QString path = reportsPdfPath(ctx_, pdfName_);
    if (printOutput().toPdf(pages_, path, {}))
      notices << QStringLiteral("已输出到文件 ") +
                     QString::fromStdString(ctx_.installation.locationPath(path.toStdString()));
    else
      failed_ = true;
  }
  if (failed_) notices << QStringLiteral("未能打印，工作簿已保存。");
  return notices;
}

}  // namespace velm::app
