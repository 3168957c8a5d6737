#include "core/training/check_runs.h"

#include "core/aggregate/definition.h"
#include "core/base/text.h"
#include "core/dbf/index.h"
#include "core/dbf/table.h"
#include "core/model/flags.h"
#include "core/model/run_context.h"
#include "core/model/shipped.h"
#include "core/model/structures.h"

namespace velm::training {
namespace {

const char* family(Variant v) { return v == Variant::SchoolBase ? "zpxj" : "zpfj"; }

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

// The batches of data/checks/programs.txt: "zpxj", "zpxj_nj", "zpxj_unit", "zpxj_upload" and
// the same of "zpfj" (whose full check has no variant without the institution codes).
void checkAllTables(checks::CheckRun& run, Variant v, bool institutionCodes) {
  const bool nj = v == Variant::SchoolBase && !institutionCodes;
  checks::runBatch(run, std::string(family(v)) + (nj ? "_nj" : ""));
}

void checkUnitAllTables(checks::CheckRun& run, Variant v) {
  checks::runBatch(run, std::string(family(v)) + "_unit");
}

void checkSummaries(checks::CheckRun& run) {
  // A summary made from an empty source holds zeros under a blank header: its check would only
  // list the blank codes, so it says that the source is empty instead.
  model::RunContext& ctx = run.ctx;
  const model::Installation& inst = ctx.installation();
  const bool countyBase = text::trim(ctx.scope(model::Edition::Training).kind) == "1";
  const std::string list = countyBase ? "training-county" : "training-school";
  checks::runBatch(run, "zpz", [&](std::string_view program) -> std::optional<std::string> {
    const std::string code(program.substr(3));  // chkzpz31 -> zpz31
    const aggregate::Definition* d = aggregate::findDefinition(list, code);
    if (!d) return std::nullopt;
    const std::string source = d->sources.empty() ? d->keyTable : d->sources.front().table;
    auto holdsRows = [&](const std::string& table) {
      return !inst.io().exists(model::tableFile(inst, table)) ||
             model::openTable(inst, table).liveCount() > 0;
    };
    // Only a summary that was made (it holds rows) from a source that holds none.
    if (source.empty() || holdsRows(source) || !holdsRows(code)) return std::nullopt;
    return text::fromUtf8(code + "->" + source + " 表中无数据，" + code + " 综表未做校验");
  });
}

void preUploadCheck(checks::CheckRun& run, Variant v) {
  checks::runBatch(run, std::string(family(v)) + "_upload");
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
