/*
 * Checks the survey year, the stored application settings and the search for a calculator program.
 */
#include "core/model/tools.h"

#include <gtest/gtest.h>

#include "core/model/app_settings.h"
#include "core/model/flags.h"
#include "core/model/installer.h"
#include "core/test_support.h"

namespace velm::model {
namespace {

TEST(Tools, SurveyYearStoresTheFollowingYear) {
  EXPECT_EQ(followingYear("2026"), "2027");
  // An empty year counts as zero, and the result is set right in four characters.
  EXPECT_EQ(followingYear(""), "   1");
  EXPECT_EQ(followingYear("9999"), "0000");  // the four characters of 10000 that fit
  test::TempDir dir;
  Installation inst(dir.path());
  install(inst);
  storeSurveyYear(inst, "2025");
  EXPECT_EQ(readFlag(inst, "year1", "year1"), "2025");
  EXPECT_EQ(readFlag(inst, "year1", "year2"), "2026");
}

TEST(Tools, SettingsPersistAndTheCalculatorSettingWins) {
  test::TempDir dir;
  Installation inst(dir.path());
  install(inst);
  AppSettings s(inst);
  s.set(AppSettings::kWebLink, "https://example.org/");
  s.save();
  // A new AppSettings object has to read what was saved, so this checks the stored value and not
  // the one held in s.
  EXPECT_EQ(AppSettings(inst).get(AppSettings::kWebLink), "https://example.org/");
  // The second argument is the answer for a setting that was never stored.
  EXPECT_EQ(AppSettings(inst).get(AppSettings::kPrinter, "none"), "none");
  // A configured path is returned as it stands if it exists; the next case shows that a wrong one
  // yields nothing.
  EXPECT_EQ(findCalculator("/bin/sh"), std::optional<std::string>("/bin/sh"));
  EXPECT_FALSE(findCalculator("/nonexistent/calc").has_value());
}

}  // namespace
}  // namespace velm::model
