#pragma once
// One group save: the tables a run changes, saved all or nothing.
//
// Each table handed over is written beside its file as "<name>.tmp" (one handed over by value
// is then freed) and flushed: a large one at once, the small ones side by side with the marker
// at the commit; its lock is held to the end. commit() writes one marker naming every new file
// (dbf/group_commit.h), renames them over the old files (those handed over as Last after the
// others; each old file is linked aside first and removed after, off the caller's path) and
// flushes each folder. A failure before the marker
// is in place leaves every table as it was; after it, the next open of any of the tables
// finishes the renames. A table whose bytes would not change is not rewritten; a table with a
// memo has both its files in the group.
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "core/dbf/io.h"

namespace velm::dbf {

class Table;

class WriteSet {
 public:
  enum class Order { InTurn, Last };

  // The marker goes into `markerDir` when every file of the set lies in it or one folder below
  // (an installation root), else into the one folder all the files lie in. The old files and
  // the done marker wait for their removal in `asideDir` when given and present (on the same
  // file system: an installation's temp folder), else beside the tables.
  WriteSet(Io& io, fs::path markerDir, fs::path asideDir = {});
  // A set not committed is dropped: its new files removed, its locks released.
  ~WriteSet();
  WriteSet(const WriteSet&) = delete;
  WriteSet& operator=(const WriteSet&) = delete;

  // Hands a table over to be saved at its own path: written beside and flushed now, then
  // freed. A table handed over again replaces its earlier version. Throws velm::Error naming
  // the file that could not be written; the set is then as before the call.
  void add(Table&& table, Order order = Order::InTurn);
  // The same for a table to be saved at `path` (a table made in memory).
  void add(Table&& table, const fs::path& path, Order order = Order::InTurn);
  // The same for a table made in memory in parts (at least one, all of one structure without
  // a memo), saved at `path` as the first part's header with the count of all and every part's
  // records end to end: a table formed in slices side by side is never copied into one.
  void add(std::vector<Table>&& parts, const fs::path& path, Order order = Order::InTurn);
  // The same for a table the caller keeps: after commit() it stands for its new file.
  void keep(Table& table, Order order = Order::InTurn);
  // Commits the group (see above). Throws velm::Error when the group could not be committed:
  // every table is then as it was.
  void commit();
  // Drops what was handed over: the new files removed, the locks released.
  void discard() { drop(); }
  // Finishes a group left pending in `markerDir` by an interrupted commit, and removes what a
  // group that never committed left there and old files linked aside and left by saves (there
  // and one folder below, the temp folder included). At start, before the folder's tables are
  // used.
  static void finishPending(Io& io, const fs::path& markerDir);
  // Called at the next commit, once its marker is in place, with each file about to be
  // replaced, just before its rename: a clearing sends the user's old tables to the trash so.
  // A failure of the call does not stop the commit.
  void retireReplaced(std::function<void(const fs::path&)> retire) { retire_ = std::move(retire); }
  // Whether anything was handed over since the last commit.
  bool empty() const { return entries_.empty(); }
  // The table file whose writing failed last; empty when none failed.
  const fs::path& failedTable() const { return failed_; }

 private:
  struct Entry;
  void write(Table& t, Order order, bool kept, std::span<const Table> more = {});
  // Flushes the new files that wait for their flush, and the marker with them when given.
  void flushWaiting(OutFile* marker);
  void commitOne(Entry& e);
  void drop();
  // The folder the old files wait in: asideDir_ when it exists, else none (beside the tables).
  fs::path asideDir() const;

  Io& io_;
  fs::path markerDir_, asideDir_;
  std::vector<std::unique_ptr<Entry>> entries_;
  fs::path failed_;
  std::exception_ptr broken_;  // a flush failed: the group cannot be committed
  std::function<void(const fs::path&)> retire_;
};

}  // namespace velm::dbf
