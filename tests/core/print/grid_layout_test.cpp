/*
 * Lays out grid forms from work tables built in memory and checks the finished pages. A test takes
 * a shipped layout and its form, lets planGrid divide rows and value columns among pages, and
 * hands that plan to layoutGrid with the same layout, form and table it was made from. Single
 * cells go through cellText instead. Text runs hold GBK bytes, so expected UTF-8 literals are
 * converted before they are compared.
 */
#include "core/print/grid_layout.h"

#include <gtest/gtest.h>

#include "core/base/text.h"
#include "core/print/layout.h"
#include "core/print/work_tables.h"

namespace velm::print {
namespace {

// Only a run equal to the whole text counts, so looking for "1" is not satisfied by "10" or "第1行".
bool has(const Page& p, const std::string& utf8) {
  const std::string gbk = text::fromUtf8(utf8);
  for (const TextRun& t : p.texts)
    if (t.text == gbk) return true;
  return false;
}

// The work table of a layout holding `n` catalogue-like rows, x1 = row number (0 on the first).
dbf::Table work(const Layout& l, std::size_t n) {
  dbf::Table t(findWorkTable(l.workTable)->decl.structure);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t r = t.appendBlank();
    // Codes are padded to two digits: i = 8 gives "09", i = 9 gives "10".
    t.setText(r, t.field("bh"), (i + 1 < 10 ? "0" : "") + std::to_string(i + 1));
    t.setText(r, t.field("bhname"), text::fromUtf8("第" + std::to_string(i + 1) + "行"));
    t.setFromText(r, t.field("x1"), std::to_string(i));
  }
  return t;
}

TEST(GridLayout, EveryPageRepeatsBandAndHeadingsAndNumbersItself) {
  const Layout& l = *findLayout("pzjj22");
  const model::FormDescription& form = model::form("zjj22");
  const dbf::Table t = work(l, 100);
  const GridPlan plan = planGrid(l, form, t);
  // With a single page the loop below would prove nothing about repetition.
  ASSERT_GT(plan.pages.size(), 1u);
  EXPECT_EQ(plan.groups.size(), 1u) << "ten value columns fit one page";
  const Document doc =
      layoutGrid(l, form, t, {text::fromUtf8("2026"), text::fromUtf8("北京市第一职业学校")}, plan);
  ASSERT_EQ(doc.pages.size(), plan.pages.size());
  for (std::size_t p = 0; p < doc.pages.size(); ++p) {
    const Page& page = doc.pages[p];
    EXPECT_TRUE(has(page, "在校学生分年龄情况")) << p;
    EXPECT_TRUE(has(page, "中职基22")) << p;
    EXPECT_TRUE(has(page, "2026年")) << "the survey year on every page";
    EXPECT_TRUE(has(page, "甲")) << p;
    EXPECT_TRUE(has(page, "14岁")) << "the caption band's label lines";
    EXPECT_TRUE(has(page, "第 " + std::to_string(p + 1) + " 页 共 " +
                              std::to_string(doc.pages.size()) + " 页"));
  }
  EXPECT_TRUE(has(doc.pages[0], "第1行"));
  EXPECT_TRUE(has(doc.pages[0], "1"));
  EXPECT_TRUE(has(doc.pages.back(), "第100行"));
  // A run's right edge is its left x plus the width of its bytes at its own size; it has to stay
  // 35 points short of the paper's edge.
  for (const TextRun& r : doc.pages[0].texts)
    EXPECT_LE(r.xPt + textWidth(r.text.size(), r.sizePt), doc.paper().widthPt - 35)
        << "nothing past the margin";
}

TEST(GridLayout, ZerosAndBlankMode) {
  // A copy, because zerosShown is switched on below and the shipped layout must keep its setting
  // for the other tests.
  Layout l = *findLayout("pzjj22");
  const model::FormDescription& form = model::form("zjj22");
  const dbf::Table t = work(l, 2);
  const int x1 = t.field("x1");
  const model::FormColumn& value = form.columns[static_cast<std::size_t>(form.columnOf("x1"))];
  const model::FormColumn& caption =
      form.columns[static_cast<std::size_t>(form.columnOf("bhname"))];
  EXPECT_EQ(cellText(l, value, t, 0, x1), "") << "a zero prints blank on base forms";
  EXPECT_EQ(cellText(l, value, t, 1, x1), "1");
  l.zerosShown = true;
  EXPECT_EQ(cellText(l, value, t, 0, x1), "0");
  // Row 1 holds the value 1, so the empty cell comes from the blank layout and not from the rule
  // for zeros; the caption in the same row still prints.
  const Layout& blank = *findLayout("epzjj22");
  EXPECT_EQ(cellText(blank, value, t, 1, x1), "") << "a blank form prints no values";
  EXPECT_EQ(text::toUtf8(cellText(blank, caption, t, 1, t.field("bhname"))), "第2行");
}

TEST(GridLayout, AnEmptyWorkTablePrintsOnePageOfHeadings) {
  const Layout& l = *findLayout("pzjj24");
  const model::FormDescription& form = model::form("zjj24");
  const dbf::Table t = work(l, 0);
  const Document doc = layoutGrid(l, form, t, {}, planGrid(l, form, t));
  ASSERT_EQ(doc.pages.size(), 1u);
  EXPECT_TRUE(has(doc.pages[0], "甲"));
}

TEST(GridLayout, APageThatStartsInsideAGroupRepeatsTheGroupsCaptionFirst) {
  const Layout& l = *findLayout("pzjz22");
  const model::FormDescription& form = model::form("zjz22");
  dbf::Table t(findWorkTable(l.workTable)->decl.structure);
  // The plan of the still empty table is made only to learn the page's capacity, so the group
  // below overflows by two rows whatever that capacity is.
  const std::size_t perPage = planGrid(l, form, t).rowsPerPage;
  // A transcription's lines: the total under the line's caption, then its areas after a blank.
  auto line = [&](const char* bh, const char* caption, const char* total, std::size_t areas) {
    std::size_t r = t.appendBlank();
    t.setText(r, t.field("bh"), bh);
    t.setText(r, t.field("bhname"), text::fromUtf8(caption));
    t.setFromText(r, t.field("x1"), total);
    for (std::size_t a = 0; a < areas; ++a) {
      r = t.appendBlank();
      t.setText(r, t.field("bh"), bh);
      t.setText(r, t.field("bhname"), text::fromUtf8(" 东城区"));
      t.setFromText(r, t.field("x1"), "12");
    }
  };
  line("01", "培训学生", "999", perPage + 1);  // its last two areas go over to page 2
  line("02", "其中：女", "888", 2);
  const GridPlan plan = planGrid(l, form, t);
  ASSERT_EQ(plan.pages.size(), 2u);
  // Page 1 opens with the caption row itself, so nothing has to be carried onto it.
  EXPECT_EQ(plan.pages[0].carried, GridPage::kNone);
  EXPECT_EQ(plan.pages[1].carried, 0u) << "the first line's caption row";
  // The carried caption is not part of rowCount; otherwise the sum would exceed the live rows by
  // one.
  EXPECT_EQ(plan.pages[0].rowCount + plan.pages[1].rowCount, t.liveCount())
      << "every row once, with its values";
  EXPECT_EQ(plan.pages[1].rowCount, 5u) << "two areas and the second line";
  const Document doc = layoutGrid(l, form, t, {}, plan);
  const Page& second = doc.pages[1];
  EXPECT_TRUE(has(second, "培训学生"));
  EXPECT_TRUE(has(second, "其中：女"));
  EXPECT_FALSE(has(second, "999")) << "the caption line repeats without its values";
  // In reading order: the caption before the areas that continue under it.
  double captionY = -1, firstAreaY = -1;
  for (const TextRun& r : second.texts) {
    if (r.text == text::fromUtf8("培训学生")) captionY = r.yPt;
    // Four rows on this page share the area's text, so only the first match is kept. If none is
    // found, the -1 stays and the last comparison fails.
    if (r.text == text::fromUtf8(" 东城区") && firstAreaY < 0) firstAreaY = r.yPt;
  }
  EXPECT_GT(captionY, 0);
  EXPECT_LT(captionY, firstAreaY);
}

}  // namespace
}  // namespace velm::print
