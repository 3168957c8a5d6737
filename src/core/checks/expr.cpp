/*
 * Turns rule text into trees of nodes, evaluates them against a Scope, and cuts message templates
 * into fixed text and expressions. The parser descends by operator precedence and records the
 * field names it meets as slots in CompileNames; at run time a slot picks the field out of the
 * Scope, so the Scope's lists must follow the slot order of the compile. A tree is either
 * evaluated directly, through eval and the typed entry points, or lowered into instructions
 * through Lowering. Malformed rule text and values of the wrong kind end in an Error.
 */
#include "core/checks/expr.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/checks/compiled.h"
#include "core/checks/functions.h"
#include "core/dbf/index.h"
#include "core/dbf/table.h"

namespace velm::checks {

using dbf::Decimal;

// The product is formed in 128 bits, so two 64-bit unit counts can't overflow it. Scales add up:
// 1.25 * 0.5 is 125 * 5 = 625 at scale 3. Were the largest scale 2, the loop would give q = 62, r
// = 5, hence 63, which is 0.63.
Decimal multiply(Decimal a, Decimal b) {
  __int128 u = static_cast<__int128>(a.units()) * b.units();
  int scale = a.scale() + b.scale();
  while (scale > Decimal::kMaxScale) {
    // Drop a decimal, rounding half away from zero.
    __int128 q = u / 10, r = u % 10;
    if (r >= 5) ++q;
    // The remainder takes the sign of the dividend, so a negative product needs its own test to
    // round away from zero.
    if (r <= -5) --q;
    u = q;
    --scale;
  }
  // Tested only after the surplus decimals are gone, since a product too large for 64 bits before
  // that may fit afterwards.
  if (u > std::numeric_limits<std::int64_t>::max() || u < std::numeric_limits<std::int64_t>::min())
    throw Error("数值超出范围");
  return Decimal(static_cast<std::int64_t>(u), scale);
}

// a / b * 100 as a whole number rounded half away from zero; 0 when b is 0.
Decimal percent(Decimal a, Decimal b) {
  int scale = std::max(a.scale(), b.scale());
  // Both operands are brought to the larger scale, so the scales cancel and the units alone give
  // the ratio.
  __int128 x = a.rescaled(scale).units(), y = b.rescaled(scale).units();
  if (y == 0) return Decimal();
  __int128 n = x * 100, q = n / y, r = n % y;
  __int128 ar = r < 0 ? -r : r, ay = y < 0 ? -y : y;
  // Compares twice the remainder with the divisor to round without fractions: 1 of 8 gives n =
  // 100, q = 12, r = 4, and 8 >= 8 makes it 13. The direction comes from the signs of n and y
  // because q may be 0 and carry none: -1 of 150 has q = 0, r = -100 and becomes -1.
  if (2 * ar >= ay) q += ((n < 0) != (y < 0)) ? -1 : 1;
  return Decimal(static_cast<std::int64_t>(q), 0);
}

std::string_view twoDigitCode(int n) {
  // All hundred codes stand in one static string built at the first call, so the returned view
  // stays valid and nothing is allocated per call. Code n starts at 2 * n: 7 reads offset 14,
  // "07".
  static const std::string codes = [] {
    std::string c;
    for (int i = 0; i < 100; ++i) c += char('0' + i / 10), c += char('0' + i % 10);
    return c;
  }();
  if (n < 0 || n > 99) throw Error("code2 的参数超出 0 到 99");
  return std::string_view(codes).substr(static_cast<std::size_t>(2 * n), 2);
}

std::string wholeNumber(Decimal d) { return d.rescaled(0).toString(0); }

std::string paddedNumber(Decimal d) {
  std::string s = wholeNumber(d);
  // Right-aligns in ten columns: 42 gets eight blanks before it. A longer number is kept whole,
  // not cut.
  if (s.size() < 10) s.insert(0, 10 - s.size(), ' ');
  return s;
}

// ---- nodes ----

// A node evaluates to a Value; the typed entry points (num, truth, txt) give the same results
// without packing one, for nodes whose kind is known when the rule is compiled. Each falls
// back to eval() and the kind check of the general path.
class Node {
 public:
  virtual ~Node() = default;
  // The one evaluation a node must supply. The default typed entry points call it, so an eval that
  // itself calls num, truth or txt may do so only for a kind the node overrides, or the two would
  // call each other without end.
  virtual Value eval(const Scope& s) const = 0;
  virtual dbf::Decimal num(const Scope& s) const;
  virtual bool truth(const Scope& s) const;
  virtual std::string_view txt(const Scope& s) const;
  // The kind of every value the node gives, when known at compile time.
  enum class Type { Num, Text, Bool, Unknown };
  // Unknown is the cautious answer: Binary then checks the kinds at each evaluation. A node that
  // names a type must give that kind every time, because Binary picks its comparison by it.
  virtual Type type() const { return Type::Unknown; }
  // The node as instructions (compiled.h).
  virtual Frag lower(Lowering& l) const = 0;
};

namespace {

[[noreturn]] void fail(const std::string& what) { throw Error(what); }

Decimal asNum(const Value& v) {
  if (v.kind != Value::Kind::Num) fail("此处需要数值");
  return v.n;
}
std::string_view asText(const Value& v) {
  if (v.kind != Value::Kind::Text) fail("此处需要文字");
  return v.s;
}
bool asBool(const Value& v) {
  if (v.kind != Value::Kind::Bool) fail("此处需要条件");
  return v.b;
}

// Rescales only a number that has decimals; the usual whole number is read straight from its
// units.
int wholeOf(Decimal d) {
  return static_cast<int>(d.scale() == 0 ? d.units() : d.rescaled(0).units());
}

}  // namespace

Decimal Node::num(const Scope& s) const { return asNum(eval(s)); }
bool Node::truth(const Scope& s) const { return asBool(eval(s)); }
std::string_view Node::txt(const Scope& s) const { return asText(eval(s)); }

namespace {

// A numeric field that holds no number counts as 0; the frame reports such rows itself.
Value fieldValue(const dbf::Table& t, std::size_t row, int f) {
  const dbf::Field& fd = t.structure().field(f);
  std::string_view raw = t.raw(row, f);
  // The table's structure decides the kind, not the rule: the same field name gives a number in a
  // table that declares it N or F and text in one that declares it otherwise.
  if (fd.type == 'N' || fd.type == 'F') {
    Decimal d;
    if (!parseNumber(raw, d)) d = Decimal();
    return Value::num(d);
  }
  return Value::text(raw);
}

class Const : public Node {
 public:
  // A text constant comes as an empty text Value plus its bytes in keep. The node holds the bytes
  // itself and sets the value's text from them, so the constant doesn't lean on the rule source.
  // This relies on keep_ being filled before the body runs.
  explicit Const(Value v, std::string keep = {}) : keep_(std::move(keep)), v_(v) {
    if (v_.kind == Value::Kind::Text) v_.s = keep_;
  }
  Value eval(const Scope&) const override { return v_; }
  Decimal num(const Scope& s) const override {
    return v_.kind == Value::Kind::Num ? v_.n : Node::num(s);
  }
  bool truth(const Scope& s) const override {
    return v_.kind == Value::Kind::Bool ? v_.b : Node::truth(s);
  }
  std::string_view txt(const Scope& s) const override {
    return v_.kind == Value::Kind::Text ? v_.s : Node::txt(s);
  }
  Type type() const override {
    return v_.kind == Value::Kind::Num    ? Type::Num
           : v_.kind == Value::Kind::Text ? Type::Text
                                          : Type::Bool;
  }
  Frag lower(Lowering& l) const override {
    Cell c;
    c.kind = v_.kind;
    c.b = v_.b;
    c.n = v_.n;
    c.s = v_.s;
    return l.constant(c);
  }

