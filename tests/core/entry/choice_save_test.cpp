// The choice's hand-over records are one group save: a fault at any file operation leaves each
// record old or new, the new ones a leading part of xxflag1, xxdm1, flag1; a record that already
// holds the chosen school is not rewritten.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "core/base/error.h"
#include "core/dbf/table.h"
#include "core/entry/choice.h"
#include "core/entry/entry_tables.h"
#include "core/fault_io.h"
#include "core/model/flags.h"
#include "core/model/installer.h"
#include "core/model/structures.h"
#include "core/test_support.h"

namespace velm::entry {
namespace {

namespace fs = std::filesystem;

void addSchool(const model::Installation& inst, const std::string& code) {
  dbf::Table t = model::openTable(inst, "zjj11", dbf::OpenMode::Exclusive);
  std::size_t r = t.appendBlank();
  t.setText(r, t.field("xxdm"), code);
  t.setText(r, t.field("xxmc"), test::gbk("朝阳职业学校"));
  t.save();
}

// Which of the three records hold the school: xxflag1.xxdm, xxdm1.xxdm, flag1.xxdm.
std::array<bool, 3> handedOver(const model::Installation& inst, const std::string& code) {
  return {model::readFlag(inst, "xxflag1", "xxdm") == code,
          model::readFlag(inst, "xxdm1", "xxdm") == code,
          model::readFlag(inst, "flag1", "xxdm") == code};
}

TEST(ChoiceSave, AFaultAnywhereLeavesEachRecordOldOrNewInOrder) {
  // One installation with the first school chosen, copied for every case.
  test::TempDir base;
  {
    model::Installation inst(base.path());
    model::install(inst);
    addSchool(inst, "1101050001");
    addSchool(inst, "1101050002");
    EntryTables tables(inst);
    ASSERT_TRUE(chooseSchool(tables, "1101050001", "zjj24", "bh"));
  }
  for (test::Op op : test::kOps) {
    for (bool crash : {false, true}) {
      for (int n = 1;; ++n) {
        SCOPED_TRACE(std::string(test::opName(op)) + " #" + std::to_string(n) +
                     (crash ? ", crash" : ", error"));
        ASSERT_LT(n, 40) << "the choice never got through";
        test::TempDir dir;
        fs::copy(base.path(), dir.path(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        test::FaultIo io;
        model::Installation inst(dir.path(), io);
        EntryTables tables(inst);
        io.arm(op, n, crash);
        bool failed = false;
        try {
          chooseSchool(tables, "1101050002", "zjj24", "bh");
        } catch (const Error&) {
          failed = true;
        }
        const bool fired = io.fired();
        io.disarm();
        // Every record reads back whole: the old school or the new one.
        std::array<bool, 3> fresh{}, old{};
        ASSERT_NO_THROW(fresh = handedOver(inst, "1101050002"));
        old = handedOver(inst, "1101050001");
        for (int k = 0; k < 3; ++k) EXPECT_NE(fresh[k], old[k]) << k;
        // The new ones come first: xxflag1 before xxdm1 before flag1.
        EXPECT_FALSE(fresh[1] && !fresh[0]);
        EXPECT_FALSE(fresh[2] && !fresh[1]);
        if (!failed) {
          EXPECT_EQ(fresh, (std::array<bool, 3>{true, true, true}));
        }
        // A retry on a working disk completes the hand-over.
        ASSERT_TRUE(chooseSchool(tables, "1101050002", "zjj24", "bh"));
        EXPECT_EQ(handedOver(inst, "1101050002"), (std::array<bool, 3>{true, true, true}));
        if (!fired) break;
      }
    }
  }
}

TEST(ChoiceSave, ChoosingTheCurrentSchoolAgainWritesNoRecord) {
  test::TempDir dir;
  model::Installation inst(dir.path());
  model::install(inst);
  addSchool(inst, "1101050001");
  addSchool(inst, "1101050002");
  EntryTables tables(inst);
  ASSERT_TRUE(chooseSchool(tables, "1101050001", "zjj24", "bh"));
  auto identity = [&](const char* table) {
    dbf::FileInfo i = inst.io().info(model::tableFile(inst, table));
    return std::make_pair(i.inode, i.mtimeNs);
  };
  const auto a = identity("xxflag1"), b = identity("xxdm1"), c = identity("flag1");
  ASSERT_TRUE(chooseSchool(tables, "1101050001", "zjj24", "bh"));
  EXPECT_EQ(identity("xxflag1"), a);
  EXPECT_EQ(identity("xxdm1"), b);
  EXPECT_EQ(identity("flag1"), c);
  // Another school rewrites all three.
  ASSERT_TRUE(chooseSchool(tables, "1101050002", "zjj24", "bh"));
  EXPECT_NE(identity("xxflag1"), a);
  EXPECT_NE(identity("xxdm1"), b);
  EXPECT_NE(identity("flag1"), c);
}

}  // namespace
}  // namespace velm::entry
