#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>
#include <utility>

#include "core/history/history_fixture.h"
#include "core/history/listing.h"
#include "core/history/merge.h"
#include "core/history/threshold_report.h"
#include "core/model/flags.h"

namespace velm::history::test {
namespace {

const std::string kA = "1101010001", kB = "1101010002", kC = "1101010003", kD = "1101010004";

class YearOnYear : public HistoryTest {
 protected:
  // Four schools: A in both years with changed figures, B in both years with a changed type and
  // no figures, C new this year (type 79), D closed.
  void SetUp() override {
    HistoryTest::SetUp();
    lastYearSet();
    add("data", "zjj231",
        {row(kA, "学校甲", "74", "911", "01", {{"x1", "100"}, {"x16", "130"}}),
         row(kA, "学校甲", "74", "911", "02", {{"x1", "40"}, {"x16", "50"}})});
    add("data", "zjj25", {row(kB, "学校乙", "71", "811", "01")});
    // A later table's other name and type for B: the first table's stand.
    add("data", "zjj31", {row(kB, "乙校", "73", "811", "01")});
    add("data", "zjj36", {row(kA, "别名甲", "71", "911", "01", {{"x1", "10"}, {"x15", "12"}})});
    add("data", "zjj411", {row(kA, "学校甲", "74", "911", "01", {{"x1", "1234.5"}})});
    add("data", "zjj42", {row(kC, "学校丙", "79", "999", "01", {{"x1", "500"}})});
    add(kLastYear, "zjj231",
        {row(kA, "学校甲", "74", "911", "01", {{"x16", "100"}}),
         row(kA, "学校甲", "74", "911", "02", {{"x16", "45"}}),
         row(kD, "学校丁", "73", "811", "01", {{"x16", "20"}})});
    add(kLastYear, "zjj31", {row(kB, "学校乙", "74", "811", "01")});
    add(kLastYear, "zjj36", {row(kA, "学校甲", "74", "911", "01", {{"x15", "11"}})});
    add(kLastYear, "zjj411", {row(kA, "学校甲", "74", "911", "01", {{"x1", "1000"}})});
    model::writeFlags(inst, "flag2",
                      {{"x1", "30"},
                       {"x2", "5"},
                       {"x3", "20"},
                       {"x4", "0"},
                       {"x6", "0"},
                       {"x7", "0"},
                       {"x8", "0"},
                       {"x9", "0"},
                       {"x10", "0"},
                       {"x11", "0"},
                       {"x12", "0"},
                       {"x13", "0"},
                       {"x14", "0"},
                       {"x16", "0"}});
  }

  Lines runReport() {
    model::RunContext ctx(inst);
    writeThresholdReport(ctx);
    ctx.saveReport();
    return report();
  }

  // The listing's rows, each as its eight fields joined by '|' (texts trimmed).
  Lines runListing() {
    {
      model::RunContext ctx(inst);
      writeListing(ctx);
    }
    return listingRows("sndzzz");
  }

