#include "core/checks/programs.h"

#include <algorithm>
#include <filesystem>
#include <future>
#include <map>
#include <set>
#include <utility>

#include "core/base/error.h"
#include "core/base/lines.h"
#include "core/base/text.h"
#include "core/checks/program_file.h"
#include "core/dbf/index.h"
#include "core/model/edition.h"
#include "core/model/flags.h"
#include "core/model/shipped.h"
#include "core/model/structures.h"

namespace velm::checks {
namespace {

// The program of a shipped rule set (data/checks/<name>.txt); `everyUnit` fixes the second
// switch to true for the programs that always take every unit.
CheckProgram ruleSetCheck(std::string name, bool everyUnit = false) {
  return
      [name = std::move(name), everyUnit](CheckRun& run, bool chkFlag, bool flag) -> std::size_t {
        const RuleSet* rs = shippedRuleSet(name);
        if (!rs) throw Error("chk" + name + " 尚未提供");
        return runRuleSet(*rs, run, chkFlag, everyUnit || flag);
      };
}

const std::map<std::string, CheckProgram, std::less<>>& registry() {
  static const std::map<std::string, CheckProgram, std::less<>> r = [] {
    std::map<std::string, CheckProgram, std::less<>> m;
    for (const ProgramDecl& p : shippedPrograms().programs)
      m[p.name] = ruleSetCheck(p.ruleSet, p.everyUnit);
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
void addTablesOf(std::string_view program, std::set<std::string>& whole,
                 std::set<std::string>& sought) {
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
// beside it; when they are all held or being cut from their files, the program opens its own
// table meanwhile and meets them at its seeks.
void prepareSeeks(CheckRun& run, std::string_view program) {
  std::set<std::string> whole, sought;
  addTablesOf(program, whole, sought);
  if (!run.tables.partsUnderWay(sought)) run.tables.prepareSeeks(sought);
}

// The bytes of a table's file; 0 when it can't be told.
std::uintmax_t fileBytes(const model::Installation& inst, std::string_view table) {
  const model::TableDecl* decl = model::findTableDecl(table);
  if (!decl) return 0;
  std::error_code ec;
  const std::uintmax_t n = std::filesystem::file_size(inst.tablePath(decl->folder, decl->name), ec);
  return ec ? 0 : n;
}

// What a batch may hold while it reads ahead: half its two largest tables, so the table being
// walked and the next one read beside it, with the sought parts and the report, stay within
// what the two largest tables take.
std::uintmax_t readAheadBudget(const model::Installation& inst,
                               const std::vector<std::string_view>& programs) {
  std::set<std::string> whole, sought;
  for (std::string_view p : programs) addTablesOf(p, whole, sought);
  whole.insert(sought.begin(), sought.end());
  std::uintmax_t first = 0, second = 0;
  for (const std::string& t : whole) {
    const std::uintmax_t n = fileBytes(inst, t);
    if (n > first)
      second = std::exchange(first, n);
    else if (n > second)
      second = n;
  }
  return (first + second) / 2;
}

// The tables these programs seek, whose parts are cut from their files as they stream by,
// each file on up to `workers` threads.
void startParts(CheckRun& run, const std::vector<std::string_view>& programs, int workers = 1) {
  std::set<std::string> whole, sought;
  for (std::string_view p : programs) addTablesOf(p, whole, sought);
  run.tables.startParts(sought, workers);
}

// Everything a program reads, read before it runs: its sought parts (each table read and let
// go in turn), then its catalogue, register and own table, as the program opens them.
void readAhead(CheckRun& run, std::string_view program) {
  const RuleSet* rs = ruleSetOfProgram(program);
  if (!rs) return;
  std::set<std::string> whole, sought;
  addTablesOf(program, whole, sought);
  const bool partsFirst = !run.tables.partsUnderWay(sought);
  if (partsFirst) run.tables.prepareSeeks(sought);
  std::string why;
  if (!rs->catalogue.empty()) run.tables.open(rs->catalogue, why);
  if (!rs->registerTable.empty()) run.tables.open(rs->registerTable, why);
  run.tables.open(rs->table, why);
  if (!partsFirst) run.tables.prepareSeeks(sought);
}

// A program run alone, its seeks planned and prepared.
void runAlone(CheckRun& run, const std::string& program, bool flag) {
  planSeeks(run, {program});
  startParts(run, {program}, run.workerCount());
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

void runBatch(CheckRun& run, std::string_view name, const PassOver& passOver) {
  const Batch& b = batch(name);
  run.ctx.report().start(b.title, b.indent);
  const auto shown = static_cast<std::size_t>(
      std::count_if(b.steps.begin(), b.steps.end(), [](const BatchStep& s) { return s.shown; }));
  std::size_t done = 0;
  std::vector<std::string_view> programs;
  for (const BatchStep& s : b.steps) programs.push_back(s.program);
  planSeeks(run, programs);
  const model::Installation& inst = run.ctx.installation();
  const std::uintmax_t budget = readAheadBudget(inst, programs);
  for (std::size_t i = 0; i < b.steps.size(); ++i) {
    const BatchStep& s = b.steps[i];
    if (s.shown) run.ctx.step(s.program.substr(3));
    if (std::optional<std::string> line = passOver ? passOver(s.program) : std::nullopt) {
      run.ctx.report().add(*line);
      if (s.shown) run.ctx.fraction(double(++done) / double(shown));
      continue;
    }
    // The parts this program and the next two seek are cut on helpers meanwhile, so a part
    // streams for the length of two walks before a program waits for it.
    // Those of the first two programs have less than a walk to stream in: each file streams on
    // a quarter of the run's workers (the stream is bound by memory more than by threads). A
    // later part streams on one thread while two walks run.
    std::vector<std::string_view> soon{s.program};
    if (i + 1 < b.steps.size()) soon.push_back(b.steps[i + 1].program);
    if (i == 0) startParts(run, soon, std::max(1, run.workerCount() / 4));
    if (i + 2 < b.steps.size()) soon.push_back(b.steps[i + 2].program);
    startParts(run, soon);
    // What the later programs read whole, and what the next three seek. A part that none of
    // those three seeks is let go after this program and cut again from its file when a program
    // that seeks it comes within two (above), so a batch holds only the parts in use.
    std::set<std::string> whole, sought, soughtLater;
    for (std::size_t j = i + 1; j < b.steps.size(); ++j)
      addTablesOf(b.steps[j].program, whole, j <= i + 3 ? sought : soughtLater);
    // While this program walks its rows, helpers cut the parts of its tables that later programs
    // only seek, and one reads what the next program reads, when the two fit the budget. A
    // failure there is left for the next program to meet in its turn.
    std::future<void> ahead;
    bool readNext = false;
    std::string_view next;
    if (i + 1 < b.steps.size()) {
      const RuleSet* rs = ruleSetOfProgram(s.program);
      next = b.steps[i + 1].program;
      const RuleSet* nextRs = ruleSetOfProgram(next);
      readNext =
          rs && nextRs && fileBytes(inst, rs->table) + fileBytes(inst, nextRs->table) <= budget;
    }
    run.afterWalk = [&ahead] {
      if (ahead.valid()) ahead.wait();
    };
    run.beforeWalk = [&run, &ahead, &whole, &sought, readNext, next] {
      run.tables.startHeldParts(whole, sought);
      if (!readNext) return;
      ahead = std::async(std::launch::async, [&run, next] {
        try {
          readAhead(run, next);
        } catch (...) {
        }
      });
    };
    prepareSeeks(run, s.program);
    try {
      runCheck(s.program, run, false, s.flag);
    } catch (...) {
      run.beforeWalk = run.afterWalk = nullptr;
      if (ahead.valid()) ahead.wait();
      throw;
    }
    run.beforeWalk = run.afterWalk = nullptr;
    if (ahead.valid()) ahead.get();
    if (s.shown) run.ctx.fraction(double(++done) / double(shown));
    // A table leaves memory once no later program reads it whole; one that later programs only
    // seek stays as the part they read.
    run.tables.keepOnly(whole, sought);
  }
}

void checkAllTables(CheckRun& run, bool institutionCodes) {
  runBatch(run, institutionCodes ? "all" : "all_nj");
}

void checkOneTable(CheckRun& run, std::string_view code) {
  runAlone(run, "chk" + std::string(code), true);
}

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

void checkSchoolOneTable(CheckRun& run, std::string_view code) {
  runAlone(run, "chk" + std::string(code), false);
}

void preUploadCheck(CheckRun& run) { runBatch(run, "upload"); }

}  // namespace velm::checks
