/*
 * Exercises deleting and clearing rows by school, province and training area, and copying a
 * school's header values into base tables. A choice is first stored in the flag tables and later
 * calls work from it, so their order within a test matters. Tables are read back as letters: from
 * the seeded "ABC_SA", a result of "BC_S" shows that both rows of A went and the rest kept their
 * order. A refusal comes back as its message, std::nullopt when the step was carried out.
 */
#include "core/maintenance/deletion.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/text.h"
#include "core/maintenance/header_copy.h"
#include "core/maintenance/walk_fixture.h"
#include "core/model/flags.h"
#include "core/model/run_context.h"
#include "core/test_support.h"

namespace velm::maintenance {
namespace {

using test::gbk;
using test::messageOf;

class DeletionFixture : public WalkFixture {
 protected:
  static std::string code(char c) { return letterCodes().at(c); }
  std::string flag(const char* table, const char* field) {
    return model::readFlag(inst, table, field);
  }
  const DeletionFamily& school = deletionFamily("delx");
};

TEST_F(DeletionFixture, OneSchoolByScope) {
  EXPECT_EQ(chooseForDeletion(inst, school, "  "), "请选择学校代码！");
  EXPECT_EQ(chooseForDeletion(inst, school, "1101050007"),
            "您所设定的学校代码不存在，请在学校代码编辑中输入！");
  // Neither refused choice, blank or unknown, may leave a code behind, since deleteFromChosen
  // takes no code and works from the stored one.
  EXPECT_EQ(flag("flag1", "xxdm"), "");
  EXPECT_EQ(chooseForDeletion(inst, school, code('A')), std::nullopt);
  EXPECT_EQ(flag("flag1", "xxdm"), code('A'));
  for (const char* f : {"chkxxdm", "delxxdm", "xxdm"}) EXPECT_EQ(flag("xxdm1", f), code('A')) << f;
  model::RunContext run(inst);
  EXPECT_EQ(deleteFromChosen(run, school, {}), "请选择要删除的表！");
  EXPECT_EQ(deleteFromChosen(run, school, {"zjj91"}), std::nullopt);
  EXPECT_EQ(letters("zjj91"), "BC_S");
  EXPECT_EQ(letters("zjj21"), "ABC_SA");
  // Scope 1 leaves the register zjj11 alone. The 2 are the A rows of zjj21, since zjj91 lost its
  // own in the step before.
  EXPECT_EQ(deleteSchoolRows(run, school, 1, code('A')), 2u);
  EXPECT_EQ(letters("zjj11"), "ABC_SA");
  EXPECT_EQ(letters("zjj21"), "BC_S");
  EXPECT_EQ(deleteSchoolRows(run, school, 2, code('A')), 2u);
  EXPECT_EQ(letters("zjj11"), "BC_S");
  // One blank code is left in each of the three seeded tables, hence 3; the short code S is not
  // blank and stays.
  EXPECT_EQ(deleteEmptyCodes(run, school), 3u);
  EXPECT_EQ(letters("zjj11"), "BCS");
}

TEST_F(DeletionFixture, ClearingByScopeAndChosenTables) {
  std::vector<fs::path> trashed;
  auto trash = [&](const fs::path& p) {
    trashed.push_back(p.filename());
    return p.extension() != ".fpt";  // the memo file finds no trash: replaced, and counted
  };
  model::RunContext run(inst);
  WalkResult result;
  EXPECT_EQ(clearChosen(run, school, {}, result, trash), "请选择要清空的表！");
  EXPECT_EQ(clearChosen(run, school, {"zjj21"}, result, trash), std::nullopt);
  EXPECT_EQ(letters("zjj21"), "");
  EXPECT_EQ(trashed, (std::vector<fs::path>{"zjj21.dbf"}));
  // Assigning the result starts its count afresh. zjj21 is already empty, so this adds zjj91.dbf
  // and zjj91.fpt to the one file passed to trash before: 1 + 2 = 3.
  result = clearScope(run, school, 1, trash);
  EXPECT_EQ(letters("zjj11"), "ABC_SA");
  EXPECT_EQ(letters("zjj91"), "");
  EXPECT_EQ(result.untrashed, 1u);
  EXPECT_EQ(trashed.size(), 3u) << "the tables already empty are not rewritten";
  clearScope(run, school, 2, trash);
  EXPECT_EQ(letters("zjj11"), "");
}

TEST_F(DeletionFixture, OutsideTheProvinceOrTheSchool) {
  // Each operation is a run of its own, reading the settings as they stand.
  auto run = [&] { return std::make_unique<model::RunContext>(inst); };
  EXPECT_EQ(deleteOutsideProvince(*run(), "delbswda", model::Edition::School), kNoProvince);
  EXPECT_EQ(letters("zjj21"), "ABC_SA");
  model::writeFlags(inst, "flag1", {{"dist1", "1100000000"}, {"distna1", gbk("北京市")}});
  EXPECT_EQ(outsideQuestion(inst, "delbswda"), "1100000000 以外的代码和数据？");
  EXPECT_EQ(outsideQuestion(inst, "delbswzd"), "本省（11北京市）以外的代码？");
  EXPECT_EQ(deleteOutsideProvince(*run(), "delbswda", model::Edition::School), std::nullopt);
  // C (1201010001) and the blank code go, as neither begins with the province's 11; the short code
  // 110105 does and stays.
  EXPECT_EQ(letters("zjj21"), "ABSA");
  EXPECT_EQ(letters("zjj11"), "ABSA");

  EXPECT_NE(deleteOtherSchools(*run()), std::nullopt) << "no current school";
  model::writeFlags(inst, "flag1", {{"xxdm", "1101050007"}});
  EXPECT_EQ(deleteOtherSchools(*run()), "您所设定的学校代码不存在，请在学校代码编辑中输入！");
  EXPECT_EQ(letters("zjj11"), "ABSA");
  model::writeFlags(inst, "flag1", {{"xxdm", code('B')}});
  EXPECT_EQ(deleteOtherSchools(*run()), std::nullopt);
  EXPECT_EQ(letters("zjj11"), "B");
  EXPECT_EQ(letters("zjj21"), "ABSA");
}

// The level picks the field and the shape of its code: two digits and ten zeros for level 2, four
// and eight for level 3, six and six for level 4. 110000000000 fails at level 3 because its third
// and fourth digits are zero.
TEST_F(DeletionFixture, OneTrainingAreaNeedsAChoiceOfItsLevel) {
  struct Case {
    const char* level;
    const char* field;
    const char* code;
    bool usable;
  };
  const std::vector<Case> cases = {
      {"", "deldist1", "110000000000", false},  {"2", "deldist1", "110000000000", true},
      {"2", "deldist1", "110100000000", false}, {"3", "deldist2", "110100000000", true},
      {"3", "deldist2", "110000000000", false}, {"4", "deldist3", "110105000000", true},
      {"4", "deldist3", "      ", false},       {"5", "deldist3", "110105000000", false},
  };
  for (const Case& c : cases) {
    model::writeFlags(inst, "flagzp1", {{"dellevel", c.level}, {c.field, c.code}});
    EXPECT_EQ(areaChoice(inst).has_value(), c.usable) << c.level << " " << c.code;
  }
  model::writeFlags(inst, "flagzp1", {{"dellevel", ""}});
  model::RunContext run(inst);
  EXPECT_EQ(deleteArea(run, "zpxj"), kNoAreaChoice);
}

TEST_F(DeletionFixture, TheAreaChoiceListsTheAreasOfALevelWithinTheOneAbove) {
  dbf::Table t = model::openTable(inst, "xxjdmzp");
  // The table's own rows are dropped so that the lists below depend on these eight codes alone.
  // The last two appear in no list: one has a digit beyond the sixth place, the other is just six
  // long.
  t.zap();
  for (const char* code : {"410000000000", "110105000000", "110000000000", "110100000000",
                           "110101000000", "120100000000", "110101000001", "110100"}) {
    const std::size_t r = t.appendBlank();
    t.setText(r, t.field("distcode"), code);
    t.setText(r, t.field("distname"), std::string("n") + code);
  }
  t.save();
  using Codes = std::vector<std::string>;
  auto codes = [&](int level, const char* above) {
    Codes out;
    for (const auto& [code, name] : areasOfLevel(inst, level, above)) {
      EXPECT_EQ(name.substr(0, 1 + code.size()), "n" + code);
      out.push_back(code);
    }
    return out;
  };
  // Level 0 keeps the stored order, 41 before 11. Level 2 comes in ascending order: 110101
  // precedes 110105 although it was stored later.
  EXPECT_EQ(codes(0, ""), (Codes{"410000000000", "110000000000"}));
  EXPECT_EQ(codes(1, "110000000000"), (Codes{"110100000000"}));
  EXPECT_EQ(codes(1, ""), Codes{});
  EXPECT_EQ(codes(2, "110100000000"), (Codes{"110101000000", "110105000000"}));
  EXPECT_EQ(codes(2, "120100000000"), Codes{});
}

TEST_F(DeletionFixture, TheHeaderCopyTakesTheRegisterValuesAndWritesWhatItShows) {
  dbf::Table reg = model::openTable(inst, "zjj11");
  // Just the first of the two A rows gets the values, yet both A rows of zjj21 end up with them:
  // the copy goes by code.
  const std::size_t a = reg.live()[0];
  reg.setText(a, reg.field("xxmc"), gbk("新名称"));
  reg.setText(a, reg.field("xxjbzname"), gbk("911地方教育部门"));
  reg.setText(a, reg.field("bxlx"), "72");
  reg.save();
  const HeaderCopy& v = headerCopy("repxzdma");
  EXPECT_EQ(takeSchool(inst, v, " "), Taken::Nothing);
  EXPECT_EQ(takeSchool(inst, v, "1101050007"), Taken::Missing);
  EXPECT_EQ(takeSchool(inst, v, code('A')), Taken::Taken);
  EXPECT_EQ(flag("flag1", "xxdm"), code('A'));
  EXPECT_EQ(flag("xxflag1", "combxxdm"), code('A'));
  const FieldValues shown = shownHeader(inst, v);
  ASSERT_EQ(shown.size(), 8u);
  EXPECT_EQ(shown[0], (std::pair<std::string, std::string>{"xxdm", code('A')}));
  model::RunContext run(inst);
  EXPECT_EQ(copyHeader(run, v, shown), 4u);
  dbf::Table t = model::openTable(inst, "zjj21");
  t.forEachLive([&](std::size_t r) {
    const bool isA = t.text(r, t.field("xxdm")) == code('A');
    EXPECT_EQ(text::toUtf8(t.text(r, t.field("xxmc"))), isA ? "新名称" : "") << r;
    // The leading digits 911 of the register's value are dropped on the way, so the text alone is
    // stored.
    EXPECT_EQ(text::toUtf8(t.text(r, t.field("xxjbzname"))), isA ? "地方教育部门" : "") << r;
    EXPECT_EQ(std::string(t.text(r, t.field("bxlx"))), isA ? "72" : "") << r;
  });
  EXPECT_EQ(letters("zjj11"), "ABC_SA");
}

}  // namespace
}  // namespace velm::maintenance
