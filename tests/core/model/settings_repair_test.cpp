// What start does with settings and shipped tables it finds: a passing error leaves them alone,
// a damaged one is kept aside under a name of its own, an older structure is brought up to
// date by field name.
#include <gtest/gtest.h>

#include <fstream>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/fault_io.h"
#include "core/model/flags.h"
#include "core/model/installer.h"
#include "core/model/structures.h"
#include "core/test_support.h"

namespace velm::model {
namespace {

std::string read(const fs::path& p) { return dbf::systemIo().readAll(p); }

// The declared structure of a table without some of its fields.
dbf::Structure without(std::string_view table, std::vector<std::string> drop) {
  std::vector<dbf::FieldDecl> decls;
  for (const dbf::Field& f : tableDecl(table).structure.fields())
    if (std::find(drop.begin(), drop.end(), f.name) == drop.end())
      decls.push_back({f.name, f.type, f.width, f.decimals});
  return dbf::Structure(decls);
}

// Reads fail for one file, as when its permissions refuse us.
struct ReadRefused : test::FaultIo {
  fs::path refused;
  std::string readAll(const fs::path& p) override {
    if (p == refused) throw Error::atPath(p, "：权限不足", Error::Kind::Io, "读取 ");
    return FaultIo::readAll(p);
  }
};

class SettingsRepair : public ::testing::Test {
 protected:
  void SetUp() override { install(inst); }
  test::TempDir dir;
  Installation inst{dir.path()};
  fs::path flag1 = inst.tablePath("local", "flag1");
};

TEST_F(SettingsRepair, ADamagedTableIsKeptAsideUnderANewNameEachTime) {
  std::ofstream(flag1, std::ios::trunc) << "first garbage";
  install(inst);
  std::ofstream(flag1, std::ios::trunc) << "second garbage";
  InstallReport rep = install(inst);
  ASSERT_EQ(rep.notices.size(), 1u);
  EXPECT_EQ(rep.notices[0], "\\Velmarcorine\\local\\flag1.dbf 已损坏，已按默认值重建");
  EXPECT_EQ(read(flag1.string() + ".bad"), "first garbage");
  EXPECT_EQ(read(flag1.string() + ".bad2"), "second garbage");
  EXPECT_EQ(checkFlagTable(inst, "flag1"), "");
}

TEST_F(SettingsRepair, ATableThatCannotBeReadIsLeftAlone) {
  writeFlags(inst, "flag1", {{"level1", "4"}, {"dist3", "1101050000"}});
  const std::string before = read(flag1);
  ReadRefused io;
  io.refused = flag1;
  Installation refusing(dir.path(), io);
  InstallReport rep = install(refusing);
  ASSERT_EQ(rep.notices.size(), 1u);
  EXPECT_EQ(rep.notices[0],
            "\\Velmarcorine\\local\\flag1.dbf 无法读取，未作改动：读取 "
            "\\Velmarcorine\\local\\flag1.dbf：权限不足");
  EXPECT_EQ(read(flag1), before);
  EXPECT_FALSE(fs::exists(flag1.string() + ".bad"));
  EXPECT_EQ(readFlag(inst, "flag1", "level1"), "4");
}

TEST_F(SettingsRepair, ASettingsTableThatGainedAFieldKeepsItsValues) {
  // An installation of an earlier version: flag1 without level3 and gllevel.
  dbf::Table old(without("flag1", {"level3", "gllevel"}));
  std::size_t r = old.appendBlank();
  old.setText(r, old.field("level1"), "4");
  old.setText(r, old.field("dist3"), "1101050000");
  old.setText(r, old.field("xxdm"), "1101050001");
  old.save(flag1);
  InstallReport rep = install(inst);
  EXPECT_TRUE(rep.notices.empty());
  FlagRecord f(inst, "flag1");
  EXPECT_EQ(f.text("level1"), "4");
  EXPECT_EQ(f.text("dist3"), "1101050000");
  EXPECT_EQ(f.text("xxdm"), "1101050001");
  EXPECT_EQ(f.text("level3"), "1");  // the shipped default
  EXPECT_EQ(f.text("gllevel"), "2");
  EXPECT_FALSE(fs::exists(flag1.string() + ".bad"));
}

TEST_F(SettingsRepair, AValueItsFieldCannotHoldIsResetAndTheFileKept) {
  writeFlags(inst, "flag2", {{"x1", "12"}, {"x2", "7"}});
  const fs::path flag2 = inst.tablePath("local", "flag2");
  // A count field holding "abc", as another program may leave it.
  std::string bytes = read(flag2);
  const std::size_t header =
      static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
  bytes.replace(header + 1, 5, "  abc");
  std::ofstream(flag2, std::ios::binary | std::ios::trunc) << bytes;
  EXPECT_EQ(checkFlagTable(inst, "flag2"), "字段 x1 的值无效");

  InstallReport rep = install(inst);
  ASSERT_EQ(rep.notices.size(), 1u);
  EXPECT_EQ(rep.notices[0], "\\Velmarcorine\\local\\flag2.dbf 字段 x1 的值无效，已改为默认值");
  EXPECT_EQ(read(flag2.string() + ".bad"), bytes);
  FlagRecord f(inst, "flag2");
  EXPECT_EQ(text::trim(f.text("x1")), "50");  // the shipped default
  EXPECT_EQ(text::trim(f.text("x2")), "7");
  EXPECT_EQ(checkFlagTable(inst, "flag2"), "");
}

TEST_F(SettingsRepair, AnUpdateThatCannotTakeTheLockChangesNothing) {
  dbf::Table old(without("flag1", {"level3"}));
  old.setText(old.appendBlank(), old.field("level1"), "3");
  old.save(flag1);
  const std::string before = read(flag1);
  // Another program holds the table.
  dbf::Table held = dbf::Table::open(flag1, dbf::OpenMode::Exclusive);
  InstallReport rep = install(inst);
  ASSERT_EQ(rep.notices.size(), 1u);
  EXPECT_EQ(rep.notices[0].rfind("\\Velmarcorine\\local\\flag1.dbf 无法更新，未作改动：", 0), 0u)
      << rep.notices[0];
  EXPECT_EQ(read(flag1), before);
}

TEST_F(SettingsRepair, AShippedTableThatGainedAFieldKeepsItsRecords) {
  // The sponsor codes as an earlier version wrote them: codes only.
  const fs::path p = inst.tablePath("local", "xxjbz");
  dbf::Table old(without("xxjbz", {"xxjbzname"}));
  for (const char* code : {"911", "999"}) old.setText(old.appendBlank(), 0, code);
  old.save(p);
  EXPECT_TRUE(install(inst).notices.empty());
  dbf::Table t = openTable(inst, "xxjbz");
  ASSERT_EQ(t.liveCount(), 2u);
  EXPECT_EQ(t.text(1, t.field("xxjbz")), "999");
  EXPECT_EQ(t.text(1, t.field("xxjbzname")), "");
}

TEST_F(SettingsRepair, AShippedPictureCutShortIsWrittenAgainAndTheUsersOwnIsKept) {
  const fs::path picture = inst.resolve("graphics/aaaa.gif");
  const std::string shipped = read(picture);
  ASSERT_GT(shipped.size(), 10u);
  std::ofstream(picture, std::ios::binary | std::ios::trunc) << shipped.substr(0, 10);
  InstallReport rep = install(inst);
  EXPECT_EQ(read(picture), shipped);
  EXPECT_EQ(rep.createdFiles, std::vector<std::string>{"graphics/aaaa.gif"});
  EXPECT_FALSE(fs::exists(picture.string() + ".tmp"));
  // A file of the user's own in its place is not shipped content cut short: left alone.
  std::ofstream(picture, std::ios::binary | std::ios::trunc) << "GIF89a mine";
  install(inst);
  EXPECT_EQ(read(picture), "GIF89a mine");
}

TEST_F(SettingsRepair, AShippedFileIsWrittenBesideItsPlaceAndRenamedOverIt) {
  const fs::path help = inst.resolve("help/index.html");
  fs::remove(help);
  test::FaultIo io;
  io.arm(test::Op::Write, 1, false);
  Installation failing(dir.path(), io);
  EXPECT_THROW(install(failing), Error);
  EXPECT_FALSE(fs::exists(help)) << "never half a page in its place";
  install(inst);
  EXPECT_TRUE(fs::exists(help));
}

}  // namespace
}  // namespace velm::model
