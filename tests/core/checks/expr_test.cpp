// The expression language of the check rules, one case a line: the expression, the row it
// reads, and the value it gives or the error it raises.
#include "core/checks/expr.h"

#include "core/checks/compiled.h"
#include "core/checks/functions.h"
#include "core/checks/rule_set.h"

#include <gtest/gtest.h>

#include "core/base/error.h"
#include "core/base/lines.h"
#include "core/base/text.h"
#include "core/dbf/table.h"

namespace velm::checks {
namespace {

// The checked row: zydm C 8, mc C 10, n N 8 2, and its values x1..x3. The register row has
// bxlx "71"; the sums hold S(1,1) = 5, S(1,2) = 6, S(2,2) = 7.
struct Fixture {
  dbf::Table row{dbf::Structure({{"zydm", 'C', 8, 0}, {"mc", 'C', 10, 0}, {"n", 'N', 8, 2}})};
  dbf::Table reg{dbf::Structure({{"bxlx", 'C', 2, 0}})};
  Sums sums{2, 2};
  std::vector<std::string> rowFields, regFields;
  std::vector<int> rowSlots, regSlots;
  dbf::Decimal values[3];
  std::map<std::string, std::shared_ptr<const PickTable>, std::less<>> picks;

  // record: "zydm|mc|n|x1,x2,x3" (UTF-8).
  explicit Fixture(const std::string& record) {
    std::vector<std::string> f = text::split(record, '|');
    row.appendBlank();
    row.setText(0, 0, text::fromUtf8(f[0]));
    row.setText(0, 1, text::fromUtf8(f[1]));
    row.setText(0, 2, text::padLeft(f[2], 8));  // the bytes as stored, a non-number too
    std::vector<std::string> x = text::split(f[3], ',');
    for (std::size_t i = 0; i < 3; ++i) values[i] = dbf::Decimal::parse(x[i]);
    reg.appendBlank();
    reg.setText(0, 0, "71");
    sums.add(1, 1, dbf::Decimal::fromInt(5));
    sums.add(1, 2, dbf::Decimal::fromInt(6));
    sums.add(2, 2, dbf::Decimal::fromInt(7));
    auto kinds = std::make_shared<PickTable>();
    kinds->keys = 2;
    kinds->values[std::string("10\x1fgroup")] = dbf::Decimal::fromInt(3);
    kinds->values[std::string("12\x1fitem")] = dbf::Decimal::fromInt(5);
    picks["kinds"] = kinds;
  }