 private:
  std::string keep_;
  Value v_;
};

class RowValue : public Node {
 public:
  explicit RowValue(int k) : k_(k) {}
  // k_ counts from 1 like the names x1, x2 and so on, while the values count from 0. The parser
  // lets through only k from 1 to valueCount, so the index needs no test here.
  Value eval(const Scope& s) const override { return Value::num(s.values[k_ - 1]); }
  Decimal num(const Scope& s) const override { return s.values[k_ - 1]; }
  Type type() const override { return Type::Num; }
  Frag lower(Lowering& l) const override { return l.rowValue(k_); }

 private:
  int k_;
};

// A field is known at compile time only by its slot in a name list; the Scope's matching field
// list turns the slot into a field number of the actual table. Its type is therefore left Unknown,
// and comparisons with it take the checked path of Binary.
class FieldRef : public Node {
 public:
  FieldRef(Source src, int slot) : src_(src), slot_(slot) {}
  Value eval(const Scope& s) const override {
    switch (src_) {
      case Source::Row:
        return fieldValue(*s.row, s.rowNo, (*s.rowFields)[slot_]);
      case Source::Reg:
        return fieldValue(*s.reg, s.regRow, (*s.regFields)[slot_]);
      case Source::Other:
        return fieldValue(*s.other, s.otherRow, (*s.otherFields)[slot_]);
    }
    return {};
  }
  std::string_view txt(const Scope& s) const override {
    const dbf::Table* t = src_ == Source::Row ? s.row : src_ == Source::Reg ? s.reg : s.other;
    const std::size_t row = src_ == Source::Row   ? s.rowNo
                            : src_ == Source::Reg ? s.regRow
                                                  : s.otherRow;
    const std::vector<int>& fields = src_ == Source::Row   ? *s.rowFields
                                     : src_ == Source::Reg ? *s.regFields
                                                           : *s.otherFields;
    const int f = fields[static_cast<std::size_t>(slot_)];
    const char type = t->structure().field(f).type;
    // A numeric field goes through the general path, where eval yields a number and the kind check
    // then refuses it, so txt fails for the same fields as eval followed by that check.
    if (type == 'N' || type == 'F') return Node::txt(s);
    return t->raw(row, f);
  }
  Frag lower(Lowering& l) const override { return l.field(src_, slot_); }

