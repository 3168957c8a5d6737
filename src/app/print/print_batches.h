#pragma once
// The print batches of the menus (data/layouts/batches.txt): each form filled and its layout
// sent straight to the printer, one job a layout; without a printer the batch writes one PDF of
// all its layouts in reports\, named by its menu item, and says so. Forms whose source could not
// be read are skipped and named in one box at the end.
#include <QStringList>
#include <string>
#include <vector>

#include "core/print/batches.h"

namespace velm::app {

struct AppContext;
class Registry;

enum class PrintRun {
  Done,     // every form went out; the lock is cleared
  Stopped,  // a print number with no line of a form ended the run there; the lock stays set
  Failed,   // a failure was shown and the lock cleared
};

// Runs forms as a batch does: each filled, then its layout to the preview or the printer (no
// printer: one PDF named by `caption`). `named` are lines to show with the skipped forms at the
// end. With `stopAtMisfit`, a form whose print number chooses nothing ends the run silently.
PrintRun runPrintForms(AppContext& ctx, const std::string& caption, print::BatchOutput output,
                       const std::vector<print::BatchForm>& forms, QStringList named = {},
                       bool stopAtMisfit = false);

// Runs a batch by its action name; false for an unknown name.
bool runPrintBatchNamed(AppContext& ctx, const std::string& name);

void registerPrintBatches(Registry& registry);

}  // namespace velm::app
