#pragma once
// The small expression language of the check rules and the line templates built on it.
//
// An expression reads the checked row's fields (`x1`, `bh`, `zydm`), the register record of
// the school (`reg.bxlx`), the per-school sums (`S(r, c)`), the row found by the enclosing
// seek (`T.x16`), loop variables, numbers and 'texts'; it combines them with + - *, the
// comparisons = <> < <= > >=, and / or / not, and the functions of functions.h. Numbers are
// exact decimals; texts are GBK bytes; a text field reads as stored, blanks included.
// pick(NAME, k1, ..., kn) reads a parameter table of the rule set whose first n columns are
// texts and whose last is a number: the number of the row whose texts are k1..kn, 0 when no
// row has them.
//
// A template is fixed text with placeholders: {expr} inserts a text as it is or a number as a
// whole number; {%expr} inserts a number rounded half away from zero, right-aligned in ten
// characters (a longer one in full).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/dbf/decimal.h"

namespace velm::dbf {
class Table;
class Index;
}  // namespace velm::dbf

namespace velm::checks {

struct Value {
  enum class Kind : std::uint8_t { Num, Text, Bool };
  Kind kind = Kind::Num;
  bool b = false;
  dbf::Decimal n;
  std::string_view s;

  static Value num(dbf::Decimal d) {
    Value v;
    v.n = d;
    return v;
  }
  static Value text(std::string_view t) {
    Value v;
    v.kind = Kind::Text;
    v.s = t;
    return v;
  }
  static Value boolean(bool x) {
    Value v;
    v.kind = Kind::Bool;
    v.b = x;
    return v;
  }
};

// Exact product of two decimals (scales add; reduced to the largest scale the type holds).
dbf::Decimal multiply(dbf::Decimal a, dbf::Decimal b);
// a / b * 100 as a whole number rounded half away from zero; 0 when b is 0.
dbf::Decimal percent(dbf::Decimal a, dbf::Decimal b);
// The row code of two digits, "00" to "99", of a whole number; throws outside 0 to 99.
std::string_view twoDigitCode(int n);
// A number as a whole number, rounded half away from zero, without blanks.
std::string wholeNumber(dbf::Decimal d);
// The same right-aligned in ten characters; a longer number stays whole.
std::string paddedNumber(dbf::Decimal d);

// Sum and comparison of decimals with a fast path for the common case of one scale (whole
// numbers), falling back to the exact general forms.
inline dbf::Decimal addDecimals(dbf::Decimal a, dbf::Decimal b) {
  std::int64_t r;
  if (a.scale() == b.scale() && !__builtin_add_overflow(a.units(), b.units(), &r))
    return dbf::Decimal(r, a.scale());
  return a + b;
}
inline dbf::Decimal subtractDecimals(dbf::Decimal a, dbf::Decimal b) {
  std::int64_t r;
  if (a.scale() == b.scale() && !__builtin_sub_overflow(a.units(), b.units(), &r))
    return dbf::Decimal(r, a.scale());
  return a - b;
}
inline int compareDecimals(dbf::Decimal a, dbf::Decimal b) {
  if (a.scale() == b.scale()) return (a.units() > b.units()) - (a.units() < b.units());
  return compare(a, b);
}

// The blanks a field's bytes begin with. Right-aligned numbers are mostly blanks: eight at a
// time, the first other byte of a word found by its bits, the last bytes as the word that
// ends the field.
inline std::size_t leadingBlanks(const char* p, std::size_t n) {
  constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;
  auto firstOther = [](std::uint64_t x) {
    return static_cast<std::size_t>(__builtin_ctzll(x)) / 8;
  };
  std::size_t i = 0;
  if (n < 8) {
    while (i < n && p[i] == ' ') ++i;
    return i;
  }
  std::uint64_t w = 0;
  for (; i + 8 <= n; i += 8) {
    std::memcpy(&w, p + i, 8);
    if (w != kBlanks) return i + firstOther(w ^ kBlanks);
  }
  if (i == n) return n;
  // The bytes before i are blanks, so the word's first other byte lies at or after i.
  std::memcpy(&w, p + n - 8, 8);
  return w == kBlanks ? n : n - 8 + firstOther(w ^ kBlanks);
}

// A numeric field's bytes as a decimal, as Decimal::tryParse reads them; the common shape
// (blanks, an optional minus, up to 18 digits with at most one full stop) is read here without
// the general path.
inline bool parseNumber(std::string_view raw, dbf::Decimal& out) {
  const char* p = raw.data();
  const std::size_t n = raw.size();
  std::size_t i = leadingBlanks(p, n);
  if (i == n) {
    out = dbf::Decimal();
    return true;
  }
  const bool neg = p[i] == '-';
  if (neg) ++i;
  auto digit = [&](std::size_t k) { return static_cast<unsigned char>(p[k] - '0') < 10; };
  std::uint64_t u = 0;  // unsigned: more than 18 digits wrap harmlessly before they are refused
  const std::size_t first = i;
  for (; i < n && digit(i); ++i) u = u * 10 + static_cast<std::uint64_t>(p[i] - '0');
  std::size_t digits = i - first, scale = 0;
  if (i < n && p[i] == '.') {
    const std::size_t point = ++i;
    for (; i < n && digit(i); ++i) u = u * 10 + static_cast<std::uint64_t>(p[i] - '0');
    scale = i - point;
    digits += scale;
  }
  if (i != n || digits == 0 || digits > 18) return dbf::Decimal::tryParse(raw, out);
  const auto v = static_cast<std::int64_t>(u);
  out = dbf::Decimal(neg ? -v : v, static_cast<int>(scale));
  return true;
}

// The per-school sums: rows 1..R by columns 1..C (index 0 unused on both). Clearing touches
// only the rows something was added to.
class Sums {
 public:
  Sums(int rows, int cols) : rows_(rows), cols_(cols), cells_((rows + 1) * (cols + 1)) {}
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  // The cells, row by row: cell (r, c) at r * (cols + 1) + c.
  const dbf::Decimal* cells() const { return cells_.data(); }
  dbf::Decimal at(int r, int c) const {
    if (r < 1 || r > rows_ || c < 1 || c > cols_) return {};
    return cells_[static_cast<std::size_t>(r * (cols_ + 1) + c)];
  }
  void add(int r, int c, dbf::Decimal v) {
    if (r < 1 || r > rows_ || c < 1 || c > cols_) return;
    dbf::Decimal& cell = cells_[static_cast<std::size_t>(r * (cols_ + 1) + c)];
    cell = addDecimals(cell, v);
    if (!touched_[static_cast<std::size_t>(r)]) {
      touched_[static_cast<std::size_t>(r)] = 1;
      touchedRows_.push_back(r);
    }
  }
  // Adds values to columns 1..n of row r.
  void addRow(int r, const dbf::Decimal* values, int n) {
    if (r < 1 || r > rows_) return;
    dbf::Decimal* row = &cells_[static_cast<std::size_t>(r * (cols_ + 1))] + 1;
    const int m = std::min(n, cols_);
    for (int c = 0; c < m; ++c) row[c] = addDecimals(row[c], values[c]);
    if (!touched_[static_cast<std::size_t>(r)]) {
      touched_[static_cast<std::size_t>(r)] = 1;
      touchedRows_.push_back(r);
    }
  }
  void clear() {
    for (int r : touchedRows_) {
      auto first = cells_.begin() + static_cast<std::ptrdiff_t>(r * (cols_ + 1));
      std::fill(first, first + (cols_ + 1), dbf::Decimal());
      touched_[static_cast<std::size_t>(r)] = 0;
    }
    touchedRows_.clear();
  }

