#pragma once
// The rule by which one figure of a school is compared between last year and this year, in
// both year-on-year formats and the training comparison alike.
#include <cstdint>

#include "core/dbf/decimal.h"

namespace velm::history {

// One figure of both years as compared and shown. A zero on either side is taken as 1, so a
// school that starts or stops reporting a figure shows a rate instead of a division by zero;
// against a figure strictly between 0 and 1 a zero is taken as 0.01 instead, so that a rise
// never shows as a fall (0 -> 0.5 is +4900 %, not -50 %).
struct YearComparison {
  dbf::Decimal thisYear;    // c, replaced
  dbf::Decimal lastYear;    // h, replaced
  dbf::Decimal difference;  // c - h, exact

  // (c - h) / h * 100 at `decimals` decimals, rounded half away from zero.
  dbf::Decimal rate(int decimals) const;
  // Whether the growth reaches a threshold in percent, rises and falls alike:
  // |c - h| * 100 >= threshold * |h|, exact.
  bool reaches(std::int64_t thresholdPercent) const;
};

YearComparison compareYears(dbf::Decimal thisYear, dbf::Decimal lastYear);

}  // namespace velm::history
