// The training edition's tables as installed, and the code scheme of both editions.
#include <gtest/gtest.h>

#include <map>

#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/model/area_filter.h"
#include "core/model/edition.h"
#include "core/model/installer.h"
#include "core/model/structures.h"
#include "core/test_support.h"

namespace velm::training::test {
namespace {

// Name, type, width and decimals are compared position by position, so a field has the same place
// in the record of a summary table as in that of its county table.
TEST(TrainingTables, SummaryTablesHaveTheCountyTablesFieldsInOrder) {
  for (auto [z, f] : {std::pair{"zpz11", "zpfj11"}, {"zpz21", "zpfj21"}, {"zpz31", "zpfj31"}}) {
    SCOPED_TRACE(z);
    const dbf::Structure& a = model::tableDecl(z).structure;
    const dbf::Structure& b = model::tableDecl(f).structure;
    // The loop indexes both lists by the size of the first, so a difference in length has to stop
    // the test here.
    ASSERT_EQ(a.fields().size(), b.fields().size());
    for (std::size_t i = 0; i < a.fields().size(); ++i) {
      EXPECT_EQ(a.fields()[i].name, b.fields()[i].name);
      EXPECT_EQ(a.fields()[i].type, b.fields()[i].type);
      EXPECT_EQ(a.fields()[i].width, b.fields()[i].width);
      EXPECT_EQ(a.fields()[i].decimals, b.fields()[i].decimals);
    }
  }
}

TEST(TrainingTables, CountsAndMoneyHoldCountryTotals) {
  const dbf::Structure& t21 = model::tableDecl("zpxj21").structure;
  const dbf::Structure& t31 = model::tableDecl("zpfj31").structure;
  EXPECT_EQ(t21.field(t21.find("x9")).width, 12);
  // Fourteen places with two decimals and the point leave eleven digits for whole units.
  EXPECT_EQ(t31.field(t31.find("x1")).width, 14);
  EXPECT_EQ(t31.field(t31.find("x1")).decimals, 2);
  EXPECT_EQ(t31.field(t31.find("x3")).width, 12);
  // xz stands last in the county tables
  EXPECT_EQ(model::tableDecl("zpfj21").structure.fields().back().name, "xz");
}

// Installs into a temporary folder, so the catalogues read are those the installer lays down.
TEST(TrainingTables, CataloguesAreShippedWithEveryRow) {
  velm::test::TempDir dir;
  model::Installation inst{dir.path()};
  model::install(inst);
  dbf::Table cat = model::openTable(inst, "bhzjjzp");
  std::map<std::string, std::vector<std::string>> rows;
  int tc = cat.field("tabcode"), bh = cat.field("bh"), name = cat.field("bhname");
  // raw() keeps padding, so the lookups below match only if the codes fill tabcode and bh
  // completely. Only live records count.
  cat.forEachLive([&](std::size_t r) {
    EXPECT_FALSE(text::trim(cat.text(r, name)).empty());
    rows[std::string(cat.raw(r, tc))].push_back(std::string(cat.raw(r, bh)));
  });
  ASSERT_EQ(rows.size(), 4u);
  for (const char* t : {"zpxj21", "zpfj21"}) {
    // This has to be fatal, since front() and back() on an empty list are undefined.
    ASSERT_EQ(rows[t].size(), 26u) << t;
    EXPECT_EQ(rows[t].front(), "01");
    EXPECT_EQ(rows[t].back(), "26");
  }
  for (const char* t : {"zpxj31", "zpfj31"})
    EXPECT_EQ(rows[t], (std::vector<std::string>{"01", "02", "03", "04"}));

  dbf::Table reg = model::openTable(inst, "bhzjjzp1");
  std::vector<std::string> listed;
  reg.forEachLive(
      [&](std::size_t r) { listed.emplace_back(text::trim(reg.text(r, reg.field("tabcode")))); });
  // Only presence is tested: further entries in the register would pass, and the cover zpz11 is
  // not asked for.
  for (const char* t :
       {"zpxj11", "zpxj21", "zpxj31", "zpfj11", "zpfj21", "zpfj31", "zpz21", "zpz31"})
    EXPECT_NE(std::find(listed.begin(), listed.end(), t), listed.end()) << t;
  // the summary tables are installed empty beside the base tables
  EXPECT_EQ(model::openTable(inst, "zpz21").size(), 0u);
}

// School codes have ten digits and training codes twelve, but the same calls serve both. The
// county level is "5" in one edition and "6" in the other, and both mean depth 3.
TEST(CodeScheme, BothEditionsThroughTheSameRules) {
  struct Case {
    model::Edition e;
    const char* school;
    const char* area;
    const char* county;
    const char* level;
  } cases[] = {{model::Edition::School, "1101050001", "1101050000", "1101050000", "5"},
               {model::Edition::Training, "110105000001", "110105000000", "110105000000", "6"}};
  for (const Case& c : cases) {
    const model::CodeScheme& s = model::codeScheme(c.e);
    SCOPED_TRACE(c.level);
    EXPECT_FALSE(s.namesArea(c.school));
    EXPECT_TRUE(s.namesArea(c.area));
    EXPECT_EQ(s.areaOf(c.school, 3), c.county);
    // Depth 0 keeps nothing of the code, so any school leads to the country's code.
    EXPECT_EQ(s.areaOf(c.school, 0), s.country());
    EXPECT_EQ(s.country().size(), s.codeWidth);
    EXPECT_EQ(s.depthOf(c.level), 3);
    // Each edition is asked for the other's county level, which it must refuse with -1 and not
    // take for a depth of its own.
    EXPECT_EQ(s.depthOf(c.e == model::Edition::School ? "6" : "5"), -1);
    model::AreaFilter f(c.level, c.county, c.e);
    EXPECT_TRUE(f.selects(c.school));
    EXPECT_EQ(f.codeWidth(), s.codeWidth);
  }
  // a training unit code ends in "000"; an institution code only in its serial
  EXPECT_TRUE(model::codeScheme(model::Edition::Training).namesArea("110105001000"));
  EXPECT_FALSE(model::codeScheme(model::Edition::School).namesArea("1101050100"));
}

}  // namespace
}  // namespace velm::training::test
