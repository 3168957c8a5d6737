#include "core/dbf/decimal.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/base/error.h"
#include "core/base/text.h"

namespace velm::dbf {
namespace {

[[noreturn]] void overflow() { throw Error("数值超出范围"); }

std::int64_t mulPow10(std::int64_t v, int n) {
  std::int64_t r;
  if (n < 0 || n > Decimal::kMaxScale || __builtin_mul_overflow(v, kPow10[n], &r)) overflow();
  return r;
}

using Wide = __int128;

// v / d rounded half away from zero; d != 0.
Wide divRound(Wide v, Wide d) {
  Wide q = v / d, r = v % d;
  if (r < 0) r = -r;
  Wide ad = d < 0 ? -d : d;
  if (r * 2 >= ad) q += ((v < 0) != (d < 0)) ? -1 : 1;
  return q;
}

Decimal narrow(Wide units, int scale) {
  if (units > INT64_MAX || units < INT64_MIN) overflow();
  return Decimal(static_cast<std::int64_t>(units), scale);
}

// 10^n as a wide integer, n up to 36.
Wide widePow10(int n) {
  Wide p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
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
    if (c == '.') {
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
  if (!tryParse(s, d)) throw Error("数值格式错误: \"" + text::toUtf8(s) + "\"");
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
  if (r * 2 >= div)
    ++q;
  else if (r * 2 <= -div)
    --q;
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
  // toString's text, written from the end of a small buffer: no allocation but the cell's.
  Decimal d = *this;
  if (scale_ != decimals || decimals < 0 ||
      decimals > kMaxScale) {  // a sum mostly has its field's scale
    try {
      d = rescaled(decimals);
    } catch (const Error&) {
      return false;
    }
  }
  char buf[48];
  char* const end = buf + sizeof buf;
  char* p = end;
  std::uint64_t mag = d.units_ < 0 ? 0 - static_cast<std::uint64_t>(d.units_)
                                   : static_cast<std::uint64_t>(d.units_);
  for (int i = 0; i < decimals; ++i, mag /= 10) *--p = static_cast<char>('0' + mag % 10);
  if (decimals > 0) *--p = '.';
  do {
    *--p = static_cast<char>('0' + mag % 10);
    mag /= 10;
  } while (mag);
  if (d.units_ < 0) *--p = '-';
  auto len = static_cast<int>(end - p);
  if (len > width) {
    // A value below one may drop its leading zero ("0.5" as ".5"), as other programs do.
    if (len - 1 == width && len >= 2 && p[0] == '0' && p[1] == '.') {
      ++p;
    } else if (len - 1 == width && len >= 3 && p[0] == '-' && p[1] == '0' && p[2] == '.') {
      p[1] = '-';
      ++p;
    } else {
      return false;
    }
    --len;
  }
  out.resize(static_cast<std::size_t>(width));
  std::memset(out.data(), ' ', static_cast<std::size_t>(width - len));
  std::memcpy(out.data() + (width - len), p, static_cast<std::size_t>(len));
  return true;
}

Decimal operator+(Decimal a, Decimal b) {
  int sc = a.scale_ > b.scale_ ? a.scale_ : b.scale_;
  std::int64_t x = mulPow10(a.units_, sc - a.scale_), y = mulPow10(b.units_, sc - b.scale_), r;
  if (__builtin_add_overflow(x, y, &r)) overflow();
  return Decimal(r, sc);
}

Decimal operator-(Decimal a, Decimal b) { return a + (-b); }

Decimal operator*(Decimal a, Decimal b) {
  Wide p = static_cast<Wide>(a.units_) * b.units_;  // at most 2^126: never overflows
  int scale = a.scale_ + b.scale_;
  if (scale > Decimal::kMaxScale) {
    p = divRound(p, widePow10(scale - Decimal::kMaxScale));
    scale = Decimal::kMaxScale;
  }
  return narrow(p, scale);
}

Decimal operator*(Decimal a, std::int64_t k) { return a * Decimal(k, 0); }

Decimal Decimal::dividedBy(std::int64_t divisor, int scale) const {
  return quotient(*this, Decimal(divisor, 0), scale);
}

Decimal Decimal::quotient(Decimal a, Decimal b, int scale) {
  if (scale < 0 || scale > kMaxScale) overflow();
  if (b.units_ == 0) throw Error("除数为零");
  // a.units / 10^sa / (b.units / 10^sb) at 10^-scale: a.units * 10^(scale + sb - sa) / b.units.
  const int e = scale + b.scale_ - a.scale_;
  Wide num = a.units_, den = b.units_;
  if (e >= 0) {
    // |a.units| < 2^63 and 10^e <= 10^36 < 2^120 would overflow together; check first.
    const Wide p = widePow10(e);
    if (num != 0 && (num > 0 ? num : -num) > (static_cast<Wide>(1) << 125) / p) overflow();
    num *= p;
  } else {
    den *= widePow10(-e);  // -e <= 18: |den| < 2^63 * 10^18 < 2^123
  }
  return narrow(divRound(num, den), scale);
}

int compareProducts(Decimal a, Decimal p, Decimal b, Decimal q) {
  // Both products as integers over 10^(sa + sp) and 10^(sb + sq); bring them to one scale.
  // Products are below 2^126 and scales at most 36, so compare through long division steps
  // rather than multiplying further: the signs first, then the magnitudes.
  const Wide x = static_cast<Wide>(a.units_) * p.units_;
  const Wide y = static_cast<Wide>(b.units_) * q.units_;
  const int sx = a.scale_ + p.scale_, sy = b.scale_ + q.scale_;
  const int sgx = x > 0 ? 1 : x < 0 ? -1 : 0, sgy = y > 0 ? 1 : y < 0 ? -1 : 0;
  if (sgx != sgy) return sgx < sgy ? -1 : 1;
  if (sgx == 0) return 0;
  Wide mx = x < 0 ? -x : x, my = y < 0 ? -y : y;
  // Compare mx / 10^sx with my / 10^sy: scale the one with fewer decimals up while it fits,
  // then compare whole parts and remainders.
  int d = sx - sy;
  Wide* up = d > 0 ? &my : &mx;
  int n = d > 0 ? d : -d;
  const Wide limit = (static_cast<Wide>(1) << 126) / 10;
  while (n > 0 && *up <= limit) {
    *up *= 10;
    --n;
  }
  int mag;
  if (n == 0) {
    mag = mx < my ? -1 : mx > my ? 1 : 0;
  } else {
    // The scaled-up side is already above 2^126 / 10 * 10^n; the other side, divided by
    // 10^n, decides.
    Wide& other = d > 0 ? mx : my;
    const Wide pw = widePow10(n);
    const Wide whole = other / pw, rest = other % pw;
    int c = whole < *up ? -1 : whole > *up ? 1 : (rest > 0 ? 1 : 0);
    mag = d > 0 ? c : -c;
  }
  return sgx > 0 ? mag : -mag;
}

int compare(Decimal a, Decimal b) {
  int sc = a.scale_ > b.scale_ ? a.scale_ : b.scale_;
  __int128 x = static_cast<__int128>(a.units_) * kPow10[sc - a.scale_];
  __int128 y = static_cast<__int128>(b.units_) * kPow10[sc - b.scale_];
  return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace velm::dbf
