// The check programs of the training edition over small fixtures: one institution or unit with
// the faulty rows of one rule per case, and the exact lines they leave.
#include <filesystem>

#include "core/checks/check_fixture.h"

namespace velm::checks::test {
namespace {

const std::string kInst = "110105000001";
const std::string kUnit = "110105001000";

using Values = std::vector<std::pair<std::string, std::vector<std::pair<int, long>>>>;

// Fills the tables a check reads and then runs it. Rows added for one institution stay when the
// next is added, so a test that needs a fresh start calls reset itself.
class TrainingCheck : public CheckTest {
 protected:
  // Empties the eight tables the tests fill. Each one must exist, since it is opened, cleared and
  // saved back in place.
  void reset() {
    for (const char* t :
         {"zpxj11", "zpxj21", "zpxj31", "zpfj11", "zpfj21", "zpfj31", "zpz21", "zpz31"}) {
      dbf::Table x = model::openTable(inst, t);
      x.zap();
      x.save();
    }
  }
  // Puts one institution in the register zpxj11. The school checks look up its code there and
  // compare its xz with the one in the rows, so both default to "1".
  void institution(const std::string& code = kInst, const std::string& xz = "1") {
    add("zpxj11", {{{"xxdm", code}, {"xz", xz}}});
  }
  // Rows of a table: code field by the table's family, the header fields, the values.
  void rows(const std::string& table, const Values& v, const std::string& code,
            const Fields& head = {}) {
    // The table's prefix picks the key: zpxj tables are keyed by xxdm and carry xz, the others by
    // distcode and carry sxcode.
    const bool school = table.rfind("zpxj", 0) == 0;
    std::vector<Fields> out;
    for (const auto& [bh, values] : v) {
      Fields f{{school ? "xxdm" : "distcode", code}, {"bh", bh}};
      if (school)
        f["xz"] = "1";
      else
        f["sxcode"] = "1000000000";
      // The header fields go in after the defaults, so a test can replace xz or sxcode with a
      // faulty value. A value pair {3, 2} then becomes field x3 with the text "2".
      for (const auto& [k, x] : head) f[k] = x;
      for (auto [k, x] : values) f["x" + std::to_string(k)] = std::to_string(x);
      out.push_back(f);
    }
    add(table, out);
  }
};

// The values are a list and not a map, so a case can enter the same row number twice.
struct Case {
  const char* name;
  Values values;
  Lines want;  // after the line head, or whole when it starts with "!"
};

TEST_F(TrainingCheck, Table21RulesOneFaultPerCase) {
  const std::string s = "zpxj21->学校(" + kInst + ")";
  auto r = [&](const char* bh) { return s + "->编号(" + bh + ")"; };
  // Rows 01, 02, 03 and 18 agree in columns 3 to 6: completers 2 (1 woman), registered 2 (1 woman).
  const std::vector<std::pair<int, long>> ok{{3, 2}, {4, 1}, {5, 2}, {6, 1}};
  // These rows satisfy the sums with rows 06, 13, 19 and 20 absent and counted as 0: row 1 =
  // 2+6+13, row 2 = 3+4+5 and row 1 = 18+19+20 all give 2 in column 3.
  const Values base{{"01", ok}, {"02", ok}, {"03", ok}, {"18", ok}};
  // Adds faulty rows to a copy of the balanced ones, so that only the rule under test speaks. In
  // C6 row 19 adds 1 in column 3, and 18+19+20 gives 3 against 2 in row 1.
  auto with = [&](Values extra) {
    Values v = base;
    v.insert(v.end(), extra.begin(), extra.end());
    return v;
  };
  // Rows that are not under test are there to keep the sums equal: in R4 R7, rows 07, 08 and 18
  // repeat the 3 of rows 01 and 06. In C7 column 3 stays silent because 2 equals row 1, while 3 in
  // column 5 exceeds 2. In Z1, 5 and -5 cancel in column 1, and row 17 is not in the list for
  // column 7. The last case shows lines ordered by row number, 05 before 27 although entered after
  // it, and both copies of row 05 counted in the sum, giving 2.
  const std::vector<Case> cases = {
      {"clean", base, {}},
      {"R1", {{"17", {{3, 1}, {4, 2}}}}, {r("17") + "==>列3[" + n10(1) + "]<列4[" + n10(2) + "]"}},
      {"R2", {{"17", {{5, 1}, {6, 2}}}}, {r("17") + "==>列5[" + n10(1) + "]<列6[" + n10(2) + "]"}},
      {"R3", {{"17", {{7, 1}, {8, 2}}}}, {r("17") + "==>列7[" + n10(1) + "]<列8[" + n10(2) + "]"}},
      {"R4 R7 only in rows 01 02 06 13",
       {{"01", {{3, 3}}}, {"06", {{3, 3}}}, {"07", {{3, 3}}}, {"08", {{3, 3}}}, {"18", {{3, 3}}}},
       {r("01") + "==>结业女生数为0，请核实。。。",
        r("01") + "==>有结业生，无注册学生，请核实。。。",
        r("06") + "==>结业女生数为0，请核实。。。",
        r("06") + "==>有结业生，无注册学生，请核实。。。"}},
      {"R5 R6",
       {{"01", {{5, 3}}}, {"13", {{5, 3}}}, {"14", {{5, 3}}}, {"18", {{5, 3}}}},
       {r("01") + "==>注册女生数为0，请核实。。。",
        r("01") + "==>有注册学生，无结业生，请核实。。。",
        r("13") + "==>注册女生数为0，请核实。。。",
        r("13") + "==>有注册学生，无结业生，请核实。。。"}},
      {"C1", {{"01", {{1, 4}}}}, {s + "->列号[1]==>行1[" + n10(4) + "]<>行2+6+13[" + n10(0) + "]"}},
      {"C2 C3 C4 C5 column by column",
       {{"04", {{2, 1}}}, {"11", {{9, 1}}}, {"09", {{7, 1}}}, {"15", {{2, 2}}}},
       {s + "->列号[2]==>行2[" + n10(0) + "]<>行3+4+5[" + n10(1) + "]",
        s + "->列号[2]==>行13[" + n10(0) + "]<>行14+15+16[" + n10(2) + "]",
        s + "->列号[7]==>行7[" + n10(0) + "]<>行8+9+10[" + n10(1) + "]",
        s + "->列号[9]==>行6[" + n10(0) + "]<>行7+11+12[" + n10(1) + "]"}},
      {"C6",
       with({{"19", {{3, 1}}}}),
       {s + "->列号[3]==>行1[" + n10(2) + "]<>行18+19+20[" + n10(3) + "]"}},
      {"C7 at and above row 1",
       with({{"21", {{3, 2}}}, {"22", {{5, 3}}}}),
       {s + "->列号[5]==>行1[" + n10(2) + "]<行21+22[" + n10(3) + "]"}},
      {"C8",
       with({{"23", {{3, 2}}}, {"26", {{3, 1}}}}),
       {s + "->列号[3]==>行1[" + n10(2) + "]<行23+24+25+26[" + n10(3) + "]"}},
      {"Z1 sums cancel, Z3",
       {{"20", {{1, 5}}}, {"21", {{1, -5}}}, {"24", {{2, 1}}}, {"18", {{7, 1}}}, {"17", {{7, 4}}}},
       {s + "==>行列[17、18、19、20、21、22、23、24、25、26,2]-->应为零",
        s + "==>行列[18、19、20、21、22、23、24、25、26,7]-->应为零"}},
      {"range and duplicate",
       {{"27", {{1, 9}}}, {"05", {{1, 1}}}, {"05", {{1, 1}}}},
       {r("05") + "==>重复录入", r("27") + "==> 超界",
        s + "->列号[1]==>行2[" + n10(0) + "]<>行3+4+5[" + n10(2) + "]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the rows of the previous case would stay and show up as duplicates or change
    // the sums.
    reset();
    institution();
    rows("zpxj21", c.values, kInst);
    // The whole list is compared, so an extra line or another order fails the case too.
    EXPECT_EQ(run("chkzpxj21"), c.want);
  }
}

TEST_F(TrainingCheck, SchoolHeaderCheckAndARegisterMissGoesOnWithTheNextInstitution) {
  institution(kInst, "1");
  // The header gives xz "2" against "1" in the register. The complaint comes once per row, hence
  // twice for two rows.
  rows("zpxj21", {{"01", {}}, {"02", {}}}, kInst, {{"xz", "2"}});
  // Another institution after it, missing from the register, then a third with a fault.
  const std::string other = "110105000002", third = "110105000003";
  institution(third);
  // This institution gets no register entry, so its rows leave one line and are not checked
  // further.
  rows("zpxj21", {{"01", {}}}, other);
  rows("zpxj21", {{"01", {{1, 1}}}}, third);
  const std::string nature =
      "zpxj21->学校[" + kInst +
      "]的性质码[2    ]与代码库中的[1    ]不一致，请用对该校的性质码进行置换";
  // The third institution shows that the run went on: its row 1 holds 1 in column 1 while rows 2,
  // 6 and 13 are absent and sum to 0.
  EXPECT_EQ(
      run("chkzpxj21"),
      (Lines{nature, nature, "zpxj21->学校[" + other + "]在代码库中不存在  无法校验",
             "zpxj21->学校(" + third + ")->列号[1]==>行1[         1]<>行2+6+13[         0]"}));
}

TEST_F(TrainingCheck, CountyAttributeDigitsAndTheCheckAgainstTable31) {
  const std::string s = "zpfj21->单位(" + kUnit + ")";
  const std::vector<std::pair<int, long>> ok{{3, 2}, {4, 1}, {5, 2}, {6, 1}};
  const Values v{{"01", ok}, {"02", ok}, {"03", ok}, {"18", ok}};
  rows("zpfj21", v, kUnit);
  // The rows of table 21 balance, so the one line left comes from the missing row 01 in table 31.
  EXPECT_EQ(run("chkzpfj21"), (Lines{s + "->在zpfj31中编号[01]==>不存在"}));

  // Row 01 now exists but holds no values, which leads to a different line than a missing row.
  rows("zpfj31", {{"01", {}}}, kUnit);
  EXPECT_EQ(run("chkzpfj21"), (Lines{s + "->21表中有结业或注册生数而31表无任何数据，请核实！"}));

  reset();
  // The third character, "1", draws no complaint; the "2" and the blank before it each draw one.
  rows("zpz21", {{"03", {}}}, kUnit, {{"sxcode", "2 1"}});
  const std::string z = "zpz21->单位(" + kUnit + ")";
  EXPECT_EQ(run("chkzpz21"), (Lines{z + "->单位属性码中第一位码[2] ==> 超界",
                                    z + "->单位属性码中第二位码[ ] ==> 超界"}));

  // A missing table 31 writes the frame's missing-file line.
  std::filesystem::remove(inst.tablePath("data", "zpfj31"));
  rows("zpfj21", v, kUnit);
  EXPECT_EQ(run("chkzpfj21"), (Lines{"\\Velmarcorine\\data\\zpfj31.dbf 不存在  无法校验"}));
}

TEST_F(TrainingCheck, SeatRulesDifferByVariant) {
  struct Seat {
    long seats;
    // How many seat lines each variant leaves. The school check counts 0 seats as too few, the
    // county check complains at 14 but not at 0, and the summary check at neither; 15 is enough
    // for all three.
    std::size_t school, county, summary;
  } cases[] = {{0, 1, 0, 0}, {14, 1, 1, 0}, {15, 0, 0, 0}};
  for (const Seat& c : cases) {
    SCOPED_TRACE(c.seats);
    reset();
    institution();
    // Row 01 equals row 02; table 21 has data in the rows the cross-table checks read.
    const Values v{{"01", {{5, c.seats}, {6, 20}}}, {"02", {{5, c.seats}, {6, 20}}}};
    rows("zpxj21", {{"01", {{1, 1}}}, {"06", {{1, 1}}}}, kInst);
    rows("zpxj31", v, kInst);
    rows("zpfj31", v, kUnit);
    rows("zpz31", v, kUnit);
    const std::string line = "->编号(01)==>语音实验室座位数<15,请核实...";
    // Counts the seat lines and also requires that there are no others, so an unrelated complaint
    // fails the test and its first line is shown.
    auto count = [&](const Lines& l) {
      std::size_t n = 0;
      for (const std::string& x : l) n += x.find(line) != std::string::npos;
      EXPECT_EQ(n, l.size()) << (l.empty() ? "" : l[0]);
      return n;
    };
    EXPECT_EQ(count(run("chkzpxj31")), c.school);
    EXPECT_EQ(count(run("chkzpfj31")), c.county);
    EXPECT_EQ(count(run("chkzpz31")), c.summary);
  }
}

TEST_F(TrainingCheck, Table31SumRangeAndTheChecksAgainstTable21) {
  institution();
  const std::string s = "zpxj31->学校(" + kInst + ")";
  // Row 01 = 02 + 03 but for column 1 and 7; row 02 of table 31 goes with row 06, row 03 with 13.
  rows("zpxj31",
       {{"01", {{1, 5}, {5, 15}, {6, 15}, {7, 3}}},
        {"02", {{1, 2}, {5, 15}, {6, 15}}},
        {"03", {{1, 1}}},
        {"05", {{2, 7}}},
        {"03", {{7, 2}, {8, 3}}}},
       kInst);
  // Row 06 is present but empty and row 13 is absent, which gives the last two lines. In table 31
  // both copies of row 03 enter the sums: column 1 gives 2+1 = 3 against 5, column 7 gives 2
  // against 3. Row 05 is out of range and its 7 in column 2 is in no sum. The 15 seats keep the
  // seat rule quiet.
  rows("zpxj21", {{"01", {{1, 1}}}, {"06", {}}}, kInst);
  EXPECT_EQ(run("chkzpxj31"), (Lines{s + "->编号(03)==>重复录入",
                                     s + "->编号(03)==>列7[" + n10(2) + "]<列8[" + n10(3) + "]",
                                     s + "->编号(05)==> 超界",
                                     s + "->列号[1]==>行1[" + n10(5) + "]<>行2+3+4[" + n10(3) + "]",
                                     s + "->列号[7]==>行1[" + n10(3) + "]<>行2+3+4[" + n10(2) + "]",
                                     s + "->列号[8]==>行1[" + n10(0) + "]<>行2+3+4[" + n10(3) + "]",
                                     s + "->在zpxj21中未填写农村成人文化技术培训数据，请核实！",
                                     s + "->在zpxj21中编号[13]==>不存在"}));
}

TEST_F(TrainingCheck, RegisterChecks) {
  Fields good{{"xxdm", kInst}, {"jgdm", "9311000001"}, {"yzbm", "100000"}, {"xxdz", "北京市东城"},
              {"lxdh", "1"},   {"dzxx", "a@b.comx"},   {"xxxz", "张三"},   {"tbr", "李四"}};
  add("zpxj11", {good});
  EXPECT_EQ(run("chkzpxj11"), Lines{});

  // Three broken fields give five lines per row, because the empty jgdm alone accounts for three
  // of them.
  Fields bad = good;
  bad["jgdm"] = "";
  bad["xxdz"] = "北京市东a";
  bad["tbr"] = "李";
  add("zpxj11", {bad, bad});
  const std::string s = "zpxj11->学校(" + kInst + ")";
  const std::string j = s + "->机构代码 ==>非法代码,请从 Quellmara 的 Codrella 中获取";
  const Lines badLines{s + "->机构代码 ==>非法代码", j, j, s + "->详细地址==> 非法",
                       s + "->填表人项==> 非法"};
  // The register now holds the good row and two bad ones under one code. The first leaves nothing,
  // and each later one starts with its own duplicate line.
  Lines want{s + "===>代码重复"};
  want.insert(want.end(), badLines.begin(), badLines.end());
  want.push_back(s + "===>代码重复");
  want.insert(want.end(), badLines.begin(), badLines.end());
  EXPECT_EQ(run("chkzpxj11"), want);
  Lines nj = run("chkzpxj11_nj");
  // Two bad rows with three lines each: the duplicate, the address and the person filling in the
  // form. The lines on jgdm are absent in this variant.
  EXPECT_EQ(nj.size(), 6u);
  for (const std::string& l : nj) EXPECT_EQ(l.find("机构代码"), std::string::npos);

  // One unit: a code the register lacks; the upper-case file name of a missing register.
  model::writeFlags(inst, "xxdmzp1", {{"chkxxdm", "110105009999"}, {"chkdist", kUnit}});
  EXPECT_EQ(run("chkzpxj11", true, false), Lines{"zpxj11->学校[110105009999] 不存在  无法校验"});
  std::filesystem::remove(inst.tablePath("data", "zpxj11"));
  EXPECT_EQ(run("chkzpxj11"), Lines{"\\Velmarcorine\\data\\ZPXJ11.dbf 不存在  无法校验"});

  // The sxcode here has nine digits, one fewer than the value that rows() writes and the checks
  // accept.
  add("zpfj11", {{{"distcode", kUnit},
                  {"sxcode", "100000000"},
                  {"yzbm", "100000"},
                  {"xxdz", "北京市东城区"},
                  {"dzxx", "12345678"},
                  {"dwfzr", "王五"},
                  {"tbr", "赵六"}}});
  const std::string u = "zpfj11->单位(" + kUnit + ")";
  EXPECT_EQ(run("chkzpfj11", true, false),
            (Lines{u + "->属性代码==> 非法编码", u + "-> 电话号码 ==> 非法号码"}));
}

TEST_F(TrainingCheck, SingleUnitRunsReadTheUnitUnderWork) {
  // The flags name the unit that a run with these arguments reads. The second institution has the
  // same fault and no register entry, so a run over the whole table would leave more than one
  // line.
  model::writeFlags(inst, "xxdmzp1", {{"chkxxdm", kInst}, {"chkdist", kUnit}});
  institution();
  rows("zpxj21", {{"01", {{1, 1}}}}, kInst);
  rows("zpxj21", {{"01", {{1, 1}}}}, "110105000009");
  EXPECT_EQ(run("chkzpxj21", true, false).size(), 1u);
  // Nothing was entered for kUnit in zpfj21, so a single-unit run reports the unit itself as
  // missing.
  EXPECT_EQ(run("chkzpfj21", true, false), Lines{"zpfj21->单位[" + kUnit + "] 不存在  无法校验"});
  // An empty table with chk_flag true leaves only the title.
  EXPECT_EQ(run("chkzpz21"), Lines{});
  // run() gave no lines above while lines() still holds one, so the title is not part of what
  // run() returns.
  EXPECT_EQ(lines().size(), 1u);
}

}  // namespace
}  // namespace velm::checks::test
