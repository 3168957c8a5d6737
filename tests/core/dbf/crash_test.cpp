// Saves that fail at any write, flush, rename or removal leave the old table or the new one on
// disk, never a mix, and keep the changes in memory for a retry.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/dbf/edit_buffer.h"
#include "core/dbf/table.h"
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

// Every row of a table in stored order: deletion flag, then each field's bytes (memo text for
// memo fields).
using Content = std::vector<std::vector<std::string>>;
Content contentOf(const Table& t) {
  Content out;
  for (std::size_t r = 0; r < t.size(); ++r) {
    std::vector<std::string> row{t.isDeleted(r) ? "*" : " "};
    for (int f = 0; f < t.structure().fieldCount(); ++f)
      row.push_back(t.structure().field(f).type == 'M' ? t.memo(r, f) : std::string(t.raw(r, f)));
    out.push_back(std::move(row));
  }
  return out;
}

Structure plainStructure() {
  return Structure({{"code", 'C', 6}, {"name", 'C', 20}, {"amount", 'N', 10, 2}, {"ok", 'L', 1}});
}
Structure memoStructure() {
  return Structure({{"code", 'C', 6}, {"name", 'C', 12}, {"note", 'M', 10}, {"memo2", 'M', 10}});
}

void writeInitial(const fs::path& path, bool memo) {
  Table t(memo ? memoStructure() : plainStructure());
  const char* names[] = {"甲校", "乙校", "丙学校"};
  for (int i = 0; i < 3; ++i) {
    std::size_t r = t.appendBlank();
    t.setText(r, 0, std::to_string(100 + i));
    t.setText(r, 1, gbk(names[i]));
    if (memo) {
      t.setMemo(r, 2, gbk("原备注") + std::string(static_cast<std::size_t>(40 * i), 'x'));
      if (i != 1) t.setMemo(r, 3, gbk("第二备注") + std::to_string(i));
    } else {
      t.setNumber(r, 2, Decimal::fromInt(1000 * i + 1));
      t.setLogical(r, 3, i == 1);
    }
  }
  t.save(path);
}

std::set<std::string> filesIn(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string n = e.path().filename().string();
    if (n.front() != '.') out.insert(n);  // lock files are dot files
  }
  return out;
}

struct Scenario {
  const char* what;
  bool memo;
  bool toNewPath;
  std::function<void(Table&)> change;
};

const Scenario kScenarios[] = {
    {"table without memo", false, false,
     [](Table& t) {
       t.setText(0, 1, gbk("改名学校"));
       t.setNumber(2, 2, Decimal::parse("-12.5"));
       t.setDeleted(1, true);
       t.pack();
       std::size_t r = t.appendBlank();
       t.setText(r, 0, "999");
     }},
    {"memo table, appended memo blocks", true, false,
     [](Table& t) {
       t.setMemo(0, 2, gbk("新的备注，更长一些") + std::string(100, 'y'));
       t.setMemo(1, 3, gbk("原来是空的"));
       t.setMemo(2, 3, "");
       t.setText(2, 1, gbk("丁"));
       std::size_t r = t.appendBlank();
       t.setText(r, 0, "777");
       t.setMemo(r, 2, gbk("新行备注"));
     }},
    {"memo table, pack rewrites both files", true, false,
     [](Table& t) {
       t.setDeleted(1, true);
       t.setMemo(2, 2, gbk("改过"));
       t.pack();
     }},
    {"memo table, first save to a new path", true, true,
     [](Table& t) {
       t.setMemo(1, 2, gbk("另存"));
       t.setText(0, 1, gbk("另存为"));
     }},
};

