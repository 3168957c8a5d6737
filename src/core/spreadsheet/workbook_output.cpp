#include "core/spreadsheet/workbook_output.h"

#include "core/base/error.h"
#include "core/base/jobs.h"
#include "core/print/unflushed_io.h"

namespace velm::spreadsheet {

namespace {

// At most this many flushes wait on the disk at once.
constexpr std::size_t kFlushers = 16;

}  // namespace

WorkbookOutput::WorkbookOutput(const model::Installation& inst, const fs::path& folder, exchange::Host& host)
    : io_(inst.io()),
      deferred_(std::make_unique<print::UnflushedIo>(inst.io())),
      folder_(folder),
      host_(host),
      removable_(exchange::onRemovableMedium(inst, folder)) {}

WorkbookOutput::~WorkbookOutput() {
  for (const fs::path& target : pending_) drop(target);
}

dbf::Io& WorkbookOutput::io() { return *deferred_; }

void WorkbookOutput::discard(const fs::path& p) {
  if (removable_ || !host_.moveToTrash(p)) io_.remove(p);
}

fs::path WorkbookOutput::fresh(const fs::path& target) {
  fs::path p = target;
  p += ".new";
  return p;
}

void WorkbookOutput::replace(const fs::path& target) { pending_.push_back(target); }

void WorkbookOutput::drop(const fs::path& target) {
  try {
    if (io_.exists(fresh(target))) io_.remove(fresh(target));
  } catch (const Error&) {
  }
}

std::vector<fs::path> WorkbookOutput::finish() {
  const std::vector<fs::path> pending = std::move(pending_);
  pending_.clear();
  // Every new workbook reaches the disk before any rename; the flushes run side by side, so
  // the file system commits them together instead of once a workbook.
  std::vector<char> flushed(pending.size(), 0);
  runJobs(pending.size(), kFlushers, [&](std::size_t i) {
    try {
      io_.openForUpdate(fresh(pending[i]))->flush();
      flushed[i] = 1;
    } catch (const Error&) {
    }
  });

  std::vector<fs::path> failed;
  for (std::size_t i = 0; i < pending.size(); ++i) {
    const fs::path& target = pending[i];
    try {
      if (!flushed[i]) throw Error(target.string() + " 写入失败");
      // Where the old workbook cannot go to the trash, the rename replaces it in one step, so
      // a failed rename leaves it in place.
      if (!removable_ && io_.exists(target)) host_.moveToTrash(target);
      io_.rename(fresh(target), target);
    } catch (const Error&) {
      drop(target);
      failed.push_back(target);
    }
  }
  io_.syncDir(folder_);
  return failed;
}

}  // namespace velm::spreadsheet
