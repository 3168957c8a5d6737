/*
 * Prints chosen pages of one form, either each as its own printer job or, without a printer,
 * gathered into one PDF. The base screen supplies the list and the chosen codes; print() turns
 * these into sorted page numbers, fills and lays out the form once inside a batch step, and picks
 * the pages out of that layout. Only a step that ran to its end sets the flag that lets the PDF be
 * written and the screen finish.
 */
#include "app/print/page_print_screen.h"

#include <algorithm>

#include "app/print/form_prints.h"
#include "app/print/print_output.h"
#include "app/ui/app_context.h"
#include "app/ui/batch.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/multi_select_list.h"
#include "app/ui/printing.h"
#include "app/ui/registry.h"
#include "core/base/error.h"
#include "core/model/run_context.h"
#include "core/print/fillers.h"

namespace velm::app {

namespace {
// Bounds both the list offered and the numbers accepted back from it; the form itself may have
// fewer pages.
constexpr int kPages = 15;
QStringList pageEntries() {
  QStringList pages;
  for (int p = 1; p <= kPages; ++p) pages << QString::number(p);
  return pages;
}
const char* const kCaption = "分专业表分页打印(直接输出到打印机)";
}  // namespace

PagePrintScreen::PagePrintScreen(AppContext& ctx)
    : ListPrintScreen(ctx, QString::fromUtf8(kCaption), QStringLiteral("przjj21fy"),
                      QStringLiteral("请选择要直接打印学校分专业表的第几页?"), pageEntries()) {
  list()->setCountCaption(QStringLiteral("同时选择的页数"));
}

void PagePrintScreen::print() {
  AppContext& ctx = ctx_;
  std::vector<std::size_t> pages;
  for (const std::string& c : chosen()) {
    const std::size_t p = static_cast<std::size_t>(std::atoi(c.c_str()));
    // A code that is no number reads as 0 through atoi and is dropped here, as is a number above
    // 15.
    if (p >= 1 && p <= kPages) pages.push_back(p);
  }
  if (pages.empty()) return;
  // As text "10" would sort before "2"; as numbers 2 comes first.
  std::sort(pages.begin(), pages.end());  // in page order, not in the text order of the codes
  // Asked once, before the batch, so that all pages take the same route.
  const bool toFile = !printOutput().hasPrinter();
  print::Document all;
  all.title = kCaption;
  bool done = false;
  PrintBatch frame;
  frame.steps.push_back({QStringLiteral("pzjj21"), [&](model::RunContext& run) {
                           // One fill and one layout serve every chosen page.
                           const print::FillResult filled = print::genprdax(run, "zjj21", "pzjj21");
                           const print::Document doc = layoutDocument(ctx, "pzjj21", &filled);
                           for (std::size_t page : pages) {
                             if (page > doc.pages.size()) continue;  // past the form's end: nothing
                             if (toFile) {
                               print::Document one;
                               // The page is copied out because doc still serves the pages that
                               // follow.
                               one.pages.push_back(doc.pages[page - 1]);
                               all.append(std::move(one));
                             } else if (!printOutput().toPrinter(ctx, doc, {page, page})) {
                               // Throwing here skips the remaining pages and leaves done false;
                               // jobs already sent stay sent.
                               throw Error("打印未能完成：打印机无法启动，请检查打印机设置。");
                             }
                           }
                           done = true;
                         }});
  runPrintBatch(ctx, frame);
  if (done && toFile && !all.pages.empty()) writeReportsPdf(ctx, all, kCaption);
  if (done) finish();
}

void registerPagePrint(Registry& r) {
  r.add("przjj21fy",
        [](AppContext& ctx) { showScreen(ctx, new PagePrintScreen(ctx), Frame::CaptionOnly); });
}

}  // namespace velm::app
