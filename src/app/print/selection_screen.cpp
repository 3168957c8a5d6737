/*
 * Turns a selection descriptor into a list screen and prints the chosen entries through
 * runPrintForms. Caption, prompt, entries, output and the stopping rule all come from the
 * descriptor, so a new screen of this kind needs no class of its own.
 */
#include "app/print/selection_screen.h"

#include "app/print/print_batches.h"
#include "app/ui/app_context.h"
#include "app/ui/registry.h"
#include "core/model/flags.h"

namespace velm::app {

namespace {

// A free function because its result goes to the base constructor, before desc_ is bound. Without
// a unit field the prompt is built from an empty unit.
QString promptOf(AppContext& ctx, const print::SelectionScreen& desc) {
  std::string unit;
  if (!desc.unitField.empty())
    unit = model::readFlag(ctx.installation, model::codeScheme(desc.edition).unitRecord,
                           desc.unitField);
  return QString::fromStdString(print::selectionPrompt(desc, unit));
}

QStringList entriesOf(const print::SelectionScreen& desc) {
  QStringList out;
  for (const std::string& e : print::selectionEntries(desc)) out << QString::fromStdString(e);
  return out;
}

}  // namespace

// desc_ is a reference: the descriptor has to outlive the screen.
SelectionPrintScreen::SelectionPrintScreen(AppContext& ctx, const print::SelectionScreen& desc)
    : ListPrintScreen(ctx, QString::fromStdString(desc.caption), QString::fromStdString(desc.name),
                      promptOf(ctx, desc), entriesOf(desc)),
      desc_(desc) {}

void SelectionPrintScreen::print() {
  const std::vector<std::string> codes = chosen();
  if (codes.empty()) return;
  const std::vector<print::BatchForm> forms = print::selectedForms(desc_, codes);
  // A failed run finishes the screen just as a completed one does; only a stop keeps it open.
  if (runPrintForms(ctx_, desc_.caption, desc_.output, forms, {}, desc_.stopAtMisfit) ==
      PrintRun::Stopped)
    return;  // the screen stays, the lock set
  finish();
}

void registerSelectionPrints(Registry& r) {
  for (const print::SelectionScreen& s : print::selectionScreens())
    r.add(s.name, [&s](AppContext& ctx) {
      showScreen(ctx, new SelectionPrintScreen(ctx, s), Frame::CaptionOnly);
    });
}

}  // namespace velm::app