  std::string a() const { return kA + " " + pad("学校甲", 40); }
};

TEST_F(YearOnYear, ThresholdReportGolden) {
  const Lines expected = {
      std::string(30, ' ') + "《中等职业学校》数据‘与上年数据核查’报告",
      "  一、中等职业学校学校数",
      separator(),
      "             本年数据中                                                   上年数据中",
      "本年数据中收录的单位总数◇◇>[         3]个        本套数据中收录的单位总数◇◇>[         3]个",
      "学校总数为☆☆☆☆☆☆☆☆☆>[         2]所        学校总数为☆☆☆☆☆☆☆☆☆>[         3]所",
      "调整后的中等职业学校☆☆☆☆>[         0]所        调整后的中等职业学校☆☆☆☆>[         0]所",
      "中等技术学校☆☆☆☆☆☆☆☆>[         1]所        中等技术学校☆☆☆☆☆☆☆☆>[         0]所",
      "中等师范学校☆☆☆☆☆☆☆☆>[         0]所        中等师范学校☆☆☆☆☆☆☆☆>[         0]所",
      "成人中等专业学校☆☆☆☆☆☆>[         0]所         成人中等专业学校☆☆☆☆☆☆>[         1]所",
      "职业高中学校☆☆☆☆☆☆☆☆>[         1]所         职业高中学校☆☆☆☆☆☆☆☆>[         2]所",
      "其他机构数◇◇◇◇◇◇◇◇◇>[         1]个         其他机构数◇◇◇◇◇◇◇◇◇>[         0]个",
      separator(),
      "  二、今年新增加的学校",
      "学校[" + kC + "]——>学校丙",
      separator(),
      "  三、今年已撤并的学校",
      "学校[" + kD + "]——>学校丁",
      separator(),
      "  四、今年办学类型与上年不同的学校",
      "学校[" + kB + "]——>" + pad("学校乙", 40) + ",办学类型本年[71],上年[74]",
      separator(),
      "  五、今年学校举办者与上年不同的学校",
      separator(),
      "  六、今年报表中‘上学年报表在校学生数’与上年数据中‘在校学生数’不相等的学校",
      separator(),
      "  七、今年报表中‘上学年报表在校女学生数’与上年数据中‘在校女学生数’不相等的学校",
      a() + "->上学年报表在校女生[        40]<>上年在校女生[        45]",
      separator(),
      "  八、今年报表中‘上学年报表专任教师’与上年数据中‘专任教师’不相等的学校",
      a() + "->上学年报表专任教师[        10]<>上年专任教师[        11]",
      separator(),
      "  九、今年报表中‘上学年报表女专任教师’与上年数据中‘女专任教师’不相等的学校",
      separator(),
      "  十、在校生增长率超过警示值[   30]的学校",
      " " + a() + " —>在校生数-本年[         130] 上年[         100] 增长率[        30]",
      separator(),
      "  十一、专任教师增长率超过警示值[    5]的学校",
      a() + " —>专任教师-本年[          12] 上年[          11] 增长率[         9]",
      separator(),
      "  十二、学校占地面积增长率超过警示值[   20]的学校",
      a() + " —>占地面积-本年[        1235] 上年[        1000] 增长率[        23]",
      separator(),
      "",
  };
  EXPECT_EQ(runReport(), expected);
}

TEST_F(YearOnYear, ListingRows) {
  const Lines rows = runListing();
  ASSERT_EQ(rows.size(), 8u + 5u + 24u * 2u);
  EXPECT_EQ(rows[0], "1|||数据中收录的单位总数|3|3||");
  EXPECT_EQ(rows[1], "2|||学校总数|3|2||");
  EXPECT_EQ(rows[7], "8|||其他机构数|0|1||");
  EXPECT_EQ(rows[8], "10|" + kC + "|学校丙|今年新增加的学校|无|有||");
  EXPECT_EQ(rows[9], "11|" + kD + "|学校丁|今年已撤并的学校|有|无||");
  EXPECT_EQ(rows[10], "12|" + kB + "|学校乙|办学类型与上年不同的学校|74|71||");
  EXPECT_EQ(rows[11], "15|" + kA + "|学校甲|上学年报表在校女生<>上年在校女生|45|40||");
  EXPECT_EQ(rows[12], "16|" + kA + "|学校甲|上学年报表专任教师<>上年专任教师|11|10||");
  // Indicators section by section, A then B, who has no figures at all (1 against 1).
  EXPECT_EQ(rows[13], "18|" + kA + "|学校甲|在校生数|100|130|30.00|30.0000");
  EXPECT_EQ(rows[17], "20|" + kA + "|学校甲|专任教师|11|12|1.00|9.0909");
  // A figure shown whole has its difference shown whole too (1234.50 against 1000): the rate
  // is the figures'.
  EXPECT_EQ(rows[19], "21|" + kA + "|学校甲|学校产权占地面积|1000|1235|235.00|23.4500");
  EXPECT_EQ(rows[27], "25|" + kA + "|学校甲|学校产权数字资源|1.00|1.00|0.00|0.0000");
  EXPECT_EQ(rows[14], "18|" + kB + "|学校乙|在校生数|1|1|0.00|0.0000");
  // Counts and figures are right-aligned in ten characters, two decimals in twelve.
  dbf::Table t = model::openTable(inst, "sndzzz");
  EXPECT_EQ(t.raw(19, 4), "      1000  ");
  EXPECT_EQ(t.raw(27, 5), "        1.00");
}

// A table rewritten in place or cut short by another program while the merge reads it (its
// records may be mapped from the file): the listing is that of a run over the file as it then
// is, never of a mix.
TEST_F(YearOnYear, ATableChangedWhileTheMergeReadsItIsReadAgainWhole) {
  const fs::path file = model::tableFile(inst, "zjj231");
  const std::string original = dbf::systemIo().readAll(file);
  std::string other;
  {
    dbf::Table t = model::openTable(inst, "zjj231");
    for (std::size_t r = 0; r < t.size(); ++r) t.setFromText(r, t.field("x16"), "7");
    const fs::path aside = file.parent_path() / "other.dbf";
    t.save(aside);
    other = dbf::systemIo().readAll(aside);
    fs::remove(aside);
  }
  ASSERT_EQ(other.size(), original.size());
  // The listing of a run; `change` is done once the merge has read every table.
  auto listed = [&](const std::function<void()>& change) {
    struct Sink : model::ProgressSink {
      std::function<void()> change;
      void fraction(double) override {
        if (change) std::exchange(change, nullptr)();
      }
    } sink;
    sink.change = change;
    {
      model::RunContext ctx(inst, &sink);
      writeListing(ctx);
    }
    return listingRows("sndzzz");
  };
  auto restore = [&] { std::ofstream(file, std::ios::binary | std::ios::trunc) << original; };
  const Lines before = listed(nullptr);
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"rewritten in place",
       [&] {
         // Later than the file's time of writing can tell apart.
         std::this_thread::sleep_for(std::chrono::milliseconds(20));
         std::ofstream(file, std::ios::binary | std::ios::in | std::ios::out) << other;
       }},
      {"cut short", [&] { fs::resize_file(file, 700); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    restore();
    const Lines changed = listed(c.second);
    const Lines after = listed(nullptr);  // the file as the change left it
    EXPECT_EQ(changed, after);
    EXPECT_NE(after, before);
  }
  restore();
}

TEST_F(YearOnYear, AttributesAndFiguresOfTheMerge) {
  // Last year's zjj412 alone does not make a school present; this year's does.
  const std::string e = "1101010005", f = "1101010006";
  add("data", "zjj412", {row(e, "学校戊", "74", "911", "01", {{"x1", "3.5"}})});
  add(kLastYear, "zjj412",
      {row(f, "学校己", "74", "911", "01", {{"x1", "2"}}),
       row(kA, "学校甲", "74", "911", "01", {{"x1", "7"}}),
       row(kA, "学校甲", "74", "911", "01", {{"x1", "8"}})});
  // A row 02 of zjj36 of a school in no list is dropped.
  add("data", "zjj36", {row("1101010007", "学校庚", "74", "911", "02", {{"x1", "9"}})});
  model::RunContext ctx(inst);
  const MergeDescriptor& d = mergeDescriptor("school");
  const MergeResult m = mergeYears(ctx, d, Format::One);
  ASSERT_FALSE(m.stopped());
  std::vector<std::string> order;
  for (const MergedSchool& s : m.schools)
    order.push_back(text::toUtf8(text::trim(s.code[0])) + "/" +
                    text::toUtf8(text::trim(s.code[1])));
  EXPECT_EQ(order,
            (std::vector<std::string>{kA + "/" + kA, kB + "/" + kB, kC + "/", e + "/", "/" + kD}));
  const MergedSchool& a = m.schools[0];
  EXPECT_EQ(text::toUtf8(text::trim(a.name[0])), "学校甲");  // zjj231 before zjj36
  EXPECT_EQ(text::toUtf8(text::trim(m.schools[1].name[0])), "学校乙");
  EXPECT_EQ(text::toUtf8(m.schools[1].type[0]), "71");
  EXPECT_EQ(a.figures[0][static_cast<std::size_t>(d.figure("x2"))], dbf::Decimal::fromInt(130));
  EXPECT_EQ(a.figures[1][static_cast<std::size_t>(d.figure("b10"))],
            dbf::Decimal::fromInt(8));  // stored last
  EXPECT_EQ(m.schools[3].figures[0][static_cast<std::size_t>(d.figure("b10"))],
            dbf::Decimal(35, 1));
  EXPECT_EQ(m.counts[0].units, 4);
  EXPECT_EQ(m.counts[1].schools, 3);
}

TEST_F(YearOnYear, ASchoolsRowsStoredApartAreMatchedEachTime) {
  // Last year's zjj412: A, another school, A again; this year's zjj231 head rows: B, then A
  // again under another name.
  const std::string f = "1101010006";
  add(kLastYear, "zjj412",
      {row(kA, "学校甲", "74", "911", "01", {{"x1", "7"}}),
       row(f, "学校己", "74", "911", "01", {{"x1", "2"}}),
       row(kA, "学校甲", "74", "911", "01", {{"x1", "8"}})});
  add("data", "zjj231", {row(kB, "学校乙", "71", "811", "01"), row(kA, "别名", "71", "811", "01")});
  model::RunContext ctx(inst);
  const MergeDescriptor& d = mergeDescriptor("school");
  const MergeResult m = mergeYears(ctx, d, Format::One);
  ASSERT_FALSE(m.stopped());
  EXPECT_EQ(text::toUtf8(text::trim(m.schools[0].name[0])), "学校甲");
  EXPECT_EQ(text::toUtf8(m.schools[0].type[0]), "74");
  EXPECT_EQ(m.schools[0].figures[1][static_cast<std::size_t>(d.figure("b10"))],
            dbf::Decimal::fromInt(8));
}

TEST_F(YearOnYear, AFieldHoldingNoNumberCountsZeroWithALine) {
  poke(kLastYear, "zjj231", 0, "x16", "abc");
  const Lines rows = runListing();
  EXPECT_EQ(rows.back(),
            "|||zjj231->学校(" + kA + ")->编号(01)->列[16]==>非数值,按0汇总|非数值|||");
  // Last year's 0 now differs from this year's carried 100, one row more before the indicators.
  EXPECT_EQ(rows[11], "14|" + kA + "|学校甲|上学年报表在校生<>上年在校生|0|100||");
  EXPECT_EQ(rows[14], "18|" + kA + "|学校甲|在校生数|1|130|129.00|12900.0000");
}

// The lines come table by table in the order the figures name the tables (zjj36 before zjj31),
// and a cell of a school in no list gives none.
TEST_F(YearOnYear, NumberLinesFollowTheFiguresAndSkipUnlistedSchools) {
  add("data", "zjj36", {row("1101010007", "学校庚", "74", "911", "02")});
  poke("data", "zjj36", 1, "x1", "abc");
  poke("data", "zjj31", 0, "x1", "abc");
  poke("data", "zjj36", 0, "x15", "1-2");
  const Lines rows = runListing();
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[rows.size() - 2],
            "|||zjj36->学校(" + kA + ")->编号(01)->列[15]==>非数值,按0汇总||非数值||");
  EXPECT_EQ(rows.back(), "|||zjj31->学校(" + kB + ")->编号(01)->列[1]==>非数值,按0汇总||非数值||");
}

// Format two reports each cell that held no number, last year's under its folder, before its
// sections; the cell counts 0 there.
TEST_F(YearOnYear, TheReportNamesEachFieldHoldingNoNumber) {
  poke(kLastYear, "zjj231", 0, "x16", "abc");
  poke("data", "zjj36", 0, "x15", "1-2");
  const Lines lines = runReport();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[1], "zjj36->学校(" + kA + ")->编号(01)->列[15]==>非数值,按0汇总");
  EXPECT_EQ(lines[2], "上年数据\\zjj231->学校(" + kA + ")->编号(01)->列[16]==>非数值,按0汇总");
  EXPECT_EQ(lines[3], "  一、中等职业学校学校数");
  // The cells count 0, taken as 1 by the rate rule: this year's teachers and last year's
  // students.
  for (const std::string& l :
       {a() + " —>专任教师-本年[           1] 上年[          11] 增长率[       -91]",
        " " + a() + " —>在校生数-本年[         130] 上年[           1] 增长率[     12900]"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), l), lines.end()) << l;
}

