// Printing at country scale, set against reading the same input once:
//
//   bench_print --root DIR [--seed S] [--schools N]
//
// Makes the country once (bench_country's generator; a root holding the same seed and size is
// reused), warms the cache, then times at country level, each to one PDF through the renderer
// the application prints with: the school code list of the whole register ("学校代码打印(格式一)":
// fill, plan, draw, write) and one school's 19 base tables ("一所学校全部基表打印": 19 fills, each
// reading its base table once, then the layouts). For each: pages, seconds, pages a second and
// the ratio to reading the tables it reads once. Then, after generating the summary tables,
// "全部综表打印": the 85 summary forms and the cover, each filled and laid out, to one PDF. The
// batches' fills run ahead of their layouts as the application runs them.
#include <sys/resource.h>

#include <QGuiApplication>
#include <QPrinter>
#include <cstdio>
#include <string>
#include <vector>

#include "app/print/page_painter.h"
#include "core/aggregate/generate.h"
#include "core/base/process_settings.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/model/flags.h"
#include "core/model/run_context.h"
#include "core/model/structures.h"
#include "core/print/batches.h"
#include "core/print/code_lists.h"
#include "core/print/form_fills.h"
#include "core/print/layout.h"
#include "core/print/list_layout.h"
#include "core/print/render.h"
#include "core/print/work_tables.h"
#include "country/bench_support.h"

using namespace velm;
using namespace velm::bench;

namespace {

int usage(const std::string& why) { return bench::usage("bench_print", why); }

bool writePdf(const print::Document& doc, const fs::path& path) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(path.string()));
  app::preparePrinter(printer, doc);
  return app::paintDocument(printer, doc);
}

// A batch's forms as the application runs them: the fills ahead, a few side by side, the
// layouts in order over the tables the fills hold.
print::Document fillAndLayOut(const model::Installation& inst,
                              const std::vector<print::BatchForm>& forms) {
  print::Document doc;
  print::FormFills ahead(inst, forms);
  for (std::size_t i = 0; i < forms.size(); ++i) {
    const print::FillResult filled = ahead.take(i);
    doc.append(print::layoutDocument(inst, forms[i].layout, &filled));
  }
  return doc;
}

void report(const char* what, std::size_t pages, double seconds, double read) {
  std::printf("%s\n", what);
  std::printf("  %-40s %9zu\n", "pages", pages);
  std::printf("  %-40s %9.3f s\n", "fill, plan, draw and write", seconds);
  std::printf("  %-40s %9.1f\n", "pages a second",
              seconds > 0 ? static_cast<double>(pages) / seconds : 0.0);
  std::printf("  %-40s %9.3f s\n", "reading its tables once", read);
  std::printf("  %-40s %9.1f\n", "ratio to the read", read > 0 ? seconds / read : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  velm::applyProcessSettings();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QGuiApplication qt(qtArgc, argv);
  std::string root;
  CountryConfig cfg;
  if (std::string why = parseCountryOptions(argc, argv, root, cfg); !why.empty()) return usage(why);
  try {
    if (std::string why = ensureCountry(root, cfg); !why.empty()) return usage(why);
    model::Installation inst(root);
    model::writeFlags(inst, "flag1", {{"level1", "1"}});
    const fs::path out = fs::path(root) / "reports";
    fs::create_directories(out);

    // The register's code list.
    readRaw(model::tableFile(inst, "zjj11"));  // warm the cache
    auto t = Clock::now();
    { dbf::Table once = model::openTable(inst, "zjj11"); }
    const double readRegister = since(t);
    t = Clock::now();
    model::RunContext run(inst);
    const print::CodeListDesc& list = *print::findCodeList("genpxxdm");
    const print::FillResult listed = print::fillCodeList(run, list);
    const dbf::Table& work = *listed.table(list.printTable);
    const print::Listing listing = print::listingOf(*print::findLayout(list.layout), work);
    const print::Document codes = print::layoutListing(listing, print::planListing(listing));
    if (!writePdf(codes, out / "bench_codes.pdf")) return usage("the PDF could not be written");
    report("school code list of the whole register", codes.pages.size(), since(t), readRegister);

    // One school's base tables, the first school of the register.
    const std::string school(text::trim(work.raw(0, work.field("xxdm"))));
    model::writeFlags(inst, "xxdm1", {{"xxdm", school}});
    const print::PrintBatchDesc& batch = *print::findPrintBatch("prj1all");
    std::vector<std::string> tables;
    for (const print::BatchForm& f : batch.forms) tables.push_back(f.args[0]);
    for (const std::string& name : tables) readRaw(model::tableFile(inst, name));
    t = Clock::now();
    for (const std::string& name : tables) {
      dbf::Table once = model::openTable(inst, name);
    }
    const double readBase = since(t);
    t = Clock::now();
    const print::Document all = fillAndLayOut(inst, batch.forms);
    if (!writePdf(all, out / "bench_school.pdf")) return usage("the PDF could not be written");
    report(("one school's base tables (" + school + ")").c_str(), all.pages.size(), since(t),
           readBase);

    // All summary tables, after the generation.
    {
      model::RunContext ctx(inst);
      ctx.report().start(text::fromUtf8("[数据汇总报告]"), 45);
      aggregate::generateAll(ctx);
    }
    const print::PrintBatchDesc& summaries = *print::findPrintBatch("przall");
    std::vector<std::string> sources{"zjz11"};
    for (const print::BatchForm& f : summaries.forms) sources.push_back(f.args[0]);
    for (const std::string& name : sources) readRaw(model::tableFile(inst, name));
    t = Clock::now();
    for (const std::string& name : sources) {
      dbf::Table once = model::openTable(inst, name);
    }
    const double readSummaries = since(t);
    t = Clock::now();
    const print::Document sums = fillAndLayOut(inst, summaries.forms);
    const double laidOut = since(t);
    if (!writePdf(sums, out / "bench_summaries.pdf")) return usage("the PDF could not be written");
    report("all summary tables (全部综表打印)", sums.pages.size(), since(t), readSummaries);
    std::printf("  %-40s %9.3f s\n", "of which fills and layouts", laidOut);
    std::printf("peak memory %.0f MB\n", peakMb());
  } catch (const std::exception& e) {
    return usage(e.what());
  }
  return 0;
}
