// The row loop's number reader gives what the table engine's reader gives, refusals included.
#include <gtest/gtest.h>

#include <string>

#include "checks/expr.h"

namespace velm::checks {
namespace {

TEST(ParseNumber, ReadsAsTheEnginesReader) {
  const std::string cases[] = {"", "          ", "        12", "-12", " -0", "12.50", ".5", "-.5", "12.", "1.2.3",
                               "+5", "12 ", "1,234", "-", ".", " - 3", "  1e5", std::string("\0\0 7", 4),
                               "123456789012345678", "1234567890123456789", "99999999999999999999",
                               "0.000000000000000001", "9223372036854775807"};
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

}  // namespace
}  // namespace velm::checks
