/*
 * Drives the setup choices of level, area, school and kind, then checks what the confirm calls
 * accept, refuse or leave behind. The fixture installs into a temporary directory and adds three
 * schools to zjj11, from which the school lists and the school checks draw. The tests store
 * choices with writeFlags or the choosing calls, confirm them, and read the outcome back through
 * readFlag and readSetup. The state lives in the installation's flag tables, so a value stored by
 * one step is still there for the next step of the same test.
 */
#include "core/model/setup.h"

#include <gtest/gtest.h>

#include "core/dbf/table.h"
#include "core/model/flags.h"
#include "core/model/installer.h"
#include "core/model/structures.h"
#include "core/test_support.h"

namespace velm::model {
namespace {

using test::gbk;

// GoogleTest builds a new fixture object for each test, so a test never sees flags or schools left
// by another one.
class Setup : public ::testing::Test {
 protected:
  void SetUp() override {
    // The installation comes first, since openTable needs the zjj11 it puts in place.
    install(inst);
    dbf::Table reg = openTable(inst, "zjj11");
    // The codes are appended out of order and the third lies in another county. A list that merely
    // echoed the register would therefore fail the comparison in the area test, both in order and
    // in content.
    for (const char* code : {"1101050002", "1101050001", "1101060001"}) {
      std::size_t r = reg.appendBlank();
      reg.setText(r, reg.field("xxdm"), code);
    }
    // The tested functions are handed only inst, so the rows have to be saved before any of them
    // looks at the register.
    reg.save();
  }
  // Keeps the entries' order, so comparing its result also checks sorting.
  std::vector<std::string> codes(const std::vector<Entry>& e) {
    std::vector<std::string> out;
    for (const Entry& x : e) out.push_back(x.code);
    return out;
  }
  test::TempDir dir;
  // Built after dir, whose path it takes; members are initialised in the order of their
  // declaration, so the two must not be swapped.
  Installation inst{dir.path()};
};

TEST_F(Setup, AreaListsFollowTheCodeScheme) {
  std::vector<Entry> p = provinces(inst, Edition::School);
  // A hard assertion, because front() on an empty list would be undefined.
  ASSERT_EQ(p.size(), 31u) << "the country row is never a province";
  EXPECT_EQ(p.front().code, "1100000000");
  EXPECT_EQ(p.front().name, gbk("北京市"));
  std::vector<std::string> pref = codes(prefectures(inst, Edition::School, "1100000000"));
  // Without this check an empty list would let the loop below pass without testing anything.
  ASSERT_FALSE(pref.empty());
  // A prefecture shares the province's first two digits and has only zeros after the fourth:
  // 1101000000 begins with 11 and leaves 000000.
  for (const std::string& c : pref) EXPECT_TRUE(c.rfind("11", 0) == 0 && c.substr(4) == "000000");
  std::vector<std::string> cty = codes(counties(inst, Edition::School, "1101000000"));
  EXPECT_NE(std::find(cty.begin(), cty.end(), "1101050000"), cty.end());
  EXPECT_TRUE(std::is_sorted(cty.begin(), cty.end()));
  // The county code 1101050000 covers codes starting with 110105, so 1101060001 drops out and the
  // other two come back ascending although ...0002 was appended first.
  EXPECT_EQ(codes(schools(inst, Edition::School, "1101050000")),
            (std::vector<std::string>{"1101050001", "1101050002"}));
  // The training edition's twelve-digit codes.
  EXPECT_EQ(provinces(inst, Edition::Training).front().code, "110000000000");
}

TEST_F(Setup, OkRefusesBadAreasAndRecordsTheSchool) {
  // Empty strings mean nothing chosen. Level 1 needs no area, level 2 needs dist1, level 3 also
  // dist2, and levels 4 and 5 also dist3; level 5 wants a school too if the county has one in the
  // register. Areas must nest: prefecture 1201000000 is refused under province 1100000000 because
  // 12 is not 11. A county's own code, 1101050000, does not pass as a school.
  struct Case {
    const char* level;
    const char* d1;
    const char* d2;
    const char* d3;
    const char* school;
    const char* refusal;  // nullptr: accepted
  } cases[] = {
      {"1", "", "", "", "", nullptr},
      {"2", "", "", "", "", "学校(机构)行政辖区省级设定为空，请选择！"},
      {"2", "0000000000", "", "", "", "学校(机构)行政辖区选择错误！请选择省市。"},
      {"3", "1100000000", "1201000000", "", "", "学校(机构)行政辖区选择错误！请选择省市。"},
      // Each level needs its own area (a changed upper area has cleared it).
      {"3", "1100000000", "", "", "", "学校(机构)行政辖区地级设定为空，请选择！"},
      {"4", "1100000000", "1101000000", "", "", "学校(机构)行政辖区县级设定为空，请选择！"},
      {"5", "1100000000", "", "", "", "学校(机构)行政辖区地级设定为空，请选择！"},
      {"5", "1100000000", "1101000000", "", "", "学校(机构)行政辖区县级设定为空，请选择！"},
      // A county whose register holds no school yet: OK without a school.
      {"5", "1100000000", "1101000000", "1101080000", "", nullptr},
      {"4", "1100000000", "1101000000", "1101050000", "", nullptr},
      {"5", "1100000000", "1101000000", "1101050000", "", "请选择学校(机构)代码！"},
      {"5", "1100000000", "1101000000", "1101050000", "1101060001",
       "学校(机构)代码不在所选县级行政辖区内！"},
      {"5", "1100000000", "1101000000", "1101050000", "1101050000", "学校(机构)代码不合法！"},
      {"5", "1100000000", "1101000000", "1101050000", "1101050002", nullptr},
  };
  for (const Case& c : cases) {
    // All four fields are written for each case, blanks included, so that no area from the case
    // before survives into this one.
    writeFlags(inst, "flag1",
               {{"level1", c.level}, {"dist1", c.d1}, {"dist2", c.d2}, {"dist3", c.d3}});
    chooseSchool(inst, Edition::School, c.school);
    std::optional<std::string> r = confirmSchoolSetup(inst);
    if (c.refusal) {
      // Stops the test when there is no refusal, as the next line dereferences the optional.
      ASSERT_TRUE(r.has_value()) << c.level << c.school;
      EXPECT_EQ(*r, c.refusal);
    } else {
      // The message is evaluated only when the expectation fails, and then r holds a value, so *r
      // is valid there.
      EXPECT_FALSE(r.has_value()) << c.level << " " << *r;
    }
  }
  // The accepted school is the current school and the unit under work.
  EXPECT_EQ(readFlag(inst, "flag1", "xxdm"), "1101050002");
  // These values come from the last case, the only accepted one that names a school. A case added
  // after it would change what is read here.
  EXPECT_EQ(readFlag(inst, "xxdm1", "xxdm"), "1101050002");
  EXPECT_EQ(readFlag(inst, "xxdm1", "chkxxdm"), "1101050002");
  EXPECT_EQ(readFlag(inst, "xxflag1", "combxxdm"), "1101050002");
}

TEST_F(Setup, ChoosingAnAreaClearsTheAreasBelowIt) {
  // Areas are chosen from the top down, because a changed area empties the ones below it.
  chooseArea(inst, Edition::School, 1, {"1100000000", gbk("北京市")});
  chooseArea(inst, Edition::School, 2, {"1101000000", gbk("市辖区")});
  chooseArea(inst, Edition::School, 3, {"1101050000", gbk("朝阳区")});
  chooseArea(inst, Edition::School, 2, {"1101000000", gbk("市辖区")});  // same: nothing cleared
  EXPECT_EQ(readFlag(inst, "flag1", "dist3"), "1101050000");
  // 1200000000 differs from the stored 1100000000, so the prefecture and the county are both
  // emptied and the stored name follows the new province.
  chooseArea(inst, Edition::School, 1, {"1200000000", gbk("天津市")});
  SetupState s = readSetup(inst, Edition::School);
  EXPECT_EQ(s.dist1, "1200000000");
  EXPECT_EQ(s.dist2, "");
  EXPECT_EQ(s.dist3, "");
  EXPECT_EQ(readFlag(inst, "flag1", "distna1"), gbk("天津市"));
}

TEST_F(Setup, TrainingOkNeedsAKindAndPicksTheMenuBar) {
  // The areas are complete down to the county that level 4 asks for, which leaves the kind as the
  // one thing to refuse.
  writeFlags(inst, "flagzp1",
             {{"level1", "4"},
              {"level2", ""},
              {"dist1", "110000000000"},
              {"dist2", "110100000000"},
              {"dist3", "110105000000"}});
  EXPECT_EQ(confirmTrainingSetup(inst).refusal, std::optional<std::string>("请选择基表类型！"));
  chooseKind(inst, "1");
  TrainingChoice c = confirmTrainingSetup(inst);
  EXPECT_FALSE(c.refusal);
  EXPECT_EQ(c.menuBar, "zpnschoo");
  // At the same level 4, kind 1 gives the county wording and kind 2 the school wording. The blanks
  // inside and at the end of the caption belong to the compared text.
  EXPECT_EQ(c.caption, "Trevindal   县级基表   ");
  chooseKind(inst, "2");
  EXPECT_EQ(confirmTrainingSetup(inst).caption, "Trevindal   学校基表   ");
  // The level's own area is required here too.
  writeFlags(inst, "flagzp1", {{"level1", "2"}, {"dist1", ""}});
  EXPECT_EQ(confirmTrainingSetup(inst).refusal,
            std::optional<std::string>("学校(机构)行政辖区省级设定为空，请选择！"));
  // Only the named fields change. With the province filled in, level 2 is accepted and gets a
  // different menu bar from the one level 4 got above.
  writeFlags(inst, "flagzp1", {{"level1", "2"}, {"dist1", "110000000000"}});
  EXPECT_EQ(confirmTrainingSetup(inst).menuBar, "zpschool");
}

TEST_F(Setup, SchoolLevelWithoutASchoolIsNoticedAndRefusedWhereTheSchoolIsNeeded) {
  // County 1101080000 has no row in the fixture's zjj11, which is the condition under which level
  // 5 may be confirmed without a school.
  writeFlags(inst, "flag1",
             {{"level1", "5"},
              {"dist1", "1100000000"},
              {"dist2", "1101000000"},
              {"dist3", "1101080000"},
              {"xxdm", ""}});
  chooseSchool(inst, Edition::School, "");
  ASSERT_FALSE(confirmSchoolSetup(inst));
  // Acceptance does not settle the matter: setup passes, the notice points to the school code
  // editor, and work that needs a current school is still refused.
  std::optional<std::string> notice = missingSchoolNotice(inst, Edition::School);
  ASSERT_TRUE(notice);
  EXPECT_NE(notice->find("学校代码编辑"), std::string::npos);
  ASSERT_TRUE(currentSchoolRefusal(inst, Edition::School));

  // Once the school is chosen, neither.
  chooseSchool(inst, Edition::School, "1101080001");
  writeFlags(inst, "flag1", {{"dist3", "1101080000"}});
  ASSERT_FALSE(confirmSchoolSetup(inst));
  EXPECT_FALSE(missingSchoolNotice(inst, Edition::School));
  EXPECT_FALSE(currentSchoolRefusal(inst, Edition::School));
  // Other levels have no current school to need.
  writeFlags(inst, "flag1", {{"level1", "4"}, {"xxdm", ""}});
  EXPECT_FALSE(currentSchoolRefusal(inst, Edition::School));
}

}  // namespace
}  // namespace velm::model
