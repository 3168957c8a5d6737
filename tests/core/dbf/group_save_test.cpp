// A group save that fails at any file call, by a single error or a crash, leaves every table
// of the group old or every table new once reopened, names the table it could not write, and
// leaves no file of its own behind.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/lock.h"
#include "core/dbf/table.h"
#include "core/dbf/write_set.h"
#include "core/fault_io.h"
#include "core/test_support.h"

namespace velm::dbf {
namespace {

using test::FaultIo;
using test::gbk;
using test::kOps;
using test::Op;
using test::opName;
using test::TempDir;

Structure plain() { return Structure({{"code", 'C', 6}, {"name", 'C', 20}, {"n", 'N', 8}}); }
Structure withMemo() { return Structure({{"code", 'C', 6}, {"note", 'M', 10}}); }

// Row texts and memo texts of a table, deletion flags included.
std::vector<std::string> rows(const fs::path& p) {
  Table t = Table::open(p);
  std::vector<std::string> out;
  for (std::size_t r = 0; r < t.size(); ++r) {
    std::string row(t.isDeleted(r) ? "*" : " ");
    for (int f = 0; f < t.structure().fieldCount(); ++f)
      row += "|" + (t.structure().field(f).type == 'M' ? t.memo(r, f) : std::string(t.raw(r, f)));
    out.push_back(row);
  }
  return out;
}

void seed(const fs::path& p, const Structure& s, int n) {
  Table t(s);
  for (int i = 0; i < n; ++i) {
    std::size_t r = t.appendBlank();
    t.setText(r, 0, std::to_string(100 + i));
    if (s.field(1).type == 'M')
      t.setMemo(r, 1, gbk("旧备注") + std::to_string(i));
    else
      t.setText(r, 1, gbk("旧名称"));
  }
  t.save(p);
}

// Every file under a folder, lock files aside.
std::set<std::string> files(const fs::path& root) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file() && e.path().filename().string().front() != '.')
      out.insert(e.path().lexically_relative(root).generic_string());
  return out;
}

struct Group {
  fs::path a, m, reg, same;
};

// Runs a group save in `root` through `io` with the n-th call of `op` failing (and with
// `crash`, every changing call after it); whether the save threw. The set is gone on return.
template <class Run>
bool failing(FaultIo& io, const fs::path& root, Op op, int n, bool crash, const Run& run,
             const fs::path& aside = {}) {
  WriteSet set(io, root, aside);
  io.arm(op, n, crash);
  try {
    run(set);
  } catch (const Error&) {
    return true;
  }
  return false;
}

// Tries a save for n = 1, 2, ... with the n-th call of `op` failing, until point(n) says that
// call never came (returns false), each try under a trace naming it; returns how many tries
// failed a call. Needing `most` tries is a fault of the save.
template <class Point>
int eachFailure(Op op, bool crash, int most, const Point& point) {
  for (int n = 1;; ++n) {
    SCOPED_TRACE(std::string(opName(op)) + " #" + std::to_string(n) +
                 (crash ? ", crash" : ", error"));
    if (n >= most) {
      ADD_FAILURE() << "the save made " << most << " calls of it or more";
      return n - 1;
    }
    if (!point(n)) return n - 1;
  }
}

Group seedGroup(const fs::path& root) {
  fs::create_directories(root / "data");
  fs::create_directories(root / "local");
  Group g{root / "data" / "a.dbf", root / "data" / "m.dbf", root / "local" / "reg.dbf",
          root / "data" / "same.dbf"};
  seed(g.a, plain(), 3);
  seed(g.m, withMemo(), 2);
  seed(g.reg, plain(), 2);
  seed(g.same, plain(), 2);
  return g;
}

// The run: a changed, its memo table changed, the register changed and renamed last, and a
// table handed over unchanged.
void run(WriteSet& set, const Group& g, Io& io) {
  Table a = Table::open(g.a, OpenMode::Exclusive, io);
  a.setText(0, 1, gbk("新名称"));
  a.appendBlank();
  set.add(std::move(a));
  Table m = Table::open(g.m, OpenMode::Shared, io);
  m.setMemo(1, 1, gbk("新的备注") + std::string(80, 'z'));
  m.setDeleted(0, true);
  m.pack();
  set.add(std::move(m));
  Table reg = Table::open(g.reg, OpenMode::Shared, io);
  reg.setText(1, 1, gbk("登记表"));
  set.add(std::move(reg), WriteSet::Order::Last);
  set.add(Table::open(g.same, OpenMode::Shared, io));
  set.commit();
}

