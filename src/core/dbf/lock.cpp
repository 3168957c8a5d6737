#include "core/dbf/lock.h"

#include <cerrno>
#include <mutex>
#include <set>

#include "core/base/error.h"
#include "core/base/text.h"

namespace velm::dbf {

namespace {

// The lock files this process made (they did not exist when it first locked them).
std::mutex madeMutex;
std::set<fs::path>& made() {
  static std::set<fs::path> paths;
  return paths;
}

// The lock files this process holds now, each as often as it is held.
std::mutex heldMutex;
std::multiset<fs::path>& held() {
  static std::multiset<fs::path> paths;
  return paths;
}

bool under(const fs::path& p, const fs::path& root) {
  if (root.empty()) return false;
  const fs::path rel = p.lexically_normal().lexically_relative(root.lexically_normal());
  return !rel.empty() && *rel.begin() != "..";
}

bool holdsCount(Io& io, const fs::path& lockFile) {
  for (char c : io.readPrefix(lockFile, 32))
    if (c >= '0' && c <= '9') return true;
  return false;
}

}  // namespace

fs::path TableLock::lockFileFor(const fs::path& tablePath) {
  return tablePath.parent_path() / ("." + text::asciiLower(tablePath.filename().string()) + ".lck");
}

TableLock::TableLock(const fs::path& tablePath, Io& io) {
  std::string whyNot;
  const fs::path lockFile = lockFileFor(tablePath);
  const bool existed = io.exists(lockFile);
  lock_ = io.tryLock(lockFile, whyNot);
  if (lock_) {
    file_ = fs::absolute(lockFile).lexically_normal();
    std::lock_guard<std::mutex> g(heldMutex);
    held().insert(file_);
  }
  if (lock_ && !existed) {
    std::lock_guard<std::mutex> g(madeMutex);
    made().insert(fs::absolute(lockFile));
  }
  if (!lock_) {
    if (whyNot.empty())
      throw Error::atPath(tablePath, " 正被其他程序使用，请稍后再试", Error::Kind::Busy);
    // The lock file cannot be made beside the table: most often a folder or file that may
    // not be written, which no other program is to blame for.
    const bool readOnly = whyNot == systemErrorText(EROFS) || whyNot == systemErrorText(EACCES);
    throw Error::atPath(tablePath,
                        readOnly
                            ? " 所在的文件夹或文件是只读的，不能修改（无法加锁：" + whyNot + "）"
                            : " 无法加锁，不能修改：" + whyNot,
                        Error::Kind::Io);
  }
}

TableLock::~TableLock() {
  if (!lock_) return;  // moved from
  std::lock_guard<std::mutex> g(heldMutex);
  if (auto it = held().find(file_); it != held().end()) held().erase(it);
}

TableLock::TableLock(TableLock&&) noexcept = default;

bool heldByThisProgram(const fs::path& tablePath) {
  const fs::path lockFile = fs::absolute(TableLock::lockFileFor(tablePath)).lexically_normal();
  std::lock_guard<std::mutex> g(heldMutex);
  return held().count(lockFile) > 0;
}

void removeOwnLockFiles(Io& io, const fs::path& exclusiveRoot) {
  std::set<fs::path> paths;
  {
    std::lock_guard<std::mutex> g(madeMutex);
    paths.swap(made());
  }
  const fs::path root = exclusiveRoot.empty() ? fs::path() : fs::absolute(exclusiveRoot);
  std::set<fs::path> kept;
  for (const fs::path& lockFile : paths) {
    try {
      if (!io.exists(lockFile)) continue;
      if (!under(lockFile, root) && holdsCount(io, lockFile)) continue;
      // Removed only under its own lock: a program that opened the file meanwhile finds, once
      // it holds the lock, that the name no longer leads to it, and makes a new one.
      std::string whyNot;
      std::unique_ptr<FileLock> held = io.tryLock(lockFile, whyNot);
      if (!held) {
        kept.insert(lockFile);  // in use: it may be removed at a later end
        continue;
      }
      io.remove(lockFile);
    } catch (const Error&) {
      // A lock file that cannot be read or removed just stays.
    }
  }
  std::lock_guard<std::mutex> g(madeMutex);
  made().insert(kept.begin(), kept.end());
}

}  // namespace velm::dbf