 private:
  Source src_;
  int slot_;
};

// A variable can hold any kind, so its type stays Unknown and num tests the kind at every read.
class Var : public Node {
 public:
  explicit Var(int i) : i_(i) {}
  int slot() const { return i_; }
  Value eval(const Scope& s) const override { return s.vars[i_]; }
  Decimal num(const Scope& s) const override {
    const Value& v = s.vars[i_];
    return v.kind == Value::Kind::Num ? v.n : asNum(v);
  }
  Frag lower(Lowering& l) const override { return l.var(i_); }

 private:
  int i_;
};

class Unary : public Node {
 public:
  Unary(char op, NodePtr a) : op_(op), a_(std::move(a)) {}
  Value eval(const Scope& s) const override {
    if (op_ == '!') return Value::boolean(!a_->truth(s));
    return Value::num(-a_->num(s));
  }
  // For '!' the fallback ends in the kind check's Error, as eval gives a condition; truth does the
  // same for '-'.
  Decimal num(const Scope& s) const override { return op_ == '!' ? Node::num(s) : -a_->num(s); }
  bool truth(const Scope& s) const override { return op_ == '!' ? !a_->truth(s) : Node::truth(s); }
  Type type() const override { return op_ == '!' ? Type::Bool : Type::Num; }
  Frag lower(Lowering& l) const override {
    return l.unary(op_ == '!' ? Op::Not : Op::Neg, a_->lower(l));
  }