  // The value as "7", "'text'" (UTF-8) or "T"/"F"; a fault as "error: message". With
  // `compiled` the expression runs as compiled rules instead of through the tree.
  std::string run(const std::string& source, bool compiled = false) {
    try {
      CompileNames names;
      names.rowFields = &rowFields;
      names.regFields = &regFields;
      names.valueCount = 3;
      names.picks = &picks;
      Expr e = Expr::compile(source, names);
      for (const std::string& n : rowFields) rowSlots.push_back(row.structure().find(n));
      for (const std::string& n : regFields) regSlots.push_back(reg.structure().find(n));
      Scope s;
      s.row = &row;
      s.rowFields = &rowSlots;
      s.values = values;
      s.valueCount = 3;
      s.reg = &reg;
      s.regFields = &regSlots;
      s.sums = &sums;
      s.chosen = "1101";
      Value v;
      RuleSet rs;  // holds the expression while its texts are read
      if (compiled) {
        rs.sumRows = rs.sumCols = 2;
        rs.rowIndex = std::move(e);
        std::vector<FieldPlace> rowPlaces, regPlaces;
        for (int f : rowSlots) rowPlaces.push_back(placeOf(row, f));
        for (int f : regSlots) regPlaces.push_back(placeOf(reg, f));
        CompiledRules rules = compileRules(rs, rowPlaces, regPlaces);
        Machine m(rules);
        m.row = row.record(0).data();
        m.reg = reg.record(0).data();
        m.scope = m.vars = &s;
        m.sumCells = sums.cells();
        struct NoHost : MachineHost {
          const char* seekRow(int, std::string_view, bool&,
                              const std::vector<FieldPlace>*&) override {
            return nullptr;
          }
          void endSeek() override {}
          void emit(const EmitSite&) override {}
        } host;
        Cell c = m.value(rules.rowIndex, host);
        v.kind = c.kind;
        v.n = c.n;
        v.s = c.s;
        v.b = c.b;
      } else {
        v = e.eval(s);
      }
      switch (v.kind) {
        case Value::Kind::Num:
          return v.n.toString();
        case Value::Kind::Text:
          return "'" + text::toUtf8(v.s) + "'";
        case Value::Kind::Bool:
          return v.b ? "T" : "F";
      }
    } catch (const Error& e) {
      return std::string("error: ") + e.what();
    }
    return {};
  }
};

TEST(Expressions, ValuesAndFaults) {
  struct Case {
    const char* expr;
    const char* record;
    const char* want;
  } cases[] = {
      // Arithmetic is exact; * binds before + and -, unary minus before both.
      {"1 + 2 * 3", "|||0,0,0", "7"},
      {"x1 - x2 * 2", "|||5,7,0", "-9"},
      {"-x1 + 1", "|||5,0,0", "-4"},
      {"0.1 + 0.2 = 0.3", "|||0,0,0", "T"},
      {"n * 3", "||1.25|0,0,0", "3.75"},
      {"n", "||abc|0,0,0", "0"},
      {"(1 + 2) * 3", "|||0,0,0", "9"},
      // Comparisons of numbers and of texts (bytes, as stored: blanks count).
      {"x1 >= x2", "|||5,5,0", "T"},
      {"x1 <> x2", "|||5,5,0", "F"},
      {"zydm = '1012'", "1012||0|0,0,0", "F"},
      {"trim(zydm) = '1012'", "1012||0|0,0,0", "T"},
      {"rtrim(zydm) < '1013'", "1012||0|0,0,0", "T"},
      {"ltrim(' a ')", "|||0,0,0", "'a '"},
      // and binds before or; not before both.
      {"x1 > 1 or x2 > 1 and x3 > 1", "|||2,0,0", "T"},
      {"not x1 > 1 and x2 = 0", "|||2,0,0", "F"},
      {"true and not false", "|||0,0,0", "T"},
      // Texts: bytes and characters of GBK.
      {"len(mc)", "|中职ab||0,0,0", "10"},
      {"chars(trim(mc))", "|中职ab||0,0,0", "4"},
      {"first(mc)", "|中职ab||0,0,0", "'中'"},
      {"first(mc)", "|ab||0,0,0", "'a'"},
      {"wide(mc)", "|中职||0,0,0", "T"},
      {"wide(mc)", "|a中||0,0,0", "F"},
      {"sub(zydm, 3, 4)", "101234||0|0,0,0", "'12'"},
      {"sub(zydm, 7, 12)", "101234||0|0,0,0", "'  '"},
      {"sub(zydm, 0, 2)", "101234||0|0,0,0", "''"},
      {"sub(zydm, 3, 2)", "101234||0|0,0,0", "''"},
      {"blank(sub(zydm, 3, 8))", "10||0|0,0,0", "T"},
      {"begins(zydm, '10')", "101234||0|0,0,0", "T"},
      {"ends(trim(zydm), '34')", "101234||0|0,0,0", "T"},
      {"ends('4', '34')", "|||0,0,0", "F"},
      {"digits(trim(zydm))", "1012||0|0,0,0", "T"},
      {"digits(zydm)", "1012||0|0,0,0", "F"},
      {"digits('')", "|||0,0,0", "F"},
      {"email('a@b.cn')", "|||0,0,0", "T"},
      {"email(' a@b.cn ')", "|||0,0,0", "T"},
      {"email('a@bcn')", "|||0,0,0", "F"},
      {"email('a@.cn')", "|||0,0,0", "F"},
      // Numbers out of the row, the register, the sums and the chosen code.
      {"X(2)", "|||5,7,9", "7"},
      {"S(1, 2) + S(2, 2)", "|||0,0,0", "13"},
      {"S(9, 9)", "|||0,0,0", "0"},
      {"rowsum(1, 1, 2)", "|||0,0,0", "11"},
      {"colsum(2, 1, 2)", "|||0,0,0", "13"},
      // Sums of plain reads are added from the left, at the larger scale, as + adds them.
      {"x1 + x2 + x3", "|||1.5,2,0.25", "3.75"},
      {"1 + x1 + 2 + x2", "|||1.5,2,0", "6.5"},
      {"x1 <> x2 + x3", "|||5,2,3", "F"},
      {"x1 + x2 + x3 > S(1, 1) + S(1, 2)", "|||5,2,3", "F"},
      {"x1 + x2", "|||999999999999999999,0.5,0", "error: 数值超出范围"},
      {"S(1, 1) + S(1, 2) + S(2, 2)", "|||0,0,0", "18"},
      {"rowsum(1, 0, 3)", "|||0,0,0", "11"},
      {"colsum(2, 2, 1)", "|||0,0,0", "0"},
      {"'1012' = trim(zydm)", "1012||0|0,0,0", "T"},
      {"'1013' > trim(zydm)", "1012||0|0,0,0", "T"},
      {"reg.bxlx = '71'", "|||0,0,0", "T"},
      {"chosen()", "|||0,0,0", "'1101'"},
      {"if(x1 > 3, 'big', 'small')", "|||5,0,0", "'big'"},
      {"if(x1 > 3, 1, 2)", "|||1,0,0", "2"},
      {"code2(7)", "|||0,0,0", "'07'"},
      // Percentages round half away from zero; a zero divisor gives 0.
      {"percent(1, 8)", "|||0,0,0", "13"},
      {"percent(-1, 8)", "|||0,0,0", "-13"},
      {"percent(1, 3)", "|||0,0,0", "33"},
      {"percent(5, 0)", "|||0,0,0", "0"},
      // pick reads a parameter table by its key texts; an unknown key gives 0.
      {"pick(kinds, sub(zydm,1,2), if(blank(sub(zydm,3,8)), 'group', 'item'))", "10||0|0,0,0", "3"},
      {"pick(kinds, sub(zydm,1,2), if(blank(sub(zydm,3,8)), 'group', 'item'))", "121234||0|0,0,0",
       "5"},
      {"pick(kinds, sub(zydm,1,2), if(blank(sub(zydm,3,8)), 'group', 'item'))", "101234||0|0,0,0",
       "0"},
      {"pick(kinds, '10')", "|||0,0,0", "error: pick 的键个数与 params kinds 不符"},
      {"pick(none, '10', 'group')", "|||0,0,0",
       "error: pick 需要一个键为文字、末列为数值的 params: none"},
      // Faults of the source and of the values.
      {"x1 +", "|||0,0,0", "error: 表达式不完整"},
      {"(x1 + 1", "|||0,0,0", "error: 表达式缺少 \")\""},
      {"x1 x2", "|||0,0,0", "error: 表达式多余的内容: x2"},
      {"'abc", "|||0,0,0", "error: 文字缺少结束的引号"},
      {"nosuch(1)", "|||0,0,0", "error: 未知函数 nosuch"},
      {"trim(mc, 1)", "|||0,0,0", "error: 函数 trim 的参数个数不对"},
      {"T.x1", "|||0,0,0", "error: T.x1 只能用在 seek 之内"},
      {"q.x1", "|||0,0,0", "error: 未知的表 q"},
      {"X(4)", "|||0,0,0", "error: X() 的列号超出本表的数值列"},
      {"code2(100)", "|||0,0,0", "error: code2 的参数超出 0 到 99"},
      {"x1 + 'a'", "|||0,0,0", "error: 此处需要数值"},
      {"trim(x1)", "|||0,0,0", "error: 此处需要文字"},
      {"if(x1, 1, 2)", "|||0,0,0", "error: 此处需要条件"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.expr) + " on " + c.record);
    EXPECT_EQ(Fixture(c.record).run(c.expr), c.want);
    EXPECT_EQ(Fixture(c.record).run(c.expr, true), c.want) << "compiled";
  }
}

// The function table is indexed by Fn, and every row is found by its name.
TEST(Expressions, EveryFunctionRowStandsAtItsIdAndIsFoundByName) {
  for (int i = 0; i <= static_cast<int>(Fn::Chosen); ++i) {
    const Function& f = functionOf(static_cast<Fn>(i));
    EXPECT_EQ(static_cast<int>(f.fn), i);
    EXPECT_EQ(findFunction(f.name), &f) << f.name;
  }
  EXPECT_EQ(findFunction("nosuch"), nullptr);
}

}  // namespace
}  // namespace velm::checks
