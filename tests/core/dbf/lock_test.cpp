// Locks are taken through the I/O interface: a lock that cannot be taken refuses the
// operation, and a commit left pending is finished only under the exclusive lock.
#include <gtest/gtest.h>

#include <cerrno>

#include <fstream>
#include <functional>
#include <string>

#include "core/base/error.h"
#include "core/dbf/table.h"
#include "core/fault_io.h"
#include "core/test_support.h"

namespace velm::dbf {
namespace {

using test::FaultIo;
using test::messageOf;
using test::TempDir;

Table small() {
  Table t(Structure({{"code", 'C', 4}, {"note", 'M', 10}}));
  std::size_t r = t.appendBlank();
  t.setText(r, 0, "1");
  t.setMemo(r, 1, "first");
  return t;
}

TEST(Lock, ALockThatCannotBeTakenRefusesTheOperation) {
  struct Case {
    FaultIo::LockFault fault;
    std::string why;   // the reason the lock file cannot be made
    std::string text;  // after the path
  };
  const std::vector<Case> cases = {
      {FaultIo::LockFault::Busy, "", " 正被其他程序使用，请稍后再试"},
      {FaultIo::LockFault::CannotCreate, systemErrorText(EACCES),
       " 所在的文件夹或文件是只读的，不能修改（无法加锁：没有访问权限）"},
      {FaultIo::LockFault::CannotCreate, systemErrorText(EROFS),
       " 所在的文件夹或文件是只读的，不能修改（无法加锁：磁盘只读，不能写入）"},
      {FaultIo::LockFault::CannotCreate, systemErrorText(EMFILE),
       " 无法加锁，不能修改：打开的文件过多"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path p = dir / "t.dbf";
    small().save(p);
    FaultIo io;
    io.failLocks(c.fault, c.why);
    for (const std::string& m : {messageOf([&] { Table::open(p, OpenMode::Exclusive, io); }),
                                 messageOf([&] { TableLock lock(p, io); }), messageOf([&] {
                                   Table t = Table::open(p, OpenMode::Shared, io);
                                   t.setText(0, 0, "2");
                                   t.save();
                                 })})
      EXPECT_EQ(m, p.string() + c.text) << c.why;
    EXPECT_EQ(Table::open(p).text(0, 0), "1") << "nothing was written";
  }
}

// The change count a save writes into the table's hidden lock file: a failed write there (a
// full disk refuses the new lock file its first bytes) names the table, alone and in a group.
TEST(Lock, AFailedWriteOfTheLockFileNamesTheTable) {
  TempDir dir;
  const fs::path p = dir / "t.dbf", q = dir / "u.dbf";
  small().save(p);
  small().save(q);
  FaultIo io;
  const std::vector<std::function<void()>> saves = {
      [&] {
        Table t = Table::open(p, OpenMode::Shared, io);
        t.setText(0, 0, "2");
        t.save();
      },
      [&] {
        Table t = Table::open(q, OpenMode::Shared, io), u = Table::open(p, OpenMode::Shared, io);
        t.setText(0, 0, "2");
        u.setText(0, 0, "2");
        Table::saveGroup({&t, &u});
      }};
  for (std::size_t i = 0; i < saves.size(); ++i) {
    io.arm(test::Op::WriteAt, static_cast<int>(i) + 1, false);  // p's count, after q's in the group
    const std::string m = messageOf(saves[i]);
    EXPECT_EQ(m.find(".lck"), std::string::npos) << m;
    EXPECT_NE(m.find(p.string()), std::string::npos) << m;
    for (const fs::path& t : {p, q})
      EXPECT_EQ(Table::open(t).text(0, 0), "1") << "nothing was written";
  }
}

fs::path markerOf(const fs::path& p) {
  fs::path m = p;
  m += ".commit";
  return m;
}

// A pack of a memo table that stops after its commit marker is in place (the process dies
// before the renames).
void leavePendingCommit(const fs::path& p) {
  FaultIo io;
  Table t = Table::open(p, OpenMode::Shared, io);
  t.setMemo(0, 1, "second");
  t.pack();                           // rewrites both files through the marker
  io.arm(test::Op::Rename, 2, true);  // the marker's rename goes through, the next one fails
  try {
    t.save();
  } catch (const Error&) {
  }
  ASSERT_TRUE(io.committed());
  ASSERT_TRUE(fs::exists(markerOf(p)));
}

TEST(Lock, APendingCommitIsFinishedOnlyUnderTheExclusiveLock) {
  TempDir dir;
  const fs::path p = dir / "t.dbf";
  small().save(p);
  leavePendingCommit(p);
  {
    TableLock other(p);  // another program holds the table
    const std::string m = messageOf([&] { Table::open(p); });
    EXPECT_NE(m.find("正被其他程序使用"), std::string::npos) << m;
    EXPECT_TRUE(fs::exists(markerOf(p))) << "the commit was left for the lock holder";
  }
  Table t = Table::open(p);  // shared: takes the lock for the moment it finishes the commit
  EXPECT_EQ(t.memo(0, 1), "second");
  EXPECT_FALSE(fs::exists(markerOf(p)));
  TableLock mine(p);  // and does not keep it
}

// At the end the lock files this process made go, but not one held now nor one it found, and
// outside the folder it has to itself a lock file with a change count stays for the guard.
TEST(Lock, TheLockFilesMadeHereGoAtTheEndExceptWhatOthersMayNeed) {
  TempDir dir;
  const fs::path root = dir / "root";
  const fs::path media = dir / "media";
  fs::create_directories(root);
  fs::create_directories(media);
  const fs::path mine = root / "zjj21.dbf", held = root / "zjj22.dbf", found = root / "zjj24.dbf";
  const fs::path outside = media / "zjj21.dbf", plain = media / "zjj22.dbf";
  for (const fs::path& p : {mine, held, outside}) small().save(p);
  { std::ofstream(TableLock::lockFileFor(found)) << "7"; }  // there before this process
  small().save(found);
  { TableLock once(plain); }  // locked, never saved: no count
  Table loaded = Table::open(outside);
  small().save(outside);  // a change behind the loaded table, counted in its lock file
  TableLock stillHeld(held);

  removeOwnLockFiles(systemIo(), root);
  EXPECT_FALSE(fs::exists(TableLock::lockFileFor(mine)));
  EXPECT_FALSE(fs::exists(TableLock::lockFileFor(plain)));
  EXPECT_TRUE(fs::exists(TableLock::lockFileFor(held))) << "in use";
  EXPECT_TRUE(fs::exists(TableLock::lockFileFor(found))) << "not made here";
  ASSERT_TRUE(fs::exists(TableLock::lockFileFor(outside)));
  EXPECT_THROW(loaded.saveIfUnchanged(), Error) << "the change behind it is still seen";

  // A removed lock file is made anew by the next lock, which still excludes a second holder.
  TableLock again(mine);
  EXPECT_TRUE(fs::exists(TableLock::lockFileFor(mine)));
  EXPECT_THROW({ TableLock second(mine); }, Error);
}

}  // namespace
}  // namespace velm::dbf
