/*
 * Turns a rule set into flat code for a stack machine and runs that code. compileRules lets
 * StatementCompiler walk the blocks; Lowering turns expressions into fragments, which are either
 * constants worked out at once or code meant to leave one cell on the stack. Instructions refer by
 * index to the tables of CompiledRules (constants, pick tables, failures, sums, emit sites), which
 * grow while compiling. Machine::exec starts at a block's entry and runs to Halt, with row,
 * register, sums and scope set before. Jump distances count from the next instruction, so code can
 * be joined without being adjusted.
 */
#include "core/checks/compiled.h"

#include <algorithm>
#include <cstring>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/checks/rule_set.h"
#include "core/dbf/index.h"
#include "core/dbf/table.h"

namespace velm::checks {

using dbf::Decimal;

// A fast reader for the usual shape; whatever does not fit it goes to parseNumber, whose verdict
// is returned. With width 8 and 2 decimals, "  -12.50" has its point at index 5, and the loop
// builds 1250, giving -1250 at scale 2.
bool readNumber(const char* p, std::uint32_t width, int decimals, Decimal& out) {
  // The shape the tables are written in: blanks, an optional minus, digits and, with decimals,
  // a full stop and exactly that many digits; up to 18 digits.
  std::uint32_t i = static_cast<std::uint32_t>(leadingBlanks(p, width));
  if (i == width) {
    out = Decimal(0, decimals);
    return true;
  }
  const bool neg = p[i] == '-';
  if (neg) ++i;
  const std::uint32_t point =
      decimals > 0 ? width - static_cast<std::uint32_t>(decimals) - 1 : width;
  std::int64_t u = 0;
  int digits = 0;
  // Eighteen digits stay below 10^18, which an int64 holds, so u cannot overflow.
  bool plain = i < point && point - i + static_cast<std::uint32_t>(decimals) <= 18;
  for (std::uint32_t k = i; plain && k < width; ++k) {
    const char c = p[k];
    if (k == point) {
      plain = c == '.';
      continue;
    }
    if (c < '0' || c > '9')
      plain = false;
    else
      u = u * 10 + (c - '0'), ++digits;
  }
  if (plain && digits > 0) {
    out = Decimal(neg ? -u : u, decimals);
    return true;
  }
  return parseNumber(std::string_view(p, width), out);
}

FieldPlace placeOf(const dbf::Table& t, int f) { return placeOf(t.structure(), f); }

FieldPlace placeOf(const dbf::Structure& s, int f) {
  const dbf::Field& fd = s.field(f);
  FieldPlace p;
  p.offset = static_cast<std::uint32_t>(fd.offset);
  p.width = static_cast<std::uint32_t>(fd.width);
  p.decimals = fd.decimals;
  p.numeric = fd.type == 'N' || fd.type == 'F';
  p.field = f;
  return p;
}

namespace {

[[noreturn]] void fail(const char* what) { throw Error(what); }

int wholeOf(Decimal d) {
  // units() of 2.50 at scale 2 is 250, so a number with decimals must be rescaled first.
  return static_cast<int>(d.scale() == 0 ? d.units() : d.rescaled(0).units());
}

Cell num(Decimal d) {
  Cell c;
  c.n = d;
  return c;
}
Cell boolean(bool b) {
  Cell c;
  c.kind = Value::Kind::Bool;
  c.b = b;
  return c;
}

Kind kindOf(const Cell& c) {
  return c.kind == Value::Kind::Num    ? Kind::Num
         : c.kind == Value::Kind::Text ? Kind::Text
                                       : Kind::Bool;
}

const char* kindMessage(Kind k) {
  return k == Kind::Num ? "此处需要数值" : k == Kind::Text ? "此处需要文字" : "此处需要条件";
}

bool compareResult(int cmp, int c) {
  // Codes 0 to 5 mean =, <>, <, <=, > and >=, and c is negative, 0 or positive as the left side is
  // smaller, equal or greater. Code 3 with c = -1 is true.
  switch (cmp) {
    case 0:
      return c == 0;
    case 1:
      return c != 0;
    case 2:
      return c < 0;
    case 3:
      return c <= 0;
    case 4:
      return c > 0;
    default:
      return c >= 0;
  }
}

// The general comparison of two cells whose kinds are known only at run time.
int compareCells(const Cell& x, const Cell& y) {
  if (x.kind == Value::Kind::Num && y.kind == Value::Kind::Num) return compareDecimals(x.n, y.n);
  if (x.kind == Value::Kind::Text && y.kind == Value::Kind::Text) return text::compare(x.s, y.s);
  if (x.kind == Value::Kind::Bool && y.kind == Value::Kind::Bool) return int(x.b) - int(y.b);
  fail("比较的两边类型不同");
}

// The operators: run by the machine and worked out at compile time when both sides are
// constants. `a` points at the first operand.
Cell applyOperator(const Ins& in, const Cell* a) {
  // Only CmpAny looks at the kinds. For the others the lowering has settled them before, by a
  // known kind or a Check instruction.
  switch (in.op) {
    case Op::Neg:
      return num(-a[0].n);
    case Op::Not:
      return boolean(!a[0].b);
    case Op::Add:
      return num(addDecimals(a[0].n, a[1].n));
    case Op::Sub:
      return num(subtractDecimals(a[0].n, a[1].n));
    case Op::Mul:
      return num(multiply(a[0].n, a[1].n));
    case Op::CmpNum:
      return boolean(compareResult(in.a, compareDecimals(a[0].n, a[1].n)));
    case Op::CmpText:
      return boolean(compareResult(in.a, text::compare(a[0].s, a[1].s)));
    case Op::CmpBool:
      return boolean(compareResult(in.a, int(a[0].b) - int(a[1].b)));
    case Op::CmpAny:
      return boolean(compareResult(in.a, compareCells(a[0], a[1])));
    default:
      fail("内部错误: 不是运算符");
  }
}

// The instruction a function of the language runs as: its row's evaluation, or a fast form.
Op opOf(Fn fn) {
  switch (fn) {
    case Fn::Trim:
      return Op::Trim;
    case Fn::Blank:
      return Op::Blank;
    default:
      return Op::Apply;
  }
}

void append(std::vector<Ins>& to, const std::vector<Ins>& code) {
  to.insert(to.end(), code.begin(), code.end());
}

}  // namespace

// ---- lowering of expressions ----

Frag Lowering::constant(const Cell& c) {
  Frag f;
  f.constant = true;
  f.value = c;
  f.kind = kindOf(c);
  return f;
}

void Lowering::materialize(Frag& f) {
  if (!f.constant) return;
  consts->push_back(f.value);
  f.code = {Ins{Op::PushConst, static_cast<std::int32_t>(consts->size() - 1)}};
  f.depth = 1;
  f.constant = false;
}

Frag Lowering::fail(const std::string& message, Frag after) {
  // The fault is raised when the place is reached, as the expression tree raises it.
  materialize(after);
  failures->push_back(message);
  // The kind stays unset; a check that a parent adds behind the Fail is not reached. `after` runs
  // first, so a fault of its own comes before this one.
  Frag f;
  f.code = std::move(after.code);
  f.code.push_back(Ins{Op::Fail, static_cast<std::int32_t>(failures->size() - 1)});
  f.depth = std::max(after.depth, 1);
  return f;
}

Frag Lowering::expect(Frag f, Kind k) {
  if (f.kind == k) return f;
  // A kind known to be wrong becomes a fault in the code, not an error while compiling, since the
  // place may never be reached.
  if (f.kind != Kind::Unknown) return fail(kindMessage(k), std::move(f));
  Op check = k == Kind::Num ? Op::CheckNum : k == Kind::Text ? Op::CheckText : Op::CheckBool;
  f.code.push_back(Ins{check});
  f.kind = k;
  return f;
}

// The parts' code in order, then `last`; the parts leave one cell each.
Frag Lowering::join(std::vector<Frag>& parts, Ins last, Kind kind) {
  Frag f;
  f.kind = kind;
  int depth = 1;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    materialize(parts[i]);
    append(f.code, parts[i].code);
    // Part i runs with i cells below it: two parts of depth 1 and 3 need max(1, 1 + 3) = 4.
    depth = std::max(depth, static_cast<int>(i) + parts[i].depth);
  }
  f.code.push_back(last);
  f.depth = depth;
  return f;
}