 private:
  char op_;
  NodePtr a_;
};

// Eq to Ge must stay together and in this order: Binary::lower subtracts Eq to get the
// comparison's number, 0 for Eq, 2 for Lt, 5 for Ge.
enum class BinOp { Add, Sub, Mul, Eq, Ne, Lt, Le, Gt, Ge, And, Or };

class Binary : public Node {
 public:
  Binary(BinOp op, NodePtr a, NodePtr b)
      : op_(op), a_(std::move(a)), b_(std::move(b)), ta_(a_->type()), tb_(b_->type()) {}
  Value eval(const Scope& s) const override {
    switch (op_) {
      case BinOp::Add:
      case BinOp::Sub:
      case BinOp::Mul:
        return Value::num(num(s));
      default:
        return Value::boolean(truth(s));
    }
  }
  Decimal num(const Scope& s) const override {
    switch (op_) {
      case BinOp::Add: {
        // The left side is evaluated into a local first because C++ leaves the order of call
        // arguments open; this way the left side's error is the one raised when both would fail.
        Decimal x = a_->num(s);
        return addDecimals(x, b_->num(s));
      }
      case BinOp::Sub: {
        Decimal x = a_->num(s);
        return subtractDecimals(x, b_->num(s));
      }
      case BinOp::Mul: {
        Decimal x = a_->num(s);
        return multiply(x, b_->num(s));
      }
      default:
        return Node::num(s);
    }
  }
  bool truth(const Scope& s) const override {
    // The right side is not evaluated once the left decides, so a rule can guard an operand that
    // would fail with a test placed before it.
    if (op_ == BinOp::And) return a_->truth(s) && b_->truth(s);
    if (op_ == BinOp::Or) return a_->truth(s) || b_->truth(s);
    if (op_ == BinOp::Add || op_ == BinOp::Sub || op_ == BinOp::Mul) return Node::truth(s);
    int c = 0;
    // When both kinds were known at compile time the operands are read without packing Values;
    // otherwise both are evaluated and their kinds compared.
    if (ta_ == Type::Num && tb_ == Type::Num) {
      Decimal x = a_->num(s);
      c = compareDecimals(x, b_->num(s));
    } else if (ta_ == Type::Text && tb_ == Type::Text) {
      std::string_view x = a_->txt(s);
      c = text::compare(x, b_->txt(s));
    } else {
      Value x = a_->eval(s), y = b_->eval(s);
      if (x.kind == Value::Kind::Num && y.kind == Value::Kind::Num)
        c = compareDecimals(x.n, y.n);
      else if (x.kind == Value::Kind::Text && y.kind == Value::Kind::Text)
        c = text::compare(x.s, y.s);
      else if (x.kind == Value::Kind::Bool && y.kind == Value::Kind::Bool)
        c = int(x.b) - int(y.b);
      else
        fail("比较的两边类型不同");
    }
    switch (op_) {
      case BinOp::Eq:
        return c == 0;
      case BinOp::Ne:
        return c != 0;
      case BinOp::Lt:
        return c < 0;
      case BinOp::Le:
        return c <= 0;
      case BinOp::Gt:
        return c > 0;
      case BinOp::Ge:
        return c >= 0;
      // Not reached: the logic and arithmetic operators have returned above.
      default:
        return false;
    }
  }
  Type type() const override {
    return op_ == BinOp::Add || op_ == BinOp::Sub || op_ == BinOp::Mul ? Type::Num : Type::Bool;
  }
  Frag lower(Lowering& l) const override {
    switch (op_) {
      case BinOp::Add:
        return l.binary(Op::Add, a_->lower(l), b_->lower(l));
      case BinOp::Sub:
        return l.binary(Op::Sub, a_->lower(l), b_->lower(l));
      case BinOp::Mul:
        return l.binary(Op::Mul, a_->lower(l), b_->lower(l));
      case BinOp::And:
        return l.logic(true, a_->lower(l), b_->lower(l));
      case BinOp::Or:
        return l.logic(false, a_->lower(l), b_->lower(l));
      // The remaining operators are the six comparisons, passed on as their distance from Eq.
      default:
        return l.compare(static_cast<int>(op_) - static_cast<int>(BinOp::Eq), a_->lower(l),
                         b_->lower(l));
    }
  }

 private:
  BinOp op_;
  NodePtr a_, b_;
  // Declared after a_ and b_ because members are initialised in that order and these ask the nodes
  // already stored there for their types. Kept so that truth doesn't ask the children again for
  // each row.
  Type ta_, tb_;
};

// A call of a function of the language (functions.h): its arguments read in turn at the kinds
// its row gives and handed to its row's evaluation.
class Call : public Node {
 public:
  Call(const Function& fn, std::vector<NodePtr> args, int memoField = -1)
      : fn_(fn), args_(std::move(args)), memo_(memoField) {}

  Type type() const override {
    switch (fn_.result) {
      case Kind::Num:
        return Type::Num;
      case Kind::Text:
        return Type::Text;
      case Kind::Bool:
        return Type::Bool;
      case Kind::Unknown:
        break;
    }
    return Type::Unknown;
  }

  Value eval(const Scope& s) const override {
    // Only the chosen branch is evaluated, so the other may hold something that would fail for
    // this row. This is why the choice can't go through applied, which reads every argument first.
    if (fn_.fn == Fn::If) return args_[0]->truth(s) ? args_[1]->eval(s) : args_[2]->eval(s);
    return applied(s);
  }
  Decimal num(const Scope& s) const override {
    // When the result kind is not Num the general path is taken, which gives a choice its own
    // evaluation and refuses a value that isn't a number.
    return fn_.result == Kind::Num ? applied(s).n : Node::num(s);
  }
  bool truth(const Scope& s) const override {
    return fn_.result == Kind::Bool ? applied(s).b : Node::truth(s);
  }
  std::string_view txt(const Scope& s) const override {
    return fn_.result == Kind::Text ? applied(s).s : Node::txt(s);
  }

