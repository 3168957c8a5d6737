// The rules of zjj21: code rules before the register, programme-length branches, row kinds,
// group-row duplicates, the per-school sums by row kind and the cross tables.
#include "core/checks/check_fixture.h"

namespace velm::checks::test {
namespace {

// Each test installs its catalogue here and registers its schools itself, because one test needs a
// school that is not in the register. Catalogue codes have six digits and a row's code has eight:
// the first two give the row kind and the last six are looked up. So 12010100 finds 010100, while
// 12020100 would need 020100, which SetUp does not add.
class Zjj21 : public CheckTest {
 protected:
  void SetUp() override {
    CheckTest::SetUp();
    add("zzzydm", {{{"zydmcode", "010100"}, {"zydmname", "某专业"}},
                   {{"zydmcode", "019900"}, {"zydmname", "其他"}},
                   {{"zydmcode", "010000"}, {"zydmname", "类"}}});
  }
  // A zjj21 row: code (8 bytes, blanks kept), programme length, names and values.
  Fields specialtyRow(const std::string& zydm, const std::string& nz,
                      const std::vector<std::pair<int, long>>& values,
                      const std::string& code = kSchool) const {
    // The district field is cut from the first six bytes of the school code, so a row built for
    // another school stays consistent with its own code.
    Fields f{{"xxdm", code},        {"zydm", zydm},        {"nz", nz},
             {"zydmname1", "标准"}, {"zydmname2", "自主"}, {"bxlx", "71"},
             {"xxjbz", "211"},      {"xxszd", "1"},        {"xxqhm", code.substr(0, 6)}};
    // Each pair sets one numbered column: {6, 5} becomes x6 = "5". Columns that are not listed are
    // not set at all.
    for (auto [k, v] : values) f["x" + std::to_string(k)] = std::to_string(v);
    return f;
  }
  std::string lead(const std::string& zydm) const {
    return "zjj21->学校(" + kSchool + ")->专业(" + zydm + ")==>";
  }
  std::string nzLine(const std::string& zydm, const std::string& nz) const {
    return "zjj21->学校(" + kSchool + ")->专业(" + zydm + ")->年制 [" + nz + "]==> 超界";
  }
  // The lines of one row alone (a school with only that row), without the sums' lines.
  Lines rowLines(const Fields& f) {
    // The table is emptied and saved before the row is added, so rowLines can be called repeatedly
    // in one test without the previous case's row adding lines or counting as a duplicate.
    dbf::Table t = model::openTable(inst, "zjj21");
    t.zap();
    t.save();
    add("zjj21", {f});
    Lines all = run("chkzjj21");
    Lines out;
    // Lines about a specialty contain one of these two marks. Lines about the whole school, such
    // as the column sums, contain neither and are dropped, and the order of the kept lines is
    // unchanged.
    for (const std::string& l : all)
      if (l.find("->专业") != std::string::npos || l.find("专业代码[") != std::string::npos)
        out.push_back(l);
    return out;
  }
};

TEST_F(Zjj21, ProgrammeLengthBranches) {
  school();
  const std::string z = "12010100";
  struct Case {
    std::string nz;
    std::vector<std::pair<int, long>> values;
    Lines want;
  };
  // Each programme length compares its own year column with the graduating column x11. For length
  // 2, x8 = 4 against x11 = 3 breaks both the "greater" and the "not equal" rule and gives two
  // lines, while x8 = 3 against 4 breaks only the second. For length 5 and above it is x10 that
  // may not fall below x11, so the last case with 2 and 2 gives no line.
  const std::vector<Case> cases = {
      // blank: rule 8 and rule 21, no grade rule
      {" ", {}, {nzLine(z, " "), nzLine(z, " ")}},
      {"0", {}, {nzLine(z, "0")}},
      {"1", {{6, 5}, {7, 5}, {11, 4}}, {lead(z) + "列7[" + n10(5) + "]>列11[" + n10(4) + "]"}},
      {"2",
       {{6, 8}, {7, 4}, {8, 4}, {11, 3}},
       {lead(z) + "列8[" + n10(4) + "]>列11[" + n10(3) + "]",
        lead(z) + "列8[" + n10(4) + "]<>列11[" + n10(3) + "]zjj21表两年制,二年级<>毕业班"}},
      {"2",
       {{6, 8}, {7, 5}, {8, 3}, {11, 4}},
       {lead(z) + "列8[" + n10(3) + "]<>列11[" + n10(4) + "]zjj21表两年制,二年级<>毕业班"}},
      {"5",
       {{10, 1}, {11, 2}, {6, 1}},
       {lead(z) + "列10[" + n10(1) + "]<列11[" + n10(2) + "]zjj21表五及以上年制,x10<毕业班"}},
      {"9", {{10, 2}, {11, 2}, {6, 2}}, {}},
  };
  // The trace puts the programme length into a failure message, which otherwise would not tell the
  // cases apart.
  for (const Case& c : cases) {
    SCOPED_TRACE("nz=[" + c.nz + "]");
    EXPECT_EQ(rowLines(specialtyRow(z, c.nz, c.values)), c.want);
  }
}

TEST_F(Zjj21, CodeRulesComeBeforeTheRegisterLine) {
  // No register entry: the code lines of the first row, then the frame's line; the school's
  // other rows are skipped and the next school is checked.
  school("1101050002");
  // The four-digit code comes first because its line must precede the register line. It is padded
  // to eight bytes in the message. The second row of that school must add nothing between the two
  // expected lines.
  add("zjj21", {specialtyRow("1201", "3", {}), specialtyRow("12010100", "3", {}),
                specialtyRow("12010100", "3", {{3, 1}}, "1101050002")});
  Lines got = run("chkzjj21");
  // An assertion rather than an expectation, because the next lines index the first two entries.
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0], "zjj21->学校[" + kSchool + "] 专业代码[1201    ]位数不够");
  EXPECT_EQ(got[1], "zjj21->学校[" + kSchool + "]在代码库中不存在  无法校验");
  bool next = false;
  for (const std::string& l : got) next |= l.find("1101050002") != std::string::npos;
  EXPECT_TRUE(next) << "the next school is still checked";
}