Frag Lowering::rowValue(int k) {
  Frag f;
  f.kind = Kind::Num;
  // X(3) reads index 2. The range is tested in exec, so a missing column faults only when it is
  // reached.
  f.code = {Ins{Op::RowValue, k - 1}};
  f.depth = 1;
  return f;
}

Frag Lowering::field(Source src, int slot) {
  Frag f;
  f.depth = 1;
  // The layout of a sought row arrives with the row at run time, so its kind is unknown here and
  // FieldAny looks the slot up.
  if (src == Source::Other) {
    f.code = {Ins{Op::FieldAny, slot}};
    return f;
  }
  const FieldPlace& p =
      (src == Source::Row ? *rowFields : *regFields)[static_cast<std::size_t>(slot)];
  // Source above the low 8 bits, decimals within them; exec takes them apart with >> 8 and & 0xff.
  const std::int32_t c = static_cast<std::int32_t>(src) << 8 | p.decimals;
  f.kind = p.numeric ? Kind::Num : Kind::Text;
  f.code = {Ins{p.numeric ? Op::FieldNum : Op::FieldText, static_cast<std::int32_t>(p.offset),
                static_cast<std::int32_t>(p.width), c}};
  return f;
}

Frag Lowering::var(int slot) {
  // In an unrolled loop each copy of the body sees the variable as a constant, which lets the
  // expressions around it fold.
  if (vars[slot].constant) return constant(vars[slot].value);
  // A variable of a loop run at run time: a whole number.
  Frag f;
  f.kind = Kind::Num;
  f.code = {Ins{Op::Var, slot}};
  f.depth = 1;
  return f;
}

Frag Lowering::unary(Op op, Frag a) {
  const Kind k = op == Op::Not ? Kind::Bool : Kind::Num;
  std::vector<Frag> parts{expect(std::move(a), k)};
  return operation(op, std::move(parts));
}

