/*
 * Checks the tab-separated text that describes a layout, the shipped layouts, and the listings
 * made from them. parseLayout turns such a text into a Layout or throws, findLayout fetches a
 * shipped one by name, and listingOf joins a list layout with a table into headings, widths and
 * padded cell texts. Layouts, code lists, work tables and menus refer to one another by name, so
 * two tests follow those names from one side to the other.
 */
#include "core/print/layout.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/model/menus.h"
#include "core/model/structures.h"
#include "core/print/code_lists.h"
#include "core/print/list_layout.h"
#include "core/test_support.h"

namespace velm::print {
namespace {

TEST(Layouts, EveryShippedLayoutResolvesToItsWorkTableAndForm) {
  // checkLayouts returns its complaints as text; comparing with an empty list makes a failure show
  // them.
  EXPECT_EQ(checkLayouts(), std::vector<std::string>{});
  for (const CodeListDesc& l : codeLists()) {
    const Layout* layout = findLayout(l.layout);
    ASSERT_TRUE(layout) << l.layout;
    EXPECT_EQ(layout->workTable, l.printTable) << l.layout << " runs over its filler's table";
  }
}

TEST(Layouts, EveryMenuPreviewFollowUpNamesTheLayoutOfItsCodeList) {
  // Counts the previews met, so that a walk which finds none cannot pass.
  std::size_t seen = 0;
  // A std::function because the lambda calls itself through its own name to reach nested menus.
  std::function<void(const model::MenuItem&)> walk = [&](const model::MenuItem& item) {
    if (item.then.kind == model::MenuFollow::Kind::Preview) {
      ++seen;
      const CodeListDesc* list = findCodeList(item.action);
      // ASSERT leaves only this call of walk; the other menu items are still visited.
      ASSERT_TRUE(list) << item.action;
      EXPECT_EQ(item.then.name, list->layout) << item.action;
      EXPECT_TRUE(findLayout(item.then.name)) << item.then.name;
    }
    for (const model::MenuItem& c : item.children) walk(c);
  };
  for (const char* bar : {"velm", "zpschool", "zpnschoo"})
    for (const model::MenuItem& pad : model::menuBar(bar).pads) walk(pad);
  EXPECT_EQ(seen, 7u) << "three code lists in velm, two in each training bar";
}

TEST(Layouts, ParsingRefusesWhatItCannotPrint) {
  const Layout l = parseLayout(
      "# a list\nlayout\tPX\nkind\tlist\ntable\tpxdm\npage\tlandscape\ncolumn\txh\t序号\n", "t");
  // The "#" line is skipped and the name PX is stored in lower case.
  EXPECT_EQ(l.name, "px");
  EXPECT_EQ(l.page, PageChoice::Landscape);
  ASSERT_EQ(l.columns.size(), 1u);
  EXPECT_EQ(l.columns[0].heading, "序号");
  // Each text breaks the rule named beside it, and parseLayout has to throw instead of returning a
  // partly filled layout.
  const char* bad[] = {
      "layout\tx\nkind\tlist\ntable\tpxdm\n",                            // a list without columns
      "layout\tx\nkind\tgrid\ntable\tpzjj22\n",                          // a grid without a form
      "layout\tx\nkind\tpie\ntable\tpzjj22\nform\tzjj22\n",              // an unknown kind
      "kind\tgrid\ntable\tpzjj22\nform\tzjj22\n",                        // no name
      "layout\tx\nkind\tgrid\ntable\tpzjj22\nform\tzjj22\nrows\tten\n",  // rows not a number
      "layout\tx\nkind\tgrid\ntable\tpzjj22\nform\tzjj22\nwidth\t3\n",   // an unknown key
  };
  for (const char* text : bad) EXPECT_THROW(parseLayout(text, "t"), Error) << text;
}

TEST(Layouts, AFieldListingShowsEveryFieldButMemosUnderItsName) {
  dbf::Table t(dbf::Structure({{test::gbk("编号"), 'N', 6, 0},
                               {"xxmc", 'C', 40, 0},
                               {"note", 'M', 10, 0},
                               {"rate", 'N', 20, 4}}));
  const std::size_t r = t.appendBlank();
  t.setFromText(r, 0, "7");
  t.setFromText(r, 1, test::gbk("一中"));
  t.setMemo(r, 2, "memo");
  t.setFromText(r, 3, "1.5");
  // The second record is marked deleted, so the listing below must have one row, not two.
  t.setDeleted(t.appendBlank(), true);
  // No table called x is needed: parsing does not look the name up, and listingOf reads the table
  // it is given.
  const Layout l = parseLayout("layout\tpx\nkind\tlist\ntable\tx\ntitle\t对照\nfields\tall\n", "t");
  ASSERT_TRUE(l.allFields);
  const Listing listing = listingOf(l, t);
  EXPECT_EQ(listing.title, "对照");
  // Four fields less the memo leave three columns, so rate, field 3 of the table, becomes column 2
  // of the listing.
  ASSERT_EQ(listing.columns.size(), 3u);
  EXPECT_EQ(listing.columns[0].heading, test::gbk("编号"));
  EXPECT_EQ(listing.columns[1].width, 40u);
  EXPECT_EQ(listing.columns[2].heading, "rate");
  ASSERT_EQ(listing.rows.size(), 1u) << "deleted rows are no data";
  // Numbers are set right-aligned at the field's full width: "7" in 6 bytes has five blanks before
  // it, and "1.5000" in 20 bytes has fourteen.
  EXPECT_EQ(listing.rows[0][0], "     7");
  EXPECT_EQ(listing.rows[0][2], std::string(14, ' ') + "1.5000");
  EXPECT_THROW(parseLayout("layout\tpx\nkind\tlist\ntable\tx\nfields\tsome\n", "t"), Error);
}

}  // namespace
}  // namespace velm::print

