#pragma once
// Rule sets compiled for one run: every block of a rule set becomes one flat list of
// instructions over the fields' offsets in the opened tables, run by a small stack machine.
//
// The compiler knows each field's place, width, type and decimals once the tables are open, so
// a number is decoded straight from the record's bytes at its field's decimals (other shapes
// take the general reading); loops with constant bounds and loops over parameter tables are
// unrolled, so their variables become constants and S(r, c) a fixed cell; whatever depends on
// constants only is worked out once. Texts are formed only for a finding: a rule's line is
// rendered by its template with the loop variables of that place. The results equal the
// expression tree's (expr.h), which stays as the reference.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/checks/expr.h"
#include "core/checks/functions.h"
#include "core/checks/seek_tables.h"
#include "core/dbf/structure.h"

namespace velm::checks {

struct RuleSet;
struct Stmt;

// A value on the machine's stack; `kind` is always set.
using Cell = Value;

// Where a field lies in a record and how it reads.
struct FieldPlace {
  std::uint32_t offset = 0, width = 0;
  int decimals = 0;
  bool numeric = false;  // N or F: read as a number; otherwise as its stored bytes
  int field = -1;        // index in the table, for memo reads
};

// The place of field `field` of a table, or of a structure.
FieldPlace placeOf(const dbf::Table& t, int field);
FieldPlace placeOf(const dbf::Structure& s, int field);

enum class Op : std::uint8_t {
  Halt,
  PushConst,
  RowValue,
  FieldNum,
  FieldText,
  FieldAny,
  Var,
  CheckNum,
  CheckText,
  CheckBool,
  Fail,
  Neg,
  Not,
  Add,
  Sub,
  Mul,
  CmpNum,
  CmpText,
  CmpBool,
  CmpAny,
  Jump,
  JumpIfFalse,
  AndJump,
  OrJump,
  // A cell of the sums, and a parameter table read by its keys.
  SumCell,
  Pick,
  // A function of the language (a: its Fn) over the arguments on the stack (functions.h); Trim
  // and Blank are fast forms of the two most used.
  Apply,
  Trim,
  Blank,
  Emit,
  Seek,
  EndSeek,
  ForInit,
  ForNext,
  // Two numbers read in place and compared (b: comparison << 28 | operand, c: operand; an
  // operand is its kind << 24 | its index: 0 a value of the row, 1 a cell of the sums, 2 a
  // constant, 3 a sum of such operands), leaving the truth, or with CmpJump jumping by a when
  // it is false.
  CmpVals,
  CmpJump,
  // The sum a (CompiledRules::sums) of numbers read in place, added from the left.
  SumVals,
  // The text on the stack compared with constant b (a: comparison; c: 1 when the constant is
  // the left side).
  CmpTextK,
  // sub() of the text on the stack with the constant bounds a and b.
  SubTextK
};

// One instruction. Jumps are relative to the instruction after them.
struct Ins {
  Op op = Op::Halt;
  std::int32_t a = 0, b = 0, c = 0;
};

enum class Source : std::uint8_t { Row, Reg, Other };

// A compiled expression: a constant, or instructions that leave one cell on the stack.
struct Frag {
  Kind kind = Kind::Unknown;
  bool constant = false;
  Cell value;             // when constant
  std::vector<Ins> code;  // otherwise
  int depth = 0;          // stack cells the code needs
};

// A place where a finding is written: its template and the loop variables bound there.
struct EmitSite {
  const Template* text = nullptr;
  std::vector<std::pair<int, Value>> vars;
};

// The lowering of expressions, called by the expression tree's nodes.
class Lowering {
 public:
  Frag constant(const Cell& c);
  Frag rowValue(int k);  // x1..xK of the row, k from 1
  Frag field(Source src, int slot);
  Frag var(int slot);
  Frag unary(Op op, Frag a);              // Neg, Not
  Frag binary(Op op, Frag a, Frag b);     // Add, Sub, Mul
  Frag compare(int cmp, Frag a, Frag b);  // cmp: 0 = 1 <> 2 < 3 <= 4 > 5 >=
  Frag logic(bool isAnd, Frag a, Frag b);
  Frag choice(Frag cond, Frag a, Frag b);  // if(c, a, b)
  // A function of the language with its arguments; memolen gets its memo field's slot.
  Frag call(Fn fn, std::vector<Frag> args, int memoField = -1);
  Frag pick(const PickTable* table, std::vector<Frag> keys);
  Frag sumCell(int r, int rVar, int c, int cVar);  // a var of -1: the constant stands