TEST(Crash, EveryFailedSaveLeavesTheOldOrTheNewTableAndCanBeRetried) {
  for (const Scenario& sc : kScenarios) {
    for (Op op : kOps) {
      for (bool crash : {false, true}) {
        int points = 0;
        for (int n = 1;; ++n) {
          SCOPED_TRACE(std::string(sc.what) + ", " + opName(op) + " #" + std::to_string(n) +
                       (crash ? ", crash" : ", error"));
          ASSERT_LT(n, 50) << "the save never got through";
          TempDir dir;
          const fs::path src = dir / "t.dbf", target = sc.toNewPath ? dir / "u.dbf" : src;
          writeInitial(src, sc.memo);
          const Content old = contentOf(Table::open(src));
          const std::set<std::string> oldFiles = filesIn(dir.path());

          FaultIo io;
          Table t = Table::open(src, OpenMode::Shared, io);
          sc.change(t);
          const Content fresh = contentOf(t);
          ASSERT_NE(fresh, old);
          io.arm(op, n, crash);
          bool failed = false;
          try {
            if (sc.toNewPath)
              t.save(target);
            else
              t.save();
          } catch (const Error&) {
            failed = true;
          }
          if (!io.fired()) {
            // Past the last call of this kind: the save is complete.
            ASSERT_FALSE(failed);
            EXPECT_EQ(contentOf(Table::open(target)), fresh);
            break;
          }
          ++points;
          // On disk: the old table, or the new one once its commit marker or its new file was
          // in place (a fault the save got past must leave it complete).
          if (!failed || io.committed() || io.replaced(target))
            EXPECT_EQ(contentOf(Table::open(target)), fresh);
          else if (sc.toNewPath)
            EXPECT_FALSE(fs::exists(target));
          else
            EXPECT_EQ(contentOf(Table::open(target)), old);
          if (sc.toNewPath) {
            EXPECT_EQ(contentOf(Table::open(src)), old);
          }
          // In memory: still the new values; a retry on a working disk completes the save.
          EXPECT_EQ(contentOf(t), fresh);
          // After a failed save-as, saving the table again writes its own file completely.
          io.disarm();
          t.save();
          EXPECT_EQ(contentOf(Table::open(t.path())), fresh);
          if (sc.toNewPath) {
            t.save(target);
            EXPECT_EQ(contentOf(Table::open(target)), fresh);
          }
          std::set<std::string> files = oldFiles;
          if (sc.toNewPath) files.insert({"u.dbf", "u.fpt"});
          EXPECT_EQ(filesIn(dir.path()), files);
        }
        if (op == Op::Write || op == Op::Flush || op == Op::Rename) {
          EXPECT_GT(points, 0);
        }
      }
    }
  }
}

// Every file of a folder by name, lock files included.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    out[e.path().filename().string()] = systemIo().readAll(e.path());
  return out;
}

// A folder moved or copied between the crash and the next open (an installation copied to a
// removable medium, a received folder) finishes the save in its new place, and a copy leaves
// the original folder as it was.
TEST(Crash, AFolderMovedOrCopiedAfterACrashFinishesTheSaveInItsNewPlace) {
  for (const Scenario& sc : kScenarios) {
    if (!sc.memo) continue;
    for (Op op : kOps) {
      for (bool copy : {false, true}) {
        for (int n = 1;; ++n) {
          SCOPED_TRACE(std::string(sc.what) + ", " + opName(op) + " #" + std::to_string(n) +
                       (copy ? ", copied" : ", moved"));
          ASSERT_LT(n, 50);
          TempDir top;
          const fs::path dir = top / "a", other = top / "b";
          fs::create_directory(dir);
          const fs::path src = dir / "t.dbf", target = sc.toNewPath ? dir / "u.dbf" : src;
          writeInitial(src, sc.memo);
          const Content old = contentOf(Table::open(src));
          Content fresh;
          FaultIo io;
          bool committed = false, replaced = false;
          {
            Table t = Table::open(src, OpenMode::Shared, io);
            sc.change(t);
            fresh = contentOf(t);
            io.arm(op, n, true);
            try {
              if (sc.toNewPath)
                t.save(target);
              else
                t.save();
            } catch (const Error&) {
            }
            committed = io.committed();
            replaced = io.replaced(target);
          }
          if (!io.fired()) break;
          const auto left = snapshot(dir);
          if (copy)
            fs::copy(dir, other, fs::copy_options::recursive);
          else
            fs::rename(dir, other);
          const fs::path moved = other / target.filename();
          if (committed || replaced)
            EXPECT_EQ(contentOf(Table::open(moved)), fresh);
          else if (sc.toNewPath)
            EXPECT_FALSE(fs::exists(moved));
          else
            EXPECT_EQ(contentOf(Table::open(moved)), old);
          EXPECT_FALSE(fs::exists(other / (target.filename().string() + ".commit")));
          if (copy) {
            EXPECT_EQ(snapshot(dir), left) << "the original folder was touched";
          }
        }
      }
    }
  }
}

