#include "core/model/report.h"

#include <gtest/gtest.h>

#include "core/base/text.h"
#include "core/model/installer.h"
#include "core/test_support.h"

namespace velm::model {
namespace {

std::string spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

TEST(Verdict, EachViewerCountsAndWordsItsVerdict) {
  struct Case {
    Viewer viewer;
    std::size_t rows;
    std::string line;
  } cases[] = {
      {Viewer::Xxerr1, 1, spaces(45) + "***本次校验没有发现错误***"},
      {Viewer::Xxerr1, 3, spaces(45) + "***本次校验共有[ 2 ]条警示信息***"},
      {Viewer::Bxxerr1, 1, spaces(45) + "***本次校验没有发现错误***"},
      {Viewer::Bxxerr1, 3, spaces(40) + "***本次校验共有[ 2 ]条警示信息***"},
      {Viewer::Bxxerrzp1, 12, spaces(40) + "***本次校验共有[ 11 ]条警示信息***"},
      {Viewer::Xxerr2, 1, spaces(45) + "***本次汇总完毕，成功生成综表！***"},
      {Viewer::Xxerr2, 3, spaces(45) + "***本次汇总共有[ 2 ]条警示信息，未生成正确综表！***"},
      {Viewer::Xxerr3, 1, spaces(45) + "***本次过录表生成完毕***"},
      {Viewer::Xxerr3, 3,
       spaces(38) + "***本次过录表生成共有[ 2 ]条警示信息，未生成正确过录表！***"},
      {Viewer::Xxerr5, 1, spaces(26) + "***本次县级基表生成完毕***"},
      {Viewer::Xxerr5, 3,
       spaces(6) + "***本次县级基表生成共有[ 2 ]条警示信息，未生成正确县级基表！***"},
      {Viewer::Xxerr6, 1, spaces(45) + "***本次基表迭加完毕***"},
      {Viewer::Xxerr6, 3, spaces(26) + "***本次基表迭加共有[ 2 ]条警示信息，未生成正确迭加表！***"},
      // Unconditional receiving and spreadsheet loading write no title: every row counts.
      {Viewer::Xxerr7, 0, spaces(45) + "***本次数据接收成功***"},
      {Viewer::Xxerr7, 1, spaces(40) + "***上述表未接收，其余表接收成功。***"},
      {Viewer::Xxerr8, 0, spaces(45) + "***本次数据装入成功***"},
      {Viewer::Xxerr8, 1, spaces(40) + "***上述表未装入，其余表装入成功。***"},
      {Viewer::Xxerr4, 5, ""},
      {Viewer::Xxerr9, 5, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(verdictLine(c.viewer, c.rows), c.line) << verdictRule(c.viewer).name << " " << c.rows;
}

TEST(MessageReport, StartAppendVerdictAndLongLines) {
  test::TempDir dir;
  Installation inst(dir.path());
  install(inst);
  startReport(inst, text::fromUtf8("[数据汇总报告]"), 45);
  // A line longer than the column is cut at its width, without splitting a character; it
  // takes one row, so it counts once in the verdict.
  std::string longLine = text::fromUtf8(
      std::string(241, 'a') + std::string("中文行尾续接测试内容") + std::string(100, 'b'));
  appendReport(inst, {"", longLine});
  std::vector<std::string> rows = readReport(inst);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], spaces(45) + text::fromUtf8("[数据汇总报告]"));
  EXPECT_EQ(rows[1], "");
  EXPECT_EQ(rows[2], longLine.substr(0, 253));  // the 254th byte would split a character
  // Title, blank row and one long finding: n = 2.
  EXPECT_EQ(addVerdict(inst, Viewer::Xxerr2),
            spaces(45) + "***本次汇总共有[ 2 ]条警示信息，未生成正确综表！***");
  rows = readReport(inst);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[3], "");
  EXPECT_EQ(rows[4], "");
  EXPECT_EQ(text::toUtf8(rows[5]), verdictLine(Viewer::Xxerr2, 3));
  // Viewers without a verdict leave the report alone.
  EXPECT_EQ(addVerdict(inst, Viewer::Xxerr4), "");
  EXPECT_EQ(readReport(inst).size(), 6u);
}

// A report saved again as the file already holds it is left as it is; one of the same size with
// other bytes (a line changed in one place) is written.
TEST(MessageReport, ARestartSavedAsItStandsKeepsTheFileAndAnyOtherIsWritten) {
  test::TempDir dir;
  Installation inst(dir.path());
  install(inst);
  const fs::path file = inst.tablePath("local", "xxerr1");
  auto save = [&](const std::vector<std::string>& lines) {
    MessageReport r(inst);
    r.start("title", 1);
    for (const std::string& l : lines) r.add(l);
    r.save();
  };
  save({"line one", "line two"});
  const dbf::FileInfo first = dbf::systemIo().info(file);
  save({"line one", "line two"});
  EXPECT_EQ(dbf::systemIo().info(file), first);
  save({"line one", "line twO"});
  EXPECT_NE(dbf::systemIo().info(file).inode, first.inode);
  EXPECT_EQ(readReport(inst), (std::vector<std::string>{" title", "line one", "line twO"}));
}

}  // namespace
}  // namespace velm::model
