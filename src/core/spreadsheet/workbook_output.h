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
//
// The scratch files of a run (<workbook>.new, .tmp, .part-<pid>) never outlive it:
// those of a run that was killed are removed by the next output into the folder, and the
// output removes what is left of its own when it is destroyed.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/error.h"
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
  // Why finish() could not put `target` in place, in the engine's words; empty if it could.
  std::string reason(const fs::path& target) const;

 private:
  void sweep() const;

  dbf::Io& io_;
  std::unique_ptr<dbf::Io> deferred_;  // the real one, its flushes left out
  fs::path folder_;
  exchange::Host& host_;
  bool removable_;
  std::vector<fs::path> pending_;
  std::map<fs::path, std::string> reasons_;
};

// Removes the scratch files workbook runs left in `folder` (see above); what cannot be
// removed stays for the next run.
void removeScratchFiles(dbf::Io& io, const fs::path& folder);

// The short reason of a failed write in the engine's words ("磁盘已满"): what follows the last
// "：" of its message, or the whole message.
std::string writeFailure(const Error& e);

// The closing notice of an export: "完成！", or "下列表未传送：" and the tables not written,
// each run of tables that failed for one reason followed by it in brackets ("zjj21
// zjj22（磁盘已满）"). `reasons` goes with `tables`, one each; an empty one gives no brackets. Puts
// the tables not written (and their reasons with them) into the order of `tables`.
void sortNotWritten(const std::vector<std::string>& tables, std::vector<std::string>& skipped,
                    std::vector<std::string>& reasons);

std::string notWrittenNotice(const std::vector<std::string>& tables,
                             const std::vector<std::string>& reasons);

}  // namespace velm::spreadsheet