TEST(GroupSave, EveryFailedCallLeavesAllTablesOldOrAllNew) {
  TempDir fresh;
  const Group fg = seedGroup(fresh.path());
  const fs::path freshRoot = fresh.path();
  std::vector<std::vector<std::string>> after;
  {
    WriteSet set(systemIo(), freshRoot);
    run(set, fg, systemIo());
    for (const fs::path& p : {fg.a, fg.m, fg.reg}) after.push_back(rows(p));
  }
  for (Op op : kOps) {
    for (bool crash : {false, true}) {
      const int points = eachFailure(op, crash, 60, [&](int n) {
        TempDir dir;
        const Group g = seedGroup(dir.path());
        std::vector<std::vector<std::string>> before;
        for (const fs::path& p : {g.a, g.m, g.reg}) before.push_back(rows(p));
        const auto sameInfo = systemIo().info(g.same);
        const std::set<std::string> oldFiles = files(dir.path());
        FaultIo io;
        bool threw = false, regFirst = false;
        fs::path failed;
        std::string message;
        {
          WriteSet set(io, dir.path());
          io.arm(op, n, crash);
          try {
            run(set, g, io);
          } catch (const Error& e) {
            threw = true;
            failed = set.failedTable();
            message = e.what();
          }
          // The register is renamed only after every other table of the group.
          regFirst = io.replaced(g.reg) && !(io.replaced(g.a) && io.replaced(g.m));
        }
        if (!io.fired()) return false;
        EXPECT_FALSE(regFirst);
        const bool committed = !threw || (crash && io.committed());
        std::vector<std::vector<std::string>> now;
        for (const fs::path& p : {g.a, g.m, g.reg}) now.push_back(rows(p));
        EXPECT_EQ(now, committed ? after : before);
        EXPECT_EQ(rows(g.same).size(), 2u);
        EXPECT_EQ(systemIo().info(g.same), sameInfo) << "an unchanged table was rewritten";
        if (threw && (op == Op::Create || op == Op::Write || op == Op::Flush)) {
          // A failed write names the table it was writing, or the group's marker.
          if (failed.empty()) {
            EXPECT_NE(message.find("group.commit"), std::string::npos) << message;
          } else {
            EXPECT_TRUE(failed == g.a || failed == g.m || failed == g.reg) << failed;
            EXPECT_NE(message.find(failed.stem().string()), std::string::npos) << message;
            EXPECT_EQ(message.find(".tmp"), std::string::npos)
                << "names the scratch file: " << message;
          }
        }
        // Reopening every table has taken away every file of the save.
        rows(g.same);
        for (const char* left : {"group.commit.tmp", "group.commit.done"})
          fs::remove(dir.path() / left);  // the next start's to remove
        EXPECT_EQ(files(dir.path()), oldFiles);
        return true;
      });
      if (op != Op::WriteAt && op != Op::Remove) {
        EXPECT_GT(points, 0);
      }
    }
  }
}

// A group with one changed table is committed by its rename alone: no marker is written, and
// a failure at any call leaves the old table or the new one and no file of the save.
TEST(GroupSave, OneChangedTableIsCommittedByItsRenameAlone) {
  auto run = [](WriteSet& set, const Group& g, Io& io) {
    Table a = Table::open(g.a, OpenMode::Exclusive, io);
    a.setText(0, 1, gbk("新名称"));
    set.add(std::move(a));
    set.add(Table::open(g.same, OpenMode::Shared, io));  // unchanged: kept as it is
    set.commit();
  };
  TempDir fresh;
  const Group fg = seedGroup(fresh.path());
  std::vector<std::string> after;
  {
    FaultIo io;
    WriteSet set(io, fresh.path());
    run(set, fg, io);
    EXPECT_EQ(io.calls(Op::Rename), 1);
    EXPECT_FALSE(io.committed()) << "a marker was written";
    after = rows(fg.a);
  }
  for (Op op : kOps) {
    for (bool crash : {false, true}) {
      eachFailure(op, crash, 20, [&](int n) {
        TempDir dir;
        const Group g = seedGroup(dir.path());
        const std::vector<std::string> before = rows(g.a);
        const std::set<std::string> oldFiles = files(dir.path());
        FaultIo io;
        const bool threw =
            failing(io, dir.path(), op, n, crash, [&](WriteSet& set) { run(set, g, io); });
        if (!io.fired()) return false;
        EXPECT_EQ(rows(g.a), threw ? before : after);
        EXPECT_EQ(files(dir.path()), oldFiles);
        return true;
      });
    }
  }
}

