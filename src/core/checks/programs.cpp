#include "core/checks/programs.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/base/error.h"
#include "core/base/lines.h"
#include "core/base/text.h"
#include "core/checks/program_file.h"
#include "core/dbf/index.h"
#include "core/model/edition.h"
#include "core/model/flags.h"
#include "core/model/structures.h"
#include "core/model/shipped.h"

namespace velm::checks {
namespace {

// The program of a shipped rule set (data/checks/<name>.txt); `everyUnit` fixes the second
// switch to true for the programs that always take every unit.
CheckProgram ruleSetCheck(std::string name, bool everyUnit = false) {
  return [name = std::move(name), everyUnit](CheckRun& run, bool chkFlag, bool flag) -> std::size_t {
    const RuleSet* rs = shippedRuleSet(name);
    if (!rs) throw Error("chk" + name + " 尚未提供");
    return runRuleSet(*rs, run, chkFlag, everyUnit || flag);
  };
}

const std::map<std::string, CheckProgram, std::less<>>& registry() {
  static const std::map<std::string, CheckProgram, std::less<>> r = [] {
    std::map<std::string, CheckProgram, std::less<>> m;
    for (const ProgramDecl& p : shippedPrograms().programs) m[p.name] = ruleSetCheck(p.ruleSet, p.everyUnit);
    return m;
  }();
  return r;
}

// The rule set a program runs; nullptr for a name the registry does not hold.
const RuleSet* ruleSetOfProgram(std::string_view program) {
  for (const ProgramDecl& p : shippedPrograms().programs)
    if (p.name == program) return shippedRuleSet(p.ruleSet);
  return nullptr;
}

// The tables a program reads whole (its rule set's own, its register and its catalogue) and
// those its seeks read.
void addTablesOf(std::string_view program, std::set<std::string>& whole, std::set<std::string>& sought) {
  const RuleSet* rs = ruleSetOfProgram(program);
  if (!rs) return;
  whole.insert(rs->table);
  if (!rs->registerTable.empty()) whole.insert(rs->registerTable);
  if (!rs->catalogue.empty()) whole.insert(rs->catalogue);
  for (const SeekDecl& s : rs->seeks) sought.insert(s.table);
}

// Plans the seeks of these programs, so the tables they seek are held as the parts read.
void planSeeks(CheckRun& run, const std::vector<std::string_view>& programs) {
  std::vector<const RuleSet*> sets;
  for (std::string_view p : programs)
    if (const RuleSet* rs = ruleSetOfProgram(p)) sets.push_back(rs);
  run.tables.planSeeks(seekNeedsOf(sets));
}

// Makes the parts a program seeks before it reads its own table, so no table is read whole
// beside it.
void prepareSeeks(CheckRun& run, std::string_view program) {
  std::set<std::string> whole, sought;
  addTablesOf(program, whole, sought);
  run.tables.prepareSeeks(sought);
}

// A program run alone, its seeks planned and prepared.
void runAlone(CheckRun& run, const std::string& program, bool flag) {
  planSeeks(run, {program});
  prepareSeeks(run, program);
  runCheck(program, run, true, flag);
}

}  // namespace

std::vector<TableEntry> readTableList(const std::string& shippedPath) {
  std::vector<TableEntry> out;
  // A line is the list entry byte for byte; its first six bytes are the table code.
  const text::LineFile file(model::shippedFile(shippedPath), shippedPath);
  for (const text::Line& line : file.lines())
    out.push_back({std::string(line.text), std::string(text::trim(line.text.substr(0, 6)))});
  return out;
}

const std::vector<TableEntry>& tableList() {
  static const std::vector<TableEntry> list = readTableList("checks/list.txt");
  return list;
}

const CheckProgram* findCheck(std::string_view name) {
  const auto& r = registry();
  auto it = r.find(name);
  return it == r.end() ? nullptr : &it->second;
}

std::size_t runCheck(std::string_view name, CheckRun& run, bool chkFlag, bool flag) {
  const CheckProgram* p = findCheck(name);
  if (!p) throw Error(std::string(name) + " 尚未提供");
  return (*p)(run, chkFlag, flag);
}

std::size_t runCheck(std::string_view name, model::RunContext& ctx, bool chkFlag, bool flag) {
  CheckRun run(ctx);
  return runCheck(name, run, chkFlag, flag);
}

void runBatch(CheckRun& run, std::string_view name) {
  const Batch& b = batch(name);
  run.ctx.report().start(b.title, b.indent);
  const auto shown = static_cast<std::size_t>(
      std::count_if(b.steps.begin(), b.steps.end(), [](const BatchStep& s) { return s.shown; }));
  std::size_t done = 0;
  std::vector<std::string_view> programs;
  for (const BatchStep& s : b.steps) programs.push_back(s.program);
  planSeeks(run, programs);
  for (std::size_t i = 0; i < b.steps.size(); ++i) {
    const BatchStep& s = b.steps[i];
    if (s.shown) run.ctx.step(s.program.substr(3));
    prepareSeeks(run, s.program);
    runCheck(s.program, run, false, s.flag);
    if (s.shown) run.ctx.fraction(double(++done) / double(shown));
    // A table leaves memory once no later program reads it whole; one that later programs only
    // seek stays as the part they read.
    std::set<std::string> whole, sought;
    for (std::size_t j = i + 1; j < b.steps.size(); ++j) addTablesOf(b.steps[j].program, whole, sought);
    run.tables.keepOnly(whole, sought);
  }
}

void checkAllTables(CheckRun& run, bool institutionCodes) { runBatch(run, institutionCodes ? "all" : "all_nj"); }

void checkOneTable(CheckRun& run, std::string_view code) { runAlone(run, "chk" + std::string(code), true); }

bool recordSchool(const model::Installation& inst, std::string_view code) {
  const model::CodeScheme& codes = model::codeScheme(model::Edition::School);
  dbf::Table reg = model::openTable(inst, codes.registry);
  reg.defineTag(std::string(codes.registry), {"xxdm"});
  const std::string key(text::trim(code));
  if (reg.tag(codes.registry).find(key) == dbf::Index::npos) return false;
  model::writeFlags(inst, codes.unitRecord, {{"chkxxdm", key}, {"delxxdm", key}, {"xxdm", key}});
  model::writeFlags(inst, codes.settings, {{"xxdm", key}});
  model::writeFlags(inst, codes.scratch, {{"xxdm", key}});
  return true;
}

void checkSchoolAllTables(CheckRun& run) { runBatch(run, "school"); }

void checkSchoolOneTable(CheckRun& run, std::string_view code) { runAlone(run, "chk" + std::string(code), false); }

void preUploadCheck(CheckRun& run) { runBatch(run, "upload"); }

}  // namespace velm::checks
