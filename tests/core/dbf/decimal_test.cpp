/*
 * Pins down Decimal through its public calls: parsing, cell formatting, arithmetic with rounding,
 * and comparison of products. Formatting is checked against a slower reference built on toString,
 * over edge values and seeded random ones; the other tests compare with results written out by
 * hand. The tests share only the parsing shorthand and no state, so they can run in any order.
 */
#include "core/dbf/decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "core/base/error.h"

namespace velm::dbf {
namespace {

Decimal d(const char* s) { return Decimal::parse(s); }

TEST(DecimalNumbers, ACommaIsNeverADecimalPoint) {
  // A thousands separator from a spreadsheet or a typed cell is refused, not read as 1.234.
  for (const char* s : {"1,234", "1,5", ",5", "1,234.5", "12,"}) {
    Decimal out;
    EXPECT_FALSE(Decimal::tryParse(s, out)) << s;
    EXPECT_THROW(Decimal::parse(s), Error) << s;
  }
  // The constructor takes units and then scale: 12345 units at scale 1 are 1234.5.
  EXPECT_EQ(d("1234.5"), Decimal(12345, 1));
}

// A cell is toString's text right-aligned; a value below one may drop its leading zero to fit.
TEST(DecimalNumbers, AFormattedCellIsTheTextRightAligned) {
  // Returns false, leaving out untouched, when toString throws or the text cannot fit. At 2
  // decimals, 0.25 in width 3 becomes ".25" and -0.25 in width 4 becomes "-.25"; 1.25 in width 3
  // is refused.
  auto reference = [](Decimal v, int width, int decimals, std::string& out) {
    std::string s;
    try {
      s = v.toString(decimals);
    } catch (const Error&) {
      return false;
    }
    if (static_cast<int>(s.size()) > width) {
      // Dropping the zero gains one character, so a text two or more too long is refused at once.
      const bool drop = static_cast<int>(s.size()) - 1 == width;
      if (drop && s.size() >= 2 && s[0] == '0' && s[1] == '.')
        s.erase(0, 1);
      else if (drop && s.size() >= 3 && s[0] == '-' && s[1] == '0' && s[2] == '.')
        s.erase(1, 1);
      else
        return false;
    }
    // The text is no longer than width here, so the unsigned subtraction cannot wrap.
    out = std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
    return true;
  };
  // The fixed seed repeats the same cases on every run.
  std::mt19937_64 rng(3);
  const std::int64_t edges[] = {0,
                                1,
                                -1,
                                5,
                                -5,
                                9,
                                10,
                                99,
                                100,
                                12345,
                                -12345,
                                999999999999999999LL,
                                -999999999999999999LL,
                                INT64_MAX,
                                INT64_MIN + 1};
  for (int i = 0; i < 200000; ++i) {
    // The first 285 rounds pair each of the 15 edges with each scale from 0 to 18: round 17 takes
    // edges[2], -1, at scale 1. The literal 15 must follow the length of edges.
    std::int64_t units = i < 15 * 19 ? edges[i % 15] : static_cast<std::int64_t>(rng());
    // Full-range values rarely fit a narrow cell, so every third one is cut below 100000 in
    // magnitude; % keeps its sign.
    if (i >= 15 * 19 && i % 3 == 0) units %= 100000;
    const int scale = i < 15 * 19 ? i / 15 : static_cast<int>(rng() % 19);
    const int decimals = static_cast<int>(rng() % 19), width = 1 + static_cast<int>(rng() % 22);
    const Decimal v(units, scale);
    std::string want, got;
    const bool fits = reference(v, width, decimals, want);
    ASSERT_EQ(v.format(width, decimals, got), fits)
        << units << "e-" << scale << " " << width << "," << decimals;
    // The text is compared only when the value fits; what a refused format leaves in got is not
    // checked.
    if (fits) {
      ASSERT_EQ(got, want) << units << "e-" << scale << " " << width << "," << decimals;
    }
  }
}

TEST(DecimalNumbers, ExactProductsAndQuotients) {
  EXPECT_EQ((d("0.2") * d("37")).toString(), "7.4");
  EXPECT_EQ((d("1.25") * 3).toString(), "3.75");
  EXPECT_EQ((d("-0.5") * d("0.5")).toString(), "-0.25");
  // Scales beyond the maximum are cut, half away from zero.
  EXPECT_EQ((Decimal(5, 18) * Decimal(1, 1)).scale(), Decimal::kMaxScale);
  // The exact product is 5e-19, half a unit at scale 18, and rounds up to one unit.
  EXPECT_EQ(Decimal(5, 18) * Decimal(1, 1), Decimal(1, 18));
  EXPECT_THROW(Decimal::fromInt(INT64_MAX) * 2, Error);

  struct Case {
    const char* a;
    std::int64_t by;
    int scale;
    const char* out;
  } cases[] = {
      {"2", 3, 2, "0.67"},   {"1", 3, 2, "0.33"},    {"1", 8, 2, "0.13"},  // 0.125 up
      {"-1", 8, 2, "-0.13"}, {"5", -8, 2, "-0.63"},  {"7", 2, 0, "4"},     // 3.5 up
      {"-7", 2, 0, "-4"},    {"0.05", 2, 2, "0.03"}, {"10", 4, 1, "2.5"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(d(c.a).dividedBy(c.by, c.scale).toString(), c.out) << c.a << "/" << c.by;
  // 60/137 is 0.43795..., so rounding gives 0.4380 and the text keeps the trailing zero.
  EXPECT_EQ(Decimal::quotient(d("60"), d("137"), 4).toString(), "0.4380");
  EXPECT_EQ(Decimal::quotient(d("1.5"), d("0.25"), 1).toString(), "6.0");
  EXPECT_THROW(d("1").dividedBy(0, 2), Error);
}

TEST(DecimalNumbers, ComparisonOfScaledProducts) {
  // x against 0.2 * T, and x * 100 against 60 * T, exactly.
  EXPECT_EQ(compareProducts(d("20"), d("1"), d("100"), d("0.2")), 0);
  EXPECT_EQ(compareProducts(d("20.01"), d("1"), d("100"), d("0.2")), 1);
  EXPECT_EQ(compareProducts(d("19.99"), d("1"), d("100"), d("0.2")), -1);
  // 59 * 100 = 5900 against 99 * 60 = 5940.
  EXPECT_EQ(compareProducts(d("59"), d("100"), d("99"), d("60")), -1);
  EXPECT_EQ(compareProducts(d("-3"), d("1"), d("2"), d("1")), -1);
  EXPECT_EQ(compareProducts(d("0"), d("5"), d("0"), d("-5")), 0);
  // Products beyond 64 bits, and very different scales, still compare exactly.
  const Decimal big = Decimal::fromInt(INT64_MAX);
  // Both products are near 2^126 and differ by a factor of about 2^-63, too little for a double to
  // tell apart.
  EXPECT_EQ(compareProducts(big, big, big, Decimal(INT64_MAX - 1, 0)), 1);
  EXPECT_EQ(compareProducts(big, Decimal(1, 18), Decimal::fromInt(9), Decimal(1, 0)), 1);
  EXPECT_EQ(compareProducts(Decimal(1, 18), Decimal(1, 18), big, big), -1);
  // The units are equal on both sides, so the scales alone decide.
  EXPECT_EQ(compareProducts(big, big, Decimal(big.units(), 18), Decimal(big.units(), 18)), 1);
}

}  // namespace
}  // namespace velm::dbf
