#pragma once
// Exact decimal numbers as numeric fields hold them: an integer count of units of 10^-scale.
// Sums of fields with decimals never drift, as binary floating point would.
#include <cstdint>
#include <string>
#include <string_view>

namespace velm::dbf {

// Powers of ten 10^0 .. 10^18: the scales of exact numbers.
inline constexpr std::int64_t kPow10[] = {1LL,
                                          10LL,
                                          100LL,
                                          1000LL,
                                          10000LL,
                                          100000LL,
                                          1000000LL,
                                          10000000LL,
                                          100000000LL,
                                          1000000000LL,
                                          10000000000LL,
                                          100000000000LL,
                                          1000000000000LL,
                                          10000000000000LL,
                                          100000000000000LL,
                                          1000000000000000LL,
                                          10000000000000000LL,
                                          100000000000000000LL,
                                          1000000000000000000LL};

class Decimal {
 public:
  static constexpr int kMaxScale = 18;

  constexpr Decimal() = default;
  constexpr Decimal(std::int64_t units, int scale) : units_(units), scale_(scale) {}
  static constexpr Decimal fromInt(std::int64_t v) { return Decimal(v, 0); }
  // Parses "  -12.50"; blanks alone are zero. Only a full stop separates the decimals: a comma
  // ("1,234") is refused, never read as a decimal point, so a thousands separator from a
  // spreadsheet or a typed cell never turns into a fraction. Throws velm::Error on anything
  // else.
  static Decimal parse(std::string_view text);
  // Like parse, but returns false instead of throwing.
  static bool tryParse(std::string_view text, Decimal& out);
  // Rounds half away from zero to the given number of decimals.
  static Decimal fromDouble(double v, int scale);

  std::int64_t units() const { return units_; }
  int scale() const { return scale_; }
  bool isZero() const { return units_ == 0; }
  double toDouble() const;
  // Whole part, truncated toward zero.
  std::int64_t toInt() const;

  // Same value at another scale, rounding half away from zero when decimals are dropped.
  // Throws velm::Error on overflow.
  Decimal rescaled(int scale) const;

  // Plain text with exactly `decimals` decimals ("12.50", "-3", "0.05").
  std::string toString(int decimals) const;
  // Plain text at the value's own scale.
  std::string toString() const { return toString(scale_); }
  // Right-aligned in `width` characters with `decimals` decimals, as a numeric field holds it.
  // Returns false when the value does not fit.
  bool format(int width, int decimals, std::string& out) const;

  // Exact products: the scale is the sum of the scales (cut to kMaxScale, rounding half away
  // from zero). Throw velm::Error on overflow.
  friend Decimal operator*(Decimal a, Decimal b);
  friend Decimal operator*(Decimal a, std::int64_t k);
  // The quotient by an integer, or by another decimal, at `scale` decimals, rounded half away
  // from zero (a rate cut to its field's decimals). Throws velm::Error on a zero divisor or
  // overflow.
  Decimal dividedBy(std::int64_t divisor, int scale) const;
  static Decimal quotient(Decimal dividend, Decimal divisor, int scale);
  // Compares a * p with b * q exactly, without overflow: the check rules' "x > 0.2 * T" and
  // "60 % of T" as compareProducts(x, 1, T, Decimal(2, 1)) and (x, 100, T, 60).
  friend int compareProducts(Decimal a, Decimal p, Decimal b, Decimal q);

  friend Decimal operator+(Decimal a, Decimal b);
  friend Decimal operator-(Decimal a, Decimal b);
  Decimal operator-() const { return Decimal(-units_, scale_); }
  Decimal& operator+=(Decimal b) { return *this = *this + b; }
  Decimal& operator-=(Decimal b) { return *this = *this - b; }
  friend int compare(Decimal a, Decimal b);
  friend bool operator==(Decimal a, Decimal b) { return compare(a, b) == 0; }
  friend bool operator<(Decimal a, Decimal b) { return compare(a, b) < 0; }
  friend bool operator>(Decimal a, Decimal b) { return compare(a, b) > 0; }
  friend bool operator<=(Decimal a, Decimal b) { return compare(a, b) <= 0; }
  friend bool operator>=(Decimal a, Decimal b) { return compare(a, b) >= 0; }

 private:
  std::int64_t units_ = 0;
  int scale_ = 0;
};

}  // namespace velm::dbf