  // The bindings the lowering reads, set by the compiler.
  const std::vector<FieldPlace>* rowFields = nullptr;
  const std::vector<FieldPlace>* regFields = nullptr;
  int values = 0;  // x1..x<values> of the row
  bool inSeek = false;
  int sumRows = 0, sumCols = 0;
  struct Bound {
    bool constant = false;
    Value value;
  };
  Bound vars[8];
  std::vector<Cell>* consts = nullptr;
  std::vector<const PickTable*>* picks = nullptr;
  std::vector<std::string>* failures = nullptr;
  std::vector<std::vector<std::int32_t>>* sums = nullptr;

  Frag fail(const std::string& message, Frag after = {});
  void materialize(Frag& f);
  // The fragment checked to give a value of kind `k`, with the expression tree's fault if not.
  Frag expect(Frag f, Kind k);

 private:
  // An operator (Neg, Not, Add, Sub, Mul, the comparisons) with its immediate.
  Frag operation(Op op, std::vector<Frag> args, int a = 0);
  Frag join(std::vector<Frag>& parts, Ins last, Kind kind);
  // The operand of CmpVals that reads the number `f` gives, or -1 when f is not a plain read
  // or a sum of plain reads.
  std::int32_t operandOf(Frag& f);
  // A sum of the operands as one instruction.
  Frag sumOf(std::vector<std::int32_t> operands);
};

// The compiled blocks of one rule set for one run.
struct CompiledRules {
  std::vector<Ins> code;
  std::vector<Cell> consts;
  std::vector<const PickTable*> picks;
  std::vector<std::string> failures;
  std::vector<EmitSite> emits;
  std::vector<std::vector<std::int32_t>> sums;  // the operands of each SumVals, in order
  std::vector<std::int8_t> sumKinds;  // the one kind of a sum's operands, or -1 when they differ
  int depth = 0;
  std::vector<SeekKeys> seekKeys;  // by seek of the rule set
  // Entry points; -1 where the rule set has nothing there.
  int pre = -1, afterRegister = -1, inRow = -1, afterRange = -1, school = -1, rowIndex = -1,
      duplicateWhen = -1;
};

// Compiles the rule set's blocks over the fields bound for this run (the engine's slots).
CompiledRules compileRules(const RuleSet& rs, const std::vector<FieldPlace>& rowFields,
                           const std::vector<FieldPlace>& regFields);

// What the machine asks of the engine: seeks and findings.
class MachineHost {
 public:
  virtual ~MachineHost() = default;
  // The row of seek `seek` for `key`; nullptr when there is none or the table can't be used
  // (`usable` false: then nothing is written and the block is skipped). `places` gets the
  // fields the block reads.
  virtual const char* seekRow(int seek, std::string_view key, bool& usable,
                              const std::vector<FieldPlace>*& places) = 0;
  virtual void endSeek() = 0;
  virtual void emit(const EmitSite& site) = 0;
};

// Runs compiled blocks. The engine sets the records before each block.
class Machine {
 public:
  explicit Machine(const CompiledRules& rules)
      : rules_(rules), stack_(static_cast<std::size_t>(rules.depth) + 4) {}
  const char* row = nullptr;
  const char* reg = nullptr;
  const Scope* scope = nullptr;  // sums, values, vars, catalogue, memo, chosen
  Scope* vars = nullptr;         // where runtime loops keep their variable (the same scope)
  const dbf::Decimal* sumCells = nullptr;

  void run(int entry, MachineHost& host);
  Cell value(int entry, MachineHost& host);

 private:
  const Cell& exec(int entry, MachineHost& host);
  dbf::Decimal operand(std::int32_t o) const;
  dbf::Decimal sumOf(std::int32_t i) const;
  const CompiledRules& rules_;
  std::vector<Cell> stack_;
  std::string key_;
  struct Loop {
    int end = 0;
  };
  Loop loops_[8];
};

// A number read from a field's bytes at its decimals; other shapes take the general reading.
// False when the bytes hold no number.
bool readNumber(const char* p, std::uint32_t width, int decimals, dbf::Decimal& out);

}  // namespace velm::checks
