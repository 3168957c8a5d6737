/*
 * Puts finished workbooks in place of old ones as a batch and words the notice about tables not
 * written. A caller writes to fresh(target), queues it with replace(), and finish() flushes the
 * queue, then renames file by file. What was queued but never finished is dropped by the
 * destructor, and leftovers are swept from the folder at both ends of the object's life. Causes of
 * failure are kept per target for reason().
 */
#include "core/spreadsheet/workbook_output.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/base/error.h"
#include "core/base/jobs.h"
#include "core/print/unflushed_io.h"

namespace velm::spreadsheet {

namespace {

// At most this many flushes wait on the disk at once.
constexpr std::size_t kFlushers = 16;

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A scratch file of a workbook run: <workbook>.xlsx.new, the .tmp of it or of a workbook
// written in place, and the writer's .part-<pid>, unless that process is still running
// (another program writing there now).
bool scratchFile(const std::string& name) {
  if (endsWith(name, ".xlsx.new") || endsWith(name, ".xlsx.tmp") || endsWith(name, ".xlsx.new.tmp"))
    return true;
  const std::size_t part = name.rfind(".part-");
  if (part == std::string::npos ||
      !(endsWith(name.substr(0, part), ".xlsx") || endsWith(name.substr(0, part), ".xlsx.new")))
    return false;
  const std::string digits = name.substr(part + 6);
  if (digits.empty() || digits.size() > 9 ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  // Nine digits at most, so the number fits. Signal 0 sends nothing and just tests the process:
  // ESRCH means it is gone, while a refusal for lack of rights means it still runs and its file is
  // kept. This process's own files count as leftovers.
  const pid_t pid = static_cast<pid_t>(std::stol(digits));
  return pid == ::getpid() || (::kill(pid, 0) != 0 && errno == ESRCH);
}

}  // namespace

std::string writeFailure(const Error& e) {
  // Keeps what follows the last full-width colon, so "a：b： c" gives "c". When nothing follows it,
  // the whole message is returned.
  const std::string words = e.shown("");
  const std::size_t colon = words.rfind("：");
  std::string reason =
      colon == std::string::npos ? words : words.substr(colon + std::string("：").size());
  while (!reason.empty() && reason.front() == ' ') reason.erase(0, 1);
  return reason.empty() ? words : reason;
}

void sortNotWritten(const std::vector<std::string>& tables, std::vector<std::string>& skipped,
                    std::vector<std::string>& reasons) {
  reasons.resize(skipped.size());
  // Positions are sorted instead of names so that both lists take the same order. For tables a, b,
  // c and skipped c, a, the order is 1, 0. A name not in the tables lands at the end.
  std::vector<std::size_t> at(skipped.size());
  for (std::size_t i = 0; i < at.size(); ++i) at[i] = i;
  auto place = [&](std::size_t i) {
    return std::find(tables.begin(), tables.end(), skipped[i]) - tables.begin();
  };
  std::stable_sort(at.begin(), at.end(),
                   [&](std::size_t a, std::size_t b) { return place(a) < place(b); });
  std::vector<std::string> s, r;
  for (std::size_t i : at) {
    s.push_back(std::move(skipped[i]));
    r.push_back(std::move(reasons[i]));
  }
  skipped = std::move(s);
  reasons = std::move(r);
}

std::string notWrittenNotice(const std::vector<std::string>& tables,
                             const std::vector<std::string>& reasons) {
  if (tables.empty()) return "完成！";
  std::string out = "下列表未传送：";
  for (std::size_t i = 0; i < tables.size(); ++i) {
    out += (i ? " " : "") + tables[i];
    const std::string& why = i < reasons.size() ? reasons[i] : std::string();
    // A reason is printed once behind the last of neighbouring tables that share it: a, b, c with
    // reasons x, x, y give "a b（x） c（y）". Hence the tables should be sorted first.
    const bool last =
        i + 1 == tables.size() || (i + 1 < reasons.size() ? reasons[i + 1] : std::string()) != why;
    if (last && !why.empty()) out += "（" + why + "）";
  }
  return out;
}

WorkbookOutput::WorkbookOutput(const model::Installation& inst, const fs::path& folder,
                               exchange::Host& host)
    : io_(inst.io()),
      deferred_(std::make_unique<print::UnflushedIo>(inst.io())),
      folder_(folder),
      host_(host),
      removable_(exchange::onRemovableMedium(inst, folder)) {
  sweep();
}

WorkbookOutput::~WorkbookOutput() {
  // After finish() the queue is empty, so this removes new workbooks only when the run was broken
  // off, by an exception for instance.
  for (const fs::path& target : pending_) drop(target);
  sweep();
}

void removeScratchFiles(dbf::Io& io, const fs::path& folder) {
  try {
    for (const std::string& name : io.list(folder))
      if (scratchFile(name)) try {
          // Sweeping is best effort: a file that cannot be removed does not stop the others, and a
          // folder that cannot be listed is left alone. As the destructor calls this, an Error
          // must not leave it.
          io.remove(folder / name);
        } catch (const Error&) {
        }
  } catch (const Error&) {
  }
}

void WorkbookOutput::sweep() const { removeScratchFiles(io_, folder_); }

std::string WorkbookOutput::reason(const fs::path& target) const {
  auto it = reasons_.find(target);
  return it == reasons_.end() ? std::string() : it->second;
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

// Only queues the target; the old workbook is untouched until finish().
void WorkbookOutput::replace(const fs::path& target) { pending_.push_back(target); }

void WorkbookOutput::drop(const fs::path& target) {
  try {
    if (io_.exists(fresh(target))) io_.remove(fresh(target));
  } catch (const Error&) {
  }
}

std::vector<fs::path> WorkbookOutput::finish() {
  const std::vector<fs::path> pending = std::move(pending_);
  // A moved-from vector has no promised content; clearing it keeps the destructor from dropping
  // these targets.
  pending_.clear();
  // Every new workbook reaches the disk before any rename; the flushes run side by side, so
  // the file system commits them together instead of once a workbook.
  std::vector<char> flushed(pending.size(), 0);
  std::vector<std::string> why(pending.size());
  runJobs(pending.size(), kFlushers, [&](std::size_t i) {
    try {
      io_.openForUpdate(fresh(pending[i]))->flush();
      // Each job sets its own element. The elements are char because vector<bool> packs neighbours
      // into one word, which several threads could not set at once.
      flushed[i] = 1;
    } catch (const Error& e) {
      why[i] = writeFailure(e);
    }
  });

  std::vector<fs::path> failed;
  for (std::size_t i = 0; i < pending.size(); ++i) {
    const fs::path& target = pending[i];
    try {
      // A failed flush takes the same path as a failed rename, and is raised before the old
      // workbook is touched.
      if (!flushed[i]) throw Error(why[i]);
      // Where the old workbook cannot go to the trash, the rename replaces it in one step, so
      // a failed rename leaves it in place.
      if (!removable_ && io_.exists(target)) host_.moveToTrash(target);
      io_.rename(fresh(target), target);
    } catch (const Error& e) {
      drop(target);
      failed.push_back(target);
      reasons_[target] = writeFailure(e);
    }
  }
  // The renames themselves last through a power cut only once the folder is synced. One sync
  // serves the batch, so targets have to lie directly in folder_.
  io_.syncDir(folder_);
  return failed;
}

}  // namespace velm::spreadsheet