namespace velm::print {
namespace {

// The year-on-year listings print through the shipped list layouts: every field of the listing
// table, in its order, under its own name, a row's values at their widths.
TEST(Layouts, TheYearOnYearListingsPrintEveryFieldOfTheirTables) {
  struct Case {
    const char* layout;
    const char* table;
    std::vector<const char*> headings;
  };
  const Case cases[] = {
      {"psndzzz",
       "sndzzz",
       {"编号", "学校代码", "学校名称", "内容", "上年", "本年", "差", "增长率"}},
      {"psndzzpf",
       "sndzzpf",
       {"编号", "县区代码", "县区名称", "内容", "上年", "本年", "差", "增长率"}},
  };
  for (const Case& c : cases) {
    // Adds the layout's name to a failure inside the loop, since both cases run the same checks.
    SCOPED_TRACE(c.layout);
    const Layout* layout = findLayout(c.layout);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->kind, LayoutKind::List);
    dbf::Table t(model::findTableDecl(c.table)->structure);
    const std::size_t r = t.appendBlank();
    // Field names are stored in GBK, so the UTF-8 literal is converted before the lookup.
    t.setFromText(r, t.field(test::gbk("内容")), test::gbk("学校数"));
    t.setFromText(r, t.field(test::gbk("差")), "-3");
    const Listing listing = listingOf(*layout, t);
    EXPECT_EQ(listing.title, "报告");
    ASSERT_EQ(listing.columns.size(), c.headings.size());
    for (std::size_t i = 0; i < c.headings.size(); ++i) {
      EXPECT_EQ(listing.columns[i].heading, test::gbk(c.headings[i]));
      // Column i can be compared with field i only because no field is dropped; a memo in the
      // table would shift the columns after it.
      EXPECT_EQ(listing.columns[i].width,
                static_cast<std::size_t>(t.structure().field(static_cast<int>(i)).width));
    }
    ASSERT_EQ(listing.rows.size(), 1u);
    // Positions 3 and 6 are 内容 and 差 in the heading order above. Cells are padded to their width,
    // hence the trim, and -3 shows the two decimals of its field.
    EXPECT_EQ(text::trim(listing.rows[0][3]), test::gbk("学校数"));
    EXPECT_EQ(text::trim(listing.rows[0][6]), "-3.00");
  }
}

}  // namespace
}  // namespace velm::print
