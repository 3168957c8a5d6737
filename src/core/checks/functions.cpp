/*
 * Holds the built-in functions of the rule expressions as a table that pairs each name with its Fn
 * number, argument count, kinds and body. findFunction looks an entry up by name, functionOf by
 * number. A body takes the Scope and an array of evaluated arguments and reads their `n` or `s`
 * without looking at the kind, so count and kinds must be settled before the call. The entry for
 * `if` has a null body and can't be called this way.
 */
#include "core/checks/functions.h"

#include <algorithm>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/index.h"
#include "core/dbf/table.h"

namespace velm::checks {

using dbf::Decimal;

bool emailShapeOk(std::string_view s) {
  const std::size_t n = s.size();
  // The first at sign before the last byte; the second byte of a Chinese character is
  // never taken for one.
  std::size_t at = std::string_view::npos;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (s[i] == '@') {
      at = i;
      break;
    }
    if (text::isLeadByte(static_cast<unsigned char>(s[i]))) ++i;
  }
  if (at == std::string_view::npos) return false;
  // A full stop with at least one byte between it and the at sign and two bytes after it.
  for (std::size_t i = at + 2; i + 2 < n; ++i)
    if (s[i] == '.') return true;
  return false;
}

namespace {

// U marks a place where the table fixes no kind: the argument of memolen, and the branches and
// result of `if`.
constexpr Kind N = Kind::Num, T = Kind::Text, B = Kind::Bool, U = Kind::Unknown;

int whole(Decimal d) {
  return static_cast<int>(d.scale() == 0 ? d.units() : d.rescaled(0).units());
}
Value count(std::size_t n) { return Value::num(Decimal::fromInt(static_cast<std::int64_t>(n))); }

// A Value holds only a view of its text, so the bytes behind a result must outlive it.
Value trimBoth(const Scope&, const Value* a) { return Value::text(text::trim(a[0].s)); }
Value trimRight(const Scope&, const Value* a) { return Value::text(text::trimRight(a[0].s)); }
Value trimLeft(const Scope&, const Value* a) { return Value::text(text::trimLeft(a[0].s)); }
Value sub(const Scope&, const Value* a) {
  const int x = whole(a[1].n), y = whole(a[2].n);
  // Tested before the casts, since a negative position would turn into a huge unsigned one.
  if (x < 1 || y < x) return Value::text({});
  return Value::text(
      text::byteRange(a[0].s, static_cast<std::size_t>(x), static_cast<std::size_t>(y)));
}
Value blank(const Scope&, const Value* a) { return Value::boolean(text::trim(a[0].s).empty()); }
Value begins(const Scope&, const Value* a) {
  // substr stops at the end of the text, so a text shorter than the prefix compares unequal; an
  // empty prefix matches.
  return Value::boolean(a[0].s.substr(0, a[1].s.size()) == a[1].s);
}
Value ends(const Scope&, const Value* a) {
  const std::string_view x = a[0].s, y = a[1].s;
  // The size test must come first, or the unsigned subtraction would wrap and substr would throw.
  return Value::boolean(x.size() >= y.size() && x.substr(x.size() - y.size()) == y);
}
Value len(const Scope&, const Value* a) { return count(a[0].s.size()); }
Value chars(const Scope&, const Value* a) { return count(text::charCount(a[0].s)); }
Value first(const Scope&, const Value* a) {
  const std::string_view t = a[0].s;
  return Value::text(t.empty() ? t : t.substr(0, text::startsDoubleByte(t) ? 2 : 1));
}
// An empty text is not digits, and neither is one with blanks, such as "12 "; stored padding has
// to be trimmed first.
Value digits(const Scope&, const Value* a) {
  const std::string_view t = a[0].s;
  return Value::boolean(
      !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }));
}
Value code2(const Scope&, const Value* a) { return Value::text(twoDigitCode(whole(a[0].n))); }
Value percentOf(const Scope&, const Value* a) { return Value::num(percent(a[0].n, a[1].n)); }
Value email(const Scope&, const Value* a) { return Value::boolean(emailShapeOk(a[0].s)); }
Value wide(const Scope&, const Value* a) { return Value::boolean(text::startsDoubleByte(a[0].s)); }

