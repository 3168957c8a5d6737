/*
 * Checks which codes an area filter lets through, first with level, area and edition given
 * directly, then with the values read from the settings tables. The level decides how much of the
 * area's code must agree with the start of the tested code. A filter without a usable area must
 * select nothing, so that a missing setting cannot widen a run to all data.
 */
#include "core/model/area_filter.h"

#include <gtest/gtest.h>

#include "core/model/flags.h"
#include "core/model/installer.h"
#include "core/test_support.h"

namespace velm::model {
namespace {

// At level 3 the first four digits count, so 1101000000 takes 1101050001 and not 1102050001; at
// level 4 six count, so 1101060001 falls outside 1101050000. Two cases pair a blank area with
// codes that begin with blanks, which a plain prefix comparison would accept.
TEST(AreaFilter, SelectsTheAreaAndNothingForABlankOrShortOne) {
  struct Case {
    const char* level;
    const char* area;
    Edition edition;
    const char* code;
    bool selected;
  } cases[] = {
      {"1", "", Edition::School, "6501010001", true},
      {"2", "1100000000", Edition::School, "1101050001", true},
      {"2", "1100000000", Edition::School, "1201050001", false},
      {"3", "1101000000", Edition::School, "1101050001", true},
      {"3", "1101000000", Edition::School, "1102050001", false},
      {"4", "1101050000", Edition::School, "1101050001", true},
      {"4", "1101050000", Edition::School, "1101060001", false},
      {"5", "1101050000", Edition::School, "1101050001", true},
      {"6", "110105000000", Edition::Training, "110105001000", true},
      {"6", "110105000000", Edition::Training, "110106001000", false},
      // Blank and short areas below country level select nothing, never everything.
      {"4", "", Edition::School, "1101050001", false},
      {"4", "    ", Edition::School, "    050001", false},
      {"4", "1101", Edition::School, "1101050001", false},
      {"3", "", Edition::School, "", false},
      {"2", " ", Edition::School, " 101050001", false},
      // A level the edition lacks, or none at all, selects nothing.
      {"6", "1101050000", Edition::School, "1101050001", false},
      {"5", "110105000000", Edition::Training, "110105001000", false},
      {"", "", Edition::School, "1101050001", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AreaFilter(c.level, c.area, c.edition).selects(c.code), c.selected)
        << c.level << " [" << c.area << "] " << c.code;
  EXPECT_TRUE(AreaFilter::everything().selects(""));
  // An area too short for its level selects nothing here as well.
  EXPECT_FALSE(AreaFilter::within(3, "").selects("1101050001"));
  EXPECT_TRUE(AreaFilter::within(1, "11").selects("1101050001"));
}

TEST(AreaFilter, FromSettingsTakesTheLevelsOwnArea) {
  test::TempDir dir;
  Installation inst{dir.path()};
  install(inst);
  writeFlags(inst, "flag1",
             {{"level1", "4"}, {"dist1", "1100000000"}, {"dist2", "1101000000"}, {"dist3", ""}});
  // The county is blank: its province and prefecture do not stand in for it.
  EXPECT_FALSE(AreaFilter::fromSettings(inst).selects("1101050001"));
  // Only dist3 is written; the level set before stays in force.
  writeFlags(inst, "flag1", {{"dist3", "1101050000"}});
  EXPECT_TRUE(AreaFilter::fromSettings(inst).selects("1101050001"));
  EXPECT_FALSE(AreaFilter::fromSettings(inst).selects("1101060001"));
  // The training edition has its own settings table and codes of twelve digits, so the values in
  // flag1 play no part.
  writeFlags(inst, "flagzp1", {{"level1", "6"}, {"dist3", "110105000000"}});
  const AreaFilter training = AreaFilter::fromSettings(inst, Edition::Training);
  EXPECT_TRUE(training.selects("110105001000"));
  EXPECT_EQ(training.codeWidth(), 12u);
}

}  // namespace
}  // namespace velm::model
