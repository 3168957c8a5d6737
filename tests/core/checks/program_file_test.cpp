// The check programs and batches of data/checks/programs.txt.
#include "core/checks/program_file.h"

#include <gtest/gtest.h>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/checks/programs.h"

namespace velm::checks {
namespace {

// A batch as "title|indent|program:switch[*]..." (* a shown step).
std::string shown(const Batch& b) {
  std::string out = text::toUtf8(b.title) + "|" + std::to_string(b.indent);
  for (const BatchStep& s : b.steps)
    out += "|" + s.program + ":" + (s.flag ? "T" : "F") + (s.shown ? "*" : "");
  return out;
}

TEST(ProgramFile, ShippedBatchesRunTheirProgramsInOrder) {
  std::string base;
  for (std::size_t i = 1; i < tableList().size(); ++i) base += "|chk" + tableList()[i].code + ":T*";
  EXPECT_EQ(shown(batch("all")), "[基表数据检测报告]|45|chkzjj11:T" + base);
  EXPECT_EQ(shown(batch("upload")), "[基表数据检测报告]|25|chkzjj11_nj:T" + base);
  EXPECT_EQ(shown(batch("zpxj_unit")),
            "[基表数据检测报告]|45|chkzpxj11:F*|chkzpxj21:F*|chkzpxj31:F*");
  EXPECT_EQ(shown(batch("zpz")),
            "[职业技术培训机构综表数据检测报告]|30|chkzpz11:T*|chkzpz21:T*|chkzpz31:T*");
  // Every program a batch names is in the registry.
  for (const auto& [name, b] : shippedPrograms().batches)
    for (const BatchStep& s : b.steps)
      EXPECT_NE(findCheck(s.program), nullptr) << name << " " << s.program;
  EXPECT_THROW(batch("nosuch"), Error);
}

TEST(ProgramFile, FaultsNameFileAndLine) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"program chkx\n", "p.txt 第1行: 需要 program、programs 或 batch"},
      {"batch b 4x t\n  run chkzjj21 true\nend\n", "p.txt 第1行: 缩进不是数字: 4x"},
      {"batch b 4 t\n  run chkzjj21 yes\nend\n", "p.txt 第2行: 开关须为 true 或 false: yes"},
      {"batch b 4 t\n  go chkzjj21 true\nend\n",
       "p.txt 第2行: 批之内需要 run、step、tables 或 end"},
      {"batch b 4 t\nend\n", "p.txt 第2行: 批 b 没有程序"},
      {"batch b 4 t\n  run chkzjj21 true\n", "p.txt: 批 b 缺少 end"},
      {"batch b 4 t\n run c true\nend\nbatch b 4 t\n run c true\nend\n", "p.txt 第4行: 批重复: b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parseProgramFile(c.text, "p.txt");
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), c.want);
    }
  }
}

}  // namespace
}  // namespace velm::checks
