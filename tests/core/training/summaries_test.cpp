// The training summaries on the summary engine: the school-base generators (fixed rows, key
// from the last row, the header and its lines by level), the county-base generators (one row
// per row code, catalogue rows merged) and the two covers.
#include <filesystem>

#include "core/aggregate/aggregate_fixture.h"

namespace velm::aggregate::testing {
namespace {

using Lines = std::vector<std::string>;
using Col = std::vector<long long>;

// In a twelve-digit code the first six digits give the county. The county's own code is those
// digits with zeros behind them, so kA and kB belong to 110101000000 and kC to 110102000000, the
// form that area() puts into xxjdmzp.
const std::string kA = "110101000001", kB = "110101000002";  // institutions of county 110101
const std::string kC = "110102000003";                       // of county 110102
// Expected at level 4 from the school-base programs, both when the county is not found and when a
// tested particular is blank. The county-base programs say 代码库 where this says 代码表, so the two
// wordings must not be merged.
const std::string kMissingCounty = "请在主管代码表中输入[县级 ]代码及相关信息方可生成正确综表!.";

class TrainingSummaryTest : public AggregateTest {
 public:
  // Empties the row-name catalogue and the area table, so each test sees only the captions and
  // areas it adds itself. Level 4, the county level, is the starting point, and a test that
  // changes it must set it back before relying on it again.
  void SetUp() override {
    AggregateTest::SetUp();
    clear("bhzjjzp");
    clear("xxjdmzp");
    trainingLevel("4");
  }
  void trainingLevel(const std::string& l) { model::writeFlags(inst, "flagzp1", {{"level1", l}}); }

