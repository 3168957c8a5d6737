// The code editors' descriptions: blocks that start from an earlier one, the ten attribute
// columns, and file errors that name the line.
#include <gtest/gtest.h>

#include <string>

#include "core/base/error.h"
#include "core/codes/editor_descriptions.h"

namespace velm::codes {
namespace {

TEST(EditorDescriptions, ABlockStartsFromAnEarlierOneAndOverridesIt) {
  // The second block copies base through its like line, so lines after that override what was
  // copied. Here saveCaption is inherited and firstSaveGate is switched off again. Fields are
  // separated by tabs.
  const std::vector<EditorDescription> all = parseEditorDescriptions(
      "editor\tbase\nsaveCaption\t保存置换\non\tfirstSaveGate\n"
      "editor\tt\nlike\tbase\nkey\tcode\t10\nname\tn\nscreens\tta\ttb\noff\tfirstSaveGate\n"
      "column\tn\t名称\t220\ttext\t40\ncolumn\tc\t代码\t130\tdigits\t3\tfixed\nattributes\t150\t110"
      "\t20\t3\n"
      "box\tjgdm\t机构代码\tdigits\t10\t120\tbefore\t(提示)\n"
      "choice\txxszd\t所在地\t将所在地修改为：\t220\t5\tlocations\tpreset\n",
      "e.txt");
  ASSERT_EQ(all.size(), 2u);
  const EditorDescription& t = all[1];
  EXPECT_EQ(t.table, "t");
  EXPECT_EQ(t.text("saveCaption"), "保存置换");
  EXPECT_EQ(t.keyField, "code");
  EXPECT_EQ(t.keyWidth, 10u);
  EXPECT_FALSE(t.on("firstSaveGate", true));
  // The second argument is the answer for a setting that no line mentions, so checkEnabled comes
  // back true.
  EXPECT_TRUE(t.on("checkEnabled", true));
  // Two columns of its own plus the ten that the single attributes line adds: sx1 stands at index
  // 2 and sx10 at index 11. From that line, 20 is the byte limit of sx1, while 110 and 3 are the
  // width and byte limit of sx10.
  ASSERT_EQ(t.columns.size(), 12u);
  EXPECT_FALSE(t.columns[1].editable);
  EXPECT_EQ(t.columns[1].input, "digits");
  EXPECT_EQ(t.columns[2].field, "sx1");
  EXPECT_EQ(t.columns[2].maxBytes, 20);
  EXPECT_EQ(t.columns[11].field, "sx10");
  EXPECT_EQ(t.columns[11].width, 110);
  EXPECT_EQ(t.columns[11].maxBytes, 3);
  EXPECT_EQ(t.columns[11].attribute, 10);
  ASSERT_EQ(t.extras.size(), 2u);
  EXPECT_TRUE(t.extras[0].beforeGrid);
  EXPECT_EQ(t.extras[0].hint, "(提示)");
  EXPECT_TRUE(t.extras[1].choice);
  EXPECT_TRUE(t.extras[1].presetStored);
  EXPECT_EQ(t.extras[1].maxBytes, 5);
}

TEST(EditorDescriptions, FaultsNameTheLine) {
  // Lines are counted from 1. A missing screens or name entry shows only when the block is
  // complete, so that message names the editor and not a line.
  const struct {
    const char* text;
    const char* words;
  } cases[] = {
      {"key\tk\t10\n", "第1行: 第一行应为 editor"},
      {"editor\tt\nwidth\t3\n", "第2行: 未知的项目: width"},
      {"editor\tt\nkey\tk\n", "第2行: key 的值个数不对"},
      {"editor\tt\ngridHeight\tx1\n", "第2行: 不是数字: x1"},
      {"editor\tt\ncolumn\tf\th\t9\tletters\n", "第2行: 未知的值: letters"},
      {"editor\tt\non\tsoon\n", "第2行: 未知的值: soon"},
      {"editor\tt\nlike\tother\n", "第2行: like 的编辑器未在前面给出: other"},
      {"editor\tt\neditor\tt\n", "第2行: 重复: t"},
      {"editor\tt\nattributes\t1\t2\t3\n", "第2行: attributes 需要两个或四个值"},
      {"editor\tt\nkey\tk\t10\n", "t 缺少 screens 或 name"},
  };
  for (const auto& c : cases) {
    try {
      parseEditorDescriptions(c.text, "e.txt");
      // Unlike FAIL, this does not leave the test, so the remaining cases still run.
      ADD_FAILURE() << c.text;
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
    }
  }
}

TEST(EditorDescriptions, EveryShippedEditorIsDescribed) {
  for (const char* table : {"zjj11", "xxjdm", "xxjbz", "xxjdmzp", "zpxj11", "zpfj11"}) {
    const EditorDescription& d = editorDescription(table);
    EXPECT_FALSE(d.chooserName.empty()) << table;
    EXPECT_FALSE(d.columns.empty()) << table;
  }
  // The training registers share their buttons' settings.
  EXPECT_EQ(editorDescription("zpfj11").text("saveCaption"), "保存置换");
  // The default passed is true, so false can only come from the description itself.
  EXPECT_FALSE(editorDescription("zpfj11").on("replacePacks", true));
  EXPECT_THROW(editorDescription("nosuch"), Error);
}

}  // namespace
}  // namespace velm::codes