// The start removes the old table and memo files that saves linked aside and could not
// remove, and done markers, in the installation folder and one below (temp); no other file.
TEST(GroupSave, TheStartRemovesOldFilesLeftLinkedAside) {
  TempDir dir;
  fs::create_directories(dir.path() / "data");
  fs::create_directories(dir.path() / "temp");
  for (const char* name :
       {"data/a.dbf.replaced", "data/M.FPT.replaced", "b.dbf.replaced", "data/notes.replaced",
        "temp/data.a.dbf.replaced", "temp/group.commit.done"}) {
    std::ofstream(dir.path() / name) << "old";
  }
  WriteSet::finishPending(systemIo(), dir.path());
  EXPECT_EQ(files(dir.path()), (std::set<std::string>{"data/notes.replaced"}));
}

// Reading a table's structure finishes a group left pending over it first, so a table the
// group creates is found, with the structure the group gave it.
TEST(GroupSave, ReadingAStructureFinishesAPendingGroup) {
  TempDir dir;
  fs::create_directories(dir.path() / "data");
  const fs::path a = dir.path() / "data" / "a.dbf", b = dir.path() / "data" / "b.dbf";
  seed(a, plain(), 2);
  FaultIo io;
  {
    WriteSet set(io, dir.path());
    Table t = Table::open(a, OpenMode::Shared, io);
    t.setText(0, 1, gbk("新名称"));
    set.add(std::move(t));
    Table wider(Structure({{"code", 'C', 6}, {"extra", 'C', 4}}));
    wider.appendBlank();
    set.add(std::move(wider), b);
    io.arm(Op::Rename, 2, true);  // the marker is placed, the process dies before the renames
    set.commit();                 // committed: the renames are the next open's
    ASSERT_TRUE(io.committed());
  }
  ASSERT_FALSE(fs::exists(b));
  const Structure s = Table::readStructure(b);
  EXPECT_EQ(s.fieldCount(), 2);
  EXPECT_FALSE(fs::exists(dir.path() / "group.commit"));
  EXPECT_EQ(text::toUtf8(std::string(text::trim(Table::open(a).text(0, 1)))), "新名称");
}

// A group left pending over a table this program still holds (a screen keeps it locked) is
// this program's own: the next open of any of its tables finishes it rather than taking the
// held lock for another program's.
TEST(GroupSave, APendingGroupOverATableThisProgramHoldsIsFinishedByItsNextOpen) {
  TempDir dir;
  fs::create_directories(dir.path() / "data");
  const fs::path a = dir.path() / "data" / "a.dbf", b = dir.path() / "data" / "b.dbf";
  seed(a, plain(), 2);
  seed(b, plain(), 2);
  FaultIo io;
  Table held = Table::open(a, OpenMode::Exclusive, io);
  {
    WriteSet set(io, dir.path());
    held.setText(0, 1, gbk("新名称"));
    set.keep(held);
    Table t = Table::open(b, OpenMode::Shared, io);
    t.setText(1, 1, gbk("新名称"));
    set.add(std::move(t));
    io.arm(Op::Rename, 2, false);  // the marker is placed, the first table's rename fails
    set.commit();
    ASSERT_TRUE(io.committed());
  }
  ASSERT_TRUE(fs::exists(dir.path() / "group.commit"));
  EXPECT_TRUE(heldByThisProgram(a));
  const Table reread = Table::open(b);
  EXPECT_EQ(text::toUtf8(std::string(text::trim(reread.text(1, 1)))), "新名称");
  EXPECT_EQ(text::toUtf8(std::string(text::trim(Table::open(a).text(0, 1)))), "新名称");
  EXPECT_FALSE(fs::exists(dir.path() / "group.commit"));
  held.close();
  EXPECT_FALSE(heldByThisProgram(a));
}

// Tables whose old files the group links aside and removes after the commit: a and b (about
// 1 MB, flushed as they are written) and c (small, flushed with the marker) replaced, d new.
struct LargeGroup {
  fs::path a, b, c, d;
};

Structure wide() { return Structure({{"code", 'C', 6}, {"name", 'C', 250}, {"n", 'N', 8}}); }

LargeGroup largeGroupIn(const fs::path& root) {
  return {root / "data" / "a.dbf", root / "data" / "b.dbf", root / "data" / "c.dbf",
          root / "data" / "d.dbf"};
}