  // The first entry of xs goes to x1, the next to x2 and so on; columns beyond the list are not
  // set. Every row carries xz "3" while area() stores "2", so a test can tell which of them, if
  // either, reached the summary. County tables hold the unit in distcode, hence codeField.
  static Fields xrow(const std::string& code, const std::string& bh,
                     const std::vector<std::string>& xs, const std::string& codeField = "xxdm") {
    Fields f{{codeField, code}, {"bh", bh}, {"xz", "3"}};
    for (std::size_t i = 0; i < xs.size(); ++i) f["x" + std::to_string(i + 1)] = xs[i];
    return f;
  }
  // The defaults leave no particular blank, so a test blanks just the one it is about, for
  // instance sxcode for the row summaries or yzbm for the cover.
  void area(const std::string& code, const std::string& name,
            const std::string& sxcode = "1000000000", const std::string& yzbm = "100000") {
    add("xxjdmzp", {{{"distcode", code},
                     {"distname", name},
                     {"sxcode", sxcode},
                     {"sx1", "1是"},
                     {"yzbm", yzbm},
                     {"xxdz", "某路1号"},
                     {"xxxz", "王主任"},
                     {"tbr", "李"},
                     {"xz", "2"}}});
  }
  void caption(const std::string& tab, const std::string& bh, const std::string& name) {
    add("bhzjjzp", {{{"tabcode", tab}, {"bh", bh}, {"bhname", name}}});
  }
  // The context is new for each run, so consecutive runs in a test share only what is stored in
  // the installation: tables, flags and the report.
  void runTraining(const std::string& list, const std::string& code) {
    model::RunContext ctx(inst);
    generateOne(ctx, list, code, true);
  }
  // Stored text is trimmed and converted to UTF-8, so the expected values can be written as plain
  // literals without the field's padding.
  std::vector<std::string> texts(const std::string& code, const std::string& field) {
    dbf::Table t = table(code);
    std::vector<std::string> out;
    for (std::size_t r = 0; r < t.size(); ++r)
      out.push_back(velm::text::toUtf8(velm::text::trim(t.text(r, t.field(field)))));
    return out;
  }
};

// The names of zpz21 come from the catalogue entries of zpfj21 although the figures come from
// zpxj21: the caption stored under zpxj21 for row 03 does not appear.
TEST_F(TrainingSummaryTest, SchoolBaseRowsTakeCodesOneToTwentySixOnly) {
  caption("zpfj21", "01", "合计");
  caption("zpfj21", "02", "旧的");
  caption("zpfj21", "02", "城镇");  // the later caption stands
  caption("zpxj21", "03", "别的表");
  area("110101000000", "东城区");
  // Row 01 gets 1 + 10 = 11, row 02 gets 7 and row 26 gets 5, together 23. The 100 under code 27
  // and the 1000 under the blank code would show in that total if either were added to some row.
  add("zpxj21", {xrow(kA, "01", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}),
                 xrow(kB, "01", {"10"}), xrow(kA, "26", {"5"}), xrow(kA, "27", {"100"}),
                 xrow(kB, "", {"1000"}), xrow(kB, "02", {"7"})});
  runTraining("training-school", "zpz21");
  dbf::Table t = table("zpz21");
  ASSERT_EQ(t.size(), 26u);
  Col x1 = column("zpz21", 1);
  EXPECT_EQ(x1[0], 11);
  EXPECT_EQ(x1[1], 7);
  EXPECT_EQ(x1[25], 5);
  long long all = 0;
  for (long long v : x1) all += v;
  EXPECT_EQ(all, 23);  // "27" and the blank code add nowhere
  // Only kA's row fills x9; kB's row for the same code leaves it unset and so adds nothing to the
  // 9.
  EXPECT_EQ(column("zpz21", 9)[0], 9);
  EXPECT_EQ(text("zpz21", 2, "bhname"), "城镇");
  EXPECT_EQ(text("zpz21", 3, "bhname"), "");
  // The last stored row belongs to kB, so the key is 110101000000, and it is written on all 26
  // rows, including those that had no source row.
  EXPECT_EQ(texts("zpz21", "distcode"), std::vector<std::string>(26, "110101000000"));
  EXPECT_EQ(text("zpz21", 1, "distname"), "东城区");
  EXPECT_EQ(text("zpz21", 1, "sxcode"), "1000000000");
  // Neither the "3" of the source rows nor the "2" of the area row is carried over.
  EXPECT_EQ(text("zpz21", 1, "xz"), "");
  EXPECT_EQ(lines(), Lines{});
  EXPECT_EQ(title(), std::string(45, ' ') + "zpz21->数 据 汇 总 报 告");
}

// The level decides how much of the last row's code 110102000003 makes the key: six digits at
// level 4, four at level 3, two at level 2 and none at level 1. At level 3 the area is found and
// stamped, yet its blank sxcode still gives a line. Level 1 needs no source rows since its key is
// all zeros. Level 6 leaves the header blank without a line.
TEST_F(TrainingSummaryTest, TheHeaderAndItsLinesByLevel) {
  struct Case {
    const char* level;
    std::vector<std::pair<std::string, std::string>> areas;  // code, sxcode
    bool rows;  // zpxj31 holds rows (the last of county 110102)
    const char* header;
    Lines lines;
  } cases[] = {
      {"4", {{"110102000000", "1"}}, true, "110102000000", {}},
      {"4",
       {{"110101000000", "1"}},
       true,
       "",
       {kMissingCounty}},  // the key is the last row's county
      {"4", {}, false, "", {"zpxj31 表中无数据，不能生成正确综表!."}},
      {"3",
       {{"110100000000", ""}},
       true,
       "110100000000",
       {"请在主管代码表中输入[地市级 ]代码及相关信息方可生成正确综表!."}},
      {"2", {{"110000000000", "0"}}, true, "110000000000", {}},
      {"1", {{"000000000000", "0"}}, false, "000000000000", {}},
      {"6", {{"110102000000", "1"}}, true, "", {}},
  };
  // Areas, source and level are all set afresh, because rows or areas left from the case before
  // would change both the key and the lines.
  for (const Case& c : cases) {
    clear("xxjdmzp");
    clear("zpxj31");
    trainingLevel(c.level);
    for (const auto& [code, sx] : c.areas) area(code, "某地", sx);
    if (c.rows) add("zpxj31", {xrow(kA, "01", {"1.5"}), xrow(kC, "04", {"2"})});
    runTraining("training-school", "zpz31");
    SCOPED_TRACE(std::string("level ") + c.level + " header " + c.header);
    EXPECT_EQ(table("zpz31").size(), 4u);
    EXPECT_EQ(texts("zpz31", "distcode"), std::vector<std::string>(4, c.header));
    EXPECT_EQ(lines(), c.lines);
    // The column helper gives the two-decimal x1 in hundredths, so 1.5 reads as 150 and 2 as 200.
    // The four fixed rows are there even when the source is empty or the area is not found.
    EXPECT_EQ(column("zpz31", 1), c.rows ? (Col{150, 0, 0, 200}) : (Col{0, 0, 0, 0}));
  }
}

// The first row lies in county 110101 and the last in 110102, and only the former is ever added to
// the area table. A cover keyed by the last row, as zpz21 and zpz31 are, would therefore report a
// missing county in the first case.
TEST_F(TrainingSummaryTest, SchoolBaseCoverFromTheFirstRowsArea) {
  struct Case {
    const char* level;
    bool area;
    const char* yzbm;
    // One record is written even when the area is not found or incomplete; only level 6 leaves the
    // cover empty.
    std::size_t records;
    Lines lines;
  } cases[] = {
      {"4", true, "100000", 1, {}},
      {"4", true, "", 1, {kMissingCounty}},  // a blank post code
      {"4", false, "", 1, {kMissingCounty}},
      {"6", true, "100000", 0, {}},
  };
  for (const Case& c : cases) {
    clear("xxjdmzp");
    clear("zpxj21");
    trainingLevel(c.level);
    if (c.area) area("110101000000", "东城区", "1000000000", c.yzbm);
    add("zpxj21", {xrow(kA, "01", {"1"}), xrow(kC, "01", {"1"})});
    runTraining("training-school", "zpz11");
    SCOPED_TRACE(std::string("level ") + c.level);
    EXPECT_EQ(title(), std::string(30, ' ') + "zpz11->数 据 汇 总 报 告");
    EXPECT_EQ(table("zpz11").size(), c.records);
    EXPECT_EQ(lines(), c.lines);
  }
  // The found area's particulars, its head in dwfzr.
  clear("xxjdmzp");
  // The loop ends at level 6, which writes no cover, so the level has to go back to 4 here. The
  // source rows of the last case are still in place.
  trainingLevel("4");
  area("110101000000", "东城区");
  runTraining("training-school", "zpz11");
  EXPECT_EQ(text("zpz11", 1, "distcode"), "110101000000");
  // The value comes from the area's xxxz field; the other particulars checked here keep their
  // field names. Unlike in zpz21, xz is taken over from the area.
  EXPECT_EQ(text("zpz11", 1, "dwfzr"), "王主任");
  EXPECT_EQ(text("zpz11", 1, "sx1"), "1是");
  EXPECT_EQ(text("zpz11", 1, "xz"), "2");
}

// Rows come out in code order with the blank code first. A catalogue name replaces the source's
// own, as 合计 does for 01, while 27 and the blank code are not in the catalogue and keep the names
// of their source rows. Code 03 is in the catalogue alone and gets a row of zeros.
TEST_F(TrainingSummaryTest, CountyBaseHasARowForEveryCodeMetAndEveryCatalogueRow) {
  caption("zpfj21", "01", "合计");
  caption("zpfj21", "03", "只在目录中");
  caption("zpfj21", "02", "城镇");
  caption("zpfj21", "02", "农村");     // applied in catalogue order: the later caption stands
  area("110101000000", "东城区", "");  // a blank attribute code is not tested here
  // The units lie in different counties, and both have a row 01: x1 there is 3 + 4 = 7, and x9 is
  // 2 from u2 alone.
  const std::string u1 = "110101001000", u2 = "110102001000";
  add("zpfj21",
      {{{"distcode", u1},
        {"distname", "甲"},
        {"bh", "01"},
        {"bhname", "来源的合计"},
        {"xz", "5"},
        {"x1", "3"}},
       {{"distcode", u2}, {"distname", "乙"}, {"bh", "01"}, {"xz", "6"}, {"x1", "4"}, {"x9", "2"}},
       {{"distcode", u1}, {"bh", "27"}, {"bhname", "多出的行"}, {"x1", "8"}},
       {{"distcode", u2}, {"bh", ""}, {"bhname", "空编号"}, {"x1", "9"}},
       {{"distcode", u2}, {"bh", "02"}, {"x1", "1"}}});
  runTraining("training-county", "zpz21");
  EXPECT_EQ(title(), std::string(45, ' ') + "zpz21.dbf ->数 据 汇 总 报 告");
  EXPECT_EQ(texts("zpz21", "bh"), (std::vector<std::string>{"", "01", "02", "03", "27"}));
  EXPECT_EQ(texts("zpz21", "bhname"),
            (std::vector<std::string>{"空编号", "合计", "农村", "只在目录中", "多出的行"}));
  EXPECT_EQ(column("zpz21", 1), (Col{9, 7, 1, 0, 8}));
  EXPECT_EQ(column("zpz21", 9), (Col{0, 2, 0, 0, 0}));
  EXPECT_EQ(texts("zpz21", "xz"),
            (std::vector<std::string>{"", "5", "", "", ""}));  // the code's first row
  EXPECT_EQ(texts("zpz21", "distcode"),
            std::vector<std::string>(5, "110101000000"));  // first row's county
  EXPECT_EQ(texts("zpz21", "sxcode"), std::vector<std::string>(5, ""));
  EXPECT_EQ(lines(), Lines{});

  // Not found: the library's wording, the header blank; an empty source: the path's line.
  clear("xxjdmzp");
  // The rows are still generated when the area is missing; only their header fields stay blank.
  runTraining("training-county", "zpz21");
  EXPECT_EQ(lines(), Lines{"请在主管代码库中输入[县级 ]代码及相关信息方可生成正确综表!."});
  EXPECT_EQ(texts("zpz21", "distcode"), std::vector<std::string>(5, ""));
  clear("zpfj21");
  runTraining("training-county", "zpz21");
  EXPECT_EQ(lines(), Lines{"\\Velmarcorine\\data\\zpfj21.dbf 表中无数据，不能生成正确综表!."});
  // With no source rows the catalogue alone supplies the rows, so the codes 27 and blank are gone.
  EXPECT_EQ(texts("zpz21", "bh"), (std::vector<std::string>{"01", "02", "03"}));
}

// A blank post code makes the school-base cover report a line; here both sxcode and yzbm are blank
// and the report stays empty.
TEST_F(TrainingSummaryTest, CountyBaseCoverIsNotTestedForBlankParticulars) {
  area("110101000000", "东城区", "", "");
  add("zpfj11", {{{"distcode", "110101001000"}}, {{"distcode", "110102001000"}}});
  runTraining("training-county", "zpz11");
  EXPECT_EQ(title(), std::string(45, ' ') + "zpz11.dbf ->数 据 汇 总 报 告");
  EXPECT_EQ(lines(), Lines{});
  EXPECT_EQ(text("zpz11", 1, "dwfzr"), "王主任");
  // At level 3 the key becomes 110100000000, which is not in the area table, so the cover is
  // written with a blank code.
  trainingLevel("3");
  runTraining("training-county", "zpz11");
  EXPECT_EQ(lines(), Lines{"请在主管代码库中输入[地市级 ]代码及相关信息方可生成正确综表!."});
  EXPECT_EQ(table("zpz11").size(), 1u);
  EXPECT_EQ(text("zpz11", 1, "distcode"), "");
}

TEST_F(TrainingSummaryTest, FaultsLeaveTheTargetWithALine) {
  // A missing source, a total too wide for its column and a cell without a number.
  add("zpz21", {{{"bh", "01"}, {"x1", "42"}}});
  // The row added just before makes the target's bytes recognisable; comparing them shows that a
  // failed run neither empties nor rewrites the table.
  const std::string before = bytes("zpz21");
  std::filesystem::remove(inst.tablePath("data", "zpxj21"));
  runTraining("training-school", "zpz21");
  EXPECT_EQ(lines(), Lines{"\\Velmarcorine\\data\\zpxj21.dbf 不存在，zpz21表未生成!."});
  EXPECT_EQ(bytes("zpz21"), before);

  // 999999999999 fills the twelve places of x1, and adding 1 gives 1000000000000, which needs
  // thirteen. Each source value fits, so it is the sum that is refused.
  add("zpfj21", {xrow("110101001000", "01", {"999999999999"}, "distcode"),
                 xrow("110101002000", "01", {"1"}, "distcode")});
  runTraining("training-county", "zpz21");
  EXPECT_EQ(lines(), Lines{"zpz21->列[1]==>合计值超出字段宽度，zpz21表未生成!."});
  EXPECT_EQ(bytes("zpz21"), before);

  clear("zpfj31");
  add("zpfj31", {xrow("110101001000", "01", {"1"}, "distcode")});
  {
    // The bytes are patched into the record at the field's offset because "1a2" is no number and
    // has to stand in the numeric column as it is.
    dbf::Table t = model::openTable(inst, "zpfj31");
    std::string rec(t.record(0));
    rec.replace(static_cast<std::size_t>(t.structure().field(t.field("x3")).offset), 3, "1a2");
    t.setRecord(0, rec);
    t.save();
  }
  area("110101000000", "东城区");
  runTraining("training-county", "zpz31");
  EXPECT_EQ(lines(), Lines{"zpfj31->学校(110101001000)->编号(01)->列[3]==>非数值,按0汇总"});
  // Unlike the two faults before, a cell that is no number does not stop the table: the line is
  // reported and x1 still arrives as 1.00. There is a single row because this catalogue holds no
  // captions and 01 is the only code met.
  EXPECT_EQ(column("zpz31", 1), (Col{100}));
}

TEST_F(TrainingSummaryTest, TheListsRunInOrderAsTheirBatches) {
  area("110101000000", "东城区");
  add("zpxj21", {xrow(kA, "01", {"1"})});
  // generateList is called directly here, so the test opens the report itself, and the lines of
  // all three programs gather in it.
  model::startReport(inst, text::fromUtf8("[职业技术培训机构学校基表数据汇总报告]"), 30);
  {
    model::RunContext ctx(inst);
    generateList(ctx, "training-school");
  }
  // Only zpz31 reads the empty zpxj31. Its line does not stop the list, and its four fixed rows
  // are written all the same.
  EXPECT_EQ(lines(), Lines{"zpxj31 表中无数据，不能生成正确综表!."});
  EXPECT_EQ(table("zpz11").size(), 1u);
  EXPECT_EQ(table("zpz21").size(), 26u);
  EXPECT_EQ(table("zpz31").size(), 4u);
  std::vector<std::string> programs;
  // Both lists fill the same three tables, cover first, but through different programs; the county
  // list uses genzpzal for both row summaries.
  for (const char* list : {"training-school", "training-county"})
    for (const Definition& d : definitionList(list)) programs.push_back(d.program + " " + d.code);
  EXPECT_EQ(programs,
            (std::vector<std::string>{"genzpz11 zpz11", "genzpz21 zpz21", "genzpz31 zpz31",
                                      "genzpzal11 zpz11", "genzpzal zpz21", "genzpzal zpz31"}));
}

}  // namespace
}  // namespace velm::aggregate::testing
