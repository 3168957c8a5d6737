#pragma once
// Where a run's workbooks go: a workbook is replaced only once its new one is complete, and an
// old one goes to the desktop's trash (removed outright in the removable-media folder, or where
// the trash cannot be used; the host tells the user once).
#include <filesystem>

#include "core/exchange/common.h"
#include "core/model/installation.h"

namespace velm::spreadsheet {

namespace fs = std::filesystem;

class WorkbookOutput {
 public:
  WorkbookOutput(const model::Installation& inst, const fs::path& folder, exchange::Host& host);

  // An existing workbook out of the way.
  void discard(const fs::path& p);
  // The file a new workbook is written to before it replaces `target`.
  static fs::path fresh(const fs::path& target);
  // Puts the complete new workbook in place of `target`.
  void replace(const fs::path& target);
  // Drops a new workbook that failed.
  void drop(const fs::path& target);
  // Makes the renames durable; once at the end of a run.
  void finish();

 private:
  dbf::Io& io_;
  fs::path folder_;
  exchange::Host& host_;
  bool removable_;
};

}  // namespace velm::spreadsheet
