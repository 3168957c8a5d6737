/*
 * Checks how long text is broken into lines and how a card with a long history memo is spread over
 * pages. wrapText is tested alone on GBK bytes, then layoutCards is run on a work table held in
 * memory, and the printed text runs are joined again to compare them with the memo.
 */
#include "core/print/card_layout.h"

#include <gtest/gtest.h>

#include "core/base/text.h"
#include "core/print/work_tables.h"
#include "core/test_support.h"

namespace velm::print {
namespace {

// Looks for a run whose whole text matches; a run that merely contains the text does not count.
bool has(const Page& p, const std::string& utf8) {
  for (const TextRun& t : p.texts)
    if (t.text == text::fromUtf8(utf8)) return true;
  return false;
}

TEST(CardLayout, WrapsLongValuesAtCharacterBoundariesAndItsOwnLineBreaks) {
  std::string s;
  for (int i = 0; i < 7; ++i) s += test::gbk("史");
  // The width 6 counts bytes. The letter and seven characters make 15 bytes, split into 5, 6 and
  // 4. The line break then starts a new line, and its three characters fill exactly 6.
  const std::vector<std::string> lines = wrapText("a" + s + "\r\n" + test::gbk("第二段"), 6);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "a" + test::gbk("史史"));  // five bytes: the next character would split
  EXPECT_EQ(lines[2], test::gbk("史史"));
  EXPECT_EQ(lines[3], test::gbk("第二段"));
}

TEST(CardLayout, TheHistoryMemoIsPrintedWhole) {
  const Layout& l = *findLayout("pzjj91");
  const model::FormDescription& form = model::form("zjj91");
  dbf::Table t(findWorkTable("pzjj91")->decl.structure);
  const std::size_t r = t.appendBlank();
  std::string history;
  // 400 times four bytes plus the last four give 1604 bytes, far more than one printed line holds.
  for (int i = 0; i < 400; ++i) history += test::gbk("沿革");
  history += test::gbk("末尾");
  t.setMemo(r, t.field(form.historyField), history);
  t.setFromText(r, t.field("x2"), "345");
  const Document doc = layoutCards(l, &form, t, "2026");
  ASSERT_GE(doc.pages.size(), 1u);
  // Only runs that begin with 沿革 or are exactly 末尾 are collected. A line that broke between the
  // two characters of 沿革 would be left out, and the comparison would fail.
  std::string printed;
  for (const Page& p : doc.pages)
    for (const TextRun& run : p.texts)
      if (run.text.rfind(test::gbk("沿革"), 0) == 0 || run.text == test::gbk("末尾"))
        printed += run.text;
  // Compared as a bool, so a failure reports the two lengths and not long stretches of GBK bytes.
  EXPECT_TRUE(printed == history) << "every line of the history, in order: " << printed.size()
                                  << " of " << history.size() << " bytes";
  EXPECT_TRUE(has(doc.pages[0], "345"));
  EXPECT_TRUE(has(doc.pages[0], "2026年"));
}

}  // namespace
}  // namespace velm::print
