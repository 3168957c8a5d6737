// The rules of the fixed-row student tables zjj24, zjj25 and zjj26.
#include "core/checks/check_fixture.h"

namespace velm::checks::test {
namespace {

class Zjj24 : public CheckTest {};

TEST_F(Zjj24, PerColumnRulesAndTheCrossTableTests) {
  school();
  // Row 1 holds 10 party members, rows 3..8 only 4; row 2 above row 1 in column 2.
  add("zjj24", {row("01", {{1, 10}, {2, 1}}), row("02", {{2, 5}}), row("03", {{1, 4}})});
  add("zjj22", {row("01", {{1, 40}}), row("03", {{1, 100}})});
  const std::string s = "zjj24->学校(" + kSchool + ")";
  Lines want{s + "->列号[1]==>行1[" + n10(10) + "]<>行3+4+5+6+7+8[" + n10(4) + "]",
             s + "->列号[2]==>行1[" + n10(1) + "]<>行3+4+5+6+7+8[" + n10(0) + "]",
             s + "->列号[2]==>行1[" + n10(1) + "]<行2[" + n10(5) + "]",
             // 10 > 20% of 40; the report keeps no trailing blank
             s + "->行列(1,1)>zjj22->行列(1,1)*20% zjj24表中共产党员数 ＞在校生数的20%，请核实",
             s + "->在zjj22中编号[02]==>不存在"};
  EXPECT_EQ(run("chkzjj24"), want);
}

TEST_F(Zjj24, RatioTestsAtAndAboveTheCap) {
  struct Case {
    long overseas, youth5;
    std::size_t lines;
  } cases[] = {{20, 60, 0}, {21, 60, 1}, {20, 59, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.overseas);
    dbf::Table t = model::openTable(inst, "zjj24");
    t.zap();
    t.save();
    dbf::Table u = model::openTable(inst, "zjj22");
    u.zap();
    u.save();
    dbf::Table reg = model::openTable(inst, "zjj11");
    reg.zap();
    reg.save();
    school();
    add("zjj24",
        {row("01", {{3, c.overseas}, {2, c.youth5}}), row("05", {{3, c.overseas}, {2, c.youth5}})});
    add("zjj22", {row("01", {{1, 100}}), row("07", {{1, 100}})});
    Lines got = run("chkzjj24");
    std::size_t ratio = 0;
    for (const std::string& l : got)
      if (l.find("20%") != std::string::npos || l.find("60%") != std::string::npos) ++ratio;
    EXPECT_EQ(ratio, c.lines) << ::testing::PrintToString(got);
  }
}

TEST_F(Zjj24, GuardOffSkipsTheLookup) {
  school();
  add("zjj24", {row("01", {}), row("02", {})});
  EXPECT_EQ(run("chkzjj24"), Lines{});
}

TEST_F(Zjj24, FrameLinesOfARow) {
  school();
  add("zjj24", {row("09", {{1, -1}, {2, -2}}), row("03", {}), row("03", {}), row("1", {})});
  const std::string s = "zjj24->学校(" + kSchool + ")";
  EXPECT_EQ(run("chkzjj24"),
            (Lines{s + "->编号(03)==>重复录入", s + "==>存在值为负数的非法数值，请核实...",
                   s + "->编号(09)==> 超界", s + "->编号(1)==> 超界"}));
}

class Zjj25 : public CheckTest {};

TEST_F(Zjj25, InRowRulesComeBeforeTheRangeTestAndOneCharacterCodesCount) {
  school();
  add("zjj25", {row("12", {{1, 5}, {2, 7}}), row("1", {{1, 3}}), row("03", {{1, 3}})});
  const std::string s = "zjj25->学校(" + kSchool + ")";
  Lines got = run("chkzjj25");
  // The row "1" adds into row 1 (3 = rows 3..5 in column 1); "12" is out of range.
  EXPECT_EQ(got, (Lines{s + "->编号(12)==>列1[" + n10(5) + "]<列2[" + n10(7) + "]",
                        s + "->编号(12)==> 超界"}));
}

TEST_F(Zjj25, ColumnRulesInOrder) {
  school();
  add("zjj25", {row("01", {{1, 1}}), row("06", {{1, 2}})});
  const std::string s = "zjj25->学校(" + kSchool + ")";
  EXPECT_EQ(run("chkzjj25"), (Lines{s + "->列号[1]==>行1[" + n10(1) + "]<> 行3+4+5[" + n10(0) + "]",
                                    s + "->列号[1]==>行1[" + n10(1) + "]< 行6+7[" + n10(2) + "]"}));
}

class Zjj26 : public CheckTest {};

TEST_F(Zjj26, ForeignStudentsOnEveryRow) {
  school();
  add("zjj26", {row("01", {{1, 2}}), row("02", {{1, 2}}), row("05", {{1, 2}})});
  const std::string s = "zjj26->学校(" + kSchool + ")";
  EXPECT_EQ(run("chkzjj26"),
            (Lines{s + "->编号(01)==>列1[" + n10(2) + "],列3[" + n10(0) + "]请核实外国留学生",
                   s + "->编号(02)==>列1[" + n10(2) + "],列3[" + n10(0) + "]请核实外国留学生",
                   s + "->编号(05)==>列1[" + n10(2) + "],列3[" + n10(0) + "]请核实外国留学生"}));
}

}  // namespace
}  // namespace velm::checks::test
