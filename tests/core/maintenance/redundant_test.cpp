/*
 * Checks the search for register codes that have no data behind them. Detection compares zjj11
 * with the data tables, writes a report and stores the codes that may go in zzddm. Deletion then
 * works from that stored list, so it must follow a completed detection.
 */
#include "core/maintenance/redundant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/fresh_installation.h"
#include "core/model/report.h"
#include "core/model/run_context.h"
#include "core/model/structures.h"
#include "core/test_support.h"

namespace velm::maintenance {
namespace {

using test::gbk;

class RedundantFixture : public ::testing::Test {
 protected:
  void SetUp() override { test::installFresh(inst); }
  void row(const char* table, const char* code, const char* type, const char* head) {
    dbf::Table t = model::openTable(inst, table);
    const std::size_t r = t.appendBlank();
    t.setText(r, t.field("xxdm"), code);
    t.setText(r, t.field("bxlx"), type);
    t.setText(r, t.field("xxmc"), gbk((std::string("校") + code).c_str()));
    // The column that marks a head row is zydm in zjj21 and bh in the other data tables; for the
    // register, head is ignored.
    if (std::string(table) == "zjj21")
      t.setText(r, t.field("zydm"), head);
    else if (std::string(table) != "zjj11")
      t.setText(r, t.field("bh"), head);
    t.save();
  }
  std::vector<std::string> report() {
    std::vector<std::string> out;
    for (const std::string& l : model::readReport(inst)) out.push_back(text::toUtf8(l));
    return out;
  }
  std::vector<std::string> listed() {
    dbf::Table t = model::openTable(inst, "zzddm");
    std::vector<std::string> out;
    t.forEachLive([&](std::size_t r) { out.emplace_back(t.text(r, t.field("xxdm"))); });
    return out;
  }
  test::TempDir dir;
  model::Installation inst{dir.path()};
};

TEST_F(RedundantFixture, TheReportCountsBothSetsAndListsTheCodesWithoutHeadRows) {
  // Five rows but four codes, as 1101050003 comes twice. The tenth digit picks the type: 79 for
  // 1101050004, 71 for the rest, which gives the 1 and the 3 in the report's second block.
  for (const char* c : {"1101050001", "1101050002", "1101050003", "1101050004", "1101050003"})
    row("zjj11", c, c[9] == '4' ? "79" : "71", "");
  row("zjj21", "1101050001", "71", "01000000");
  row("zjj91", "1101050002", "71", "01");  // a head row only in the last table counts
  row("zjj22", "1101050003", "71", "02");  // rows, but no head row: reported, not deleted
  row("zjj22", "1101050009", "", "01");    // in the data only
  model::RunContext run(inst);
  detectRedundantCodes(run);
  auto n = [](int v) { return text::toUtf8(text::padLeft(std::to_string(v), 10)); };
  // The first block counts codes with a head row: 1101050001, 1101050002 and 1101050009 make 3.
  // The last has a blank type, so the count for type 71 is 2.
  const std::vector<std::string> expected = {
      std::string(30, ' ') + "中职教育代码表中多余代码检测报告",
      "",
      "本套数据中收录的单位总数————>[" + n(3) + "]个    其中：计校数学校为——————>[" + n(3) + "]所",
      "调整后中等职业学校为——————>[" + n(0) + "]所    中等技术学校为————————>[" + n(2) + "]所",
      "中等师范学校为—————————>[" + n(0) + "]所    成人中等专业学校为——————>[" + n(0) + "]所",
      "职业高中学校为—————————>[" + n(0) + "]所    其他机构为——————————>[" + n(0) + "]个",
      "",
      "",
      "代码表中收录的单位总数—————>[" + n(4) + "]个    其中：计校数学校为——————>[" + n(3) + "]所",
      "调整后中等职业学校为——————>[" + n(0) + "]所    中等技术学校为————————>[" + n(3) + "]所",
      "中等师范学校为—————————>[" + n(0) + "]所    成人中等专业学校为——————>[" + n(0) + "]所",
      "职业高中学校为—————————>[" + n(0) + "]所    其他机构为——————————>[" + n(1) + "]个",
      "",
      "",
      "%%代码表中有下列单位，数据表中不包含下列单位，请检查是否合理或遗漏%%",
      "代码(1101050003)---->校1101050003",
      "代码(1101050004)---->校1101050004",
  };
  EXPECT_EQ(report(), expected);
  // 1101050003 is named in the report but not listed here, because it has a row in zjj22.
  EXPECT_EQ(listed(), (std::vector<std::string>{"1101050004"}));
  EXPECT_EQ(deleteRedundantCodes(run), 1u);
  dbf::Table reg = model::openTable(inst, "zjj11");
  EXPECT_EQ(reg.liveCount(), 4u);
  // size() would still count a row merely marked as deleted; 5 - 1 = 4 shows that the table was
  // packed.
  EXPECT_EQ(reg.size(), 4u);
}

TEST_F(RedundantFixture, AStoppedDetectionLeavesNothingToDelete) {
  row("zjj11", "1101050004", "71", "");
  model::RunContext run(inst);
  detectRedundantCodes(run);
  ASSERT_EQ(listed().size(), 1u);
  std::filesystem::remove(model::tableFile(inst, "zjj91"));
  detectRedundantCodes(run);
  EXPECT_EQ(report().back(), "\\Velmarcorine\\data\\zjj91.dbf 不存在  无法检测");
  EXPECT_EQ(report().size(), 2u);
  // The first detection had listed one code. The stopped one has to empty that list, or the
  // deletion would act on the old result.
  EXPECT_TRUE(listed().empty());
  EXPECT_EQ(deleteRedundantCodes(run), 0u);
  EXPECT_EQ(model::openTable(inst, "zjj11").liveCount(), 1u);
}

}  // namespace
}  // namespace velm::maintenance
