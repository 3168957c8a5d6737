/*
 * Runs the plain exports of whole table families on a fresh installation and reads the workbooks
 * back. A test fills source tables and the flag table that holds the user's level and area, then
 * runs the export with a ScriptHost whose scripted answers stand in for the user. It then checks
 * the result, the questions the host recorded and the files in `out`. The flags and rows must be
 * in place before the export runs, as they decide which records are written.
 */
#include "core/spreadsheet/plain_export.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/base/text.h"
#include "core/spreadsheet/sheet_test_support.h"
#include "core/spreadsheet/workbook_reader.h"

namespace velm::spreadsheet {
namespace {

using exchange::test::Row;
using exchange::test::ScriptHost;
using Answer = exchange::Host::Answer;

// Sheets are read one after another into a single list, so a workbook that goes on in further
// sheets shows its field names again where each sheet begins.
struct PlainExportTest : test::InstalledTest {
  // The cells of every row of every sheet, "a|b|c" a row.
  std::vector<std::string> read(const std::string& file) {
    auto r = openWorkbook(out / file);
    std::vector<std::string> lines;
    for (std::size_t s = 0; s < r->sheetCount(); ++s) {
      r->openSheet(s);
      // Plain `Row` means the exchange fixture's row in this file, so the reader's row goes by the
      // alias Row_. It is declared further down, which is allowed because member bodies see the
      // whole class.
      Row_ row;
      while (r->nextRow(row)) {
        std::string l;
        // The bar is added only once the line has text, so empty cells at the start leave no
        // trace: "", "a", "" gives "a|".
        for (const Cell& c : row.cells) l += (l.empty() ? "" : "|") + c.text;
        lines.push_back(l);
      }
    }
    return lines;
  }
  using Row_ = spreadsheet::Row;
  std::vector<std::string> firstColumn(const std::string& file) {
    std::vector<std::string> v;
    // Without a bar, find gives npos and substr keeps the whole line.
    for (const std::string& l : read(file)) v.push_back(l.substr(0, l.find('|')));
    return v;
  }
};

// The four school codes share ever shorter beginnings, so each level cuts the list at another
// place: 11 keeps three schools, 1101 two and 110101 one. Level 5 goes by xxdm instead: its area
// is 1101010000, yet the school expected is 1101020001.
TEST_F(PlainExportTest, BaseTablesHoldTheRowsOfTheUsersArea) {
  rows("zjj21", {{{"xxdm", "1101010001"}, {"zydm", "010100"}, {"x1", "5"}},
                 {{"xxdm", "1101020001"}, {"zydm", "010100"}},
                 {{"xxdm", "1102010001"}, {"zydm", "010100"}},
                 {{"xxdm", "1201010001"}, {"zydm", "010100"}}});
  struct Case {
    const char* level;
    const char* dist;  // dist1, dist2 and dist3 alike
    // The announcement openPlainExport returns; levels 3 and 4 add the area's name, level 5 gives
    // the school's code.
    const char* line;
    std::vector<std::string> schools;
  };
  const std::vector<Case> cases = {
      {"1",
       "",
       "国家级数据传送到EXCEL：传送全部基表数据",
       {"1101010001", "1101020001", "1102010001", "1201010001"}},
      {"2",
       "1100000000",
       "省级数据传送到EXCEL：传送1100000000的全部基表数据",
       {"1101010001", "1101020001", "1102010001"}},
      {"3",
       "1101000000",
       "地级数据传送到EXCEL：传送1101000000北区的全部基表数据",
       {"1101010001", "1101020001"}},
      {"4", "1101010000", "县级数据传送到EXCEL：传送1101010000北区的全部基表数据", {"1101010001"}},
      {"5", "1101010000", "学校级数据传送到EXCEL：传送1101020001的全部基表数据", {"1101020001"}},
  };
  const PlainExport& e = plainExport("excelallj");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    model::writeFlags(inst, "flag1",
                      {{"level1", c.level},
                       {"dist1", c.dist},
                       {"dist2", c.dist},
                       {"dist3", c.dist},
                       {"distna2", text::fromUtf8("北区")},
                       {"distna3", text::fromUtf8("北区")},
                       {"xxdm", "1101020001"}});
    EXPECT_EQ(openPlainExport(inst, e), c.line);
    ScriptHost host;
    // From the second case on, the workbooks of the case before still stand in `out`, and this
    // answer lets them be replaced.
    host.allAnswers = {Answer::Yes};
    PlainResult r = runPlainExport(inst, e, out, host);
    EXPECT_EQ(r.closing(), "完成！");
    // The family counts 19 workbooks at every level, though the test puts records into zjj21
    // alone.
    EXPECT_EQ(r.written.size(), 19u);
    std::vector<std::string> schools = firstColumn("zjj21.xlsx");
    ASSERT_FALSE(schools.empty());
    EXPECT_EQ(schools.front(), "xxdm");
    // The first line holds the field names, not a school.
    schools.erase(schools.begin());
    EXPECT_EQ(schools, c.schools);
  }
}

TEST_F(PlainExportTest, CellsAreTheStoredValuesAndDeletedRecordsStayOut) {
  rows("zjj91", {{{"xxdm", "0001"},
                  {"xxmc", text::fromUtf8("学校 ")},
                  {"x1", "0"},
                  {"x2", "12"},
                  {"x10", text::fromUtf8("历史\n沿革")}},
                 {{"xxdm", "0002"}}});
  {
    // rows() has already saved the table, so it is opened again to mark the second record (index
    // 1) deleted, and saved for the export to see the mark.
    dbf::Table t = model::openTable(inst, "zjj91");
    t.setDeleted(1, true);
    t.save();
  }
  model::writeFlags(inst, "flag1", {{"level1", "1"}});
  const PlainExport& e = plainExport("excelallj");
  openPlainExport(inst, e);
  ScriptHost host;
  runPlainExport(inst, e, out, host);
  std::vector<std::string> lines = read("zjj91.xlsx");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, 10), "xxdm|xxmc|");
  // The trailing blank of "学校 " is gone, the line break inside x10 is kept, and text fields
  // without a value leave empty places. Number fields never filled come out as 0, which gives the
  // seven zeros of x3 to x9 after the 12.
  EXPECT_EQ(lines[1], "0001|学校|||||||||0|12|0|0|0|0|0|0|0|历史\n沿革");
}

