/*
 * Runs a list of forms as one batch: each form is filled, laid out and sent to the preview, the
 * printer or a shared PDF. The menu batches and the selection screens both come through
 * runPrintForms, which makes one step per form plus a closing step that marks completion. The
 * steps share local flags by reference, and these decide afterwards on the PDF, the closing
 * message and the result.
 */
#include "app/print/print_batches.h"

#include <QStringList>
#include <optional>

#include "app/print/form_prints.h"
#include "app/print/print_output.h"
#include "app/ui/app_context.h"
#include "app/ui/batch.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/printing.h"
#include "app/ui/registry.h"
#include "core/base/error.h"
#include "core/print/batches.h"
#include "core/print/form_fills.h"

namespace velm::app {

PrintRun runPrintForms(AppContext& ctx, const std::string& caption, print::BatchOutput output,
                       const std::vector<print::BatchForm>& forms, QStringList named,
                       bool stopAtMisfit) {
  // A preview batch never collects into the PDF, with or without a printer.
  const bool toFile = output == print::BatchOutput::Printer && !printOutput().hasPrinter();
  print::Document all;
  all.title = caption;
  bool completed = false, stopped = false;

  // The fills run ahead of the layouts, a few side by side; a run that may stop at a form fills
  // each form only when it comes to it, so no work table past the stop is refilled.
  std::optional<print::FormFills> ahead;
  PrintBatch frame;
  for (std::size_t i = 0; i < forms.size(); ++i) {
    const print::BatchForm& form = forms[i];
    // The step runs after its loop turn has ended, so i is copied and form is bound to the element
    // of forms itself, which lives until the batch is over.
    frame.steps.push_back(
        {QString::fromStdString(form.layout), [&, i, &form = form](model::RunContext& run) {
           if (stopped) return;
           // Made by the first step that runs, for the whole list; take(i) relies on the steps and
           // forms sharing one index.
           if (!ahead && !stopAtMisfit) ahead.emplace(ctx.installation, forms);
           const print::FillResult filled =
               ahead ? ahead->take(i) : print::runFiller(run, form.filler, form.args);
           // A skipped form with missed sources does not stop the run: it is named below and the
           // next form follows.
           if (stopAtMisfit && filled.skip && filled.missed.empty()) {
             stopped = true;
             return;
           }
           // Missed sources are named even when the form still prints; the suffix marks those that
           // were not printed.
           for (const std::string& m : filled.missed)
             named << QString::fromStdString(m) +
                          (filled.skip ? QStringLiteral("，未打印") : QString());
           if (filled.skip) return;
           print::Document doc = layoutDocument(ctx, form.layout, &filled);
           if (output == print::BatchOutput::Preview) {
             previewDocument(ctx, doc);
           } else if (toFile) {
             all.append(std::move(doc));
           } else if (!printOutput().toPrinter(ctx, doc, {})) {
             throw Error("打印未能完成：打印机无法启动，请检查打印机设置。");
           }
         }});
  }
  frame.steps.push_back({QString(), [&](model::RunContext&) { completed = true; }});
  runPrintBatch(ctx, frame);
  ahead.reset();
  if (stopped) ctx.lock.set();  // the screen stays open, the menu still locked
  // After a stop, the forms laid out before it still go to the PDF; after a failure nothing is
  // written.
  if ((completed || stopped) && toFile && !all.pages.empty()) writeReportsPdf(ctx, all, caption);
  if (!named.isEmpty()) ctx.dialogs.information(named.join(QLatin1Char('\n')));
  // Stopped is tested first because the closing step also runs after a stop and sets completed.
  return stopped ? PrintRun::Stopped : completed ? PrintRun::Done : PrintRun::Failed;
}

bool runPrintBatchNamed(AppContext& ctx, const std::string& name) {
  const print::PrintBatchDesc* batch = print::findPrintBatch(name);
  if (!batch) return false;
  runPrintForms(ctx, batch->caption, batch->output, batch->forms);
  return true;
}

// The name is copied into the action, which looks the batch up again when it is invoked.
void registerPrintBatches(Registry& registry) {
  for (const print::PrintBatchDesc& b : print::printBatches()) {
    const std::string name = b.name;
    registry.add(name, [name](AppContext& ctx) { runPrintBatchNamed(ctx, name); });
  }
}

}  // namespace velm::app
