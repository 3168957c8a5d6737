#include "core/spreadsheet/header_export.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/base/text.h"
#include "core/spreadsheet/sheet_test_support.h"
#include "core/spreadsheet/template_install.h"
#include "core/spreadsheet/workbook_reader.h"

namespace velm::spreadsheet {
namespace {

using exchange::test::Row;
using exchange::test::ScriptHost;

struct HeaderExportTest : test::InstalledTest {
  std::vector<std::string> cells(const std::string& file, std::uint32_t from) {
    return test::cellsOf(out / file, from);
  }
};

TEST_F(HeaderExportTest, TheSchoolsBaseTablesFillTheirTemplates) {
  model::writeFlags(inst, "flag1", {{"level1", "5"}, {"xxdm", "1101010001"}});
  rows("zjj11",
       {{{"xxdm", "1101010001"}, {"xxmc", text::fromUtf8("第一职校")}, {"jgdm", "12345678X"}}});
  rows("zjj21", {{{"xxdm", "1101010001"},
                  {"zydmname2", text::fromUtf8("数控")},
                  {"zydm", "051400"},
                  {"nz", "3"},
                  {"x1", "7"}},
                 {{"xxdm", "1101020001"}, {"zydm", "051400"}},
                 {{"xxdm", "1101010001"}, {"zydm", "090100"}}});
  rows("zjj31",
       {{{"xxdm", "1101010001"}, {"bhname", text::fromUtf8("合计")}, {"bh", "01"}, {"x1", "3"}}});
  fs::remove(templateFile(inst, "zjj32"));
  const HeaderExport& e = headerExport("exceljbt");
  EXPECT_FALSE(headerGate(inst, e));
  ScriptHost host;
  HeaderResult r = runHeaderExport(inst, e, out, host);
  EXPECT_EQ(r.closing(), "下列表未传送：zjj32（表头模板不存在）");
  EXPECT_EQ(host.waits,
            (std::vector<std::string>{
                "正在启动后台EXCEL，请稍候。。。",
                (inst.root() / "help/btzjj32.xlsx").string() + " 不存在，请将其拷贝到 " +
                    (inst.root() / "help").string() + " 文件夹后再做传送。"}));
  EXPECT_EQ(r.written.size(), 18u);
  EXPECT_EQ(r.written.front(), "dzjj11.xlsx");
  EXPECT_EQ(r.written.back(), "dzjj91.xlsx");
  std::vector<std::string> c = cells("dzjj21.xlsx", 8);
  EXPECT_EQ(std::vector<std::string>(c.begin(), c.begin() + 5),
            (std::vector<std::string>{"8A 数控", "8B 051400", "8C 3", "8D 7", "8E 0"}));
  EXPECT_EQ(c[14], "9B 090100");  // no name: no cell 9A
  EXPECT_EQ(c.size(), 26u);
  c = cells("dzjj11.xlsx", 7);
  EXPECT_EQ(c.front(), "7A 1101010001");
  EXPECT_EQ(c[1], "7B 第一职校");
  EXPECT_EQ(c.back(), "19A 12345678X");
  // No record of the school: the first-record cells get empty values.
  c = cells("dzjj91.xlsx", 4);
  EXPECT_EQ(c.size(), 9u);
  EXPECT_EQ(c.front(), "4A 0");
  EXPECT_EQ(cells("dzjj31.xlsx", 8),
            (std::vector<std::string>{"8A 合计", "8B 01", "8C 3", "8D 0", "8E 0", "8F 0", "8G 0",
                                      "8H 0", "8I 0", "8J 0", "8K 0"}));
  EXPECT_TRUE(cells("dzjj22.xlsx", 8).empty());
}

TEST_F(HeaderExportTest, LevelGates) {
  struct Case {
    const char* screen;
    const char* settings;
    const char* level;
    const char* refusal;  // empty: runs
  };
  const std::vector<Case> cases = {
      {"exceljbt", "flag1", "5", ""},
      {"exceljbt", "flag1", "4", "县级没有此功能！"},
      {"exceljbt", "flag1", "1", "国家级没有此功能！"},
      {"exceljbtfzp", "flagzp1", "4", ""},
      {"exceljbtfzp", "flagzp1", "3", "地级没有此功能！"},
      {"exceljgb", "flag1", "5", "学校级没有此功能！"},
      {"exceljgb", "flag1", "2", ""},
      {"exceljgb", "flag1", "", "级别错误！"},
      {"exceljgbzp", "flagzp1", "6", "学校级没有此功能！"},
      {"excelzbt", "flag1", "5", ""},
  };
  for (const Case& c : cases) {
    model::writeFlags(inst, c.settings, {{"level1", c.level}});
    std::optional<std::string> g = headerGate(inst, headerExport(c.screen));
    EXPECT_EQ(g.value_or(""), c.refusal) << c.screen << " " << c.level;
  }
}

TEST_F(HeaderExportTest, TheQuestionGuardsTheDeletionSet) {
  auto put = [&](const char* name) { std::ofstream(out / name) << "old"; };
  put("dglzjz12.xlsx");
  put("dglzjz11.xlsx");
  put("dzjz12.xlsx");
  const HeaderExport& e = headerExport("excelzgb");
  {
    ScriptHost host;  // no answers: Cancel
    HeaderResult r = runHeaderExport(inst, e, out, host);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(host.asked, (std::vector<std::string>{e.question}));
    EXPECT_TRUE(r.written.empty());
  }
  rows("glzjz12", {{{"bhname", text::fromUtf8("总计")}, {"bh", "01"}, {"x1", "9"}}});
  ScriptHost host;
  host.fileAnswers = {true};
  HeaderResult r = runHeaderExport(inst, e, out, host);
  EXPECT_EQ(r.written.size(), 85u);
  // The transcription table goes into its table's template at the table's start row.
  EXPECT_EQ(std::vector<std::string>(cells("dglzjz12.xlsx", 8)).at(0), "8A 总计");
  EXPECT_EQ(host.trashed.size(), 1u);  // dglzjz12; dglzjz11 is no member, dzjz12 another family
  EXPECT_TRUE(fs::exists(out / "dglzjz11.xlsx"));
  EXPECT_TRUE(fs::exists(out / "dzjz12.xlsx"));
}

// A table whose template is missing keeps its earlier workbook, though the question allowed
// the family's workbooks to go, and the closing names it.
TEST_F(HeaderExportTest, AMissingTemplateKeepsTheOldWorkbook) {
  const HeaderExport& e = headerExport("excelzbt");
  for (const std::string& name : {e.test, std::string("dzjz12.xlsx"), std::string("dzjz211.xlsx")})
    std::ofstream(out / name) << "old";
  fs::remove(templateFile(inst, "zjz12"));
  ScriptHost host;
  host.fileAnswers = {true};
  HeaderResult r = runHeaderExport(inst, e, out, host);
  EXPECT_EQ(r.closing(), "下列表未传送：zjz12（表头模板不存在）");
  EXPECT_EQ(fs::file_size(out / "dzjz12.xlsx"), 3u);
  EXPECT_NE(fs::file_size(out / "dzjz211.xlsx"), 3u);
  EXPECT_EQ(std::count(host.trashed.begin(), host.trashed.end(), out / "dzjz12.xlsx"), 0);
  EXPECT_EQ(host.waits.at(1), inst.location("help\\btzjz12.xlsx") + " 不存在，请将其拷贝到 " +
                                  inst.location("help") + " 文件夹后再做传送。");
}

// A single-table export asks about its one workbook and replaces that one only.
TEST_F(HeaderExportTest, ASingleTableReplacesItsOneWorkbook) {
  auto put = [&](const char* name) { std::ofstream(out / name) << "old"; };
  put("dzjz12.xlsx");
  put("dzjz211.xlsx");
  const HeaderExport& e = headerExport("excelz1bt");
  {
    ScriptHost host;  // Cancel
    HeaderResult r = runHeaderTable(inst, e, "zjz12", out, host);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(host.asked,
              (std::vector<std::string>{
                  "您选择的数据存放路径中,带表头的综表的EXCEL文件已存在！请确定覆盖或取消？"}));
    EXPECT_EQ(fs::file_size(out / "dzjz12.xlsx"), 3u);
  }
  rows("zjz12", {{{"bhname", text::fromUtf8("总计")}, {"bh", "01"}, {"x1", "4"}}});
  ScriptHost host;
  host.fileAnswers = {true};
  std::vector<std::string> printed;
  HeaderResult r = runHeaderTable(inst, e, "zjz12", out, host, 0,
                                  [&](const std::string& c) { printed.push_back(c); });
  EXPECT_EQ(r.written, std::vector<std::string>{"dzjz12.xlsx"});
  EXPECT_EQ(printed, std::vector<std::string>{"zjz12"});
  EXPECT_EQ(host.trashed, std::vector<fs::path>{out / "dzjz12.xlsx"});
  EXPECT_EQ(fs::file_size(out / "dzjz211.xlsx"), 3u);
  EXPECT_EQ(cells("dzjz12.xlsx", 8).at(2), "8C 4");
}

// Only the summary tables with data: a table is empty when every value of every record is zero
// (a later row with counts keeps it, the first row zero or not); a table without records is
// empty, a missing one is named; the cover and the table without a rule are always written.
TEST_F(HeaderExportTest, OnlyTheSummaryTablesWithDataAreWritten) {
  rows("zjz12", {{{"bh", "01"}}, {{"bh", "07"}, {"x1", "3"}}});    // row 01 zero, row 07 counts
  rows("zjz211", {{{"bh", "01"}}, {{"bh", "02"}, {"x11", "1"}}});  // the last column counts
  rows("zjz22", {{{"bh", "01"}, {"x17", "2"}}});
  rows("zjz231", {{{"bh", "01"}}, {{"bh", "02"}}});  // every value zero: empty
  fs::remove(model::tableFile(inst, "zjz232"));
  ScriptHost host;
  std::vector<std::string> printed;
  HeaderResult r = runHeaderExport(inst, headerExport("exclzbtpnk"), out, host, 0,
                                   [&](const std::string& c) { printed.push_back(c); });
  EXPECT_EQ(r.written, (std::vector<std::string>{"dzjz11.xlsx", "dzjz12.xlsx", "dzjz211.xlsx",
                                                 "dzjz22.xlsx", "dzjz91.xlsx"}));
  EXPECT_EQ(printed, (std::vector<std::string>{"zjz11", "zjz12", "zjz211", "zjz22", "zjz91"}));
  EXPECT_EQ(r.closing(), "下列表未传送：zjz232（不存在）");
  // The summary tables stay as they were.
  EXPECT_EQ(model::openTable(inst, "zjz12").liveCount(), 2u);
  EXPECT_EQ(model::openTable(inst, "zjz231").liveCount(), 2u);
}

// A table whose rows run past a sheet's last row (lowered here) is not written: its earlier
// workbook stays, the table is named, and the others are written.
TEST_F(HeaderExportTest, ATablePastASheetsLastRowIsNamedAndKeepsItsOldWorkbook) {
  model::writeFlags(inst, "flag1", {{"level1", "1"}});
  rows("zjz12", {{{"bh", "01"}}, {{"bh", "02"}}, {{"bh", "03"}}});
  rows("zjz22", {{{"bh", "01"}}, {{"bh", "02"}}});
  std::ofstream(out / "dzjz12.xlsx") << "old";
  ScriptHost host;
  // From start row 8 a sheet of 9 rows holds two records, not three.
  HeaderResult r = runHeaderExport(inst, headerExport("excelzbt"), out, host, 9);
  EXPECT_EQ(r.closing(), "下列表未传送：zjz12（行数超过工作表的上限）");
  EXPECT_EQ(fs::file_size(out / "dzjz12.xlsx"), 3u);
  EXPECT_EQ(cells("dzjz22.xlsx", 8).size(), 2u * 18);  // no caption: no cell in its column
}

}  // namespace
}  // namespace velm::spreadsheet