  Frag lower(Lowering& l) const override {
    if (fn_.fn == Fn::If)
      return l.choice(args_[0]->lower(l), args_[1]->lower(l), args_[2]->lower(l));
    // memolen reads the memo field named by its argument, which is not evaluated.
    if (fn_.fn == Fn::MemoLen) return l.call(Fn::MemoLen, {}, memo_);
    std::vector<Frag> args;
    for (const NodePtr& a : args_) args.push_back(a->lower(l));
    return l.call(fn_.fn, std::move(args));
  }

 private:
  Value applied(const Scope& s) const {
    // Room for three arguments; a function of greater arity needs a larger array here.
    Value a[3];
    if (fn_.fn == Fn::MemoLen) {
      // The field's slot travels as a number in the first argument, and the function finds the
      // memo through the Scope.
      a[0] = Value::num(Decimal::fromInt(memo_));
    } else {
      // A parameter not marked Num is read as text, so an argument of another kind raises the kind
      // error here, before the function is applied.
      for (std::size_t i = 0; i < args_.size(); ++i)
        a[i] =
            fn_.args[i] == Kind::Num ? Value::num(args_[i]->num(s)) : Value::text(args_[i]->txt(s));
    }
    return fn_.apply(s, a);
  }

  // A reference into the function table, which must outlive the tree.
  const Function& fn_;
  std::vector<NodePtr> args_;
  int memo_;
};

// S(r, c) whose arguments are whole-number constants or loop variables: the cell is found
// without evaluating argument nodes (the school rules read it in every loop turn).
class SumCell : public Node {
 public:
  struct Arg {
    int constant = 0;
    int var = -1;  // a loop variable's slot, or -1 for the constant
  };
  SumCell(Arg r, Arg c) : r_(r), c_(c) {}
  Value eval(const Scope& s) const override { return Value::num(num(s)); }
  Decimal num(const Scope& s) const override { return s.sums->at(value(s, r_), value(s, c_)); }
  Type type() const override { return Type::Num; }
  Frag lower(Lowering& l) const override {
    return l.sumCell(r_.constant, r_.var, c_.constant, c_.var);
  }

 private:
  // Gives the constant or reads the variable's current value; a variable that doesn't hold a
  // number is refused.
  static int value(const Scope& s, const Arg& a) {
    if (a.var < 0) return a.constant;
    const Value& v = s.vars[a.var];
    if (v.kind != Value::Kind::Num) fail("此处需要数值");
    return wholeOf(v.n);
  }
  Arg r_, c_;
};

// pick(NAME, k1, ..., kn): the number of the table's row keyed by the texts, 0 for none.
class Pick : public Node {
 public:
  Pick(std::shared_ptr<const PickTable> table, std::vector<NodePtr> keys)
      : table_(std::move(table)), keys_(std::move(keys)) {}
  Value eval(const Scope& s) const override { return Value::num(num(s)); }
  Decimal num(const Scope& s) const override {
    std::string key;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      // The separator keeps different key lists apart: without it "1","23" and "12","3" would both
      // give "123". The loader of the table must join its keys the same way and in the same order.
      if (i) key += '\x1f';
      key += keys_[i]->txt(s);
    }
    auto it = table_->values.find(key);
    return it == table_->values.end() ? Decimal() : it->second;
  }
  Type type() const override { return Type::Num; }
  Frag lower(Lowering& l) const override {
    std::vector<Frag> keys;
    for (const NodePtr& k : keys_) keys.push_back(k->lower(l));
    // Hands over the bare pointer; the node keeps its share of the table's ownership.
    return l.pick(table_.get(), std::move(keys));
  }

 private:
  std::shared_ptr<const PickTable> table_;
  std::vector<NodePtr> keys_;
};

// ---- parser ----

int slotOf(std::vector<std::string>& names, const std::string& n) {
  // A name keeps the slot of its first use, and new names go to the end, so slots already stored
  // in nodes stay valid while further rules are compiled with the same list.
  auto it = std::find(names.begin(), names.end(), n);
  if (it != names.end()) return static_cast<int>(it - names.begin());
  names.push_back(n);
  return static_cast<int>(names.size() - 1);
}

// Recursive descent, with one method per precedence level from or, the loosest, through and, not,
// comparison, sum and product to unary minus. "not x1 + 2 * x2 = 5" therefore reads as not ((x1 +
// (2 * x2)) = 5).
class Parser {
 public:
  Parser(std::string_view src, CompileNames& names) : src_(src), names_(names) {}

