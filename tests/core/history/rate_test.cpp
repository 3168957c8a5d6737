#include "core/history/rate.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/error.h"

namespace velm::history {
namespace {

using dbf::Decimal;

struct RateCase {
  const char* name;
  const char *c, *h;                   // the figures as stored
  const char *shownC, *shownH, *diff;  // as compared
  const char* rate4;                   // rate at four decimals
  const char* rate0;                   // rate as a whole number
  std::int64_t threshold;
  bool reaches;
};

const RateCase kCases[] = {
    {"new figure", "5", "0", "5", "1", "4", "400.0000", "400", 400, true},
    {"figure gone", "0", "100", "1", "100", "-99", "-99.0000", "-99", 99, true},
    {"figure gone above threshold", "0", "100", "1", "100", "-99", "-99.0000", "-99", 100, false},
    {"both zero", "0", "0", "1", "1", "0", "0.0000", "0", 1, false},
    {"rise met exactly", "130", "100", "130", "100", "30", "30.0000", "30", 30, true},
    {"rise just missed", "129", "100", "129", "100", "29", "29.0000", "29", 30, false},
    {"fall met", "90", "100", "90", "100", "-10", "-10.0000", "-10", 10, true},
    {"decimals kept", "1234.5", "1000", "1234.5", "1000", "234.5", "23.4500", "23", 23, true},
    {"rounded half away from zero", "1", "3", "1", "3", "-2", "-66.6667", "-67", 66, true},
    {"zero against a small figure", "0.5", "0", "0.5", "0.01", "0.49", "4900.0000", "4900", 4900,
     true},
    {"small figure gone", "0", "0.25", "0.01", "0.25", "-0.24", "-96.0000", "-96", 97, false},
    // The shown rate rounds to 1, the exact rate stays below it.
    {"threshold exact, not rounded", "100.5", "100", "100.5", "100", "0.5", "0.5000", "1", 1,
     false},
};

Decimal d(const char* s) { return Decimal::parse(s); }

TEST(YearComparison, RuleCases) {
  for (const RateCase& k : kCases) {
    SCOPED_TRACE(k.name);
    const YearComparison y = compareYears(d(k.c), d(k.h));
    EXPECT_EQ(y.thisYear, d(k.shownC));
    EXPECT_EQ(y.lastYear, d(k.shownH));
    EXPECT_EQ(y.difference, d(k.diff));
    EXPECT_EQ(y.rate(4).toString(4), k.rate4);
    EXPECT_EQ(y.rate(0).toString(0), k.rate0);
    EXPECT_EQ(y.reaches(k.threshold), k.reaches);
  }
}

// The value as text, or how it failed.
template <class F>
std::string shownOrError(F f) {
  try {
    return f();
  } catch (const Error& e) {
    return e.what();
  }
}

// The rate is the exact quotient (c - h) * 100 / h, rounded half away from zero, whatever the
// signs, scales and sizes of the figures; a rate too large for an exact number is refused.
TEST(YearComparison, RateIsTheExactQuotient) {
  const char* figures[] = {"1",
                           "3",
                           "7",
                           "-7",
                           "8",
                           "-16",
                           "0.5",
                           "2.25",
                           "-0.33",
                           "999999",
                           "1234567.89",
                           "999999999999",
                           "-1000000000001",
                           "123456789012345"};
  for (const char* c : figures)
    for (const char* h : figures) {
      const YearComparison y = compareYears(d(c), d(h));
      for (int decimals = 0; decimals <= 6; ++decimals) {
        SCOPED_TRACE(std::string(c) + " against " + h + " at " + std::to_string(decimals));
        EXPECT_EQ(
            shownOrError([&] { return y.rate(decimals).toString(decimals); }), shownOrError([&] {
              return Decimal::quotient(y.difference * 100, y.lastYear, decimals).toString(decimals);
            }));
      }
    }
}

}  // namespace
}  // namespace velm::history
