/*
 * Checks how a listing of text cells is spread over paper. planListing chooses the orientation
 * from the columns' widths, divides columns that do not fit among pages across and rows among
 * bands down, and layoutListing draws that plan as text runs. Widths are counted in bytes, so a
 * Chinese character in GBK takes two. The synthetic cells carry their row and column number as
 * text, which lets a test tell which cell landed on which page.
 */
#include "core/print/listing.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/base/text.h"
#include "core/test_support.h"

namespace velm::print {
namespace {

// A listing of `columns` columns of `width` bytes and `rows` rows; cell (r, c) reads "r.c".
Listing grid(std::size_t columns, std::size_t width, std::size_t rows, int key = 0) {
  Listing l;
  for (std::size_t c = 0; c < columns; ++c) l.columns.push_back({"f" + std::to_string(c), width});
  for (std::size_t r = 0; r < rows; ++r) {
    std::vector<std::string> row;
    for (std::size_t c = 0; c < columns; ++c)
      row.push_back(std::to_string(r) + "." + std::to_string(c));
    l.rows.push_back(row);
  }
  // The key column is the one repeated at the left of each page across.
  l.keyColumn = key;
  return l;
}

// Keeps duplicates, so a caller can count how often a text is printed; has only tells whether it
// is there.
std::vector<std::string> texts(const Page& p) {
  std::vector<std::string> out;
  for (const TextRun& t : p.texts) out.push_back(t.text);
  return out;
}

bool has(const Page& p, const std::string& s) {
  for (const TextRun& t : p.texts)
    if (t.text == s) return true;
  return false;
}

TEST(ListingPlan, TakesPortraitThenLandscapeThenContinuationPages) {
  struct Case {
    const char* name;
    std::size_t columns, width;
    Orientation orientation;
    // Pages side by side for one band of rows. The cells take 10 x 10 = 100, 15 x 10 = 150 and 40
    // x 10 = 400 bytes; two landscape lines hold 342, so the last case needs a third page.
    std::size_t across;
  };
  // Portrait holds 116 bytes at 9 points, landscape 171.
  const Case cases[] = {
      {"fits portrait", 10, 10, Orientation::Portrait, 1},
      {"fits landscape only", 15, 10, Orientation::Landscape, 1},
      {"wider than landscape", 40, 10, Orientation::Landscape, 3},
  };
  for (const Case& c : cases) {
    const ListingPlan plan = planListing(grid(c.columns, c.width, 5));
    EXPECT_EQ(plan.orientation, c.orientation) << c.name;
    EXPECT_EQ(plan.across, c.across) << c.name;
    for (const ListingPage& p : plan.pages)
      for (const PageColumn& pc : p.columns)
        EXPECT_LE(pc.x + pc.width, plan.bytesPerLine) << c.name << ": nothing past the edge";
  }
}

TEST(ListingPlan, EveryFieldOnSomePageKeyAndHeadingRepeatedPagesAcrossThenDown) {
  const Listing l = grid(40, 10, 100, 0);
  const ListingPlan plan = planListing(l);
  ASSERT_EQ(plan.across, 3u);
  // Rounds up, so a last band that is only partly filled still counts: at 40 rows a page, 139 / 40
  // would give 3.
  const std::size_t bands = (100 + plan.rowsPerPage - 1) / plan.rowsPerPage;
  ASSERT_EQ(plan.pages.size(), bands * plan.across);
  const Document doc = layoutListing(l, plan);
  ASSERT_EQ(doc.pages.size(), plan.pages.size());

  // A set, because the key column appears on every page and must count once.
  std::set<int> printed;
  for (std::size_t p = 0; p < plan.pages.size(); ++p) {
    const ListingPage& lp = plan.pages[p];
    // With three pages across, pages 0 to 2 all start at row 0 and page 3 starts at rowsPerPage.
    EXPECT_EQ(lp.firstRow, (p / plan.across) * plan.rowsPerPage)
        << "page " << p + 1 << ": across, then down";
    EXPECT_EQ(lp.columns.front().column, 0) << "page " << p + 1 << " leads with the code field";
    EXPECT_TRUE(has(doc.pages[p], "f0")) << "page " << p + 1 << " repeats the heading";
    EXPECT_TRUE(has(doc.pages[p], std::to_string(lp.firstRow) + ".0"));
    EXPECT_TRUE(has(doc.pages[p], pageFooter(p + 1, plan.pages.size())));
    for (const PageColumn& c : lp.columns) printed.insert(c.column);
  }
  EXPECT_EQ(printed.size(), 40u) << "every field is printed";
  // The code field is printed once per page, not twice on the first.
  std::size_t keys = 0;
  // On the first page column 0 is both the key and an ordinary column; each match adds one, so
  // printing it twice would give 2.
  for (const std::string& t : texts(doc.pages[0])) keys += t == "0.0";
  EXPECT_EQ(keys, 1u);
}

TEST(ListingPlan, AColumnWiderThanThePageContinuesInSegmentsWithoutSplittingACharacter) {
  // One heading-less column of report lines, 300 bytes wide: two-byte characters throughout
  // but for one leading Latin letter, so every segment border falls inside a character.
  std::string line = "a";
  // The line becomes 1 + 150 x 2 = 301 bytes, more than a landscape line of 171, so it needs at
  // least two pages across.
  for (int i = 0; i < 150; ++i) line += test::gbk("中");
  const Listing l = Listing::ofLines("报告", {line, "short"});
  const ListingPlan plan = planListing(l);
  EXPECT_EQ(plan.orientation, Orientation::Landscape);
  ASSERT_GE(plan.across, 2u);
  std::string joined;
  for (std::size_t p = 0; p < plan.across; ++p) {
    // The first plan.across pages are one band and show the same rows, so together they hold the
    // whole of this line.
    const PageColumn& c = plan.pages[p].columns.at(0);
    const std::string segment = cellSegment(line, c);
    EXPECT_LE(segment.size(), c.width);
    // text::cut drops a character split at the end, so an unchanged size means the segment ends on
    // a whole one.
    EXPECT_EQ(text::cut(segment, segment.size()).size(), segment.size()) << "ends on a character";
    joined += segment;
  }
  // A byte lost or printed twice at a segment border would show up here.
  EXPECT_EQ(joined, line) << "the segments put together give the whole line";
}

TEST(ListingPlan, AnEmptyListingPrintsOnePageOfHeadings) {
  const Listing l = grid(3, 8, 0);
  const Document doc = layoutListing(l, planListing(l));
  ASSERT_EQ(doc.pages.size(), 1u);
  EXPECT_TRUE(has(doc.pages[0], "f2"));
}

}  // namespace
}  // namespace velm::print
