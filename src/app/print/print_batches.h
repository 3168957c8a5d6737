#pragma once
// The print batches of the menus (data/layouts/batches.txt): each form filled and its layout
// sent straight to the printer, one job a layout; without a printer the batch writes one PDF of
// all its layouts in reports\, named by its menu item, and says so. Forms whose source could not
// be read are skipped and named in one box at the end.
#include <string>

namespace velm::app {

struct AppContext;
class Registry;

// Runs a batch by its action name; false for an unknown name.
bool runPrintBatchNamed(AppContext& ctx, const std::string& name);

void registerPrintBatches(Registry& registry);

}  // namespace velm::app
