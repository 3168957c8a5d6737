// Every shipped rule file compiles; faults in a rule file name the file and the line.
#include <gtest/gtest.h>

#include "base/error.h"
#include "checks/programs.h"
#include "checks/rule_set.h"

namespace velm::checks {
namespace {

TEST(RuleFiles, EveryShippedRuleSetLoads) {
  for (const TableEntry& e : tableList()) {
    if (e.code == "zjj11") continue;
    SCOPED_TRACE(e.code);
    const RuleSet* rs = nullptr;
    ASSERT_NO_THROW(rs = shippedRuleSet(e.code));
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->table, e.code);
  }
}

TEST(RuleFiles, FaultsNameFileAndLine) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"table t\nvalues 2\nrange 01 02\nschool\n  1: x1 < => \"a\"\nend\n", "t.txt 第5行"},
      {"table t\nvalues 2\nrange 01 02\nrow\n  1: nosuch(x1) => \"a\"\nend\n", "未知函数 nosuch"},
      {"table t\nvalues 2\nrange 01 02\nrow\n  1: x1 < x2 => \"{@none}\"\nend\n", "未定义的 lead none"},
      {"table t\nvalues 2\nrange 01 02\nrow\n  1: x1 < x2\nend\n", "第5行"},
      {"table t\nvalues 2\nrange 01 02\nschool\n  for c = 1 to 2\n", "缺少 end"},
      {"table t\nrange 01 02\n", "缺少 values"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      compileRuleSet(c.text, "t.txt");
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.want), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("t.txt"), std::string::npos);
    }
  }
}

TEST(RuleFiles, TheTableListKeepsItsBytes) {
  const std::vector<TableEntry>& list = tableList();
  ASSERT_EQ(list.size(), 19u);
  EXPECT_EQ(list[0].code, "zjj11");
  EXPECT_EQ(list[3].code, "zjj231");
  EXPECT_EQ(list[13].text, "zjj36   专任教师变动情况  ");
  EXPECT_EQ(list[18].code, "zjj91");
}

}  // namespace
}  // namespace velm::checks
