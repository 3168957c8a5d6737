#pragma once
// The advisory lock of one table: a lock file beside the table, taken through dbf::Io.
#include <filesystem>
#include <memory>

#include "core/dbf/io.h"

namespace velm::dbf {

// Held until destroyed. An operation that must be sure of several tables before it changes
// any takes all their locks first, then opens each table with its lock
// (Table::open(path, std::move(lock))).
class TableLock {
 public:
  // Throws velm::Error when the lock cannot be taken: "<path> 正被其他程序使用，请稍后再试"
  // when another holder has it; when the lock file cannot be made, the reason, a read-only
  // folder or file named as such.
  explicit TableLock(const fs::path& tablePath, Io& io = systemIo());
  ~TableLock();
  TableLock(TableLock&&) noexcept;
  TableLock& operator=(TableLock&&) = delete;
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;

  // The lock file of a table: ".<name>.lck" beside it, the name in lower case.
  static fs::path lockFileFor(const fs::path& tablePath);

 private:
  std::unique_ptr<FileLock> lock_;
  fs::path file_;  // the lock file, absolute
};

// Whether a TableLock of this program holds the table's lock now. Such a table is nobody
// else's to save: a group left pending over it is this program's own to finish.
bool heldByThisProgram(const fs::path& tablePath);

// Removes, as the process ends, the lock files that it made beside its tables, except one that
// is held now (by another program, or still by this one). Under `exclusiveRoot`, a folder that
// no other program uses meanwhile, they go with the change counts they hold; elsewhere a lock
// file holding a count stays, so that a program that loaded the table meanwhile still finds
// it changed when it saves.
void removeOwnLockFiles(Io& io, const fs::path& exclusiveRoot);

}  // namespace velm::dbf