 private:
  int rows_, cols_;
  std::vector<dbf::Decimal> cells_;
  std::vector<char> touched_ = std::vector<char>(static_cast<std::size_t>(rows_ + 1), 0);
  std::vector<int> touchedRows_;
};

// What the expressions of one rule set read at run time. Field slots are resolved by the
// engine against the opened tables (slot -> field index).
struct Scope {
  const dbf::Table* row = nullptr;
  std::size_t rowNo = 0;
  const std::vector<int>* rowFields = nullptr;
  const dbf::Decimal* values = nullptr;  // x1..xK of the row, parsed once (non-numbers 0)
  int valueCount = 0;
  const dbf::Table* reg = nullptr;
  std::size_t regRow = 0;
  const std::vector<int>* regFields = nullptr;
  const dbf::Table* other = nullptr;
  std::size_t otherRow = 0;
  const std::vector<int>* otherFields = nullptr;
  const Sums* sums = nullptr;
  const dbf::Index* catalogue = nullptr;
  Value vars[8];
  std::string* scratch = nullptr;  // memo text read by memolen()
  std::string_view chosen;         // the code a single-unit run looks for, as stored
};

class Node;
using NodePtr = std::unique_ptr<Node>;
class Lowering;
struct Frag;

// A parameter table as pick() reads it: the key texts of a row, joined by '\x1f', to the
// number of its last column.
struct PickTable {
  std::size_t keys = 0;
  std::unordered_map<std::string, dbf::Decimal> values;
};

// Names the compiler resolves. Field names are collected per source so the engine can map
// them onto the opened tables; loop variables get a slot in Scope::vars.
struct CompileNames {
  std::vector<std::string> vars;                  // loop variables in scope, innermost last
  std::vector<std::string>* rowFields = nullptr;  // fields of the checked table the rules read
  std::vector<std::string>* regFields = nullptr;  // register fields
  std::vector<std::string>* otherFields =
      nullptr;         // fields of the table of the enclosing seek; null outside
  int valueCount = 0;  // x1..xK read from the parsed values
  const std::map<std::string, std::shared_ptr<const PickTable>, std::less<>>* picks = nullptr;
};

class Expr {
 public:
  Expr();
  Expr(Expr&&) noexcept;
  Expr& operator=(Expr&&) noexcept;
  ~Expr();
  // Parses one expression (UTF-8 source; texts are turned into GBK). Throws velm::Error with
  // the fault; the caller adds file and line.
  static Expr compile(std::string_view source, CompileNames& names);
  bool empty() const { return !root_; }
  Value eval(const Scope& s) const;
  bool test(const Scope& s) const;  // a condition; throws when it is not a truth value
  // The expression as instructions for the compiled rules (compiled.h).
  Frag lower(Lowering& l) const;

 private:
  NodePtr root_;
};

class Template {
 public:
  // `source` is the text between the quotes (UTF-8).
  static Template compile(std::string_view source, CompileNames& names);
  // Appends the line to `out` (GBK).
  void render(const Scope& s, std::string& out) const;

 private:
  struct Part {
    std::string text;  // fixed GBK text, when expr is empty
    std::shared_ptr<Expr> expr;
    bool padded = false;
  };
  std::vector<Part> parts_;
};

}  // namespace velm::checks