  NodePtr parseAll() {
    NodePtr n = parseOr();
    skip();
    // Anything left over is an error; otherwise a rule with a stray tail would run as its leading
    // part alone.
    if (pos_ != src_.size()) fail("表达式多余的内容: " + std::string(src_.substr(pos_)));
    return n;
  }

 private:
  void skip() {
    while (pos_ < src_.size() && (src_[pos_] == ' ' || src_[pos_] == '\t')) ++pos_;
  }
  // Takes the token if it comes next after blanks. On a mismatch only the blanks are consumed, so
  // callers can try one token after another.
  bool eat(std::string_view tok) {
    skip();
    if (src_.substr(pos_, tok.size()) != tok) return false;
    // A word operator must not run into a name.
    if (std::isalpha(static_cast<unsigned char>(tok[0]))) {
      // "or" must not match the start of a field named "order": the letter after it refuses the
      // match.
      std::size_t end = pos_ + tok.size();
      if (end < src_.size() &&
          (std::isalnum(static_cast<unsigned char>(src_[end])) || src_[end] == '_'))
        return false;
    }
    pos_ += tok.size();
    return true;
  }
  void expect(std::string_view tok) {
    if (!eat(tok)) fail("表达式缺少 \"" + std::string(tok) + "\"");
  }

  NodePtr parseOr() {
    NodePtr a = parseAnd();
    while (eat("or")) a = std::make_unique<Binary>(BinOp::Or, std::move(a), parseAnd());
    return a;
  }
  NodePtr parseAnd() {
    NodePtr a = parseNot();
    while (eat("and")) a = std::make_unique<Binary>(BinOp::And, std::move(a), parseNot());
    return a;
  }
  NodePtr parseNot() {
    if (eat("not")) return std::make_unique<Unary>('!', parseNot());
    return parseCompare();
  }
  NodePtr parseCompare() {
    NodePtr a = parseAdd();
    // The two-character operators come first; were "<" tried before "<=", the "=" would be left
    // behind. One comparison is taken per level, so "a < b < c" fails unless parentheses are used.
    static const std::pair<const char*, BinOp> ops[] = {{"<>", BinOp::Ne}, {"<=", BinOp::Le},
                                                        {">=", BinOp::Ge}, {"=", BinOp::Eq},
                                                        {"<", BinOp::Lt},  {">", BinOp::Gt}};
    for (const auto& [tok, op] : ops)
      if (eat(tok)) return std::make_unique<Binary>(op, std::move(a), parseAdd());
    return a;
  }
  NodePtr parseAdd() {
    NodePtr a = parseMul();
    // Loops rather than recurses, so equal operators group from the left: 10 - 3 - 2 is (10 - 3) -
    // 2 = 5, not 9.
    for (;;) {
      if (eat("+"))
        a = std::make_unique<Binary>(BinOp::Add, std::move(a), parseMul());
      else if (eat("-"))
        a = std::make_unique<Binary>(BinOp::Sub, std::move(a), parseMul());
      else
        return a;
    }
  }
  NodePtr parseMul() {
    NodePtr a = parseUnary();
    while (eat("*")) a = std::make_unique<Binary>(BinOp::Mul, std::move(a), parseUnary());
    return a;
  }
  NodePtr parseUnary() {
    if (eat("-")) return std::make_unique<Unary>('-', parseUnary());
    return parsePrimary();
  }
  std::string name() {
    skip();
    std::size_t start = pos_;
    while (pos_ < src_.size() &&
           (std::isalnum(static_cast<unsigned char>(src_[pos_])) || src_[pos_] == '_'))
      ++pos_;
    // Empty when no name starts here; the callers turn that into their own messages.
    return std::string(src_.substr(start, pos_ - start));
  }
  NodePtr parsePrimary() {
    skip();
    if (pos_ >= src_.size()) fail("表达式不完整");
    char c = src_[pos_];
    if (c == '(') {
      ++pos_;
      NodePtr n = parseOr();
      expect(")");
      return n;
    }
    if (c == '\'') {
      std::size_t end = src_.find('\'', pos_ + 1);
      if (end == std::string_view::npos) fail("文字缺少结束的引号");
      // Rule text is UTF-8 while table fields are compared as raw bytes, so the constant is
      // converted once here. The text ends at the next quote; there is no escape for a quote
      // inside it.
      std::string gbk = text::fromUtf8(src_.substr(pos_ + 1, end - pos_ - 1));
      pos_ = end + 1;
      return std::make_unique<Const>(Value::text({}), std::move(gbk));
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t start = pos_;
      while (pos_ < src_.size() &&
             (std::isdigit(static_cast<unsigned char>(src_[pos_])) || src_[pos_] == '.'))
        ++pos_;
      return std::make_unique<Const>(Value::num(Decimal::parse(src_.substr(start, pos_ - start))));
    }
    std::string n = name();
    if (n.empty()) fail("表达式无法识别: " + std::string(src_.substr(pos_)));
    // Tested before variables and fields, so these two words can't name either.
    if (n == "true" || n == "false") return std::make_unique<Const>(Value::boolean(n == "true"));
    skip();
    // Handled before the general call because the first argument is a table's name; parsed as an
    // expression it would be entered as a field of the checked row.
    if (pos_ < src_.size() && src_[pos_] == '(' && n == "pick") {
      ++pos_;
      return parsePick();
    }
    if (pos_ < src_.size() && src_[pos_] == '(') {
      ++pos_;
      std::vector<NodePtr> args;
      skip();
      if (!eat(")")) {
        do args.push_back(parseOr());
        while (eat(","));
        expect(")");
      }
      const Function* f = findFunction(n);
      if (!f) fail("未知函数 " + n);
      if (static_cast<int>(args.size()) != f->arity) fail("函数 " + n + " 的参数个数不对");
      int memo = -1;
      if (f->fn == Fn::MemoLen) {
        // The argument names the memo field of the checked row.
        memo = memoSlot_;
        if (memo < 0) fail("memolen 需要本表的备注字段名");
      }
      if (f->fn == Fn::Sum) {
        SumCell::Arg r, c;
        // Both arguments must be simple for the fast form; S(i + 1, 2) fails the first test and
        // stays an ordinary Call. The test only reads the arguments, so they are still intact for
        // that Call.
        if (cellArg(*args[0], r) && cellArg(*args[1], c)) return std::make_unique<SumCell>(r, c);
      }
      return std::make_unique<Call>(*f, std::move(args), memo);
    }
    if (pos_ < src_.size() && src_[pos_] == '.') {
      ++pos_;
      std::string field = name();
      if (field.empty()) fail("字段名缺失");
      if (n == "reg")
        return std::make_unique<FieldRef>(Source::Reg, slotOf(*names_.regFields, field));
      if (n == "T") {
        // A null field list marks a place outside a seek, where no other table has a current row.
        if (!names_.otherFields) fail("T." + field + " 只能用在 seek 之内");
        return std::make_unique<FieldRef>(Source::Other, slotOf(*names_.otherFields, field));
      }
      fail("未知的表 " + n);
    }
    // Searched from the end, so an inner variable hides an outer one of the same name, and both
    // hide a row value or field.
    for (int i = static_cast<int>(names_.vars.size()) - 1; i >= 0; --i)
      if (names_.vars[static_cast<std::size_t>(i)] == n) return std::make_unique<Var>(i);
    // x1..xK of the checked row come from the values parsed once per row.
    if (n.size() >= 2 && n[0] == 'x' && std::all_of(n.begin() + 1, n.end(), ::isdigit)) {
      int k = std::stoi(n.substr(1));
      // With valueCount 20, x7 becomes a parsed row value, while x21 falls through and is looked
      // up as a plain field.
      if (k >= 1 && k <= names_.valueCount) return std::make_unique<RowValue>(k);
    }
    int slot = slotOf(*names_.rowFields, n);
    // Remembered for memolen: its argument is parsed just before the call is built, so this is
    // then the slot of the field it names.
    memoSlot_ = slot;
    return std::make_unique<FieldRef>(Source::Row, slot);
  }

