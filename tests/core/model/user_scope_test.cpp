/*
 * Checks how the stored level code and areas become the user's scope, and how long that scope
 * stays fixed. levelOf translates a code according to the edition, and RunContext takes the scope
 * from flag1 and keeps it for its own lifetime. A later change of the flags is seen only by a new
 * context.
 */
#include "core/model/user_scope.h"

#include <gtest/gtest.h>

#include "core/model/flags.h"
#include "core/model/installer.h"
#include "core/model/run_context.h"
#include "core/test_support.h"

namespace velm::model {
namespace {

TEST(UserScope, LevelCodesOfEachEdition) {
  // The lowest level has code 5 in the school edition and 6 in the training edition; each code is
  // Unknown in the other, as is a blank. Depth counts the area levels in use, so a school has the
  // same 3 as its county, and Unknown gives -1.
  struct Case {
    const char* code;
    Edition edition;
    Level level;
    int depth;
  } cases[] = {
      {"1", Edition::School, Level::Country, 0},    {"2", Edition::Training, Level::Province, 1},
      {"3", Edition::School, Level::Prefecture, 2}, {"4", Edition::Training, Level::County, 3},
      {"5", Edition::School, Level::School, 3},     {"6", Edition::Training, Level::Institution, 3},
      {"6", Edition::School, Level::Unknown, -1},   {"5", Edition::Training, Level::Unknown, -1},
      {" ", Edition::School, Level::Unknown, -1},
  };
  for (const Case& c : cases) {
    UserScope s;
    s.edition = c.edition;
    s.level = levelOf(c.code, c.edition);
    EXPECT_EQ(s.level, c.level) << c.code;
    EXPECT_EQ(s.depth(), c.depth) << c.code;
  }
}

TEST(UserScope, ReadOnceForTheRun) {
  test::TempDir dir;
  Installation inst{dir.path()};
  install(inst);
  writeFlags(inst, "flag1",
             {{"level1", "4"},
              {"dist1", "1100000000"},
              {"dist2", "1101000000"},
              {"dist3", "1101050000"},
              {"distna3", "x"},
              {"xxdm", "1101050001"}});
  RunContext run(inst);
  const UserScope& s = run.scope();
  EXPECT_EQ(s.level, Level::County);
  EXPECT_EQ(s.ownArea(), "1101050000");
  EXPECT_EQ(s.school, "1101050001");
  // At county level the filter goes by area, not by the user's own school: 1101050002 shares
  // 110105 with the county and passes, 1101060001 does not.
  EXPECT_TRUE(s.areaFilter().selects("1101050002"));
  EXPECT_FALSE(s.areaFilter().selects("1101060001"));
  // A setting changed during the run counts from the next run.
  writeFlags(inst, "flag1", {{"level1", "2"}});
  // The table now says level 2, but this context still answers with the county it read before.
  EXPECT_EQ(run.scope().level, Level::County);
  EXPECT_EQ(RunContext(inst).scope().level, Level::Province);
}

}  // namespace
}  // namespace velm::model