Frag Lowering::binary(Op op, Frag a, Frag b) {
  if (op == Op::Add && a.kind == Kind::Num && b.kind == Kind::Num && !(a.constant && b.constant)) {
    // Plain reads added from the left: one instruction that adds them as Add would, in turn.
    Frag x = a, y = b;
    // operandOf turns a constant into code, so it works on copies; when no sum comes of it, a and
    // b go on below as they were.
    const std::int32_t ox = operandOf(x), oy = operandOf(y);
    // Tag 3 on the right is a sum of its own. Taking a + (b + c) apart would change the order of
    // the additions.
    if (ox >= 0 && oy >= 0 && (oy >> 24) != 3) {
      std::vector<std::int32_t> list;
      // A sum on the left is extended, so X(1) + X(2) + X(3) ends as the one list 0, 1, 2.
      if ((ox >> 24) == 3)
        list = (*sums)[static_cast<std::size_t>(ox & 0xFFFFFF)];
      else
        list.push_back(ox);
      list.push_back(oy);
      return sumOf(std::move(list));
    }
  }
  std::vector<Frag> parts{expect(std::move(a), Kind::Num), expect(std::move(b), Kind::Num)};
  return operation(op, std::move(parts));
}

// Packs a plain read into one number for Machine::operand: the index in the low 24 bits and a tag
// above them, 0 for a row value, 1 for a sum cell, 2 for a constant, 3 for a sum. Sum cell 5
// becomes 0x1000005. -1 means the fragment is something else and needs the stack.
std::int32_t Lowering::operandOf(Frag& f) {
  if (f.kind != Kind::Num) return -1;
  if (f.constant) {
    materialize(f);
    return f.code[0].a < (1 << 24) ? (2 << 24 | f.code[0].a) : -1;
  }
  if (f.code.size() != 1) return -1;
  const Ins& in = f.code[0];
  // A value of the row the rule set has (others fail when read), a cell of the sums, or a sum
  // of such reads.
  if (in.op == Op::RowValue && in.a >= 0 && in.a < values && in.a < (1 << 24)) return in.a;
  if (in.op == Op::SumCell && in.a >= 0 && in.a < (1 << 24)) return 1 << 24 | in.a;
  if (in.op == Op::SumVals && in.a < (1 << 24)) return 3 << 24 | in.a;
  return -1;
}

Frag Lowering::sumOf(std::vector<std::int32_t> operands) {
  // The list must hold an operand at least: compileRules and Machine::sumOf read the first without
  // asking.
  sums->push_back(std::move(operands));
  Frag f;
  f.kind = Kind::Num;
  f.code = {Ins{Op::SumVals, static_cast<std::int32_t>(sums->size() - 1)}};
  f.depth = 1;
  return f;
}

Frag Lowering::compare(int cmp, Frag a, Frag b) {
  Op op = Op::CmpAny;
  if (a.kind == b.kind && a.kind != Kind::Unknown)
    op = a.kind == Kind::Num ? Op::CmpNum : a.kind == Kind::Text ? Op::CmpText : Op::CmpBool;
  else if (a.kind != Kind::Unknown && b.kind != Kind::Unknown) {
    std::vector<Frag> parts{std::move(a), std::move(b)};
    // join needs a last instruction; this one is a filler and is taken off at once. Both sides
    // still run before the fault, so a fault inside them comes first.
    Frag both = join(parts, Ins{Op::Fail, 0}, Kind::Bool);
    both.code.pop_back();
    return fail("比较的两边类型不同", std::move(both));
  }
  if (op == Op::CmpNum && !(a.constant && b.constant)) {
    // Two plain reads: one instruction.
    Frag x = a, y = b;
    const std::int32_t ox = operandOf(x), oy = operandOf(y);
    if (ox >= 0 && oy >= 0) {
      Frag f;
      f.kind = Kind::Bool;
      // The comparison sits in the top bits over the left operand: code 2 with sum cell 7 gives
      // 0x21000007. Codes up to 5 leave the sign bit clear, so >> 28 gets them back. Field a is
      // free because CmpJump keeps its distance there.
      f.code = {Ins{Op::CmpVals, 0, cmp << 28 | ox, oy}};
      f.depth = 1;
      return f;
    }
  }
  if (op == Op::CmpText && a.constant != b.constant) {
    // A text compared with a constant: the constant is an immediate.
    const bool left = a.constant;
    Frag k = left ? a : b;
    Frag f = left ? std::move(b) : std::move(a);
    materialize(k);
    f.kind = Kind::Bool;
    // The last field says the constant stood on the left; without it "A" < field would be run as
    // field < "A".
    f.code.push_back(Ins{Op::CmpTextK, cmp, k.code[0].a, left ? 1 : 0});
    return f;
  }
  std::vector<Frag> parts{std::move(a), std::move(b)};
  return operation(op, std::move(parts), cmp);
}

Frag Lowering::logic(bool isAnd, Frag a, Frag b) {
  a = expect(std::move(a), Kind::Bool);
  b = expect(std::move(b), Kind::Bool);
  // Only a constant left side is folded. With a constant right side the left one must still run,
  // as it may fail.
  if (a.constant && !a.code.size()) {
    // false and X, true or X: X is not evaluated.
    if (a.value.b != isAnd) return a;
    return b;
  }
  // a; jump past b keeping a when it decides; else drop it and take b.
  materialize(b);
  Frag f;
  f.kind = Kind::Bool;
  f.code = std::move(a.code);
  f.code.push_back(Ins{isAnd ? Op::AndJump : Op::OrJump, static_cast<std::int32_t>(b.code.size())});
  append(f.code, b.code);
  // a's cell is gone before b pushes its own, so the depths do not add up.
  f.depth = std::max(a.depth, b.depth);
  return f;
}

