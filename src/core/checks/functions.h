#pragma once
// The functions of the check language, one row each. The parser finds a call's row by name and
// checks its arity, the kind check and the compiler read its argument and result kinds, and
// both evaluators (the expression tree and the compiled machine) run its `apply`. A new
// function is one row here and one case line in the language's tests.
#include <array>
#include <cstdint>
#include <string_view>

#include "core/checks/expr.h"

namespace velm::checks {

// The static kind of a value: what an expression gives, or what a function takes.
enum class Kind : std::uint8_t { Num, Text, Bool, Unknown };

enum class Fn : std::uint8_t {
  Sum,
  RowSum,
  ColSum,
  Trim,
  RTrim,
  LTrim,
  Sub,
  Blank,
  Begins,
  Ends,
  Len,
  Chars,
  MemoLen,
  InCat,
  If,
  First,
  Digits,
  Code2,
  Column,
  Percent,
  Email,
  Wide,
  Chosen
};

struct Function {
  std::string_view name;
  Fn fn;
  int arity;
  Kind result;  // Unknown for if(), whose kind is its branches'
  std::array<Kind, 3>
      args;  // the first `arity` are used; Unknown: not evaluated (memolen's field name)
  // True when the result depends on the arguments alone, so a call with constant arguments
  // is worked out once when the rules are compiled.
  bool pure;
  // The result, from the arguments and what the run reads (the sums, the row's values, the
  // catalogue, a memo, the chosen code). memolen gets the slot of its memo field as its
  // argument. Throws velm::Error with the fault (code2 outside 0 to 99). Null for if(), which
  // each evaluator runs as a branch.
  Value (*apply)(const Scope& s, const Value* args);
};

// The row named `name`, or null when the language has no such function.
const Function* findFunction(std::string_view name);
const Function& functionOf(Fn fn);

// The shape test of an e-mail address (value without leading and trailing blanks): an at
// sign that is not the last byte, and after it, from the second byte on, a full stop followed
// by at least two bytes.
bool emailShapeOk(std::string_view email);

}  // namespace velm::checks