// The three blocks share `out` and must run in this order, since each starts from the files the
// one before it left.
TEST_F(PlainExportTest, OverwriteAnswers) {
  model::writeFlags(inst, "flag1", {{"level1", "1"}});
  const PlainExport& e = plainExport("excelallz");
  // Files holding the word "old" play the workbooks of an earlier export; once one is overwritten,
  // its first word is no longer "old".
  auto put = [&](const char* name) { std::ofstream(out / name) << "old"; };
  auto old = [&](const char* name) {
    std::ifstream in(out / name);
    std::string s;
    in >> s;
    return s == "old";
  };
  {
    // Cancel: nothing written.
    put("zjz11.xlsx");
    ScriptHost host;
    host.allAnswers = {Answer::Cancel};
    PlainResult r = runPlainExport(inst, e, out, host);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(host.asked, (std::vector<std::string>{"综表的EXCEL文件已存在！是否全部覆盖？"}));
    EXPECT_TRUE(old("zjz11.xlsx"));
    EXPECT_FALSE(fs::exists(out / "zjz12.xlsx"));
  }
  {
    // No: each existing workbook confirmed; a declined one stays.
    put("zjz12.xlsx");
    put("zjz211.xlsx");
    ScriptHost host;
    host.allAnswers = {Answer::No};
    // Asked in the family's order: zjz11 is replaced, zjz12 kept and zjz211 replaced.
    host.fileAnswers = {true, false, true};
    PlainResult r = runPlainExport(inst, e, out, host);
    // One question for the whole family and one for each of the three workbooks present.
    EXPECT_EQ(host.asked.size(), 4u);
    EXPECT_FALSE(old("zjz11.xlsx"));
    EXPECT_TRUE(old("zjz12.xlsx"));
    EXPECT_FALSE(old("zjz211.xlsx"));
    // The family has 86 tables, and the declined zjz12 is not counted as written.
    EXPECT_EQ(r.written.size(), 85u);
  }
  {
    // Yes: the family's workbooks go to the trash first, other files stay.
    put("zjj21.xlsx");
    ScriptHost host;
    host.allAnswers = {Answer::Yes};
    PlainResult r = runPlainExport(inst, e, out, host);
    EXPECT_EQ(host.asked.size(), 1u);
    // All 86 workbooks exist by now: 85 from the run before and the old zjz12 it left in place.
    EXPECT_EQ(host.trashed.size(), 86u);
    EXPECT_EQ(r.written.size(), 86u);
    EXPECT_TRUE(old("zjj21.xlsx"));
    EXPECT_FALSE(old("zjz12.xlsx"));
  }
}

