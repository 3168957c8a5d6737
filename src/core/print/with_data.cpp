/*
 * Goes through the forms of the przall batch and keeps each one whose table has a live record with
 * a non-zero value column. A missing or unreadable table becomes a line in missed and the loop
 * goes on, so it does not hold up the other forms.
 */
#include "core/print/with_data.h"

#include "core/base/error.h"
#include "core/dbf/table.h"
#include "core/model/source_tables.h"
#include "core/model/structures.h"
#include "core/print/transcription_prints.h"

namespace velm::print {

bool holdsData(const dbf::Table& t) {
  const std::vector<int> values = valueFields(t.structure());
  bool found = false;
  // Once found is true the value check is skipped.
  t.forEachLive([&](std::size_t r) { found = found || !allZero(t, r, values); });
  return found;
}

FormsWithData summaryFormsWithData(model::RunContext& run) {
  const model::Installation& inst = run.installation();
  FormsWithData out;
  const PrintBatchDesc* all = findPrintBatch("przall");
  if (!all) throw Error("打印批次 przall 不存在");
  for (const BatchForm& f : all->forms) {
    const std::filesystem::path p = model::tableFile(inst, f.args.at(0));
    if (!inst.io().exists(p)) {
      out.missed.push_back(model::missingLine(inst, p));
      continue;
    }
    try {
      if (holdsData(dbf::Table::open(p, dbf::OpenMode::Shared, inst.io()))) out.forms.push_back(f);
    } catch (const Error& e) {
      out.missed.push_back(inst.shown(e));
    }
  }
  return out;
}

}  // namespace velm::print