Frag Lowering::choice(Frag cond, Frag a, Frag b) {
  cond = expect(std::move(cond), Kind::Bool);
  if (cond.constant) return cond.value.b ? std::move(a) : std::move(b);
  materialize(a);
  materialize(b);
  Frag f;
  // Branches of different kinds leave the kind open, and expect then adds a check at run time.
  f.kind = a.kind == b.kind ? a.kind : Kind::Unknown;
  f.code = std::move(cond.code);
  // One more than a's code, to get over the Jump behind it. With 2 instructions in a and 3 in b
  // both distances are 3.
  f.code.push_back(Ins{Op::JumpIfFalse, static_cast<std::int32_t>(a.code.size() + 1)});
  append(f.code, a.code);
  f.code.push_back(Ins{Op::Jump, static_cast<std::int32_t>(b.code.size())});
  append(f.code, b.code);
  f.depth = std::max({cond.depth, a.depth, b.depth});
  return f;
}

Frag Lowering::operation(Op op, std::vector<Frag> args, int a) {
  const Kind result =
      op == Op::Neg || op == Op::Add || op == Op::Sub || op == Op::Mul ? Kind::Num : Kind::Bool;
  const Ins in{op, a};
  if (std::all_of(args.begin(), args.end(), [](const Frag& f) { return f.constant; })) {
    std::vector<Cell> cells;
    for (const Frag& f : args) cells.push_back(f.value);
    // A fault met while folding becomes a Fail in the code, so a rule whose turn never comes does
    // not stop the compilation.
    try {
      return constant(applyOperator(in, cells.data()));
    } catch (const Error& e) {
      return fail(e.what());
    }
  }
  return join(args, in, result);
}

Frag Lowering::call(Fn fn, std::vector<Frag> args, int memoField) {
  const Function& def = functionOf(fn);
  for (std::size_t i = 0; i < args.size(); ++i)
    if (def.args[i] != Kind::Unknown) args[i] = expect(std::move(args[i]), def.args[i]);
  // memolen's argument is the slot of its memo field.
  if (fn == Fn::MemoLen) args = {constant(num(Decimal::fromInt(memoField)))};
  const Op op = opOf(fn);
  const Ins in{op, static_cast<std::int32_t>(fn)};
  const bool allConstant =
      std::all_of(args.begin(), args.end(), [](const Frag& f) { return f.constant; });
  if (allConstant && def.pure) {
    std::vector<Cell> cells;
    for (const Frag& f : args) cells.push_back(f.value);
    try {
      return constant(def.apply(Scope{}, cells.data()));
    } catch (const Error& e) {
      return fail(e.what());
    }
  }
  if (allConstant && fn == Fn::Sum)
    return sumCell(wholeOf(args[0].value.n), -1, wholeOf(args[1].value.n), -1);
  if (allConstant && (fn == Fn::RowSum || fn == Fn::ColSum)) {
    // Fixed cells: their sum as one instruction (from 0, as the loop adds them, which leaves
    // the first cell as it is).
    const int fixed = wholeOf(args[0].value.n), from = wholeOf(args[1].value.n),
              to = wholeOf(args[2].value.n);
    std::vector<std::int32_t> list;
    for (int k = from; k <= to; ++k) {
      Frag c = fn == Fn::RowSum ? sumCell(fixed, -1, k, -1) : sumCell(k, -1, fixed, -1);
      const std::int32_t o = operandOf(c);
      // One cell that is no plain read gives the whole list up, and the call runs through Apply
      // instead. A cell outside the sums is the constant 0 and still fits.
      if (o < 0) {
        list.clear();
        break;
      }
      list.push_back(o);
    }
    // An empty range sums to 0; the empty list alone would not tell it from one given up.
    if (from > to) return constant(num(Decimal()));
    if (!list.empty()) return sumOf(std::move(list));
  }
  if (fn == Fn::Sub && !args[0].constant && args[1].constant && args[2].constant) {
    // Constant bounds: immediates of the cut.
    Frag f = std::move(args[0]);
    f.code.push_back(Ins{Op::SubTextK, wholeOf(args[1].value.n), wholeOf(args[2].value.n)});
    return f;
  }
  if (allConstant && fn == Fn::Column) {
    // X(c) with a fixed column: that value of the row, or the fault when there is none.
    return rowValue(wholeOf(args[0].value.n));
  }
  // Apply takes as many cells as the function's arity says, so args must number the same here.
  return join(args, in, def.result);
}

Frag Lowering::pick(const PickTable* table, std::vector<Frag> keys) {
  for (Frag& k : keys) k = expect(std::move(k), Kind::Text);
  if (std::all_of(keys.begin(), keys.end(), [](const Frag& f) { return f.constant; })) {
    std::string key;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      // Machine::exec joins run-time keys with the same separator; the two must agree, or a key
      // found here is missed there.
      if (i) key += '\x1f';
      key += keys[i].value.s;
    }
    auto it = table->values.find(key);
    // A key the table lacks gives 0, here and at run time alike.
    return constant(num(it == table->values.end() ? Decimal() : it->second));
  }
  picks->push_back(table);
  return join(keys,
              Ins{Op::Pick, static_cast<std::int32_t>(picks->size() - 1),
                  static_cast<std::int32_t>(keys.size())},
              Kind::Num);
}

