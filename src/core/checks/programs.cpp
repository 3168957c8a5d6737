#include "checks/programs.h"

#include <map>
#include <set>

#include "base/error.h"
#include "base/text.h"
#include "codes/register_check.h"
#include "model/shipped.h"
#include "training/register_checks.h"

namespace velm::checks {
namespace {

CheckProgram tableCheck(std::string table) {
  return [table = std::move(table)](CheckRun& run, bool chkFlag, bool flag) -> std::size_t {
    const RuleSet* rs = shippedRuleSet(table);
    if (!rs) throw Error("chk" + table + " 尚未提供");
    return runRuleSet(*rs, run, chkFlag, flag);
  };
}

const std::map<std::string, CheckProgram, std::less<>>& registry() {
  static const std::map<std::string, CheckProgram, std::less<>> r = [] {
    std::map<std::string, CheckProgram, std::less<>> m;
    m["chkzjj11"] = [](CheckRun& run, bool c, bool f) { return codes::chkzjj11(run.ctx, c, f); };
    m["chkzjj11_nj"] = [](CheckRun& run, bool c, bool f) { return codes::chkzjj11_nj(run.ctx, c, f); };
    m["bchkzjj11"] = [](CheckRun& run, bool c, bool f) { return codes::bchkzjj11(run.ctx, c, f); };
    for (const TableEntry& e : tableList()) {
      if (e.code == "zjj11") continue;
      m["chk" + e.code] = tableCheck(e.code);
      m["bchk" + e.code] = tableCheck(e.code);
    }
    // The training edition: its registers and summary cover, and its six row tables.
    m["chkzpxj11"] = [](CheckRun& run, bool c, bool f) { return training::chkzpxj11(run.ctx, c, f); };
    m["chkzpxj11_nj"] = [](CheckRun& run, bool c, bool f) { return training::chkzpxj11_nj(run.ctx, c, f); };
    m["chkzpfj11"] = [](CheckRun& run, bool c, bool f) { return training::chkzpfj11(run.ctx, c, f); };
    m["chkzpz11"] = [](CheckRun& run, bool c, bool f) { return training::chkzpz11(run.ctx, c, f); };
    for (const char* t : {"zpxj21", "zpxj31", "zpfj21", "zpfj31", "zpz21", "zpz31"})
      m[std::string("chk") + t] = tableCheck(t);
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
  std::string_view text = model::shippedFile(shippedPath);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty() || line[0] == '#') continue;
    out.push_back({std::string(line), std::string(text::trim(line.substr(0, 6)))});
  }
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
