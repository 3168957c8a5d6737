#pragma once
// Where a run's workbooks go: a workbook is replaced only once its new one is complete, and an
// old one goes to the desktop's trash (removed outright in the removable-media folder, or where
// the trash cannot be used; the host tells the user once).
//
// The run's new workbooks are written beside their targets through io(), whose flushes wait:
// finish() flushes them all together (side by side, so the disk commits them as one), then
// renames each over its target and flushes the folder once. A workbook whose flush or rename
// fails keeps its old one and leaves no file beside it; so does every workbook not finished
// when the output is destroyed.
#include <filesystem>
#include <memory>
#include <vector>

#include "core/exchange/common.h"
#include "core/model/installation.h"

namespace velm::spreadsheet {

namespace fs = std::filesystem;

class WorkbookOutput {
 public:
  WorkbookOutput(const model::Installation& inst, const fs::path& folder, exchange::Host& host);
  ~WorkbookOutput();
  WorkbookOutput(const WorkbookOutput&) = delete;
  WorkbookOutput& operator=(const WorkbookOutput&) = delete;

  // The file seam to write the new workbooks through: its flushes are left to finish().
  dbf::Io& io();
  // An existing workbook out of the way.
  void discard(const fs::path& p);
  // The file a new workbook is written to before it replaces `target`.
  static fs::path fresh(const fs::path& target);
  // The complete new workbook at fresh(target) is to replace `target` at finish().
  void replace(const fs::path& target);
  // Drops a new workbook that failed.
  void drop(const fs::path& target);
  // Puts every workbook handed to replace() in place (see above), once at the end of a run.
  // Returns the targets that could not be replaced, in the order they were handed over. Throws
  // velm::Error when the folder cannot be flushed.
  std::vector<fs::path> finish();

 private:
  dbf::Io& io_;
  std::unique_ptr<dbf::Io> deferred_;  // the real one, its flushes left out
  fs::path folder_;
  exchange::Host& host_;
  bool removable_;
  std::vector<fs::path> pending_;
};

}  // namespace velm::spreadsheet
