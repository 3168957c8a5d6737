#include "core/checks/functions.h"

#include <algorithm>

#include "core/base/error.h"
#include "core/base/text.h"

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

constexpr Kind N = Kind::Num, T = Kind::Text, B = Kind::Bool, U = Kind::Unknown;

int whole(Decimal d) { return static_cast<int>(d.scale() == 0 ? d.units() : d.rescaled(0).units()); }
Value count(std::size_t n) { return Value::num(Decimal::fromInt(static_cast<std::int64_t>(n))); }

Value trimBoth(const Value* a) { return Value::text(text::trim(a[0].s)); }
Value trimRight(const Value* a) { return Value::text(text::trimRight(a[0].s)); }
Value trimLeft(const Value* a) { return Value::text(text::trimLeft(a[0].s)); }
Value sub(const Value* a) {
  const int x = whole(a[1].n), y = whole(a[2].n);
  if (x < 1 || y < x) return Value::text({});
  return Value::text(text::byteRange(a[0].s, static_cast<std::size_t>(x), static_cast<std::size_t>(y)));
}
Value blank(const Value* a) { return Value::boolean(text::trim(a[0].s).empty()); }
Value begins(const Value* a) { return Value::boolean(a[0].s.substr(0, a[1].s.size()) == a[1].s); }
Value ends(const Value* a) {
  const std::string_view x = a[0].s, y = a[1].s;
  return Value::boolean(x.size() >= y.size() && x.substr(x.size() - y.size()) == y);
}
Value len(const Value* a) { return count(a[0].s.size()); }
Value chars(const Value* a) { return count(text::charCount(a[0].s)); }
Value first(const Value* a) {
  const std::string_view t = a[0].s;
  return Value::text(t.empty() ? t : t.substr(0, text::startsDoubleByte(t) ? 2 : 1));
}
Value digits(const Value* a) {
  const std::string_view t = a[0].s;
  return Value::boolean(!t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }));
}
Value code2(const Value* a) { return Value::text(twoDigitCode(whole(a[0].n))); }
Value percentOf(const Value* a) { return Value::num(percent(a[0].n, a[1].n)); }
Value email(const Value* a) { return Value::boolean(emailShapeOk(a[0].s)); }
Value wide(const Value* a) { return Value::boolean(text::startsDoubleByte(a[0].s)); }

// In the order of Fn.
const Function kFunctions[] = {
    {"S", Fn::Sum, 2, N, {N, N}, nullptr},
    {"rowsum", Fn::RowSum, 3, N, {N, N, N}, nullptr},
    {"colsum", Fn::ColSum, 3, N, {N, N, N}, nullptr},
    {"trim", Fn::Trim, 1, T, {T}, trimBoth},
    {"rtrim", Fn::RTrim, 1, T, {T}, trimRight},
    {"ltrim", Fn::LTrim, 1, T, {T}, trimLeft},
    {"sub", Fn::Sub, 3, T, {T, N, N}, sub},
    {"blank", Fn::Blank, 1, B, {T}, blank},
    {"begins", Fn::Begins, 2, B, {T, T}, begins},
    {"ends", Fn::Ends, 2, B, {T, T}, ends},
    {"len", Fn::Len, 1, N, {T}, len},
    {"chars", Fn::Chars, 1, N, {T}, chars},
    {"memolen", Fn::MemoLen, 1, N, {U}, nullptr},
    {"incat", Fn::InCat, 1, B, {T}, nullptr},
    {"if", Fn::If, 3, U, {B, U, U}, nullptr},
    {"first", Fn::First, 1, T, {T}, first},
    {"digits", Fn::Digits, 1, B, {T}, digits},
    {"code2", Fn::Code2, 1, T, {N}, code2},
    {"X", Fn::Column, 1, N, {N}, nullptr},
    {"percent", Fn::Percent, 2, N, {N, N}, percentOf},
    {"email", Fn::Email, 1, B, {T}, email},
    {"wide", Fn::Wide, 1, B, {T}, wide},
    {"chosen", Fn::Chosen, 0, T, {}, nullptr},
};

}  // namespace

const Function* findFunction(std::string_view name) {
  for (const Function& f : kFunctions)
    if (f.name == name) return &f;
  return nullptr;
}

const Function& functionOf(Fn fn) {
  const Function& f = kFunctions[static_cast<std::size_t>(fn)];
  if (f.fn != fn) throw Error("内部错误: 函数表的次序与 Fn 不符");
  return f;
}

}  // namespace velm::checks
