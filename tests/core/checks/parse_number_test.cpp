// The row loop's number reader gives what the table engine's reader gives, refusals included.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/checks/compiled.h"
#include "core/checks/expr.h"

namespace velm::checks {
namespace {

TEST(ParseNumber, ReadsAsTheEnginesReader) {
  const std::string cases[] = {"",
                               "          ",
                               "        12",
                               "-12",
                               " -0",
                               "12.50",
                               ".5",
                               "-.5",
                               "12.",
                               "1.2.3",
                               "+5",
                               "12 ",
                               "1,234",
                               "-",
                               ".",
                               " - 3",
                               "  1e5",
                               std::string("\0\0 7", 4),
                               "123456789012345678",
                               "1234567890123456789",
                               "99999999999999999999",
                               "0.000000000000000001",
                               "9223372036854775807"};
  for (const std::string& c : cases) {
    dbf::Decimal fast, engine;
    const bool a = parseNumber(c, fast), b = dbf::Decimal::tryParse(c, engine);
    EXPECT_EQ(a, b) << "[" << c << "]";
    if (a && b) {
      EXPECT_EQ(fast.units(), engine.units()) << "[" << c << "]";
      EXPECT_EQ(fast.scale(), engine.scale()) << "[" << c << "]";
    }
  }
}

// Short fields of every shape near the digits' edges ('/' and ':' border '0' and '9'): the
// reader of up to eight digits at once gives what the engine's reader gives.
TEST(ParseNumber, ShortFieldsOfAnyShapeReadAsTheEnginesReader) {
  const std::string alphabet = " -.0189/:";
  std::uint64_t seed = 12345;
  for (int n = 0; n < 20000; ++n) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    std::string c;
    const std::size_t width = 1 + (seed >> 60) % 10;
    for (std::size_t k = 0; k < width; ++k) c += alphabet[(seed >> (4 * k)) % alphabet.size()];
    dbf::Decimal fast, engine;
    const bool a = parseNumber(c, fast), b = dbf::Decimal::tryParse(c, engine);
    ASSERT_EQ(a, b) << "[" << c << "]";
    if (a) {
      ASSERT_EQ(fast.units(), engine.units()) << "[" << c << "]";
      ASSERT_EQ(fast.scale(), engine.scale()) << "[" << c << "]";
    }
  }
}

// Read at a field's decimals the compiled rules' reader gives the same value (blanks: zero at
// the field's decimals), refusals included.
TEST(ParseNumber, AtTheFieldsDecimalsReadsTheSameValue) {
  const std::string cases[] = {"",
                               "        12",
                               "     -12",
                               "   12.50",
                               "  -12.50",
                               "    1.5",
                               "   -0.00",
                               "1234567.89",
                               "     .50",
                               "   12.5 ",
                               " 1,234.00",
                               "      - 3",
                               "  1e5",
                               "12.345",
                               "12345678901234567.8",
                               "1234567890123456789",
                               "99999999999999.9999"};
  for (const std::string& c : cases)
    for (int decimals : {0, 1, 2, 4}) {
      dbf::Decimal fast, engine;
      const bool a = readNumber(c.data(), static_cast<std::uint32_t>(c.size()), decimals, fast);
      const bool b = dbf::Decimal::tryParse(c, engine);
      EXPECT_EQ(a, b) << "[" << c << "] " << decimals;
      if (a && b) {
        EXPECT_EQ(compare(fast, engine), 0) << "[" << c << "] " << decimals;
      }
    }
}

}  // namespace
}  // namespace velm::checks