Value sum(const Scope& s, const Value* a) {
  return Value::num(s.sums->at(whole(a[0].n), whole(a[1].n)));
}
// Row first, then the first and last column, both included: rowsum(3, 2, 4) adds cells (3,2),
// (3,3) and (3,4). A reversed range gives 0, and cells outside the grid add nothing.
Value rowSum(const Scope& s, const Value* a) {
  const int r = whole(a[0].n), c1 = whole(a[1].n), c2 = whole(a[2].n);
  Decimal t;
  for (int c = c1; c <= c2; ++c) t = addDecimals(t, s.sums->at(r, c));
  return Value::num(t);
}
// Here the column comes first, then the first and last row.
Value colSum(const Scope& s, const Value* a) {
  const int c = whole(a[0].n), r1 = whole(a[1].n), r2 = whole(a[2].n);
  Decimal t;
  for (int r = r1; r <= r2; ++r) t = addDecimals(t, s.sums->at(r, c));
  return Value::num(t);
}
Value memoLen(const Scope& s, const Value* a) {
  // The argument is a slot number, not the field's content; rowFields turns it into the field
  // index of the opened table.
  const int f = (*s.rowFields)[static_cast<std::size_t>(whole(a[0].n))];
  *s.scratch = s.row->memo(s.rowNo, f);
  return count(text::charCount(*s.scratch));
}
Value inCat(const Scope& s, const Value* a) {
  // Without a catalogue the answer is false, not an error.
  return Value::boolean(s.catalogue && s.catalogue->seek(a[0].s) != dbf::Index::npos);
}
Value column(const Scope& s, const Value* a) {
  const int c = whole(a[0].n);
  // Unlike S(), which reads 0 outside its grid, a column number out of range stops with an error.
  if (c < 1 || c > s.valueCount) throw Error("X() 的列号超出本表的数值列");
  return Value::num(s.values[c - 1]);
}
Value chosen(const Scope& s, const Value*) { return Value::text(s.chosen); }

// In the order of Fn.
const Function kFunctions[] = {
    {"S", Fn::Sum, 2, N, {N, N}, false, sum},
    {"rowsum", Fn::RowSum, 3, N, {N, N, N}, false, rowSum},
    {"colsum", Fn::ColSum, 3, N, {N, N, N}, false, colSum},
    {"trim", Fn::Trim, 1, T, {T}, true, trimBoth},
    {"rtrim", Fn::RTrim, 1, T, {T}, true, trimRight},
    {"ltrim", Fn::LTrim, 1, T, {T}, true, trimLeft},
    {"sub", Fn::Sub, 3, T, {T, N, N}, true, sub},
    {"blank", Fn::Blank, 1, B, {T}, true, blank},
    {"begins", Fn::Begins, 2, B, {T, T}, true, begins},
    {"ends", Fn::Ends, 2, B, {T, T}, true, ends},
    {"len", Fn::Len, 1, N, {T}, true, len},
    {"chars", Fn::Chars, 1, N, {T}, true, chars},
    {"memolen", Fn::MemoLen, 1, N, {U}, false, memoLen},
    {"incat", Fn::InCat, 1, B, {T}, false, inCat},
    {"if", Fn::If, 3, U, {B, U, U}, false, nullptr},
    {"first", Fn::First, 1, T, {T}, true, first},
    {"digits", Fn::Digits, 1, B, {T}, true, digits},
    {"code2", Fn::Code2, 1, T, {N}, true, code2},
    {"X", Fn::Column, 1, N, {N}, false, column},
    {"percent", Fn::Percent, 2, N, {N, N}, true, percentOf},
    {"email", Fn::Email, 1, B, {T}, true, email},
    {"wide", Fn::Wide, 1, B, {T}, true, wide},
    {"chosen", Fn::Chosen, 0, T, {}, false, chosen},
};

}  // namespace

// Names match exactly, case included. An unknown name gives null; a found entry lives in the
// static table, so the pointer stays valid.
const Function* findFunction(std::string_view name) {
  for (const Function& f : kFunctions)
    if (f.name == name) return &f;
  return nullptr;
}

const Function& functionOf(Fn fn) {
  const Function& f = kFunctions[static_cast<std::size_t>(fn)];
  // The number is used directly as an index, so a new Fn needs its row at the same position. If
  // the rows of trim and rtrim were swapped, asking for Fn::Trim would throw here instead of
  // running the wrong body.
  if (f.fn != fn) throw Error("内部错误: 函数表的次序与 Fn 不符");
  return f;
}

}  // namespace velm::checks
