/*
 * Runs the summary transcription on the fixture's installation and checks the gl tables and the
 * report it leaves. A test seeds departments, captions and source rows, sets gllevel and the
 * current school in flag1, runs one member or the batch, and reads the results back from disk. For
 * each line of a member the table holds a total record followed by one record per area, so the
 * record numbers in the checks are multiples of one plus the number of areas. Several refusal
 * tests take the table's bytes after a good run and expect them unchanged after the refused one.
 */
#include "core/transcribe/transcribe.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/aggregate/aggregate_fixture.h"
#include "core/dbf/lock.h"

namespace velm::transcribe {
namespace {

using aggregate::testing::AggregateTest;
using aggregate::testing::Fields;
using Lines = std::vector<std::string>;

// Adds the transcription's own settings and runs to the aggregate fixture. level() of the base
// fixture sets the user's level, which decides the header; gllevel, set here, decides the areas.
class TranscribeTest : public AggregateTest {
 public:
  // gllevel sets how much of a school code names its area: 1201010001 gives 1201010000 at 4,
  // 1201000000 at 3 and 1200000000 at 2.
  void settings(const std::string& gllevel, const std::string& xxdm) {
    model::writeFlags(inst, "flag1", {{"gllevel", gllevel}, {"xxdm", xxdm}});
  }
  // With provFlag true the report holds this run's lines alone; with false they are added to the
  // report already started, which the comparison with the batch relies on.
  void transcribe(const std::string& code, bool provFlag = true) {
    model::RunContext ctx(inst);
    transcribeOne(ctx, code, provFlag);
  }
  void transcribeBatch() {
    model::startReport(inst, text::fromUtf8("[综表过录表生成报告]"), 45);
    model::RunContext ctx(inst);
    transcribeAll(ctx);
  }
  // bhname of every record (UTF-8, trailing blanks gone).
  Lines captions(const std::string& table) {
    dbf::Table t = model::openTable(inst, table);
    Lines out;
    for (std::size_t r = 0; r < t.size(); ++r)
      out.push_back(velm::text::toUtf8(t.text(r, t.field("bhname"))));
    return out;
  }
  void caption(const std::string& code, const std::string& bh, const std::string& name) {
    add("bhzjj", {{{"tabcode", code}, {"bh", bh}, {"bhname", name}}});
  }
};

// Matches the message for a missing area but not the one for the header, which ends in 正确综表
// instead of 正确表.
const std::string kMissing = "]代码及相关信息方可生成正确表!.";

// Three counties of one prefecture (110101, 110102 listed; 110103 not), a school of another
// province (1201), and each school's zjj25 head row.
void threeCounties(TranscribeTest& t) {
  // The zjj25 rows hold 1, 2 and 4, so a sum tells which schools went into it: 7 is all three. 西城区
  // is listed but has no school, and the row of 110103 is the one with 74, which the filter of
  // zjz272 drops.
  t.department("1100000000", "北京市");
  t.department("1101000000", "市辖区");
  t.department("1101010000", "东城区");
  t.department("1101020000", "西城区");
  t.caption("zjz271", "01", "合计");
  t.caption("zjz272", "01", "合计");
  t.caption("zjz4112", "01", "资产");
  t.add("zjj25", {AggregateTest::row("1101010001", "70", "01", {"1"}),
                  AggregateTest::row("1101030001", "74", "01", {"2"}),
                  AggregateTest::row("1201010001", "70", "01", {"4"})});
  t.add("zjj411", {AggregateTest::row("1101010001", "70", "01", {"1"}),
                   AggregateTest::row("1101030001", "74", "01", {"2"})});
}

TEST_F(TranscribeTest, AreasFollowTheLevelTheCurrentSchoolAndTheForm) {
  threeCounties(*this);
  // Areas come from the source rows and, when a current school is set, also from the listed
  // departments beside it. 西城区 has no rows, so it appears with school 1101010001 and is gone with
  // no school or with one in 1201.
  struct Case {
    const char* gllevel;
    const char* school;
    const char* member;
    Lines areas;    // the area records of line 1, after the total
    Lines missing;  // the codes reported as missing from the department table
  } cases[] = {
      {"4",
       "1101010001",
       "zjz271",
       {" 东城区", " 西城区", " 1101030000", " 1201010000"},
       {"1101030000", "1201010000"}},
      {"4", "", "zjz271", {" 东城区", " 1101030000", " 1201010000"}, {"1101030000", "1201010000"}},
      {"4",
       "1201010001",
       "zjz271",
       {" 东城区", " 1101030000", " 1201010000"},
       {"1101030000", "1201010000"}},
      {"3", "1101010001", "zjz271", {" 市辖区", " 1201000000"}, {"1201000000"}},
      {"2", "", "zjz271", {" 北京市", " 1200000000"}, {"1200000000"}},
      // Form A takes areas from the rows its filter passes, form B from every row.
      {"4", "1101010001", "zjz272", {" 东城区", " 西城区", " 1201010000"}, {"1201010000"}},
      {"4", "1101010001", "zjz4112", {" 东城区", " 西城区", " 1101030000"}, {"1101030000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.gllevel) + " " + c.school + " " + c.member);
    settings(c.gllevel, c.school);
    transcribe(c.member);
    Lines want{"合计"};
    if (std::string(c.member) == "zjz4112") want = {"资产"};
    want.insert(want.end(), c.areas.begin(), c.areas.end());
    Lines got = captions("gl" + std::string(c.member));
    got.resize(std::min(got.size(), want.size()));
    EXPECT_EQ(got, want);
    Lines report = lines();
    Lines missing;
    for (const std::string& l : report)
      if (l.find(kMissing) != std::string::npos) missing.push_back(l.substr(l.find('[') + 1, 10));
    EXPECT_EQ(missing, c.missing);
  }
}

TEST_F(TranscribeTest, EachAreaHoldsItsOwnRowsTheTotalAllAndTheHeaderFollowsTheLastRow) {
  threeCounties(*this);
  level("3");
  settings("4", "1101010001");
  transcribe("zjz271");
  // Line 1: total, 东城区, 西城区, 1101030000, 1201010000; line 2 (no caption row) likewise.
  std::vector<long long> x1 = column("glzjz271", 1);
  // Two lines of five records each: the total and four areas.
  x1.resize(10);
  EXPECT_EQ(x1, (std::vector<long long>{7, 1, 0, 2, 4, 0, 0, 0, 0, 0}));
  EXPECT_EQ(text("glzjz271", 6, "bhname"), "");
  dbf::Table t = table("glzjz271");
  EXPECT_EQ(t.size(), 11u * 5u);
  // The last row is of 1201: its prefecture is not in the department table.
  EXPECT_EQ(lines().back(), "请在主管代码库中输入[地市级 ]代码及相关信息方可生成正确综表!.");
  EXPECT_EQ(title(), std::string(45, ' ') + "glzjz271->数 据 汇 总 报 告");
}

TEST_F(TranscribeTest, BlankAndZeroLedCodesAreOrdinaryAreasAfterTheTotal) {
  department("0000000000", "全国");
  caption("zjz91", "01", "补充");
  // At gllevel 2 the key is two characters and eight zeros: the blank code becomes two blanks and
  // zeros, 0000000001 becomes 0000000000, which is listed, and 1101010001 becomes 1100000000.
  add("zjj91", {AggregateTest::row("", "70", "01", {"1"}),
                AggregateTest::row("0000000001", "70", "01", {"2"}),
                AggregateTest::row("1101010001", "70", "01", {"4"})});
  level("1");
  settings("2", "");
  transcribe("zjz91");
  // The caption drops the blanks that lead the key, while the message below keeps them inside its
  // brackets.
  EXPECT_EQ(captions("glzjz91"), (Lines{"补充", " 00000000", " 全国", " 1100000000"}));
  EXPECT_EQ(column("glzjz91", 1), (std::vector<long long>{7, 1, 2, 4}));
  EXPECT_EQ(lines(), (Lines{"请在主管代码库中输入[  00000000 ]代码及相关信息方可生成正确表!.",
                            "请在主管代码库中输入[1100000000 ]代码及相关信息方可生成正确表!."}));
  EXPECT_EQ(text("glzjz91", 1, "provname"), "全国");
}

TEST_F(TranscribeTest, AnEmptyKeySourceWritesTheEmptyLineBelowCountryLevel) {
  department("0000000000", "全国");
  department("1101010000", "东城区");
  settings("4", "1101010001");
  struct Case {
    const char* level;
    const char* member;
    Lines report;
  } cases[] = {
      {"4", "zjz12", {"zjj231 表中无数据，不能生成zjz12综表!."}},
      {"4", "zjz276", {"zjj25 表中无其他机构数据，生成后的glzjz276过录表为空!."}},
      {"1", "zjz276", {}},
  };
  // The table is written in all three cases. With no source rows its one area is 东城区, found
  // through the current school. Only the country level stays silent and fills provname.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.level) + c.member);
    level(c.level);
    transcribe(c.member);
    EXPECT_EQ(lines(), c.report);
    const int n = findMember(c.member)->definition->n();
    EXPECT_EQ(table("gl" + std::string(c.member)).size(),
              static_cast<std::size_t>(n) * 2);  // total + 东城区
    EXPECT_EQ(text("gl" + std::string(c.member), 2, "bhname"), " 东城区");
    EXPECT_EQ(text("gl" + std::string(c.member), 1, "provname"),
              std::string(c.level) == "1" ? "全国" : "");
  }
}

TEST_F(TranscribeTest, TotalBlocksEqualTheGeneratorsAndTheBatchEqualsTheSingleRuns) {
  aggregate::testing::fillCountry(
      *this, [this](const std::string& t, const std::vector<Fields>& r) { add(t, r); });
  badCell("zjj34", "1101011000", "01", 2);
  department("1100000000", "北京市");
  department("1101010000", "东城区");
  // Captions for the first three rows of each definition; later rows go without, so both kinds of
  // line are compared.
  for (const aggregate::Definition& d : aggregate::definitions())
    for (int i = 1; i <= 3; ++i)
      caption(d.code, "0" + std::to_string(i), d.code + " 第" + std::to_string(i) + "行");
  level("2");
  settings("4", "1101011001");
  // The generator's tables must exist before the loop below, which compares them with the
  // transcribed totals.
  runAll();
  transcribeBatch();
  const Lines batchLines = lines();
  std::map<std::string, std::string> batchTables;
  for (const Member& m : members()) {
    SCOPED_TRACE(m.code);
    batchTables[m.code] = bytes(m.table());
    dbf::Table gl = table(m.table()), zjz = table(m.code);
    // blocks is one total plus the areas. The assertion after it catches a division that left a
    // remainder.
    const std::size_t n = zjz.size(), blocks = gl.size() / n;
    ASSERT_EQ(gl.size(), n * blocks);
    for (std::size_t i = 0; i < n; ++i)
      EXPECT_EQ(gl.record(i * blocks), zjz.record(i)) << "line " << i + 1;
  }
  // Warnings twice (area pass and total); a non-numeric cell once a member (zjz341, zjz342).
  EXPECT_EQ(std::count(batchLines.begin(), batchLines.end(),
                       "zjj34->学校(1101011000)->编号(01)->列[2]==>非数值,按0汇总"),
            2);
  EXPECT_EQ(std::count(batchLines.begin(), batchLines.end(),
                       "zjJ231->学校(1101011009)的学校举办者码==>超界"),
            2);
  // Restarted with the batch's title, because the single runs below add their lines to it.
  model::startReport(inst, text::fromUtf8("[综表过录表生成报告]"), 45);
  for (const Member& m : members()) {
    dbf::Table t = table(m.table());
    // Emptied first, so that equal bytes can come only from the single run and not from what the
    // batch left.
    t.zap();
    t.save();
    transcribe(m.code, false);
    EXPECT_EQ(bytes(m.table()), batchTables[m.code]) << m.code;
  }
  EXPECT_EQ(lines(), batchLines);
}

TEST_F(TranscribeTest, MissingFilesLeaveTheTableAndNameThemselves) {
  threeCounties(*this);
  settings("4", "1101010001");
  transcribe("zjz271");
  const std::string before = bytes("glzjz271");
  // zjz271 does not read zjj31 and names just zjj25; zjz12 needs both and reports each on its own
  // line.
  std::filesystem::remove(model::tableFile(inst, "zjj25"));
  std::filesystem::remove(model::tableFile(inst, "zjj31"));
  transcribe("zjz271");
  EXPECT_EQ(lines(), (Lines{"\\Velmarcorine\\data\\zjj25.dbf 不存在，glzjz271过录表未生成!."}));
  EXPECT_EQ(bytes("glzjz271"), before);
  transcribe("zjz12");
  EXPECT_EQ(lines(), (Lines{"\\Velmarcorine\\data\\zjj25.dbf 不存在，glzjz12过录表未生成!.",
                            "\\Velmarcorine\\data\\zjj31.dbf 不存在，glzjz12过录表未生成!."}));
  // zjj91 is still in place, so the caption table alone stops zjz91.
  std::filesystem::remove(model::tableFile(inst, "bhzjj"));
  transcribe("zjz91");
  EXPECT_EQ(lines(), (Lines{"\\Velmarcorine\\local\\bhzjj.dbf 不存在，glzjz91过录表未生成!."}));
}

TEST_F(TranscribeTest, ALevelOutsideTwoToFourChangesNothing) {
  threeCounties(*this);
  settings("4", "1101010001");
  transcribe("zjz271");
  const std::string before = bytes("glzjz271");
  // Empty, just below and just above the accepted range of 2 to 4.
  for (const char* l : {"", "1", "5"}) {
    settings(l, "1101010001");
    transcribe("zjz271");
    EXPECT_EQ(lines(), (Lines{"县级以上行政单位方可作过录表生成"}));
    EXPECT_EQ(bytes("glzjz271"), before);
  }
}

TEST_F(TranscribeTest, AMissingDepartmentTableNamesEveryAreaByItsCode) {
  threeCounties(*this);
  level("4");
  settings("4", "1101010001");
  std::filesystem::remove(model::tableFile(inst, "xxjdm"));
  transcribe("zjz271");
  // Index 0 is the total, so 1 is the first area.
  EXPECT_EQ(captions("glzjz271")[1], " 1101010000");
  // Unlike a missing source, a missing department table does not stop the run. 西城区 was known from
  // that table alone, so three areas remain, each reported by its code. The last line is the
  // header's own, for the user's level 4.
  EXPECT_EQ(lines(), (Lines{"请在主管代码库中输入[1101010000 ]代码及相关信息方可生成正确表!.",
                            "请在主管代码库中输入[1101030000 ]代码及相关信息方可生成正确表!.",
                            "请在主管代码库中输入[1201010000 ]代码及相关信息方可生成正确表!.",
                            "请在主管代码库中输入[县级 ]代码及相关信息方可生成正确综表!."}));
}

TEST_F(TranscribeTest, ATotalTooWideOrALockedTargetKeepsTheTable) {
  department("1101010000", "东城区");
  settings("4", "1101010001");
  // A target whose x1 holds three digits (the run fills the table's own structure).
  std::vector<dbf::FieldDecl> narrow = model::tableDecl("glzjz91").structure.decls();
  narrow[5].width = 3;
  dbf::Table::create(model::tableFile(inst, "glzjz91"), dbf::Structure(narrow));
  add("zjj91", {AggregateTest::row("1101010001", "70", "01", {"600"}),
                AggregateTest::row("1101010002", "70", "01", {"600"})});
  transcribe("zjz91");
  EXPECT_EQ(lines(), (Lines{"glzjz91->列[1]==>合计值超出字段宽度，glzjz91过录表未生成!."}));
  // The table was just created empty, and the refused run must leave it so.
  EXPECT_EQ(table("glzjz91").size(), 0u);
  clear("zjj91");
  // A total of 3 fits, which gives the lock test a filled table to compare.
  add("zjj91", {AggregateTest::row("1101010001", "70", "01", {"3"})});
  transcribe("zjz91");
  const std::string before = bytes("glzjz91");
  ASSERT_FALSE(before.empty());
  // A run that got through would now write 7 instead of 3, so unchanged bytes prove the refusal.
  add("zjj91", {AggregateTest::row("1101010001", "70", "01", {"4"})});
  {
    // Held in a block of its own, so the lock is gone before the table is read again.
    dbf::TableLock held(model::tableFile(inst, "glzjz91"));
    transcribe("zjz91");
  }
  ASSERT_EQ(lines().size(), 1u);
  // Just the ending is compared; the reason before it is not pinned down here.
  EXPECT_NE(lines()[0].find("，glzjz91过录表未生成!."), std::string::npos);
  EXPECT_EQ(bytes("glzjz91"), before);
}

TEST_F(TranscribeTest, ASourceRewrittenInPlaceWhileReadKeepsTheTable) {
  // The pass reads its sources mapped: rows another program writes into the file meanwhile are
  // refused, and the member's table stays as it was.
  threeCounties(*this);
  settings("4", "1101010001");
  transcribe("zjz271");
  const std::string before = bytes("glzjz271");
  const std::filesystem::path source = model::tableFile(inst, "zjj25");
  std::string failure;
  {
    model::RunContext ctx(inst);
    failure = transcribeAllOrNothing(
        ctx, {findMember("zjz271")},
        [&](const std::string& name, const dbf::Table&, const std::vector<std::string>&) {
          // The callback is given the sources by name; just the one under test is touched.
          if (name != "zjj25") return;
          std::fstream f(source, std::ios::in | std::ios::out | std::ios::binary);
          // One byte after the end leaves the records as they were, and the run must refuse the
          // file all the same.
          f.seekp(0, std::ios::end);
          f.put('\x1a');
        });
  }
  // The returned text names the file and the reason; the report line is that text with the table's
  // ending added.
  EXPECT_EQ(failure, "\\Velmarcorine\\data\\zjj25.dbf 在读取时正被其他程序改动，请稍后再试");
  EXPECT_EQ(lines().back(), failure + "，glzjz271过录表未生成!.");
  EXPECT_EQ(bytes("glzjz271"), before);
}

}  // namespace
}  // namespace velm::transcribe
