// Every shipped rule file compiles; faults in a rule file name the file and the line.
#include <gtest/gtest.h>

#include "core/base/error.h"
#include "core/checks/programs.h"
#include "core/checks/rule_set.h"

namespace velm::checks {
namespace {

// Loads shipped rule sets by table code or file name and compares the table each one names, then
// gives compileRuleSet short faulty texts held in memory and compares the message of the Error it
// throws. The last test pins the table list that the first one loops over, by its size and a few
// picked entries.
TEST(RuleFiles, EveryShippedRuleSetLoads) {
  for (const TableEntry& e : tableList()) {
    // zjj11 is left to the list below, which loads it by file name together with its program name.
    if (e.code == "zjj11") continue;
    SCOPED_TRACE(e.code);
    const RuleSet* rs = nullptr;
    ASSERT_NO_THROW(rs = shippedRuleSet(e.code));
    // Has to end the test on null, since the next line reads through rs.
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->table, e.code);
  }
  // The code tables' and the training edition's rule sets: program, file, checked table.
  struct Other {
    // File and table can differ: zjj11_nj is a file of its own but checks table zjj11, so
    // rs->table is compared with table, not with file.
    const char *program, *file, *table;
  } others[] = {{"chkzjj11", "zjj11", "zjj11"},          {"chkzjj11_nj", "zjj11_nj", "zjj11"},
                {"chkxxjdm", "xxjdm", "xxjdm"},          {"bchkxxjdm", "bxxjdm", "xxjdm"},
                {"chkxxjdmzp", "xxjdmzp", "xxjdmzp"},    {"chkzpxj11", "zpxj11", "zpxj11"},
                {"chkzpxj11_nj", "zpxj11_nj", "zpxj11"}, {"chkzpfj11", "zpfj11", "zpfj11"},
                {"chkzpz11", "zpz11", "zpz11"},          {"chkzpxj21", "zpxj21", "zpxj21"},
                {"chkzpxj31", "zpxj31", "zpxj31"},       {"chkzpfj21", "zpfj21", "zpfj21"},
                {"chkzpfj31", "zpfj31", "zpfj31"},       {"chkzpz21", "zpz21", "zpz21"},
                {"chkzpz31", "zpz31", "zpz31"}};
  for (const Other& o : others) {
    SCOPED_TRACE(o.file);
    const RuleSet* rs = nullptr;
    ASSERT_NO_THROW(rs = shippedRuleSet(o.file));
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->table, o.table);
    EXPECT_NE(findCheck(o.program), nullptr);
  }
}

TEST(RuleFiles, FaultsNameFileAndLine) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"table t\nvalues 2\nrange 01 02\nschool\n  1: x1 < => \"a\"\nend\n", "t.txt 第5行"},
      {"table t\nvalues 2\nrange 01 02\nrow\n  1: nosuch(x1) => \"a\"\nend\n", "未知函数 nosuch"},
      {"table t\nvalues 2\nrange 01 02\nrow\n  1: x1 < x2 => \"{@none}\"\nend\n",
       "未定义的 lead none"},
      {"table t\nvalues 2\nrange 01 02\nrow\n  1: x1 < x2\nend\n", "第5行"},
      {"table t\nvalues 2\nrange 01 02\nschool\n  for c = 1 to 2\n", "缺少 end"},
      {"table t\nrange 01 02\n", "缺少 values"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      compileRuleSet(c.text, "t.txt");
      // Without this a text that compiles would pass unnoticed, as the comparisons sit in the
      // catch block.
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.want), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("t.txt"), std::string::npos);
    }
  }
}

TEST(RuleFiles, AFaultInAnIncludedFileNamesThatFile) {
  // zpunitrules uses the lead u, which this file does not define.
  try {
    compileRuleSet("table t\nvalues 0\nrange none\ninclude zpunitrules\n", "t.txt");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "checks/zpunitrules.txt 第3行: 未定义的 lead u");
  }
  try {
    compileRuleSet("table t\nvalues 0\n\ninclude nosuch\n", "t.txt");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "t.txt 第4行: 没有 checks/nosuch.txt");
  }
}

TEST(RuleFiles, TheTableListKeepsItsBytes) {
  const std::vector<TableEntry>& list = tableList();
  // Ends the test on another size, because list[18] needs 19 entries.
  ASSERT_EQ(list.size(), 19u);
  EXPECT_EQ(list[0].code, "zjj11");
  EXPECT_EQ(list[3].code, "zjj231");
  // The two blanks at the end belong to the text and are compared too.
  EXPECT_EQ(list[13].text, "zjj36   专任教师变动情况  ");
  EXPECT_EQ(list[18].code, "zjj91");
}

}  // namespace
}  // namespace velm::checks
