#include "core/spreadsheet/workbook_output.h"

#include "core/base/error.h"

namespace velm::spreadsheet {

WorkbookOutput::WorkbookOutput(const model::Installation& inst, const fs::path& folder, exchange::Host& host)
    : io_(inst.io()), folder_(folder), host_(host), removable_(exchange::onRemovableMedium(inst, folder)) {}

void WorkbookOutput::discard(const fs::path& p) {
  if (removable_ || !host_.moveToTrash(p)) io_.remove(p);
}

fs::path WorkbookOutput::fresh(const fs::path& target) {
  fs::path p = target;
  p += ".new";
  return p;
}

void WorkbookOutput::replace(const fs::path& target) {
  // Where the old workbook cannot go to the trash, the rename replaces it in one step, so a
  // failed rename leaves it in place.
  if (!removable_ && io_.exists(target)) host_.moveToTrash(target);
  io_.rename(fresh(target), target);
}

void WorkbookOutput::drop(const fs::path& target) {
  try {
    if (io_.exists(fresh(target))) io_.remove(fresh(target));
  } catch (const Error&) {
  }
}

void WorkbookOutput::finish() { io_.syncDir(folder_); }

}  // namespace velm::spreadsheet
