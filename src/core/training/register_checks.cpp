/*
 * Tests the records of a register table against a list of field rules and adds a report line for
 * each rule that fires. One routine, check(), serves three tables: a Family names the table, its
 * code field and its rules, and the public functions at the end pick the Family and pass the
 * switches. A run finds the file, resolves the rule fields, plans the rows to visit and then tests
 * them; an obstacle before the last step ends it early.
 */
#include "training/register_checks.h"

#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "codes/check_support.h"
#include "dbf/table.h"
#include "model/flags.h"
#include "model/report.h"
#include "model/structures.h"

namespace velm::training {
namespace {

using text::byteRange;
using text::trim;

// One rule: the field it measures (value without leading and trailing blanks) and the test.
enum class Test { LengthNot, Below, Empty, Prefix93, Province };
// n counts bytes and matters to LengthNot and Below alone; the other tests ignore it, so their
// rows hold 0. A double-byte character counts as two, so Below with 4 accepts a name of two
// Chinese characters.
struct Rule {
  const char* field;
  Test test;
  std::size_t n;
  bool institutionCode;  // left aside by chkzpxj11_nj
  const char* text;      // after the line head
};

// Shared by the Prefix93 and Province rules, so a jgdm that fails both gets this line twice.
const char* const kJgdm = "->机构代码 ==>非法代码,请从 Quellmara 的 Codrella 中获取";

const Rule kSchoolRules[] = {
    {"xxdm", Test::LengthNot, 12, false, "->学校代码 ==>非法代码"},
    {"jgdm", Test::LengthNot, 10, true, "->机构代码 ==>非法代码"},
    {"jgdm", Test::Prefix93, 0, true, kJgdm},
    {"jgdm", Test::Province, 0, true, kJgdm},
    {"yzbm", Test::LengthNot, 6, false, "->邮政编码==> 非法编码"},
    {"xxdz", Test::Below, 10, false, "->详细地址==> 非法"},
    {"lxdh", Test::Empty, 0, false, "-> 电话号码 ==> 非法号码"},
    {"dzxx", Test::Below, 8, false, "->单位电子邮件==> 非正规编码"},
    {"xxxz", Test::Below, 4, false, "->单位负责人项==> 非法"},
    {"tbr", Test::Below, 4, false, "->填表人项==> 非法"},
};

const Rule kUnitRules[] = {
    {"distcode", Test::LengthNot, 12, false, "->单位代码 ==>非法代码"},
    {"sxcode", Test::LengthNot, 10, false, "->属性代码==> 非法编码"},
    {"yzbm", Test::LengthNot, 6, false, "->邮政编码==> 非法编码"},
    {"xxdz", Test::Below, 10, false, "->详细地址==> 非法"},
    {"lxdh", Test::Empty, 0, false, "-> 电话号码 ==> 非法号码"},
    {"dzxx", Test::Below, 8, false, "->单位电子邮件==> 非正规编码"},
    {"dwfzr", Test::Below, 4, false, "->单位负责人项==> 非法"},
    {"tbr", Test::Below, 4, false, "->填表人项==> 非法"},
};

struct Family {
  const char* table;
  const char* codeField;
  const char* word;         // 学校 or 单位
  const char* chosenField;  // of xxdmzp1
  const char* missingName;  // the file name the missing-file line shows
  const Rule* rules;
  std::size_t ruleCount;
};

// Lengths are taken from the trimmed value, but byteRange works on the stored cell, where a
// leading blank shifts the positions. For code 110105000123, jgdm 9311052345 passes Province
// because its bytes 3 to 4 equal the code's bytes 1 to 2; 9331052345 fires, 31 against 11.
bool fires(const Rule& r, std::string_view stored, std::string_view code) {
  std::string_view v = trim(stored);
  switch (r.test) {
    case Test::LengthNot: return v.size() != r.n;
    case Test::Below: return v.size() < r.n;
    case Test::Empty: return v.empty();
    case Test::Prefix93: return byteRange(stored, 1, 2) != "93";
    case Test::Province: return byteRange(stored, 3, 4) != byteRange(code, 1, 2);
  }
  return false;
}

std::size_t check(model::RunContext& run, const Family& f, bool chkFlag, bool flag, bool institutionCodes) {
  const model::Installation& inst = run.installation();
  model::MessageReport& report = run.report();
  const std::string table = f.table;
  if (chkFlag) report.start(codes::gbk(table + "->数 据 检 测 报 告"), 45);
  // Taken after the title is written, so that finish() leaves out the title and any lines that
  // earlier checks put in the same report.
  const std::size_t before = report.rowCount();
  auto finish = [&] { return report.rowCount() - before; };

  const model::TableDecl& decl = model::tableDecl(table);
  const auto path = inst.tablePath(decl.folder, decl.name);
  if (!inst.io().exists(path)) {
    // The line names the file as the users know it (the school register in upper case).
    report.add(codes::gbk(inst.displayPath(path.parent_path() / f.missingName) + " 不存在  无法校验"));
    return finish();
  }
  std::optional<dbf::Table> opened = codes::openChecked(inst, table, table, report);
  if (!opened) return finish();
  const dbf::Table& t = *opened;

  const int fCode = t.findField(f.codeField);
  std::vector<int> fields;
  for (std::size_t i = 0; i < f.ruleCount; ++i) {
    int x = t.findField(f.rules[i].field);
    // fields[i] belongs to rules[i]. The first missing field ends the check before a record is
    // tested; this includes jgdm when institutionCodes is false, since its rules are skipped only
    // later.
    if (x < 0) {
      report.add(codes::gbk(inst.displayPath(path) + " 缺少字段" + f.rules[i].field + "  无法校验"));
      return finish();
    }
    fields.push_back(x);
  }

  std::optional<std::string> chosen;
  if (!flag) chosen = model::FlagRecord(inst, "xxdmzp1").stored(f.chosenField);
  codes::Visit visit = codes::planVisit(t, table, fCode, model::AreaFilter::everything(), chosen);
  const std::string head = codes::gbk(table + "->" + f.word);
  if (chosen && visit.first == visit.last) {
    report.add(head + "[" + std::string(text::trimRight(*chosen)) + codes::gbk("] 不存在  无法校验"));
    return finish();
  }

  std::vector<std::string> texts;
  for (std::size_t i = 0; i < f.ruleCount; ++i) texts.push_back(codes::gbk(f.rules[i].text));
  const std::string duplicate = codes::gbk("===>代码重复");
  const double span = static_cast<double>(visit.last - visit.first);
  for (std::size_t pos = visit.first; pos < visit.last; ++pos) {
    if ((pos - visit.first) % codes::kProgressEvery == 0)
      run.fraction(static_cast<double>(pos - visit.first) / span);
    const std::size_t row = visit.rows[pos];
    std::string_view code = t.raw(row, fCode);
    std::string lead = head + "(" + std::string(code) + ")";
    for (std::size_t i = 0; i < f.ruleCount; ++i) {
      if (f.rules[i].institutionCode && !institutionCodes) continue;
      if (fires(f.rules[i], t.raw(row, fields[i]), code)) report.add(lead + texts[i]);
    }
    // Compares neighbours in visit order, so three successive records of one code give two lines.
    // The bound is the whole of visit.rows, so the last visited row is also compared with the row
    // behind it, if there is one.
    if (pos + 1 < visit.rows.size() && t.raw(visit.rows[pos + 1], fCode) == code) report.add(lead + duplicate);
  }
  return finish();
}

const Family kSchool{"zpxj11", "xxdm", "学校", "chkxxdm", "ZPXJ11.dbf", kSchoolRules, std::size(kSchoolRules)};
const Family kUnits{"zpfj11", "distcode", "单位", "chkdist", "zpfj11.dbf", kUnitRules, std::size(kUnitRules)};
// The summary cover takes the county unit rules as they are, so each field in kUnitRules has to
// exist in zpz11 as well as in zpfj11.
const Family kCover{"zpz11", "distcode", "单位", "chkdist", "zpz11.dbf", kUnitRules, std::size(kUnitRules)};

}  // namespace

std::size_t chkzpxj11(model::RunContext& run, bool chkFlag, bool flag) { return check(run, kSchool, chkFlag, flag, true); }
std::size_t chkzpxj11_nj(model::RunContext& run, bool chkFlag, bool flag) {
  return check(run, kSchool, chkFlag, flag, false);
}
// No rule in kUnitRules is marked institutionCode, so the last argument changes nothing for this
// check or the next.
std::size_t chkzpfj11(model::RunContext& run, bool chkFlag, bool flag) { return check(run, kUnits, chkFlag, flag, true); }
std::size_t chkzpz11(model::RunContext& run, bool chkFlag, bool flag) { return check(run, kCover, chkFlag, flag, true); }

}  // namespace velm::training
