#include "dbf/decimal.h"

#include <cmath>
#include <cstdio>

#include "base/error.h"

namespace velm::dbf {
namespace {

constexpr std::int64_t kPow10[] = {1,
                                   10,
                                   100,
                                   1000,
                                   10000,
                                   100000,
                                   1000000,
                                   10000000,
                                   100000000,
                                   1000000000,
                                   10000000000LL,
                                   100000000000LL,
                                   1000000000000LL,
                                   10000000000000LL,
                                   100000000000000LL,
                                   1000000000000000LL,
                                   10000000000000000LL,
                                   100000000000000000LL,
                                   1000000000000000000LL};

[[noreturn]] void overflow() { throw Error("数值超出范围"); }

std::int64_t mulPow10(std::int64_t v, int n) {
  std::int64_t r;
  if (n < 0 || n > Decimal::kMaxScale || __builtin_mul_overflow(v, kPow10[n], &r)) overflow();
  return r;
}

}  // namespace

bool Decimal::tryParse(std::string_view s, Decimal& out) {
  std::size_t i = 0, n = s.size();
  while (i < n && (s[i] == ' ' || s[i] == '\0')) ++i;
  while (n > i && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  if (i == n) {
    out = Decimal();
    return true;
  }
  bool neg = false;
  if (s[i] == '-' || s[i] == '+') {
    neg = s[i] == '-';
    ++i;
  }
  std::int64_t units = 0;
  int scale = -1, digits = 0;
  for (; i < n; ++i) {
    char c = s[i];
    if (c == '.' || c == ',') {
      if (scale >= 0) return false;
      scale = 0;
      continue;
    }
    if (c < '0' || c > '9') return false;
    if (__builtin_mul_overflow(units, 10, &units) || __builtin_add_overflow(units, c - '0', &units))
      return false;
    ++digits;
    if (scale >= 0 && ++scale > kMaxScale) return false;
  }
  if (digits == 0) return false;
  out = Decimal(neg ? -units : units, scale < 0 ? 0 : scale);
  return true;
}

Decimal Decimal::parse(std::string_view s) {
  Decimal d;
  if (!tryParse(s, d)) throw Error("数值格式错误: \"" + std::string(s) + "\"");
  return d;
}

Decimal Decimal::fromDouble(double v, int scale) {
  if (scale < 0 || scale > kMaxScale || !std::isfinite(v)) overflow();
  double scaled = std::round(v * static_cast<double>(kPow10[scale]));
  if (std::fabs(scaled) >= 9.2e18) overflow();
  return Decimal(static_cast<std::int64_t>(scaled), scale);
}

double Decimal::toDouble() const {
  return static_cast<double>(units_) / static_cast<double>(kPow10[scale_]);
}

std::int64_t Decimal::toInt() const { return units_ / kPow10[scale_]; }

Decimal Decimal::rescaled(int scale) const {
  if (scale < 0 || scale > kMaxScale) overflow();
  if (scale == scale_) return *this;
  if (scale > scale_) return Decimal(mulPow10(units_, scale - scale_), scale);
  std::int64_t div = kPow10[scale_ - scale];
  std::int64_t q = units_ / div, r = units_ % div;
  if (r * 2 >= div) ++q;
  else if (r * 2 <= -div) --q;
  return Decimal(q, scale);
}

std::string Decimal::toString(int decimals) const {
  Decimal d = rescaled(decimals);
  std::uint64_t mag = d.units_ < 0 ? 0 - static_cast<std::uint64_t>(d.units_)
                                    : static_cast<std::uint64_t>(d.units_);
  std::string digits = std::to_string(mag);
  if (decimals > 0) {
    if (static_cast<int>(digits.size()) <= decimals)
      digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<std::size_t>(decimals), 1, '.');
  }
  if (d.units_ < 0) digits.insert(0, 1, '-');
  return digits;
}

bool Decimal::format(int width, int decimals, std::string& out) const {
  std::string s;
  try {
    s = toString(decimals);
  } catch (const Error&) {
    return false;
  }
  if (static_cast<int>(s.size()) > width) {
    // A value below one may drop its leading zero ("0.5" as ".5"), as other programs do.
    if (s.size() >= 2 && s[0] == '0' && s[1] == '.' && static_cast<int>(s.size()) - 1 == width)
      s.erase(0, 1);
    else if (s.size() >= 3 && s[0] == '-' && s[1] == '0' && s[2] == '.' &&
             static_cast<int>(s.size()) - 1 == width)
      s.erase(1, 1);
    else
      return false;
  }
  out.assign(static_cast<std::size_t>(width) - s.size(), ' ');
  out += s;
  return true;
}

Decimal operator+(Decimal a, Decimal b) {
  int sc = a.scale_ > b.scale_ ? a.scale_ : b.scale_;
  std::int64_t x = mulPow10(a.units_, sc - a.scale_), y = mulPow10(b.units_, sc - b.scale_), r;
  if (__builtin_add_overflow(x, y, &r)) overflow();
  return Decimal(r, sc);
}

Decimal operator-(Decimal a, Decimal b) { return a + (-b); }

int compare(Decimal a, Decimal b) {
  int sc = a.scale_ > b.scale_ ? a.scale_ : b.scale_;
  __int128 x = static_cast<__int128>(a.units_) * kPow10[sc - a.scale_];
  __int128 y = static_cast<__int128>(b.units_) * kPow10[sc - b.scale_];
  return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace velm::dbf