// The tables are made once and copied for each case.
LargeGroup seedLargeGroup(const fs::path& root) {
  static TempDir made;
  static const LargeGroup m = [] {
    fs::create_directories(made / "data");
    LargeGroup g = largeGroupIn(made.path());
    seed(g.a, wide(), 4200);  // about 1.1 MB each
    seed(g.b, wide(), 4300);
    seed(g.c, plain(), 3);
    return g;
  }();
  fs::create_directories(root / "data");
  const LargeGroup g = largeGroupIn(root);
  fs::copy_file(m.a, g.a);
  fs::copy_file(m.b, g.b);
  fs::copy_file(m.c, g.c);
  return g;
}

// What tells a large table's old version from its new one: its size and last row (opening it
// finishes a group left pending over it).
std::string lastRow(const fs::path& p) {
  Table t = Table::open(p);
  return std::to_string(t.size()) + "|" + std::string(t.raw(t.size() - 1, 0)) + "|" +
         std::string(t.raw(t.size() - 1, 1));
}

void runLarge(WriteSet& set, const LargeGroup& g, Io& io) {
  for (const fs::path& p : {g.a, g.b, g.c}) {
    Table t = Table::open(p, OpenMode::Shared, io);
    t.setText(t.size() - 1, 1, gbk("新名称"));
    set.add(std::move(t), p == g.b ? WriteSet::Order::Last : WriteSet::Order::InTurn);
  }
  Table d(plain());
  d.setText(d.appendBlank(), 0, "1");
  set.add(std::move(d), g.d);
  set.commit();
}

TEST(GroupSave, AFailureAfterOldFilesWereSetAsideLeavesEveryTableOldOrNew) {
  TempDir fresh;
  const LargeGroup fg = seedLargeGroup(fresh.path());
  std::vector<std::string> after;
  {
    FaultIo io;
    WriteSet set(io, fresh.path());
    runLarge(set, fg, io);
    // The marker put in place and renamed away once done, a, b and c each linked aside and
    // renamed over, d renamed in.
    EXPECT_EQ(io.calls(Op::Rename), 6);
    EXPECT_EQ(io.calls(Op::Link), 3);
    for (const fs::path& p : {fg.a, fg.b, fg.c, fg.d}) after.push_back(lastRow(p));
  }
  EXPECT_EQ(files(fresh.path()),
            (std::set<std::string>{"data/a.dbf", "data/b.dbf", "data/c.dbf", "data/d.dbf"}));
  // The old files set aside beside the tables, or in a temp folder of the root.
  for (const bool temp : {false, true}) {
    for (Op op : {Op::Link, Op::Rename, Op::SyncDir, Op::Remove}) {
      for (bool crash : {false, true}) {
        SCOPED_TRACE(temp ? "aside in temp" : "aside beside");
        eachFailure(op, crash, 30, [&](int n) {
          TempDir dir;
          const LargeGroup g = seedLargeGroup(dir.path());
          if (temp) fs::create_directories(dir / "temp");
          std::vector<std::string> before;
          for (const fs::path& p : {g.a, g.b, g.c}) before.push_back(lastRow(p));
          std::set<std::string> oldFiles = files(dir.path());
          FaultIo io;
          const bool threw = failing(
              io, dir.path(), op, n, crash, [&](WriteSet& set) { runLarge(set, g, io); },
              temp ? dir / "temp" : fs::path());
          if (!io.fired()) return false;
          // A single failed call leaves no table of the group missing, not even for a moment
          // after the group.
          if (!crash) {
            for (const fs::path& p : {g.a, g.b, g.c}) EXPECT_TRUE(fs::exists(p)) << p;
          }
          const bool committed = !threw || (crash && io.committed());
          std::vector<std::string> now;
          for (const fs::path& p : {g.a, g.b, g.c}) now.push_back(lastRow(p));
          if (committed) {
            now.push_back(lastRow(g.d));
            EXPECT_EQ(now, after);
            oldFiles.insert("data/d.dbf");
          } else {
            EXPECT_EQ(now, before);
            EXPECT_FALSE(fs::exists(g.d));
            fs::remove(dir.path() / "data" /
                       "d.dbf.tmp");  // a crash's, replaced by the next save of d
          }
          // Reopening the tables has removed every new file and the old files set aside beside
          // them; what is left in the root or in temp is the next start's to remove.
          for (const char* left : {"group.commit.tmp", "group.commit.done"})
            fs::remove(dir.path() / left);
          if (temp) {
            WriteSet::finishPending(systemIo(), dir.path());
            EXPECT_TRUE(fs::is_empty(dir / "temp"));
          }
          EXPECT_EQ(files(dir.path()), oldFiles);
          return true;
        });
      }
    }
  }
}

