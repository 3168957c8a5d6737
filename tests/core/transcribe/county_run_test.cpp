// The training edition's summary transcription over the county base tables.
#include "core/transcribe/county_run.h"

#include <gtest/gtest.h>

#include "core/aggregate/aggregate_fixture.h"

namespace velm::transcribe {
namespace {

using aggregate::testing::AggregateTest;
using aggregate::testing::Fields;
using Lines = std::vector<std::string>;

class CountyRunTest : public AggregateTest {
 public:
  void SetUp() override {
    AggregateTest::SetUp();
    clear("xxjdmzp");
    clear("bhzjjzp");
    flags("2", "1", "4");
    add("bhzjjzp", {{{"tabcode", "zpfj21"}, {"bh", "01"}, {"bhname", "总计"}},
                    {{"tabcode", "zpfj21"}, {"bh", "02"}, {"bhname", "女"}},
                    {{"tabcode", "zpfj31"}, {"bh", "01"}, {"bhname", "资产"}}});
    dept("110000000000", "北京", "1000000000");
    dept("110101000000", "东城 ", "1100000000");
    dept("110102000000", "西城", "1200000000");
    dept("120101000000", "和平", "1300000000");
  }
  void flags(const std::string& level1, const std::string& level2, const std::string& gllevel) {
    model::writeFlags(inst, "flagzp1",
                      {{"level1", level1}, {"level2", level2}, {"gllevel", gllevel}});
  }
  void dept(const std::string& code, const std::string& name, const std::string& sxcode) {
    add("xxjdmzp", {{{"distcode", code}, {"distname", name}, {"sxcode", sxcode}, {"xz", "9"}}});
  }
  static Fields unit(const std::string& code, const std::string& bh, const std::string& caption,
                     const std::string& x1) {
    return {{"distcode", code}, {"distname", "单位"}, {"sxcode", "1" + code.substr(6, 3)},
            {"bh", bh},         {"bhname", caption},  {"x1", x1},
            {"xz", "3"}};
  }
  // Two units of 东城, one of a county the department table lacks; row "27" too.
  void units() {
    add("zpfj21",
        {unit("110101001000", "01", "合计", "1"), unit("110101001000", "02", "其中女", "2"),
         unit("110101002000", "01", "合计", "10"), unit("110105001000", "01", "合计", "100"),
         unit("110101001000", "27", "其他", "7")});
  }
  void run(const std::string& code = "zpz21") {
    model::RunContext ctx(inst);
    gglzpzal(ctx, code);
  }
  // caption|bh|x1|distcode|distname|sxcode|xz of every line.
  Lines result(const std::string& table = "glzpz21") {
    dbf::Table t = model::openTable(inst, table);
    Lines out;
    for (std::size_t r = 0; r < t.size(); ++r) {
      std::string l;
      for (const char* f : {"bhname", "bh", "x1", "distcode", "distname", "sxcode", "xz"}) {
        const int i = t.field(f);
        if (std::string(f) != "bhname") l += "|";
        l += std::string(f) == "x1" ? t.number(r, i).toString() : velm::text::toUtf8(t.text(r, i));
      }
      out.push_back(l);
    }
    return out;
  }
};

TEST_F(CountyRunTest, TotalsAreaLinesAndZeroLinesInRowAndAreaOrder) {
  units();
  run();
  EXPECT_EQ(result(),
            (Lines{"合计|01|111|110000000000|北京|1000000000|3", "东城|01|11|110101000000||1001|3",
                   "西城|01|0|110102000000||1200000000|9", "|01|100|110105000000||1001|3",
                   "其中女|02|2|110000000000|北京|1000000000|3", "东城|02|2|110101000000||1001|3",
                   "西城|02|0|110102000000||1200000000|9",
                   "其他|27|7|110000000000|北京|1000000000|3", "东城|27|7|110101000000||1001|3"}));
  EXPECT_EQ(lines(), Lines{"请在主管代码库中输入[110105000000 ]代码及相关信息方可生成正确表!."});
  EXPECT_EQ(title(), std::string(45, ' ') + "glzpz21.dbf ->过 录 表 生 成 报 告");
}

// A total takes its row code's first stored row, which need not be its first area's, and
// sorts among the areas by its code: here after an area of another province.
TEST_F(CountyRunTest, TotalsTakeTheFirstStoredRowAndSortAmongTheAreas) {
  add("zpfj21", {unit("110102001000", "01", "甲", "4"), unit("110101001000", "01", "乙", "5"),
                 unit("100101001000", "02", "丙", "6"), unit("110101001000", "02", "丁", "1")});
  run();
  EXPECT_EQ(result(),
            (Lines{"甲|01|9|110000000000|北京|1000000000|3", "东城|01|5|110101000000||1001|3",
                   "西城|01|4|110102000000||1001|3", "|02|6|100101000000||1001|3",
                   "丙|02|7|110000000000|北京|1000000000|3", "东城|02|1|110101000000||1001|3",
                   "西城|02|0|110102000000||1200000000|9"}));
  EXPECT_EQ(lines(), Lines{"请在主管代码库中输入[100101000000 ]代码及相关信息方可生成正确表!."});
}

// A code the department table holds twice is one area, named by its first record; a row the
// catalogue lists twice is one row: each gets one zero line.
TEST_F(CountyRunTest, RepeatedDepartmentsAndCatalogueRowsGiveOneZeroLineEach) {
  dept("110102000000", "西城二", "1400000000");
  add("bhzjjzp", {{{"tabcode", "zpfj21"}, {"bh", "02"}, {"bhname", "女"}}});
  add("zpfj21",
      {unit("110101001000", "01", "合计", "1"), unit("110101001000", "02", "其中女", "-2")});
  run();
  EXPECT_EQ(
      result(),
      (Lines{"合计|01|1|110000000000|北京|1000000000|3", "东城|01|1|110101000000||1001|3",
             "西城|01|0|110102000000||1200000000|9", "其中女|02|-2|110000000000|北京|1000000000|3",
             "东城|02|-2|110101000000||1001|3", "西城|02|0|110102000000||1200000000|9"}));
  // Numbers stand right-aligned in their cells as the table writes them.
  dbf::Table t = model::openTable(inst, "glzpz21");
  EXPECT_EQ(t.raw(4, t.field("x1")), "          -2");
  EXPECT_EQ(t.raw(5, t.field("x1")), "           0");
}

TEST_F(CountyRunTest, TextInANumberIsOneLineAndAnOverflowKeepsTheTable) {
  add("zpfj21", {unit("110101001000", "01", "合计", "999999999999")});
  {
    dbf::Table t = model::openTable(inst, "zpfj21");
    const std::size_t r = t.appendBlank();
    t.setText(r, t.field("distcode"), "110102001000");
    t.setText(r, t.field("bh"), "01");
    std::string rec(t.record(r));
    rec.replace(static_cast<std::size_t>(t.structure().field(t.field("x2")).offset), 3, "1a2");
    t.setRecord(r, rec);
    t.save();
  }
  run();
  EXPECT_EQ(lines(), Lines{"zpfj21->单位(110102001000)->编号(01)->列[2]==>非数值,按0汇总"});
  EXPECT_EQ(result().front(), "合计|01|999999999999|110000000000|北京|1000000000|3");
  const std::string before = bytes("glzpz21");
  add("zpfj21", {unit("110101002000", "01", "合计", "1")});
  run();
  EXPECT_EQ(lines(), (Lines{"zpfj21->单位(110102001000)->编号(01)->列[2]==>非数值,按0汇总",
                            "glzpz21->列[1]==>合计值超出字段宽度，glzpz21过录表未生成!."}));
  EXPECT_EQ(bytes("glzpz21"), before);
}

TEST_F(CountyRunTest, GatesTheUsersAreaAndAnEmptyTable) {
  units();
  run();
  const std::string before = bytes("glzpz21");
  struct Case {
    const char* level1;
    const char* level2;
    const char* gllevel;
    Lines report;
    std::size_t lines;  // of the result; 0: left as it was
  } cases[] = {
      {"2", "2", "4", {"基表类别与本功能不符，glzpz21过录表未生成!."}, 0},
      {"2", "1", "", {"县级以上行政单位方可作过录表生成"}, 0},
      // Own area missing: totals without header, no zero lines.
      {"3",
       "1",
       "4",
       {"请在主管代码库中输入[110105000000 ]代码及相关信息方可生成正确表!.",
        "请在主管代码库中输入[地市级 ]代码及相关信息方可生成正确表!."},
       7},
      // At province level by province: the province line beside its total.
      {"2", "1", "2", {}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.level1) + c.level2 + c.gllevel);
    flags(c.level1, c.level2, c.gllevel);
    run();
    EXPECT_EQ(lines(), c.report);
    if (c.lines == 0)
      EXPECT_EQ(bytes("glzpz21"), before);
    else
      EXPECT_EQ(result().size(), c.lines);
    flags("2", "1", "4");
    run();
  }
  flags("3", "1", "4");
  run();
  EXPECT_EQ(text("glzpz21", 1, "distcode"), "");
  // Country level: every county of the department table gets its zero lines.
  dept("000000000000", "全国", "0000000000");
  flags("1", "1", "4");
  run();
  EXPECT_EQ(result().size(), 11u);
  EXPECT_EQ(text("glzpz21", 5, "distcode"), "120101000000");
  // An empty table says so and gets no zero lines.
  flags("2", "1", "4");
  run("zpz31");
  EXPECT_EQ(lines(), Lines{"\\Velmarcorine\\data\\zpfj31.dbf 表中无数据，不能生成正确表!."});
  EXPECT_EQ(result("glzpz31"), Lines{});
}

}  // namespace
}  // namespace velm::transcribe
