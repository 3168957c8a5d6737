#include "checks/programs.h"

#include <map>
#include <set>

#include "base/error.h"
#include "base/lines.h"
#include "base/text.h"
#include "model/shipped.h"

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
    // The register: the full check, the one without institution codes, the editor's.
    m["chkzjj11"] = ruleSetCheck("zjj11");
    m["chkzjj11_nj"] = ruleSetCheck("zjj11_nj");
    m["bchkzjj11"] = ruleSetCheck("zjj11");
    for (const TableEntry& e : tableList()) {
      if (e.code == "zjj11") continue;
      m["chk" + e.code] = ruleSetCheck(e.code);
      m["bchk" + e.code] = ruleSetCheck(e.code);
    }
    // The department codes: from the menu every department; the editors' checks take the
    // switches (the school edition's with wordings of its own).
    m["chkxxjdm"] = ruleSetCheck("xxjdm", true);
    m["bchkxxjdm"] = ruleSetCheck("bxxjdm");
    m["chkxxjdmzp"] = ruleSetCheck("xxjdmzp", true);
    m["bchkxxjdmzp"] = ruleSetCheck("xxjdmzp");
    // The training edition: its registers and summary cover, and its six row tables.
    for (const char* t : {"zpxj11", "zpxj11_nj", "zpfj11", "zpz11", "zpxj21", "zpxj31", "zpfj21", "zpfj31", "zpz21",
                          "zpz31"})
      m[std::string("chk") + t] = ruleSetCheck(t);
    return m;
  }();
  return r;
}

const std::string& batchTitle() {
  static const std::string t = text::fromUtf8("[基表数据检测报告]");
  return t;
}

// The eighteen base-table checks of a batch, in list order.
// The tables a base-table check reads: its own, its catalogue and those of its seeks.
void addTablesOf(const std::string& code, std::set<std::string>& out) {
  out.insert(code);
  if (const RuleSet* rs = shippedRuleSet(code)) {
    if (!rs->catalogue.empty()) out.insert(rs->catalogue);
    for (const SeekDecl& s : rs->seeks) out.insert(s.table);
  }
}

void baseChecks(CheckRun& run, bool flag) {
  std::vector<std::string> codes;
  for (const TableEntry& e : tableList())
    if (e.code != "zjj11") codes.push_back(e.code);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    run.ctx.step(codes[i]);
    runCheck("chk" + codes[i], run, false, flag);
    run.ctx.fraction(double(i + 1) / double(codes.size()));
    // Each file is read once in the batch and leaves memory once no later check reads it.
    std::set<std::string> later{"zjj11"};
    for (std::size_t j = i + 1; j < codes.size(); ++j) addTablesOf(codes[j], later);
    run.tables.keepOnly(later);
  }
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

void checkAllTables(CheckRun& run, bool institutionCodes) {
  run.ctx.report().start(batchTitle(), 45);
  runCheck(institutionCodes ? "chkzjj11" : "chkzjj11_nj", run, false, true);
  baseChecks(run, true);
}

void checkOneTable(CheckRun& run, std::string_view code) {
  runCheck("chk" + std::string(code), run, true, true);
}

void checkSchoolAllTables(CheckRun& run) {
  run.ctx.report().start(batchTitle(), 45);
  runCheck("chkzjj11", run, false, false);
  baseChecks(run, false);
}

void checkSchoolOneTable(CheckRun& run, std::string_view code) {
  runCheck("chk" + std::string(code), run, true, false);
}

void preUploadCheck(CheckRun& run) {
  run.ctx.report().start(batchTitle(), 25);
  runCheck("chkzjj11_nj", run, false, true);
  baseChecks(run, true);
}

}  // namespace velm::checks