TEST(Crash, AMissingFileOfAPendingCommitRefusesTheOpenAndKeepsTheMarker) {
  TempDir dir;
  const fs::path p = dir / "t.dbf";
  writeInitial(p, true);
  FaultIo io;
  {
    Table t = Table::open(p, OpenMode::Shared, io);
    t.setDeleted(1, true);
    t.pack();
    io.arm(Op::Rename, 2, true);  // the marker is in place, its renames are not done
    try {
      t.save();
    } catch (const Error&) {
    }
    ASSERT_TRUE(io.committed());
  }
  fs::remove(dir / "t.fpt.tmp");  // lost on the way (a partial copy)
  try {
    Table::open(p);
    ADD_FAILURE() << "opened with half of its commit";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find((dir / "t.fpt.tmp").string()), std::string::npos)
        << e.what();
  }
  EXPECT_TRUE(fs::exists(dir / "t.dbf.commit"));
}

// A marker that names files other than the table's own (one found in a received folder)
// changes nothing.
TEST(Crash, AMarkerNamingOtherFilesIsRefused) {
  for (const char* marker :
       {"-\tother.dbf\n", "other.dbf.tmp\tother.dbf\n", "t.fpt.tmp\t..\n", "x.tmp\tt.dbf\n"}) {
    SCOPED_TRACE(marker);
    TempDir dir;
    writeInitial(dir / "t.dbf", true);
    writeInitial(dir / "other.dbf", false);
    std::ofstream(dir / "other.dbf.tmp") << "x";
    std::ofstream(dir / "x.tmp") << "x";
    std::ofstream(dir / "t.dbf.commit") << marker;
    EXPECT_THROW(Table::open(dir / "t.dbf"), Error);
    EXPECT_TRUE(fs::exists(dir / "other.dbf.tmp"));
    EXPECT_TRUE(fs::exists(dir / "x.tmp"));
    EXPECT_TRUE(fs::exists(dir / "t.dbf.commit"));
    EXPECT_EQ(Table::open(dir / "other.dbf").size(), 3u);
  }
}

TEST(Lock, SecondExclusiveOpenIsRefusedUntilTheFirstEnds) {
  TempDir dir;
  writeInitial(dir / "t.dbf", false);
  {
    Table first = Table::open(dir / "t.dbf", OpenMode::Exclusive);
    try {
      Table::open(dir / "t.dbf", OpenMode::Exclusive);
      ADD_FAILURE() << "second exclusive open accepted";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find((dir / "t.dbf").string()), std::string::npos);
    }
  }
  Table again = Table::open(dir / "t.dbf", OpenMode::Exclusive);
  EXPECT_EQ(again.size(), 3u);
}

