#include "training/check_runs.h"

#include "base/text.h"
#include "dbf/index.h"
#include "dbf/table.h"
#include "model/flags.h"
#include "model/shipped.h"
#include "model/structures.h"

namespace velm::training {
namespace {

const char* family(Variant v) { return v == Variant::SchoolBase ? "zpxj" : "zpfj"; }

void runThree(checks::CheckRun& run, Variant v, const std::string& registerProgram, bool flag) {
  const std::string f = family(v);
  const std::string programs[] = {registerProgram, "chk" + f + "21", "chk" + f + "31"};
  int n = 0;
  for (const std::string& p : programs) {
    run.ctx.step(p.substr(3));
    checks::runCheck(p, run, false, flag);
    run.ctx.fraction(++n / 3.0);
  }
}

const std::string& baseTitle() {
  static const std::string t = text::fromUtf8("[基表数据检测报告]");
  return t;
}

}  // namespace

const std::vector<checks::TableEntry>& checkTables(Variant v) {
  static const auto lists = [] {
    std::vector<checks::TableEntry> school, county;
    for (checks::TableEntry& e : checks::readTableList("checks/zplist.txt"))
      (e.code.rfind("zpxj", 0) == 0 ? school : county).push_back(std::move(e));
    return std::pair{school, county};
  }();
  return v == Variant::SchoolBase ? lists.first : lists.second;
}

void checkAllTables(checks::CheckRun& run, Variant v, bool institutionCodes) {
  run.ctx.report().start(baseTitle(), 45);
  std::string reg = std::string("chk") + family(v) + "11";
  if (v == Variant::SchoolBase && !institutionCodes) reg += "_nj";
  runThree(run, v, reg, true);
}

void checkUnitAllTables(checks::CheckRun& run, Variant v) {
  run.ctx.report().start(baseTitle(), 45);
  runThree(run, v, std::string("chk") + family(v) + "11", false);
}

void checkSummaries(checks::CheckRun& run) {
  run.ctx.report().start(text::fromUtf8("[职业技术培训机构综表数据检测报告]"), 30);
  int n = 0;
  for (const char* p : {"chkzpz11", "chkzpz21", "chkzpz31"}) {
    run.ctx.step(std::string(p).substr(3));
    checks::runCheck(p, run, false, true);
    run.ctx.fraction(++n / 3.0);
  }
}

void preUploadCheck(checks::CheckRun& run, Variant v) {
  run.ctx.report().start(baseTitle(), 25);
  runThree(run, v, v == Variant::SchoolBase ? "chkzpxj11_nj" : "chkzpfj11", true);
}

bool recordUnit(const model::Installation& inst, Variant v, std::string_view code) {
  const bool school = v == Variant::SchoolBase;
  const std::string table = std::string(family(v)) + "11";
  const std::string field = school ? "xxdm" : "distcode";
  dbf::Table reg = model::openTable(inst, table);
  reg.defineTag(table, {field});
  const std::string key(text::trim(code));
  if (key.empty() || reg.tag(table).find(key) == dbf::Index::npos) return false;
  if (school)
    model::writeFlags(inst, "xxdmzp1", {{"chkxxdm", key}, {"delxxdm", key}, {"xxdm", key}});
  else
    model::writeFlags(inst, "xxdmzp1", {{"chkdist", key}, {"deldist", key}, {"distcode", key}});
  model::writeFlags(inst, "flagzp1", {{field, key}});
  model::writeFlags(inst, "xxflagzp2", {{field, key}});
  return true;
}

}  // namespace velm::training
