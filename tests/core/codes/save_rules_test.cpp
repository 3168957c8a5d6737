// The rows of the editors' save-step rules.
#include "core/codes/save_rules.h"

#include <gtest/gtest.h>

#include "core/base/error.h"

namespace velm::codes {
namespace {

TEST(SaveRules, TestsInOrderAndRefusesMalformedRows) {
  // Rows are tab-separated under a header line; a dash stands in the width column when the test
  // takes no width.
  const std::vector<SaveRule> rules = parseSaveRules(
      "editor\tfield\ttest\twidth\tmessage\ne\tyzbm\tshort\t6\t短\ne\tlxdh\tphone\t-\t话\n",
      "r.txt");
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].test, SaveRule::Test::Short);
  EXPECT_EQ(rules[0].width, 6u);
  EXPECT_EQ(rules[1].test, SaveRule::Test::Phone);
  // The department editors: the first failing rule's message.
  CodeValues v{{"yzbm", "100000"},
               {"xxdz", "  0123456789  "},
               {"lxdh", "010  12345678"},
               {"dzxx", "a@b.cn"},
               {"xxxz", "x"},
               {"tbr", "y"}};
  EXPECT_EQ(checkSaveRules("xxjdm", v), "电子信箱非法，请输入电子信箱！");
  v["dzxx"] = "ab@cd.cn";
  EXPECT_EQ(checkSaveRules("xxjdm", v), std::nullopt);
  // Spaces alone count as empty.
  v["tbr"] = "  ";
  EXPECT_EQ(checkSaveRules("xxjdm", v), "填表人为空，请输入！");

  // In order: a short test without a width, an unknown test name, an empty field name, and a
  // header that lacks the width column.
  const char* bad[] = {
      "editor\tfield\ttest\twidth\tmessage\ne\tf\tshort\t-\tm\n",
      "editor\tfield\ttest\twidth\tmessage\ne\tf\tlong\t-\tm\n",
      "editor\tfield\ttest\twidth\tmessage\ne\t\tblank\t-\tm\n",
      "editor\tfield\ttest\tmessage\ne\tf\tblank\tm\n",
  };
  for (const char* text : bad) EXPECT_THROW(parseSaveRules(text, "r.txt"), Error) << text;
}

}  // namespace
}  // namespace velm::codes