Frag Lowering::sumCell(int r, int rVar, int c, int cVar) {
  auto arg = [&](int fixed, int slot) {
    if (slot < 0) return constant(num(Decimal::fromInt(fixed)));
    return var(slot);
  };
  Frag fr = arg(r, rVar), fc = arg(c, cVar);
  fr = expect(std::move(fr), Kind::Num);
  fc = expect(std::move(fc), Kind::Num);
  if (!fr.constant || !fc.constant) {
    std::vector<Frag> parts{std::move(fr), std::move(fc)};
    return join(parts, Ins{Op::Apply, static_cast<std::int32_t>(Fn::Sum)}, Kind::Num);
  }
  const int row = wholeOf(fr.value.n), col = wholeOf(fc.value.n);
  // Outside the sums a cell reads 0.
  if (row < 1 || row > sumRows || col < 1 || col > sumCols) return constant(num(Decimal()));
  Frag f;
  f.kind = Kind::Num;
  // With 9 columns a line of the array is 10 long, so cell (2, 3) is 23. Row 0 and column 0 have
  // places that this never addresses.
  f.code = {Ins{Op::SumCell, row * (sumCols + 1) + col}};
  f.depth = 1;
  return f;
}

// ---- statements ----

namespace {

class StatementCompiler {
 public:
  StatementCompiler(const RuleSet& rs, CompiledRules& out, const std::vector<FieldPlace>& rowFields,
                    const std::vector<FieldPlace>& regFields)
      : rs_(rs), out_(out) {
    l_.rowFields = &rowFields;
    l_.regFields = &regFields;
    l_.values = rs.values;
    l_.sumRows = rs.sumRows;
    l_.sumCols = rs.sumCols;
    // The fragments' indices point straight into the tables of `out`, so they hold in the finished
    // code as they are.
    l_.consts = &out.consts;
    l_.picks = &out.picks;
    l_.failures = &out.failures;
    l_.sums = &out.sums;
  }

  int block(const Body& body) {
    if (body.empty()) return -1;
    const int entry = static_cast<int>(out_.code.size());
    statements(body);
    out_.code.push_back(Ins{Op::Halt});
    return entry;
  }

  int expression(const Expr& e, bool condition) {
    if (e.empty()) return -1;
    Frag f = e.lower(l_);
    if (condition) f = l_.expect(std::move(f), Kind::Bool);
    l_.materialize(f);
    const int entry = static_cast<int>(out_.code.size());
    code(f);
    out_.code.push_back(Ins{Op::Halt});
    return entry;
  }

 private:
  void code(const Frag& f) {
    append(out_.code, f.code);
    // exec does not test the end of its stack, so this maximum has to cover the deepest fragment.
    out_.depth = std::max(out_.depth, f.depth);
  }

  std::int32_t site(const Template* t) {
    EmitSite s;
    s.text = t;
    // Values of unrolled loops exist only while compiling, so each copy of the body stores them
    // with its message.
    for (int i = 0; i < 8; ++i)
      if (l_.vars[i].constant) s.vars.emplace_back(i, l_.vars[i].value);
    out_.emits.push_back(std::move(s));
    return static_cast<std::int32_t>(out_.emits.size() - 1);
  }

  // A condition's code followed by a jump taken when it is false; returns the jump's place,
  // or -1 with `always` set when the condition is a constant.
  int guard(const Expr& cond, int& always) {
    Frag f = l_.expect(cond.lower(l_), Kind::Bool);
    if (f.constant) {
      always = f.value.b ? 1 : 0;
      return -1;
    }
    always = -1;
    if (f.code.size() == 1 && f.code[0].op == Op::CmpVals) {
      // The comparison and the jump as one instruction.
      out_.code.push_back(Ins{Op::CmpJump, 0, f.code[0].b, f.code[0].c});
      out_.depth = std::max(out_.depth, 1);
      return static_cast<int>(out_.code.size() - 1);
    }
    code(f);
    out_.code.push_back(Ins{Op::JumpIfFalse});
    return static_cast<int>(out_.code.size() - 1);
  }

  // Aims a jump at the next instruction to be added. A jump at 10 with 15 instructions so far gets
  // 4, as 11 + 4 = 15. ForInit and Seek use this field for their slot or number and keep their
  // distance in b.
  void land(int jump) {
    out_.code[static_cast<std::size_t>(jump)].a =
        static_cast<std::int32_t>(out_.code.size()) - jump - 1;
  }

  void statements(const Body& body) {
    for (const Stmt& st : body) statement(st);
  }

  static int asInt(const Cell& c) { return wholeOf(c.n); }

