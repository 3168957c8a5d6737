#include "core/history/rate.h"

namespace velm::history {
namespace {

using dbf::Decimal;

// What a zero is taken as against the other year's figure.
Decimal zeroAgainst(Decimal other) {
  const Decimal one = Decimal::fromInt(1);
  return other > Decimal() && other < one ? Decimal(1, 2) : one;
}

Decimal absolute(Decimal d) { return d < Decimal() ? -d : d; }

}  // namespace

YearComparison compareYears(Decimal c, Decimal h) {
  YearComparison out;
  out.thisYear = c.isZero() ? zeroAgainst(h) : c;
  out.lastYear = h.isZero() ? zeroAgainst(c) : h;
  out.difference = out.thisYear - out.lastYear;
  return out;
}

Decimal YearComparison::rate(int decimals) const {
  return Decimal::quotient(difference * 100, lastYear, decimals);
}

bool YearComparison::reaches(std::int64_t thresholdPercent) const {
  return compareProducts(absolute(difference), Decimal::fromInt(100), absolute(lastYear),
                         Decimal::fromInt(thresholdPercent)) >= 0;
}

}  // namespace velm::history
