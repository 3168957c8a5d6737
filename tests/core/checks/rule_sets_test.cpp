// The rule sets of the other base tables: one table of cases, each a few rows in the checked
// table and the tables it reads, and the lines they give (exactly, or as a subsequence where a
// case draws many lines of other rules).
#include "core/checks/check_fixture.h"

namespace velm::checks::test {
namespace {

// Runs the check programs of the base tables over small hand-made data sets and compares the lines
// they report. A case names the checked table, the rows to store in it and in the tables it looks
// up, and the lines wanted. One test body goes through all cases on the same installation: it
// empties the tables, adds one school and the rows of the case, runs the program and compares.
// Because the installation is shared, a case is independent of the one before only through that
// emptying.
struct Row {
  std::string table, code;  // code: bh, or zydm for zjj21
  // Column number and value: {6, 4} is stored as field x6 with the text "4". Columns not named
  // here count as zero in the sums, which is why many wanted lines show n(0).
  std::vector<std::pair<int, long>> values;
  // Goes to field x10 when not empty. The same field is a plain number in other tables, as in
  // zjj231, where it is set through values.
  std::string memo = {};
};

struct Case {
  std::string name, table;
  std::vector<Row> rows;
  Lines want;
  // True wants the same lines in the same order and no others; false lets other lines stand
  // between the wanted ones.
  bool exact = true;
  // Stored as xxjbz in the school record and in every row of the case. The two zjj31 appointment
  // cases have the same rows and differ only in this value: 211 draws the line, 999 draws none.
  std::string sponsor = "211";
};

// Follows the table name in the wanted lines. It is built from kSchool, the same code the test
// stores its school under, so the two can't drift apart.
const std::string S = "->学校(" + kSchool + ")";

// Many cases sit on or next to a limit, so a changed comparison shows. In zjj37, 3 of 25 is over a
// tenth (2.5) and is reported, while 2 of 20 is a tenth exactly and is not. In zjj412, 2 of 3
// gives 67% and a line, 50 of 100 gives none. In zjj411, 8500000 is reported and 8499999 is not.
std::vector<Case> cases() {
  auto l = [](const std::string& t, const std::string& rest) { return t + S + rest; };
  auto n = [](long v) { return n10(v); };
  // The wanted numbers follow from the rows. For the zjj231 stock and flow case, columns 1+2-7 are
  // 500+120-100 = 520 against 519 in column 16, one off, so both figures appear in the line. The
  // lines after it come from lookups in tables the case leaves empty, so adding a row there
  // changes what is wanted.
  return {
      {"zjj22 out of range keeps its in-row rule",
       "zjj22",
       {{"zjj22", "15", {{1, 1}}}},
       {l("zjj22", "->编号(15)==>列1[" + n(1) + "]<>列2+3+..+10[" + n(0) + "]"),
        l("zjj22", "->编号(15)==> 超界")}},
      {"zjj22 female prefix missing in zjj21",
       "zjj22",
       {{"zjj22", "01", {{1, 4}, {2, 4}}},
        {"zjj22", "03", {{1, 4}, {2, 4}}},
        {"zjj21", "10      ", {{6, 4}}}},
       {l("zjj22", "->在zjj21中编号[11]==>不存在"), l("zjj22", "->在zjj231中编号[01]==>不存在"),
        l("zjj22", "->在zjj231中编号[02]==>不存在")}},
      {"zjj231 stock and flow",
       "zjj231",
       {{"zjj231", "01", {{1, 500}, {2, 120}, {3, 120}, {7, 100}, {8, 100}, {16, 519}}}},
       {l("zjj231", "->编号(01)==>列1+2-7[" + n(520) + "]<>列16[" + n(519) + "]"),
        l("zjj231", "->在zjj21中编号[10]==>不存在"), l("zjj231", "->在zjj91中==>不存在")}},
      {"zjj231 enrolment in both groups",
       "zjj231",
       {{"zjj231", "01", {{2, 3}, {3, 3}, {16, 3}}},
        {"zjj231", "05", {{2, 10}, {3, 10}, {16, 10}}},
        {"zjj91", "01", {}}},
       {l("zjj231", "->调整后中职(01-04) 和 未调整中职(05-12)==》招生数不该同时存在"),
        l("zjj231", "->在zjj21中编号[10]==>不存在"), l("zjj231", "->在zjj21中编号[30]==>不存在")}},
      {"zjj232 matches zjj231",
       "zjj232",
       {{"zjj232", "03", {{1, 5}, {2, 5}}}, {"zjj231", "05", {{10, 2}, {11, 3}}}},
       {}},
      {"zjj232 row missing in zjj231",
       "zjj232",
       {{"zjj232", "03", {{1, 5}, {2, 5}}}},
       {l("zjj232", "->在zjj231中编号[05]==>不存在")}},
      {"zjj31 appointment rule",
       "zjj31",
       {{"zjj31", "01", {{1, 10}, {2, 10}, {4, 10}}},
        {"zjj31", "03", {{1, 10}, {2, 10}, {4, 10}}},
        {"zjj31", "08", {{1, 10}, {2, 10}, {4, 10}}},
        {"zjj31", "10", {{1, 10}, {2, 10}, {4, 10}}}},
       {l("zjj31", "->行列(1,1)=行列(8,1) zjj31表中其中聘任制=合计")}},
      {"zjj31 appointment exempt for sponsor 999",
       "zjj31",
       {{"zjj31", "01", {{1, 10}, {2, 10}, {4, 10}}},
        {"zjj31", "03", {{1, 10}, {2, 10}, {4, 10}}},
        {"zjj31", "08", {{1, 10}, {2, 10}, {4, 10}}},
        {"zjj31", "10", {{1, 10}, {2, 10}, {4, 10}}}},
       {},
       true,
       "999"},
      {"zjj31 column 9 once per school",
       "zjj31",
       {{"zjj31", "08", {{9, 1}}}},
       {l("zjj31", "->列号[9]==>行8[" + n(1) + "]<>行10+11+12+13+14[" + n(0) + "]"),
        l("zjj31", "->列号[9]==>行1[" + n(0) + "]<行8[" + n(1) + "]"),
        l("zjj31", "->列9 ==>行8、9、10、11、12、13、14->应为零")}},
      {"zjj32 blanks around < and all seven lookups",
       "zjj32",
       {{"zjj32", "01", {{5, 2}, {7, 2}, {8, 5}}}, {"zjj32", "03", {{5, 2}, {7, 2}, {8, 5}}}},
       {l("zjj32", "->编号(01)==>列7[" + n(2) + "] < 列8[" + n(5) + "]"),
        l("zjj32", "->编号(03)==>列7[" + n(2) + "] < 列8[" + n(5) + "]"),
        l("zjj32", "->在zjj31中编号[01]==>不存在"), l("zjj32", "->在zjj31中编号[02]==>不存在"),
        l("zjj32", "->在zjj31中编号[03]==>不存在"), l("zjj32", "->在zjj31中编号[04]==>不存在"),
        l("zjj32", "->在zjj31中编号[05]==>不存在"), l("zjj32", "->在zjj31中编号[06]==>不存在"),
        l("zjj32", "->在zjj31中编号[07]==>不存在")}},
      {"zjj33 a fifth at and above",
       "zjj33",
       {{"zjj33", "01", {{1, 10}, {5, 7}, {6, 3}}}, {"zjj33", "07", {{1, 10}, {5, 8}, {6, 2}}}},
       {l("zjj33", "->编号(01)==>列6>列1的20% 高中阶段及以下学历专任教师＞总数的20%,请核实"),
        l("zjj33", "->在zjj31中编号[01]==>不存在"), l("zjj33", "->在zjj36中编号[02]==>不存在")},
       false},
      {"zjj34 senior teachers of 30 and under",
       "zjj34",
       {{"zjj34", "01", {{1, 1}, {2, 1}}}, {"zjj34", "03", {{1, 1}, {2, 1}}}},
       {l("zjj34", "->行列(3,2) 30岁及以下有正高级教师,请核实"),
        l("zjj34", "->在zjj31中编号[01]==>不存在")},
       false},
      {"zjj35 women in row 2 and the blank after ]<",
       "zjj35",
       {{"zjj35", "02", {{1, 1}, {2, 1}, {7, 1}}}, {"zjj35", "05", {{1, 5}, {2, 6}, {7, 5}}}},
       {l("zjj35", "->编号(05)==>列1[" + n(5) + "]< 列2[" + n(6) + "]"),
        l("zjj35", "->行列(2,2)->应为零")},
       false},
      {"zjj36 balance",
       "zjj36",
       {{"zjj36", "01", {{1, 100}, {2, 10}, {3, 10}, {11, 5}, {12, 5}, {15, 104}}}},
       {l("zjj36", "->编号(01)==>列1+2-11[" + n(105) + "]<>列15[" + n(104) + "]"),
        l("zjj36", "->在zjj31中编号[01]==>不存在"), l("zjj36", "->在zjj35中编号[02]==>不存在")},
       false},
      {"zjj37 looks zjj31 up without a guard",
       "zjj37",
       {{"zjj37", "01", {}}},
       {l("zjj37", "->在zjj31中编号[01]==>不存在"), l("zjj37", "->在zjj31中编号[02]==>不存在")}},
      {"zjj37 a tenth",
       "zjj37",
       {{"zjj37", "01", {{4, 3}}},
        {"zjj37", "02", {}},
        {"zjj31", "01", {{1, 25}, {2, 25}, {4, 25}}},
        {"zjj31", "02", {}}},
       {l("zjj37", "->行列(1,4) >zjj31->行列(1,1)的10% 华侨教职工 > 教职工数的10%,请核实")}},
      {"zjj37 a tenth exactly",
       "zjj37",
       {{"zjj37", "01", {{4, 2}}},
        {"zjj31", "01", {{1, 20}, {2, 20}, {4, 20}}},
        {"zjj31", "02", {}}},
       {}},
      {"zjj411 cap and the rows 2 to 4",
       "zjj411",
       {{"zjj411", "01", {{1, 8500000}}}, {"zjj411", "03", {{6, 5}}}},
       {l("zjj411", "==>[学校产权学校占地面积]为[" + n(8500000) + "]平方米，请核实..."),
        l("zjj411", "->列号[6]==>行2[" + n(0) + "]<>行3+4[" + n(5) + "]"),
        l("zjj411", "->列6 ==>行2、3、4->应为零")}},
      {"zjj411 below the cap", "zjj411", {{"zjj411", "01", {{1, 8499999}}}}, {}},
      {"zjj412 ratio and column 8",
       "zjj412",
       {{"zjj412", "01", {{1, 3}, {2, 2}}}, {"zjj412", "02", {{8, 5}}}, {"zjj412", "03", {{8, 5}}}},
       {l("zjj412", "->编号(01)==>仪器设备占固定资产的比例[" + n(67) + "%]大于50%，请核实！"),
        l("zjj412", "->列8 ==>行3、4->应为零")}},
      {"zjj412 one half exactly", "zjj412", {{"zjj412", "01", {{1, 100}, {2, 50}}}}, {}},
      {"zjj42 caps of row 01",
       "zjj42",
       {{"zjj42", "01", {{1, 350000}, {5, 150000}}}},
       {l("zjj42", "==>[学校产权建筑面积]为[" + n(350000) + "]平方米，请核实...."),
        l("zjj42", "==>[正在施工面积]为[" + n(150000) + "]平方米，请核实..."),
        l("zjj42", "->列号[1]==>行1[" + n(350000) + "]<>行2+8+9+15[" + n(0) + "]"),
        l("zjj42", "->列号[5]==>行1[" + n(150000) + "]<>行2+8+9+15[" + n(0) + "]")}},
      {"zjj91 history of six characters",
       "zjj91",
       {{"zjj91", "01", {}, "一二三四五六"}},
       {l("zjj91", "->备注字段(学校历史沿革)==> 非正规")}},
      {"zjj91 history of seven blanks", "zjj91", {{"zjj91", "01", {}, "       "}}, {}},
      {"zjj91 five-year bounds",
       "zjj91",
       {{"zjj91", "01", {{5, 3}, {6, 3}, {7, 3}}, "学校历史沿革七字"},
        {"zjj21", "01      ", {{3, 2}, {6, 3}, {7, 3}}}},
       {l("zjj91", "->行列(1,5)>zjj21->行列(01,3)")}},
  };
}

// Adds nothing to CheckTest but the name the test runs under.
class RuleSets : public CheckTest {};

TEST_F(RuleSets, Cases) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    // Rows of the case before would otherwise take part in sums and lookups. A case that stores
    // rows in a table not listed here needs that table added to the list.
    for (const char* t :
         {"zjj11", "zjj21", "zjj22", "zjj231", "zjj232", "zjj31", "zjj32", "zjj33", "zjj34",
          "zjj35", "zjj36", "zjj37", "zjj411", "zjj412", "zjj42", "zjj91"}) {
      dbf::Table tab = model::openTable(inst, t);
      // Spares a rewrite of tables that have no live rows.
      if (tab.liveCount() == 0) continue;
      tab.zap();
      tab.save();
    }
    // Has to come after the loop above, which has just emptied zjj11 as well.
    school(kSchool, {{"xxjbz", c.sponsor}});
    for (const Row& r : c.rows) {
      Fields f = row(r.code, {});
      // Replaces whatever row() put in these fields; columns the case doesn't name stay as row()
      // gave them.
      for (auto [k, v] : r.values) f["x" + std::to_string(k)] = std::to_string(v);
      f["xxjbz"] = c.sponsor;
      // zjj21 is keyed by zydm instead of bh, so the code moves there. The cases write it padded
      // with blanks to eight characters, as in "10      ".
      if (r.table == "zjj21") {
        f.erase("bh");
        f["zydm"] = r.code;
      }
      // Comes after the values, so a memo would win over a value given for column 10.
      if (!r.memo.empty()) f["x10"] = r.memo;
      add(r.table, {f});
    }
    // The program name is derived from the table: zjj22 runs chkzjj22.
    Lines got = run("chk" + c.table);
    if (c.exact) {
      // An empty want passes only if the check reports nothing.
      EXPECT_EQ(got, c.want);
      continue;
    }
    // Index of the next wanted line. It moves on only at a match, so with A and B wanted, the
    // lines A, X, B bring it to 2, but B, A bring it only to 1.
    std::size_t at = 0;
    for (const std::string& l : got)
      if (at < c.want.size() && l == c.want[at]) ++at;
    // If this fails, want[at] is the first line not found in its place, and the printed list shows
    // what the check gave instead.
    EXPECT_EQ(at, c.want.size()) << ::testing::PrintToString(got);
  }
}

}  // namespace
}  // namespace velm::checks::test