TEST_F(PlainExportTest, PastASheetsLastRowTheWorkbookGoesOnAndAMissingSourceIsNamed) {
  model::writeFlags(inst, "flag1", {{"level1", "1"}});
  std::vector<Row> five;
  for (int i = 1; i <= 5; ++i) five.push_back({{"xxdm", "000" + std::to_string(i)}, {"bh", "01"}});
  rows("zjj22", five);
  fs::remove(model::tableFile(inst, "zjj24"));
  const PlainExport& e = plainExport("excelallj");
  openPlainExport(inst, e);
  ScriptHost host;
  // The last argument limits a sheet to three rows, field names included, so each sheet takes two
  // records. The five records spread as 2, 2 and 1 over three sheets.
  PlainResult r = runPlainExport(inst, e, out, host, 3);
  // A table whose file is gone does not stop the export; the closing words name it, and the other
  // tables are still written.
  EXPECT_EQ(r.closing(), "下列表未传送：zjj24（不存在）");
  EXPECT_FALSE(fs::exists(out / "zjj24.xlsx"));
  std::vector<std::string> col = firstColumn("zjj22.xlsx");
  EXPECT_EQ(col, (std::vector<std::string>{"xxdm", "0001", "0002", "xxdm", "0003", "0004", "xxdm",
                                           "0005"}));
}

TEST_F(PlainExportTest, TranscriptionAndTrainingFamilies) {
  struct Case {
    const char* name;
    // Checking the two ends and the count pins the family down without listing up to 85 names.
    std::vector<std::string> tables;  // first and last
    std::size_t count;
  };
  const std::vector<Case> cases = {
      {"excelaljg", {"glzjj21", "glzjj42"}, 17}, {"excelalzg", {"glzjz12", "glzjz91"}, 85},
      {"excelalljzp", {"zpxj11", "zpxj31"}, 3},  {"excelallfjzp", {"zpfj11", "zpfj31"}, 3},
      {"excelallzzp", {"zpz11", "zpz31"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> t = plainTables(inst, plainExport(c.name));
    // Must stop the test on failure, since front() and back() need a list that is not empty.
    ASSERT_EQ(t.size(), c.count);
    EXPECT_EQ(t.front(), c.tables[0]);
    EXPECT_EQ(t.back(), c.tables[1]);
  }
  // The county units by distcode.
  model::writeFlags(
      inst, "flagzp1",
      {{"level1", "4"}, {"dist3", "110101000000"}, {"distna3", text::fromUtf8("东城")}});
  rows("zpfj21", {{{"distcode", "110101000001"}, {"bh", "01"}},
                  {{"distcode", "110102000001"}, {"bh", "01"}}});
  const PlainExport& e = plainExport("excelallfjzp");
  // The announcement shows the first ten digits of the twelve in dist3: 110101000000 becomes
  // 1101010000.
  EXPECT_EQ(openPlainExport(inst, e), "县级数据传送到EXCEL：传送1101010000东城的全部基表数据");
  ScriptHost host;
  runPlainExport(inst, e, out, host);
  EXPECT_EQ(firstColumn("zpfj21.xlsx"), (std::vector<std::string>{"distcode", "110101000001"}));
}

}  // namespace
}  // namespace velm::spreadsheet