  void statement(const Stmt& st) {
    switch (st.kind) {
      case Stmt::Kind::Rule:
      case Stmt::Kind::If: {
        int always;
        const int jump = guard(st.cond, always);
        if (always == 0) return;
        if (st.kind == Stmt::Kind::Rule)
          out_.code.push_back(Ins{Op::Emit, site(st.text.get())});
        else
          statements(st.body);
        if (jump >= 0) land(jump);
        return;
      }
      case Stmt::Kind::For: {
        Frag from = st.from.lower(l_), to = st.to.lower(l_);
        if (from.constant && to.constant) {
          const int a = asInt(from.value), z = asInt(to.value);
          // Up to 4096 passes are unrolled: 1 to 3 compiles the body three times with i fixed, so
          // reads by i become fixed cells. A reversed range leaves no code.
          if (z < a || z - a < 4096) {
            for (int i = a; i <= z; ++i) {
              l_.vars[st.var] = {true, Value::num(Decimal::fromInt(i))};
              statements(st.body);
            }
            l_.vars[st.var] = {};
            return;
          }
        }
        // Bounds known only at run time: a loop of the machine.
        l_.materialize(from);
        l_.materialize(to);
        code(from);
        Frag shifted = to;
        shifted.depth += 1;
        code(shifted);
        l_.vars[st.var] = {};
        out_.code.push_back(Ins{Op::ForInit, st.var});
        const int init = static_cast<int>(out_.code.size() - 1);
        statements(st.body);
        // Back to the instruction after ForInit: with ForInit at 20 and ForNext at 30 this is -10,
        // as 31 - 10 = 21.
        out_.code.push_back(Ins{Op::ForNext, st.var, init - static_cast<int>(out_.code.size())});
        // An empty range jumps past ForNext too: 31 - 20 - 1 = 10 in the same example.
        out_.code[static_cast<std::size_t>(init)].b =
            static_cast<std::int32_t>(out_.code.size()) - init - 1;
        out_.depth = std::max(out_.depth, 2);
        return;
      }
      case Stmt::Kind::ForParams: {
        const Params& p = rs_.params[static_cast<std::size_t>(st.params)];
        // One copy of the body per row of parameters, whose values fill consecutive slots from
        // st.var.
        for (const auto& row : p.rows) {
          for (std::size_t i = 0; i < row.size(); ++i)
            l_.vars[st.var + static_cast<int>(i)] = {true, row[i].first.kind == Value::Kind::Text
                                                               ? Value::text(row[i].second)
                                                               : row[i].first};
          statements(st.body);
        }
        for (std::size_t i = 0; i < p.vars.size(); ++i) l_.vars[st.var + static_cast<int>(i)] = {};
        return;
      }
      case Stmt::Kind::Seek: {
        // The key as a text (a number's text is empty, as the tree reads it).
        Frag key = st.cond.lower(l_);
        // Collects the keys this seek can ask for. A computed key cannot be listed and sets `any`
        // instead.
        SeekKeys& keys = out_.seekKeys[static_cast<std::size_t>(st.seek)];
        if (!key.constant)
          keys.any = true;
        else
          keys.keys.emplace(key.value.kind == Value::Kind::Text ? key.value.s : std::string_view());
        l_.materialize(key);
        code(key);
        out_.code.push_back(Ins{Op::Seek, st.seek, 0, site(st.text.get())});
        const int seek = static_cast<int>(out_.code.size() - 1);
        l_.inSeek = true;
        statements(st.body);
        l_.inSeek = false;
        out_.code.push_back(Ins{Op::EndSeek});
        // Aims behind EndSeek, so endSeek is called only for a seek that found its row.
        out_.code[static_cast<std::size_t>(seek)].b =
            static_cast<std::int32_t>(out_.code.size()) - seek - 1;
        return;
      }
      case Stmt::Kind::Choose: {
        std::vector<int> ends;
        for (const auto& [cond, b] : st.branches) {
          int always = 1, jump = -1;
          // A branch without a condition counts as always true. A constant false one leaves no
          // code, and one always true ends the list, as the later ones cannot be reached.
          if (!cond.empty()) jump = guard(cond, always);
          if (always == 0) continue;
          statements(b);
          if (always == 1) break;
          out_.code.push_back(Ins{Op::Jump});
          ends.push_back(static_cast<int>(out_.code.size() - 1));
          land(jump);
        }
        for (int e : ends) land(e);
        return;
      }
    }
  }

  const RuleSet& rs_;
  CompiledRules& out_;
  Lowering l_;
};

}  // namespace

// Entries of empty blocks are -1. The result points at the rule set's pick tables and message
// templates, so the rule set must outlive it.
CompiledRules compileRules(const RuleSet& rs, const std::vector<FieldPlace>& rowFields,
                           const std::vector<FieldPlace>& regFields) {
  CompiledRules out;
  out.seekKeys.resize(rs.seeks.size());
  StatementCompiler c(rs, out, rowFields, regFields);
  out.pre = c.block(rs.pre);
  out.afterRegister = c.block(rs.afterRegister);
  out.inRow = c.block(rs.inRow);
  out.afterRange = c.block(rs.afterRange);
  out.school = c.block(rs.school);
  out.rowIndex = c.expression(rs.rowIndex, false);
  if (rs.duplicate == RuleSet::Duplicate::When)
    out.duplicateWhen = c.expression(rs.duplicateWhen, true);
  // Runs after the last block, when no list can be added. The list 0, 1, 2 is of kind 0; a row
  // value with a constant gives -1, and sumOf then asks for the tag of each operand.
  for (const std::vector<std::int32_t>& list : out.sums) {
    const std::int32_t kind = list[0] >> 24;
    const bool one =
        std::all_of(list.begin(), list.end(), [&](std::int32_t o) { return o >> 24 == kind; });
    out.sumKinds.push_back(static_cast<std::int8_t>(one ? kind : -1));
  }
  return out;
}

// ---- the machine ----

void Machine::run(int entry, MachineHost& host) {
  if (entry >= 0) exec(entry, host);
}