struct StopCase {
  const char* name;
  const char* folder;
  const char* table;
  bool formatOne;
  const char* line;
};

TEST_F(YearOnYear, AMissingTableOfEitherYearStopsWithItsLine) {
  const StopCase cases[] = {
      {"this year", "data", "zjj36", false, "\\Velmarcorine\\DATA\\zjj36.DBF 不存在  无法检测"},
      {"this year, format one", "data", "zjj412", true,
       "\\Velmarcorine\\DATA\\zjj412.DBF 不存在  无法检测"},
      {"last year", kLastYear, "zjj231", false,
       "\\Velmarcorine\\上年数据\\zjj231.DBF 不存在  无法检测"},
      {"last zjj412, format one", kLastYear, "zjj412", true,
       "\\Velmarcorine\\上年数据\\zjj412.DBF 不存在  无法检测"},
      {"last zjj412, format two", kLastYear, "zjj412", false,
       "\\Velmarcorine\\上年数据\\zjj412.dbf 不存在  无法检测"},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path p = file(c.folder, c.table), kept = p.string() + ".kept";
    fs::rename(p, kept);
    if (c.formatOne) {
      EXPECT_EQ(runListing(), (Lines{std::string("|||||||").insert(3, c.line)}));
    } else {
      EXPECT_EQ(runReport(),
                (Lines{std::string(30, ' ') + "《中等职业学校》数据‘与上年数据核查’报告", c.line}));
    }
    fs::rename(kept, p);
  }
}