  // The rest of pick(NAME, k1, ..., kn) after its opening parenthesis.
  NodePtr parsePick() {
    std::string table = name();
    const std::string unknown = "pick 需要一个键为文字、末列为数值的 params: " + table;
    if (!names_.picks) fail(unknown);
    auto it = names_.picks->find(table);
    if (it == names_.picks->end()) fail(unknown);
    std::vector<NodePtr> keys;
    while (eat(",")) keys.push_back(parseOr());
    expect(")");
    // Checked at compile time, as a key with too few or too many texts could not match and would
    // silently give 0.
    if (keys.size() != it->second->keys) fail("pick 的键个数与 params " + table + " 不符");
    return std::make_unique<Pick>(it->second, std::move(keys));
  }

  // A constant whole number or a loop variable, as an argument of SumCell.
  static bool cellArg(const Node& n, SumCell::Arg& out) {
    if (const auto* v = dynamic_cast<const Var*>(&n)) {
      out.var = v->slot();
      return true;
    }
    // The type is tested first because num on a text constant would throw.
    if (n.type() == Node::Type::Num && dynamic_cast<const Const*>(&n)) {
      // An empty Scope is enough, as a numeric constant reads nothing from it.
      Scope none;
      Decimal d = n.num(none);
      // A constant with decimals is no cell number for the fast form; the general call deals with
      // it.
      if (d.scale() != 0) return false;
      out.constant = static_cast<int>(d.units());
      return true;
    }
    return false;
  }

