#include "spreadsheet/header_export.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/text.h"
#include "core/spreadsheet/sheet_test_support.h"
#include "spreadsheet/template_install.h"
#include "spreadsheet/workbook_reader.h"

namespace velm::spreadsheet {
namespace {

using exchange::test::Row;
using exchange::test::ScriptHost;

struct HeaderExportTest : test::InstalledTest {
  std::vector<std::string> cells(const std::string& file, std::uint32_t from) { return test::cellsOf(out / file, from); }
};

TEST_F(HeaderExportTest, TheSchoolsBaseTablesFillTheirTemplates) {
  model::writeFlags(inst, "flag1", {{"level1", "5"}, {"xxdm", "1101010001"}});
  rows("zjj11", {{{"xxdm", "1101010001"}, {"xxmc", text::fromUtf8("第一职校")}, {"jgdm", "12345678X"}}});
  rows("zjj21", {{{"xxdm", "1101010001"}, {"zydmname2", text::fromUtf8("数控")}, {"zydm", "051400"}, {"nz", "3"}, {"x1", "7"}},
                 {{"xxdm", "1101020001"}, {"zydm", "051400"}},
                 {{"xxdm", "1101010001"}, {"zydm", "090100"}}});
  rows("zjj31", {{{"xxdm", "1101010001"}, {"bhname", text::fromUtf8("合计")}, {"bh", "01"}, {"x1", "3"}}});
  fs::remove(templateFile(inst, "zjj32"));
  const HeaderExport& e = headerExport("exceljbt");
  EXPECT_FALSE(headerGate(inst, e));
  ScriptHost host;
  HeaderResult r = runHeaderExport(inst, e, out, host);
  EXPECT_EQ(r.closing(), "完成！");
  EXPECT_EQ(host.waits, (std::vector<std::string>{
                            "\\Velmarcorine\\help\\btzjj32.xlsx 不存在，请将其拷贝到 \\Velmarcorine\\help\\ 文件夹后再做传送。"}));
  EXPECT_EQ(r.written.size(), 18u);
  EXPECT_EQ(r.written.front(), "dzjj11.xlsx");
  EXPECT_EQ(r.written.back(), "dzjj91.xlsx");
  std::vector<std::string> c = cells("dzjj21.xlsx", 8);
  EXPECT_EQ(std::vector<std::string>(c.begin(), c.begin() + 5),
            (std::vector<std::string>{"8A 数控" + std::string(56, ' '), "8B 051400  ", "8C 3", "8D 7", "8E 0"}));
  EXPECT_EQ(c[14], "9A " + std::string(60, ' '));
  EXPECT_EQ(c[15], "9B 090100  ");
  EXPECT_EQ(c.size(), 28u);
  c = cells("dzjj11.xlsx", 7);
  EXPECT_EQ(c.front(), "7A 1101010001");
  EXPECT_EQ(c[1], "7B 第一职校" + std::string(32, ' '));
  EXPECT_EQ(c.back(), "19A 12345678X ");
  // No record of the school: the first-record cells get empty values.
  c = cells("dzjj91.xlsx", 4);
  EXPECT_EQ(c.size(), 9u);
  EXPECT_EQ(c.front(), "4A 0");
  EXPECT_EQ(cells("dzjj31.xlsx", 8), (std::vector<std::string>{"8A 合计" + std::string(56, ' '), "8B 01", "8C 3", "8D 0", "8E 0",
                                                               "8F 0", "8G 0", "8H 0", "8I 0", "8J 0", "8K 0"}));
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
      {"exceljbt", "flag1", "5", ""},           {"exceljbt", "flag1", "4", "县级没有此功能！"},
      {"exceljbt", "flag1", "1", "国家级没有此功能！"}, {"exceljbtfzp", "flagzp1", "4", ""},
      {"exceljbtfzp", "flagzp1", "3", "地级没有此功能！"}, {"exceljgb", "flag1", "5", "学校级没有此功能！"},
      {"exceljgb", "flag1", "2", ""},           {"exceljgb", "flag1", "", "级别错误！"},
      {"exceljgbzp", "flagzp1", "6", "学校级没有此功能！"}, {"excelzbt", "flag1", "5", ""},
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
  EXPECT_EQ(std::vector<std::string>(cells("dglzjz12.xlsx", 8)).at(0), "8A 总计" + std::string(56, ' '));
  EXPECT_EQ(host.trashed.size(), 1u);  // dglzjz12; dglzjz11 is no member, dzjz12 another family
  EXPECT_TRUE(fs::exists(out / "dglzjz11.xlsx"));
  EXPECT_TRUE(fs::exists(out / "dzjz12.xlsx"));
}

}  // namespace
}  // namespace velm::spreadsheet
