/*
 * Builds pick lists from code tables in a temporary installation and reads the saved result back
 * from disk. The flag tables steer the selection: the school, department and training unit cases
 * write a level and an area code first, then call buildPickList, which replaces the contents of a
 * work table under local/. The last test covers the stored sponsor list instead, which both
 * install and ensureSponsorList can fill again.
 */
#include "core/model/picklists.h"

#include <gtest/gtest.h>

#include <filesystem>
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/model/flags.h"
#include "core/model/installer.h"
#include "core/model/structures.h"
#include "core/test_support.h"

namespace velm::model {
namespace {

class PickLists : public ::testing::Test {
 protected:
  void SetUp() override {
    install(inst);
    dbf::Table reg = openTable(inst, "zjj11");
    // The first three codes are in descending order, so a list that merely copied table order
    // would fail the ascending expectations.
    for (const char* code : {"1101050002", "1101050001", "1101050000", "1101060001", "1102010001",
                             "1201010001", "1200000000"}) {
      std::size_t r = reg.appendBlank();
      reg.setText(r, reg.field("xxdm"), code);
      reg.setText(r, reg.field("xxmc"), test::gbk("学校") + code);
    }
    reg.save();
  }
  // Opens the table from disk on every call, so it sees only what was saved; the code is taken
  // from field 0 of each live row.
  std::vector<std::string> codes(const char* table = "combtemp") {
    dbf::Table t = dbf::Table::open(inst.resolve(std::string("local/") + table + ".dbf"));
    std::vector<std::string> out;
    t.forEachLive([&](std::size_t r) { out.emplace_back(t.text(r, 0)); });
    return out;
  }
  test::TempDir dir;
  // Must stay below dir: members are initialised in declaration order, and this one needs the
  // directory's path.
  Installation inst{dir.path()};
};

TEST_F(PickLists, SchoolListFollowsTheUsersArea) {
  struct Case {
    std::map<std::string, std::string> flags;
    // The level sets how much of the area code must match. With dist2 1101000000, school
    // 1101060001 is in and 1102010001 is out; with dist1 1100000000 both are in and 1201010001 is
    // out.
    std::vector<std::string> expected;
  } cases[] = {
      // County (and school) level: the county's schools, never a code ending "0000", by code.
      {{{"level1", "4"}, {"dist3", "1101050000"}}, {"1101050001", "1101050002"}},
      {{{"level1", "5"}, {"dist3", "1101050000"}}, {"1101050001", "1101050002"}},
      {{{"level1", "3"}, {"dist2", "1101000000"}}, {"1101050001", "1101050002", "1101060001"}},
      {{{"level1", "2"}, {"dist1", "1100000000"}},
       {"1101050001", "1101050002", "1101060001", "1102010001"}},
      {{{"level1", "1"}}, {"1101050001", "1101050002", "1101060001", "1102010001", "1201010001"}},
      // A blank area code or a level the edition does not have: an empty list, never stale.
      {{{"level1", "4"}, {"dist3", ""}}, {}},
      {{{"level1", "6"}, {"dist3", "1101050000"}}, {}},
  };
  for (const Case& c : cases) {
    // Blanking all three areas first keeps a dist3 from one case from leaking into the next, since
    // the cases share one installation.
    std::map<std::string, std::string> f{{"dist1", ""}, {"dist2", ""}, {"dist3", ""}};
    for (const auto& [k, v] : c.flags) f[k] = v;
    writeFlags(inst, "flag1", f);
    buildPickList(inst, PickList::Schools, "data\\zjj11");
    EXPECT_EQ(codes(), c.expected) << f["level1"];
  }
}

TEST_F(PickLists, SponsorAndDepartmentLists) {
  buildPickList(inst, PickList::Sponsors, "local\\xxjbz");
  dbf::Table sponsors = dbf::Table::open(inst.resolve("local/combtemp.dbf"));
  EXPECT_EQ(sponsors.structure().field(0).name, "xxjbz");
  EXPECT_EQ(codes().front(), "360");
  // The department list keeps the county's own row and those below it.
  writeFlags(inst, "flag1", {{"level1", "4"}, {"dist3", "1101050000"}});
  EXPECT_EQ(buildPickList(inst, PickList::Departments, "local\\xxjdm"), 1u);
  EXPECT_EQ(codes("combtem1"), (std::vector<std::string>{"1101050000"}));
}

TEST_F(PickLists, TrainingUnitsByKindOfBaseTables) {
  dbf::Table units = openTable(inst, "zpxj11");
  // These codes have twelve digits. Under dist3 110105000000 only 110105000002 stays: 110105000000
  // is the area's own row and 110106000001 lies in another area.
  for (const char* code : {"110105000002", "110105000000", "110106000001"}) {
    std::size_t r = units.appendBlank();
    units.setText(r, units.field("xxdm"), code);
  }
  units.save();
  writeFlags(inst, "flagzp1", {{"level1", "6"}, {"level2", "2"}, {"dist3", "110105000000"}});
  buildPickList(inst, PickList::TrainingUnits, "data\\zpxj11");
  EXPECT_EQ(codes("combtempzp"), (std::vector<std::string>{"110105000002"}));
  writeFlags(inst, "flagzp1", {{"level2", "3"}});
  buildPickList(inst, PickList::TrainingUnits, "data\\zpxj11");
  // The previous build left one row in this table, so an empty result also shows that old rows are
  // cleared.
  EXPECT_TRUE(codes("combtempzp").empty());
}

}  // namespace
}  // namespace velm::model

namespace velm::model {
namespace {

TEST_F(PickLists, TheSponsorListIsThereFromTheFirstStartAndRebuiltWhenEmptied) {
  auto sponsors = [&] {
    dbf::Table t = openTable(inst, "xxjbzcode");
    return t.live().size();
  };
  const std::size_t shipped = openTable(inst, "xxjbz").live().size();
  // Without this guard, two empty tables would satisfy the equality below.
  ASSERT_GT(shipped, 0u);
  EXPECT_EQ(sponsors(), shipped);
  {
    dbf::Table code = openTable(inst, "xxjbzcode");
    // Comparing just the first byte ties the name to its code without fixing the rest of the
    // wording.
    EXPECT_EQ(text::trim(code.text(0, code.field("xxjbzname"))).substr(0, 1),
              text::trim(openTable(inst, "xxjbz").text(0, 0)).substr(0, 1));
  }
  // Emptied (or lost): the next start builds it again.
  dbf::Table empty(tableDecl("xxjbzcode").structure);
  // Saves a valid table with no rows; the removal further down covers the case where the file
  // itself is gone.
  empty.save(inst.tablePath("local", "xxjbzcode"));
  EXPECT_EQ(sponsors(), 0u);
  install(inst);
  EXPECT_EQ(sponsors(), shipped);
  std::filesystem::remove(inst.tablePath("local", "xxjbzcode"));
  ensureSponsorList(inst);
  EXPECT_EQ(sponsors(), shipped);
}

}  // namespace
}  // namespace velm::model