  std::string_view src_;
  std::size_t pos_ = 0;
  CompileNames& names_;
  int memoSlot_ = -1;
};

}  // namespace

// These members are defined here, where Node is complete, because destroying or replacing the root
// needs its destructor.
Expr::Expr() = default;
Expr::Expr(Expr&&) noexcept = default;
Expr& Expr::operator=(Expr&&) noexcept = default;
Expr::~Expr() = default;

Expr Expr::compile(std::string_view source, CompileNames& names) {
  Expr e;
  e.root_ = Parser(source, names).parseAll();
  return e;
}

// Requires an Expr made by compile; one built by default has no root. The same holds for test and
// lower.
Value Expr::eval(const Scope& s) const { return root_->eval(s); }

bool Expr::test(const Scope& s) const { return root_->truth(s); }

Frag Expr::lower(Lowering& l) const { return root_->lower(l); }

// Splits at braces: "a{%x1}b" becomes the text "a", the padded expression x1 and the text "b".
// Since the first } ends an expression, none can contain that sign, even inside quotes.
Template Template::compile(std::string_view source, CompileNames& names) {
  Template t;
  std::size_t pos = 0;
  std::string fixed;
  while (pos < source.size()) {
    std::size_t open = source.find('{', pos);
    if (open == std::string_view::npos) {
      fixed.append(source.substr(pos));
      break;
    }
    fixed.append(source.substr(pos, open - pos));
    std::size_t close = source.find('}', open);
    if (close == std::string_view::npos) fail("模板的 { 缺少 }");
    // Fixed text is converted piece by piece, which can't split a character, as the ASCII brace
    // never occurs inside a multi-byte UTF-8 sequence.
    if (!fixed.empty()) t.parts_.push_back({text::fromUtf8(fixed), nullptr, false});
    fixed.clear();
    std::string_view inner = source.substr(open + 1, close - open - 1);
    Part p;
    if (!inner.empty() && inner[0] == '%') {
      p.padded = true;
      inner.remove_prefix(1);
    }
    // Shared because an Expr can be moved but not copied, while a part holding this pointer can be
    // copied.
    p.expr = std::make_shared<Expr>(Expr::compile(inner, names));
    t.parts_.push_back(std::move(p));
    pos = close + 1;
  }
  // Writes out the text after the last brace, or the whole template when it has none.
  if (!fixed.empty()) t.parts_.push_back({text::fromUtf8(fixed), nullptr, false});
  return t;
}

// Appends to out without clearing it, so a caller can put several pieces on one line. If an
// expression throws, the parts before it have already been appended.
void Template::render(const Scope& s, std::string& out) const {
  for (const Part& p : parts_) {
    if (!p.expr) {
      out.append(p.text);
      continue;
    }
    Value v = p.expr->eval(s);
    if (v.kind == Value::Kind::Text)
      out.append(v.s);
    else if (v.kind == Value::Kind::Num)
      out.append(p.padded ? paddedNumber(v.n) : wholeNumber(v.n));
    else
      out.append(v.b ? "T" : "F");
  }
}

}  // namespace velm::checks