TEST(EditBuffer, FailedCommitKeepsTheBufferForRetryOrRevert) {
  const int note = 2;
  for (Op op : kOps) {
    for (bool revert : {false, true}) {
      for (int n = 1;; ++n) {
        SCOPED_TRACE(std::string(opName(op)) + " #" + std::to_string(n) +
                     (revert ? ", revert" : ", retry"));
        ASSERT_LT(n, 50);
        TempDir dir;
        const fs::path path = dir / "t.dbf";
        writeInitial(path, true);
        FaultIo io;
        Table t = Table::open(path, OpenMode::Exclusive, io);
        EditBuffer buf(t);
        // A first commit, so revert has to go back to committed values that are not the file's
        // original ones.
        buf.setMemo(0, note, gbk("已提交"));
        buf.commit();
        const Content committed = contentOf(t);

        buf.setMemo(0, note, gbk("未提交的备注"));
        buf.setText(1, 1, gbk("未提交"));
        buf.remove(2);
        std::size_t added = buf.appendBlank();
        buf.setText(added, 0, "555");
        buf.setMemo(added, note, gbk("新行"));
        const Content edited = contentOf(t);
        const std::vector<std::size_t> pending = buf.uncommitted();
        ASSERT_EQ(pending, (std::vector<std::size_t>{0, 1, 3}));

        io.arm(op, n, false);
        bool failed = false;
        try {
          buf.commit();
        } catch (const Error&) {
          failed = true;
        }
        if (!io.fired()) {
          ASSERT_FALSE(failed);
          EXPECT_FALSE(buf.dirty());
          EXPECT_EQ(contentOf(Table::open(path)), edited);
          break;
        }
        if (!failed) {  // a fault the commit got past: it is complete
          EXPECT_EQ(contentOf(Table::open(path)), edited);
          continue;
        }
        EXPECT_EQ(buf.uncommitted(), pending);
        EXPECT_EQ(contentOf(t), edited);
        io.disarm();
        if (revert) {
          buf.revert();
          EXPECT_EQ(contentOf(t), committed);
          EXPECT_FALSE(buf.dirty());
          buf.commit();
          EXPECT_EQ(contentOf(Table::open(path)), committed);
        } else {
          buf.commit();
          EXPECT_TRUE(buf.uncommitted().empty());
          EXPECT_EQ(contentOf(Table::open(path)), edited);
        }
      }
    }
  }
}

}  // namespace
}  // namespace velm::dbf

namespace velm::dbf {
namespace {

// A group save whose marker cannot be put in place leaves every table as it was, a memo table
// among them included, and a retry stores them all; the tables in memory stand for the new
// files afterwards.
TEST(Crash, AFailedGroupSaveKeepsEveryTableAndARetryStoresThemAll) {
  TempDir dir;
  const fs::path a = dir / "a.dbf", b = dir / "b.dbf", m = dir / "m.dbf";
  writeInitial(a, false);
  writeInitial(b, false);
  writeInitial(m, true);
  const Content oldA = contentOf(Table::open(a)), oldM = contentOf(Table::open(m));
  FaultIo io;
  Table ta = Table::open(a, OpenMode::Shared, io), tm = Table::open(m, OpenMode::Shared, io),
        tb = Table::open(b, OpenMode::Shared, io);
  ta.setText(0, 1, gbk("甲"));
  tm.setMemo(0, 2, gbk("组里的备注"));
  tb.setText(1, 1, gbk("乙"));
  const Content freshA = contentOf(ta), freshM = contentOf(tm), freshB = contentOf(tb);
  io.arm(Op::Rename, 1, false);
  EXPECT_THROW(Table::saveGroup({&ta, &tm, &tb}), Error);
  io.disarm();
  EXPECT_EQ(contentOf(Table::open(a)), oldA);
  EXPECT_EQ(contentOf(Table::open(m)), oldM);
  EXPECT_EQ(contentOf(Table::open(b)), oldA);  // b was written as a copy of a
  Table::saveGroup({&ta, &tm, &tb});
  EXPECT_EQ(contentOf(Table::open(a)), freshA);
  EXPECT_EQ(contentOf(Table::open(m)), freshM);
  EXPECT_EQ(contentOf(Table::open(b)), freshB);
  EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"a.dbf", "b.dbf", "m.dbf", "m.fpt"}));
  // The memo table kept in memory goes on from its new files.
  tm.setMemo(1, 2, gbk("再改一次"));
  tm.save();
  EXPECT_EQ(contentOf(Table::open(m)), contentOf(tm));
}

}  // namespace
}  // namespace velm::dbf