// With the real file system the old files set aside are removed on a helper thread: beside
// the tables until then, or, given a temp folder, there, so that nothing but the tables stands
// beside them once the commit returns.
TEST(GroupSave, ALargeReplacedFileIsRemovedAfterTheCommit) {
  const std::set<std::string> tables{"data/a.dbf", "data/b.dbf", "data/c.dbf", "data/d.dbf"};
  for (const bool temp : {false, true}) {
    SCOPED_TRACE(temp ? "aside in temp" : "aside beside");
    TempDir dir;
    const LargeGroup g = seedLargeGroup(dir.path());
    if (temp) fs::create_directories(dir / "temp");
    {
      WriteSet set(systemIo(), dir.path(), temp ? dir / "temp" : fs::path());
      runLarge(set, g, systemIo());
    }
    if (temp) {
      std::set<std::string> beside;
      for (const std::string& f : files(dir.path()))
        if (f.rfind("temp/", 0) != 0) beside.insert(f);
      EXPECT_EQ(beside, tables) << "at once";
    }
    std::set<std::string> left;
    for (int i = 0; i < 500; ++i) {
      left = files(dir.path());
      if (left.size() == 4) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(left, tables);
    EXPECT_EQ(text::toUtf8(std::string(text::trim(Table::open(g.b).text(4299, 1)))), "新名称");
  }
}

// A table of several MiB handed over in parts of unequal sizes is sent on to the disk in
// stretches as it is written: the file holds the bytes a single save writes, the date aside.
TEST(GroupSave, ALargeTableInPartsIsWrittenWholeAndInOrder) {
  TempDir dir;
  std::vector<Table> parts;
  int next = 0;
  for (int n : {7000, 1, 5100, 0, 800}) {  // about 1.8, 0, 1.3, 0 and 0.2 MB
    Table t(wide());
    for (int i = 0; i < n; ++i, ++next) {
      const std::size_t r = t.appendBlank();
      t.setText(r, 0, std::to_string(next));
      t.setText(
          r, 1,
          std::string(static_cast<std::size_t>(next % 250), static_cast<char>('a' + next % 26)));
    }
    parts.push_back(std::move(t));
  }
  Table whole(wide());
  for (const Table& t : parts)
    for (std::size_t r = 0; r < t.size(); ++r) {
      const std::size_t o = whole.appendBlank();
      whole.setText(o, 0, std::string(t.raw(r, 0)));
      whole.setText(o, 1, std::string(t.raw(r, 1)));
    }
  whole.save(dir / "whole.dbf");
  {
    WriteSet set(systemIo(), dir.path());
    set.add(std::move(parts), dir / "parts.dbf");
    set.commit();
  }
  std::string a = systemIo().readAll(dir / "whole.dbf"), b = systemIo().readAll(dir / "parts.dbf");
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GT(a.size(), std::size_t{3} << 20);
  a.replace(1, 3, "   ");
  b.replace(1, 3, "   ");
  EXPECT_TRUE(a == b);
}

TEST(GroupSave, ATableOfTheSameSizeIsRewrittenForAnyByteButItsDate) {
  TempDir dir;
  const fs::path p = dir / "t.dbf";
  seed(p, plain(), 3);
  // Another date of last update alone: the table is not written again.
  {
    std::string bytes = systemIo().readAll(p);
    bytes[1] = static_cast<char>(bytes[1] + 1);
    auto out = systemIo().create(p);
    out->write(bytes);
    out->flush();
  }
  const auto before = systemIo().info(p);
  {
    WriteSet set(systemIo(), dir.path());
    set.add(Table::open(p));
    set.commit();
  }
  EXPECT_EQ(systemIo().info(p), before);
  // A cell of the first or the last record changed, the size the same: the table is rewritten.
  for (std::size_t row : {std::size_t{0}, std::size_t{2}}) {
    SCOPED_TRACE(row);
    Table t = Table::open(p);
    t.setText(row, 0, "999");
    WriteSet set(systemIo(), dir.path());
    set.add(std::move(t));
    set.commit();
    EXPECT_EQ(Table::open(p).text(row, 0), "999");
  }
}

}  // namespace
}  // namespace velm::dbf
