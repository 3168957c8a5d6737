/*
 * Checks which table fields a header layout writes, and where, against the shipped layouts and a
 * few hand-written lines. Layouts are looked up by family and table, then resolved against the
 * table's declared structure, so a layout and a table that drift apart show up here. The tests
 * share no state and write no files.
 */
#include "core/spreadsheet/header_layout.h"

#include <gtest/gtest.h>

#include "core/base/error.h"
#include "core/model/shipped.h"
#include "core/model/structures.h"

namespace velm::spreadsheet {
namespace {

// The columns a layout writes, as field names.
std::string columns(std::string_view family, std::string_view table) {
  // An unknown family gives a null layout, reported as "none"; the check must come before the
  // layout is dereferenced below.
  const HeaderLayout* l = headerLayout(family, table);
  if (!l) return "none";
  const dbf::Structure& s = model::tableDecl(table).structure;
  std::string out;
  for (int f : l->fields(s)) out += (out.empty() ? "" : " ") + s.field(f).name;
  return out;
}

TEST(HeaderLayout, ShippedLayoutsWriteTheirFields) {
  struct Case {
    const char* family;
    const char* table;
    const char* columns;
  };
  const std::vector<Case> cases = {
      {"zjj", "zjj21", "zydmname2 zydm nz x1 x2 x3 x4 x5 x6 x7 x8 x9 x10 x11"},
      {"zjj", "zjj91", "x1 x2 x3 x4 x5 x6 x7 x8 x9"},
      {"zjj", "zjj24", "bhname bh x1 x2 x3 x4 x5 x6"},
      {"zpfj", "zpfj11", "distcode distname sxcode yzbm xxdz lxdh dzxx dwfzr tbr"},
      {"zjz", "zjz11", "provcode provname yzbm dwdz lxdh dzxx dwfzr tbr"},
      {"glzjj", "glzjj21", "zydmname1 zydm nz x1 x2 x3 x4 x5 x6 x7 x8 x9 x10 x11"},
      {"nosuch", "zjj21", "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(columns(c.family, c.table), c.columns) << c.table;
}

// The registers supply the codes, so a table added there without a layout fails here. ASSERT_TRUE
// ends the test at the first missing layout because the next line dereferences it.
TEST(HeaderLayout, EveryRegisteredTableHasALayoutThatFitsItsTable) {
  for (const char* reg : {"tables/bhzjj1.txt", "tables/bhzjjzp1.txt"}) {
    model::TextTable t = model::parseTextTable(model::shippedFile(reg), reg);
    for (const auto& row : t.rows) {
      const std::string& code = row[0];
      SCOPED_TRACE(code);
      const HeaderLayout* l = headerLayout(familyOf(code), code);
      ASSERT_TRUE(l);
      EXPECT_FALSE(l->fields(model::tableDecl(code).structure).empty());
    }
  }
}

// Six cells fill a block and each block starts four rows below the last: index 20 is block 3,
// position 2, hence row 7 + 3 * 4 = 19, column 2.
TEST(HeaderLayout, TheRegisterFillsFourBlocks) {
  const HeaderLayout* l = headerLayout("zjj", "zjj11");
  ASSERT_TRUE(l);
  EXPECT_EQ(l->blockCell(0), std::make_pair(7, 0));
  EXPECT_EQ(l->blockCell(5), std::make_pair(7, 5));
  EXPECT_EQ(l->blockCell(6), std::make_pair(11, 0));
  EXPECT_EQ(l->blockCell(18), std::make_pair(19, 0));
  EXPECT_EQ(l->blockCell(20), std::make_pair(19, 2));
  EXPECT_EQ(l->textColumns, (std::vector<std::uint16_t>{0, 1, 2, 3, 4, 5}));
}

TEST(HeaderLayout, RefusesMalformedLines) {
  for (const char* bad :
       {"layout\tzjj", "layout\tzjj\tzjj21\ttext=B", "layout\tzjj\tzjj21\tfields=a\twhat=1",
        "layout\tzjj\tzjj21\tfields=a\ttext=AB", "layout\tzjj\tzjj21\tfields=a\trows=7",
        "layout\tzjj\tzjj21\tfields=a\tfirst"})
    EXPECT_THROW(parseHeaderLayouts(bad, "t.txt"), Error) << bad;
  // The structure's only field is a, so a layout naming b cannot be resolved against it.
  dbf::Structure s({{"a", 'C', 2, 0}});
  EXPECT_THROW(parseHeaderLayouts("layout\tzjj\tzjj21\tfields=b..", "t.txt")[0].fields(s), Error);
}

}  // namespace
}  // namespace velm::spreadsheet
