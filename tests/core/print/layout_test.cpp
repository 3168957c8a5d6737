#include "print/layout.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "print/code_lists.h"

namespace velm::print {
namespace {

TEST(Layouts, EveryShippedLayoutResolvesToItsWorkTableAndForm) {
  EXPECT_EQ(checkLayouts(), std::vector<std::string>{});
  for (const CodeListDesc& l : codeLists()) {
    const Layout* layout = findLayout(l.layout);
    ASSERT_TRUE(layout) << l.layout;
    EXPECT_EQ(layout->workTable, l.printTable) << l.layout << " runs over its filler's table";
  }
}

TEST(Layouts, ParsingRefusesWhatItCannotPrint) {
  const Layout l = parseLayout("# a list\nlayout\tPX\nkind\tlist\ntable\tpxdm\npage\tlandscape\ncolumn\txh\t序号\n", "t");
  EXPECT_EQ(l.name, "px");
  EXPECT_EQ(l.page, PageChoice::Landscape);
  ASSERT_EQ(l.columns.size(), 1u);
  EXPECT_EQ(l.columns[0].heading, "序号");
  const char* bad[] = {
      "layout\tx\nkind\tlist\ntable\tpxdm\n",                       // a list without columns
      "layout\tx\nkind\tgrid\ntable\tpzjj22\n",                     // a grid without a form
      "layout\tx\nkind\tpie\ntable\tpzjj22\nform\tzjj22\n",         // an unknown kind
      "kind\tgrid\ntable\tpzjj22\nform\tzjj22\n",                   // no name
      "layout\tx\nkind\tgrid\ntable\tpzjj22\nform\tzjj22\nrows\tten\n",  // rows not a number
      "layout\tx\nkind\tgrid\ntable\tpzjj22\nform\tzjj22\nwidth\t3\n",   // an unknown key
  };
  for (const char* text : bad) EXPECT_THROW(parseLayout(text, "t"), Error) << text;
}

}  // namespace
}  // namespace velm::print
