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

constexpr std::int64_t kSmall = 1000000000000LL;  // 10^12

}  // namespace

YearComparison compareYears(Decimal c, Decimal h) {
  YearComparison out;
  out.thisYear = c.isZero() ? zeroAgainst(h) : c;
  out.lastYear = h.isZero() ? zeroAgainst(c) : h;
  out.difference = out.thisYear - out.lastYear;
  return out;
}

Decimal YearComparison::rate(int decimals) const {
  // Both figures at one scale and small, as nearly all are: the same quotient in 64 bits,
  // |difference| * 100 * 10^decimals staying below 10^18.
  const std::int64_t d = difference.units(), h = lastYear.units();
  if (difference.scale() == lastYear.scale() && decimals >= 0 && decimals <= 4 && h != 0 &&
      d <= kSmall && d >= -kSmall) {
    const std::int64_t num = d * 100 * dbf::kPow10[decimals];
    std::int64_t q = num / h;
    const std::int64_t r = num % h;
    if ((r < 0 ? -r : r) * 2 >= (h < 0 ? -h : h)) q += (num < 0) != (h < 0) ? -1 : 1;
    return Decimal(q, decimals);
  }
  return Decimal::quotient(difference * 100, lastYear, decimals);
}

bool YearComparison::reaches(std::int64_t thresholdPercent) const {
  return compareProducts(absolute(difference), Decimal::fromInt(100), absolute(lastYear),
                         Decimal::fromInt(thresholdPercent)) >= 0;
}

}  // namespace velm::history
