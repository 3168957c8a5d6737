// Whole numbers written straight into a cell must be the bytes the table's number setter writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "core/dbf/decimal.h"
#include "core/transcribe/row_copy.h"

namespace velm::transcribe {
namespace {

// Runs each value at each width through Decimal's format with no decimals and through wholeNumber,
// with the former's verdict and text as the expected result.
TEST(WholeNumber, WritesWhatFormattingWritesAndRefusesWhatDoesNotFit) {
  // Lengths sit on the edges of the widths below: 999999999999 and -99999999999 both take 12
  // characters, the sign counting as one, 1000000000000 takes 13, and the int64 minimum takes
  // exactly 20.
  const std::int64_t values[] = {0,
                                 1,
                                 -1,
                                 9,
                                 10,
                                 -10,
                                 123456789012,
                                 999999999999,
                                 -99999999999,
                                 1000000000000,
                                 std::numeric_limits<std::int64_t>::max(),
                                 std::numeric_limits<std::int64_t>::min()};
  for (const std::int64_t v : values)
    for (const std::size_t width : {1u, 2u, 5u, 12u, 20u}) {
      SCOPED_TRACE(std::to_string(v) + " in " + std::to_string(width));
      std::string formatted;
      const bool fits = dbf::Decimal(v, 0).format(static_cast<int>(width), 0, formatted);
      std::string cell(width, ' ');
      EXPECT_EQ(wholeNumber(v, cell.data(), width), fits);
      // A refusal must leave the cell's blanks untouched, so a partly written number fails here
      // even when the returned verdict is right.
      EXPECT_EQ(cell, fits ? formatted : std::string(width, ' '));
    }
}

}  // namespace
}  // namespace velm::transcribe