TEST_F(YearOnYear, AListingLineWiderThanItsFieldGoesOnInTheNextRow) {
  // 59 bytes fit the field of 60 before the next character: the rest follows on a row of its own.
  const fs::path p = file(kLastYear, "zjj25");
  std::ofstream(p, std::ios::binary | std::ios::trunc) << "\x03";
  EXPECT_EQ(runListing(), (Lines{"|||\\Velmarcorine\\上年数据\\" + p.filename().string() +
                                     " 不是有效的数据表：文件头不||||",
                                 "|||完整  无法检测||||"}));
}

TEST_F(YearOnYear, ALastYearTableOfAnotherStructureStops) {
  dbf::Table::create(file(kLastYear, "zjj36"),
                     dbf::Structure({{"xxdm", 'C', 10, 0}, {"bh", 'C', 2, 0}}));
  EXPECT_EQ(runReport().back(), "\\Velmarcorine\\上年数据\\zjj36.DBF 结构不符  无法检测");
}

TEST_F(YearOnYear, ZeroThresholdsLeaveOnlyTheFixedSections) {
  model::writeFlags(inst, "flag2", {{"x1", "0"}, {"x2", "0"}, {"x3", "0"}});
  const Lines lines = runReport();
  EXPECT_EQ(lines[lines.size() - 3],
            "  九、今年报表中‘上学年报表女专任教师’与上年数据中‘女专任教师’不相等的学校");
  // Without a record every threshold is 0.
  dbf::Table::create(file("local", "flag2"), model::tableDecl("flag2").structure);
  EXPECT_EQ(runReport(), lines);
}

}  // namespace
}  // namespace velm::history::test