TEST_F(Zjj21, NamesAndSelfSetCodes) {
  school();
  // Code 12019900 finds catalogue entry 019900, so the code itself is in range. The lines come
  // from its ending in 00 together with the emptied self-chosen name.
  Fields f = specialtyRow("12019900", "3", {});
  f["zydmname2"] = "";
  Lines got = rowLines(f);
  const std::string k = "zjj21->学校[" + kSchool + "] 专业代码[12019900]";
  // The empty name is printed at the full width of its field, hence the 60 blanks. The second line
  // has no blank after the bracket, and the comparison is exact.
  EXPECT_EQ(got, (Lines{k + " 自主专业名称[" + std::string(60, ' ') + "]为空",
                        k + "代码7至8位请从01编,并填自主专业名称"}));
  // Here the name is filled in, but the code ends in 0000, so a different single line asks for
  // digits 5 to 8.
  f = specialtyRow("12010000", "3", {});
  f["zydmname2"] = "新专业";
  EXPECT_EQ(rowLines(f), (Lines{"zjj21->学校[" + kSchool +
                                "] 专业代码[12010000]未按规定编报,请重新填写代码5至8位"}));
}

TEST_F(Zjj21, RowKindsDuplicatesAndCatalogue) {
  school();
  // Both kinds of repetition are in one school: the group row 01 twice and the specialty row
  // 12010100 twice. Only the group row may be reported. Group codes are written with blanks up to
  // eight bytes, as they appear in the messages.
  add("zjj21", {specialtyRow("01      ", " ", {}), specialtyRow("01      ", " ", {}),
                specialtyRow("12020100", "3", {}), specialtyRow("12      ", " ", {}),
                specialtyRow("12010100", "3", {}), specialtyRow("12010100", "3", {})});
  Lines got = run("chkzjj21");
  auto has = [&](const std::string& l) {
    return std::find(got.begin(), got.end(), l) != got.end();
  };
  EXPECT_TRUE(has(lead("01      ") + "重复录入"));
  EXPECT_FALSE(has(lead("12010100") + "重复录入")) << "specialty rows are not duplicates";
  EXPECT_TRUE(has(lead("12      ") + "非正规招生形式"));
  EXPECT_TRUE(has("zjj21->学校(" + kSchool + ")->专业代码(12020100)==> 超界"));
}

TEST_F(Zjj21, SchoolRulesAndCrossTables) {
  school();
  // Row 01 with students, no female row, a category-1 total that matches its specialties.
  add("zjj21", {specialtyRow("01      ", " ", {{6, 10}, {7, 10}, {3, 10}}),
                specialtyRow("10      ", " ", {{6, 10}, {7, 10}, {3, 10}}),
                specialtyRow("12010100", "1", {{6, 10}, {7, 10}, {3, 10}, {11, 10}}),
                specialtyRow("32010100", "1", {{3, 1}, {6, 1}, {7, 1}, {11, 1}})});
  // Row 01 holds 10 in x1, equal to x6 of row 01 in zjj21. Row 02 is left out here and zjj231 gets
  // no rows, which gives the two "does not exist" lines below.
  add("zjj22", {row("01", {{1, 10}})});
  Lines got = run("chkzjj21");
  const std::string s = "zjj21->学校(" + kSchool + ")";
  auto has = [&](const std::string& l) {
    return std::find(got.begin(), got.end(), l) != got.end();
  };
  EXPECT_TRUE(has(s + "->调整后中职(10-22) 和 未调整中职(30-62)==》招生数不该同时存在"));
  EXPECT_TRUE(has(s + "->列号[3]==>行02[" + n10(0) + "],无女生数,请核实."));
  EXPECT_TRUE(has(s + "->在zjj22中编号[02]==>不存在"));
  EXPECT_FALSE(has(s + "->行列(01,6)<>zjj22->行列(1,1)")) << "equal";
  EXPECT_TRUE(has(s + "->在zjj231中编号[01]==>不存在"));
  // Row 32010100 has x3 = 1 but there is no row 30, so the missing total counts as 0 and differs
  // from the sum 1.
  EXPECT_TRUE(has(s + "->列号[3]==>行30[" + n10(0) + "]<>行32分专业之和[" + n10(1) + "]"));
}

TEST_F(Zjj21, MissingCatalogueEndsTheCheckBeforeTheRegister) {
  std::filesystem::remove(inst.tablePath("local", "zzzydm"));
  EXPECT_EQ(run("chkzjj21"), Lines{"\\Velmarcorine\\local\\zzzydm.dbf 不存在  无法校验"});
}

}  // namespace
}  // namespace velm::checks::test