Cell Machine::value(int entry, MachineHost& host) {
  // A value's number and truth as the expression tree gives them whatever its kind.
  Cell c = exec(entry, host);
  // exec leaves the other members as the stack last held them, so they are cleared before the cell
  // goes out.
  if (c.kind != Value::Kind::Num) c.n = Decimal();
  if (c.kind != Value::Kind::Bool) c.b = false;
  return c;
}

namespace {
// Cells are written field by field: a number's text and truth are never read (every reader of a
// cell checks or knows its kind), so they are left as they are.
inline void putNum(Cell* c, Decimal d) {
  c->kind = Value::Kind::Num;
  c->n = d;
}
inline void putBool(Cell* c, bool b) {
  c->kind = Value::Kind::Bool;
  c->b = b;
}
inline void putText(Cell* c, std::string_view t) {
  c->kind = Value::Kind::Text;
  c->s = t;
}
}  // namespace

// A number CmpVals and SumVals read in place.
inline Decimal Machine::operand(std::int32_t o) const {
  const std::int32_t i = o & 0xFFFFFF;
  // The mask drops the comparison code that CmpVals and CmpJump carry above the tag.
  switch ((o >> 24) & 0xF) {
    case 0:
      return scope->values[i];
    case 1:
      return sumCells[i];
    case 2:
      return rules_.consts[static_cast<std::size_t>(i)].n;
    default:
      // One level deep: binary and call put no sum inside a list.
      return sumOf(i);
  }
}

// Sum i's operands added from the left, as a chain of Add instructions adds them.
Decimal Machine::sumOf(std::int32_t i) const {
  const std::vector<std::int32_t>& list = rules_.sums[static_cast<std::size_t>(i)];
  const std::size_t n = list.size();
  // Operands of one kind (the values of the row, or cells of the sums) read from their array.
  const Decimal* from = nullptr;
  switch (rules_.sumKinds[static_cast<std::size_t>(i)]) {
    case 0:
      from = scope->values;
      break;
    case 1:
      from = sumCells;
      break;
    default:
      break;
  }
  if (from) {
    Decimal t = from[list[0] & 0xFFFFFF];
    for (std::size_t k = 1; k < n; ++k) t = addDecimals(t, from[list[k] & 0xFFFFFF]);
    return t;
  }
  Decimal t = operand(list[0]);
  for (std::size_t k = 1; k < n; ++k) t = addDecimals(t, operand(list[k]));
  return t;
}

// Returns a cell of the stack, good only until the next run; Machine::value copies it.
const Cell& Machine::exec(int entry, MachineHost& host) {
  const Ins* pc = rules_.code.data() + entry;
  Cell* sp = stack_.data();  // the next free cell
  // The row found by the current Seek and its layout. FieldAny reads through both without a test,
  // so it may stand only between a Seek and its EndSeek.
  const char* other = nullptr;
  const std::vector<FieldPlace>* otherPlaces = nullptr;
  const Scope& s = *scope;
  for (;;) {
    const Ins& in = *pc++;
    switch (in.op) {
      case Op::Halt:
        // Statements leave the stack empty; the cell returned then means nothing, and run ignores
        // it.
        return sp == stack_.data() ? stack_[0] : sp[-1];
      case Op::PushConst:
        *sp++ = rules_.consts[static_cast<std::size_t>(in.a)];
        break;
      case Op::RowValue: {
        if (in.a < 0 || in.a >= s.valueCount) fail("X() 的列号超出本表的数值列");
        putNum(sp++, s.values[in.a]);
        break;
      }
      case Op::FieldNum: {
        const char* base = (in.c >> 8) == static_cast<int>(Source::Row) ? row : reg;
        Decimal d;
        // A field that holds no number counts as 0 and does not stop the run.
        if (!readNumber(base + in.a, static_cast<std::uint32_t>(in.b), in.c & 0xff, d))
          d = Decimal();
        putNum(sp++, d);
        break;
      }
      case Op::FieldText: {
        const char* base = (in.c >> 8) == static_cast<int>(Source::Row) ? row : reg;
        putText(sp++, std::string_view(base + in.a, static_cast<std::size_t>(in.b)));
        break;
      }
      case Op::FieldAny: {
        const FieldPlace& p = (*otherPlaces)[static_cast<std::size_t>(in.a)];
        if (p.numeric) {
          Decimal d;
          if (!readNumber(other + p.offset, p.width, p.decimals, d)) d = Decimal();
          putNum(sp++, d);
        } else {
          putText(sp++, std::string_view(other + p.offset, p.width));
        }
        break;
      }
      case Op::Var:
        *sp++ = s.vars[in.a];
        break;
      case Op::CheckNum:
        if (sp[-1].kind != Value::Kind::Num) fail("此处需要数值");
        break;
      case Op::CheckText:
        if (sp[-1].kind != Value::Kind::Text) fail("此处需要文字");
        break;
      case Op::CheckBool:
        if (sp[-1].kind != Value::Kind::Bool) fail("此处需要条件");
        break;
      case Op::Fail:
        throw Error(rules_.failures[static_cast<std::size_t>(in.a)]);
      case Op::Add: {
        std::int64_t r;
        Cell& x = sp[-2];
        const Cell& y = sp[-1];
        // Equal scales add as whole numbers: 1.50 + 2.25 is 150 + 225 = 375 at scale 2. Other
        // scales and sums beyond int64 go to the general operator.
        if (x.n.scale() == y.n.scale() && !__builtin_add_overflow(x.n.units(), y.n.units(), &r))
          x.n = Decimal(r, x.n.scale());
        else
          x.n = x.n + y.n;
        --sp;
        break;
      }
      case Op::CmpNum: {
        Cell& x = sp[-2];
        const int c = compareDecimals(x.n, sp[-1].n);
        putBool(&x, compareResult(in.a, c));
        --sp;
        break;
      }
      case Op::CmpVals:
        putBool(sp++, compareResult(in.b >> 28, compareDecimals(operand(in.b), operand(in.c))));
        break;
      case Op::CmpJump:
        // Jumps on false, as JumpIfFalse does, without touching the stack.
        if (!compareResult(in.b >> 28, compareDecimals(operand(in.b), operand(in.c)))) pc += in.a;
        break;
      case Op::SumVals:
        putNum(sp++, sumOf(in.a));
        break;
      case Op::CmpTextK: {
        const std::string_view k = rules_.consts[static_cast<std::size_t>(in.b)].s;
        const int c = in.c ? text::compare(k, sp[-1].s) : text::compare(sp[-1].s, k);
        putBool(sp - 1, compareResult(in.a, c));
        break;
      }
      case Op::SubTextK: {
        const int x = in.a, y = in.b;
        // byteRange would raise a start of 0 to 1; here such a cut is empty, and the test also
        // keeps negative bounds from becoming huge ones.
        sp[-1].s = x < 1 || y < x ? std::string_view()
                                  : text::byteRange(sp[-1].s, static_cast<std::size_t>(x),
                                                    static_cast<std::size_t>(y));
        break;
      }
      case Op::Trim:
        sp[-1].s = text::trim(sp[-1].s);
        break;
      case Op::Blank:
        putBool(sp - 1, text::trim(sp[-1].s).empty());
        break;
      case Op::Jump:
        pc += in.a;
        break;
      case Op::JumpIfFalse:
        // Takes the condition off on both ways. AndJump and OrJump leave theirs when they jump, as
        // it is the result.
        if (!(--sp)->b) pc += in.a;
        break;
      case Op::AndJump:
        if (!sp[-1].b)
          pc += in.a;
        else
          --sp;
        break;
      case Op::OrJump:
        if (sp[-1].b)
          pc += in.a;
        else
          --sp;
        break;
      case Op::SumCell:
        putNum(sp++, sumCells[in.a]);
        break;
      case Op::Pick: {
        const PickTable& t = *rules_.picks[static_cast<std::size_t>(in.a)];
        key_.clear();
        Cell* first = sp - in.b;
        for (Cell* k = first; k < sp; ++k) {
          if (k != first) key_ += '\x1f';
          key_.append(k->s);
        }
        auto it = t.values.find(key_);
        sp = first;
        putNum(sp++, it == t.values.end() ? Decimal() : it->second);
        break;
      }
      case Op::Emit:
        host.emit(rules_.emits[static_cast<std::size_t>(in.a)]);
        break;
      case Op::Seek: {
        bool usable = false;
        const std::vector<FieldPlace>* places = nullptr;
        --sp;
        // The key as a text; a number's text is empty, as the expression tree reads it.
        const char* found = host.seekRow(
            in.a, sp->kind == Value::Kind::Text ? sp->s : std::string_view(), usable, places);
        // Not usable skips the body in silence; usable without a row reports first; a row found
        // lets the body run on it.
        if (!usable) {
          pc += in.b;
        } else if (!found) {
          host.emit(rules_.emits[static_cast<std::size_t>(in.c)]);
          pc += in.b;
        } else {
          other = found;
          otherPlaces = places;
        }
        break;
      }
      case Op::EndSeek:
        other = nullptr;
        otherPlaces = nullptr;
        host.endSeek();
        break;
      case Op::ForInit: {
        // A bound that is not a number counts 0, as the expression tree reads it.
        auto bound = [](const Cell& c) { return c.kind == Value::Kind::Num ? wholeOf(c.n) : 0; };
        const int z = bound(sp[-1]), a = bound(sp[-2]);
        sp -= 2;
        loops_[in.a].end = z;
        // Op::Var reads through the scope, so scope->vars and vars->vars have to be the same
        // storage.
        vars->vars[in.a] = Value::num(Decimal::fromInt(a));
        if (a > z) pc += in.b;
        break;
      }
      case Op::ForNext: {
        // The variable is its own counter, so it ends at the upper bound; the bound itself was
        // fixed by ForInit.
        const int i = static_cast<int>(vars->vars[in.a].n.units()) + 1;
        if (i <= loops_[in.a].end) {
          vars->vars[in.a] = Value::num(Decimal::fromInt(i));
          pc += in.b;
        }
        break;
      }
      case Op::Apply: {
        const Function& f = functionOf(static_cast<Fn>(in.a));
        // The arguments lie in call order, the first lowest. The result is held apart until they
        // are popped.
        Cell r = f.apply(s, sp - f.arity);
        sp -= f.arity;
        *sp++ = r;
        break;
      }
      default: {
        // The other operators read their operands alone.
        const int n = in.op == Op::Neg || in.op == Op::Not ? 1 : 2;
        Cell r = applyOperator(in, sp - n);
        sp -= n;
        *sp++ = r;
        break;
      }
    }
  }
}

}  // namespace velm::checks
