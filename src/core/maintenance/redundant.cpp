/*
 * Finds register codes without a head row in the base tables and removes register records for the
 * codes it listed. detectRedundantCodes builds two maps by trimmed code, one from the data and one
 * from the register, reports a census of each, then goes through the registered codes and stores
 * the deletable ones in zzddm. deleteRedundantCodes works from that stored list alone and does not
 * look at the base tables again, so the list is only as current as the last detection.
 */
#include "core/maintenance/redundant.h"

#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/model/source_tables.h"
#include "core/model/structures.h"

namespace velm::maintenance {

namespace fs = std::filesystem;

namespace {

// The eighteen base tables in the detection's order.
const std::vector<std::string>& detectionTables() {
  static const std::vector<std::string> t = {
      "zjj21", "zjj22", "zjj231", "zjj232", "zjj24", "zjj25",  "zjj26",  "zjj31", "zjj32",
      "zjj33", "zjj34", "zjj35",  "zjj36",  "zjj37", "zjj411", "zjj412", "zjj42", "zjj91"};
  return t;
}

struct School {
  std::string xxmc, bxlx, xz, other;  // other: xxqhm of the data, yzbm of the register
};

// The census of a set of schools: records, counted schools (type not "79"), each type.
void census(model::MessageReport& report, const std::map<std::string, School>& schools,
            const char* total) {
  std::map<std::string, std::size_t> types;
  std::size_t counted = 0;
  for (const auto& [code, s] : schools) {
    // A type without a line of its own below still counts in the total and among the counted
    // schools, so the printed types need not add up to either.
    ++types[s.bxlx];
    if (s.bxlx != "79") ++counted;
  }
  auto n = [](std::size_t v) { return text::padLeft(std::to_string(v), 10); };
  // Indexing the map creates a zero for a type no school has, so its line shows 0.
  auto t = [&](const char* type) { return n(types[type]); };
  report.blank();
  report.addUtf8(std::string(total) + n(schools.size()) + "]个    其中：计校数学校为——————>[" +
                 n(counted) + "]所");
  report.addUtf8("调整后中等职业学校为——————>[" + t("70") + "]所    中等技术学校为————————>[" +
                 t("71") + "]所");
  report.addUtf8("中等师范学校为—————————>[" + t("72") + "]所    成人中等专业学校为——————>[" +
                 t("73") + "]所");
  report.addUtf8("职业高中学校为—————————>[" + t("74") + "]所    其他机构为——————————>[" + t("79") +
                 "]个");
}

}  // namespace

void detectRedundantCodes(model::RunContext& run) {
  const model::Installation& inst = run.installation();
  // The earlier list goes first: a detection that stops leaves nothing to delete.
  {
    // The emptied list is saved at once instead of going through run.writes(), so it stays empty
    // even when one of the early returns below is taken. The block also ends this exclusive handle
    // before the list is opened again for the findings.
    dbf::Table list = model::openTable(inst, "zzddm", dbf::OpenMode::Exclusive);
    list.zap();
    list.save();
  }
  model::MessageReport& report = run.report();
  report.start(text::fromUtf8("中职教育代码表中多余代码检测报告"), 30);
  const fs::path regPath = inst.tablePath("data", "zjj11");
  if (!inst.io().exists(regPath)) {
    report.addUtf8(model::missingLine(inst, regPath) + "  无法校验");
    run.saveReport();
    return;
  }
  dbf::Table reg = dbf::Table::open(regPath, dbf::OpenMode::Shared, inst.io());
  if (reg.findField("xxdm") < 0) {
    report.addUtf8(inst.displayPath(fs::path(regPath).replace_extension(".cdx")) +
                   " 无索引 无法校验");
    run.saveReport();
    return;
  }
  // Head rows in the fixed order, the first one met for a code giving its fields; and every
  // code with any row, which the deletion keeps.
  std::map<std::string, School> data;
  std::unordered_set<std::string> withRows;
  for (const std::string& name : detectionTables()) {
    const fs::path p = inst.tablePath("data", name);
    // One missing table ends the whole detection: codes whose rows lie only in that table would
    // otherwise look redundant and be listed for deletion.
    if (!inst.io().exists(p)) {
      report.addUtf8(model::missingLine(inst, p) + "  无法检测");
      run.saveReport();
      return;
    }
    dbf::Table t = dbf::Table::open(p, dbf::OpenMode::Shared, inst.io());
    const int key = t.field("xxdm"), mc = t.field("xxmc"), lx = t.field("bxlx"), xz = t.field("xz"),
              qhm = t.field("xxqhm");
    // The row number that marks a head row is in zydm for zjj21 and in bh for the other tables.
    const int head = name == "zjj21" ? t.field("zydm") : t.field("bh");
    const std::string_view headCode = "01";
    // A school's rows lie together: its code is looked up once per run of rows, not per row.
    std::string_view last;
    bool first = true;
    t.forEachLive([&](std::size_t r) {
      const std::string_view raw = t.raw(r, key);
      // Ungrouped rows would only cost repeated lookups, as the set ignores duplicates. The first
      // flag makes sure the opening row is entered whatever its code. This comes before the head
      // test, so a school with only other rows is recorded too.
      if (first || raw != last) withRows.emplace(text::trim(t.text(r, key)));
      first = false;
      last = raw;
      if (t.raw(r, head).substr(0, 2) != headCode) return;
      data.try_emplace(std::string(text::trim(t.text(r, key))),
                       School{std::string(t.text(r, mc)), std::string(t.text(r, lx)),
                              std::string(t.text(r, xz)), std::string(t.text(r, qhm))});
    });
  }
  census(report, data, "本套数据中收录的单位总数————>[");
  report.blank();
  std::map<std::string, School> registered;
  const int key = reg.field("xxdm"), mc = reg.field("xxmc"), lx = reg.field("bxlx"),
            xz = reg.field("xz"), yzbm = reg.field("yzbm");
  // The first record of a code wins, so a code held by two register records counts once in the
  // census.
  reg.forEachLive([&](std::size_t r) {
    registered.try_emplace(std::string(text::trim(reg.text(r, key))),
                           School{std::string(reg.text(r, mc)), std::string(reg.text(r, lx)),
                                  std::string(reg.text(r, xz)), std::string(reg.text(r, yzbm))});
  });
  census(report, registered, "代码表中收录的单位总数—————>[");
  report.blank();
  report.blank();
  dbf::Table list = model::openTable(inst, "zzddm", dbf::OpenMode::Exclusive);
  bool heading = false;
  // The map is sorted, so the report and zzddm both come in code order.
  for (const auto& [code, s] : registered) {
    if (data.count(code)) continue;
    if (!heading)
      report.addUtf8("%%代码表中有下列单位，数据表中不包含下列单位，请检查是否合理或遗漏%%");
    heading = true;
    report.add(text::fromUtf8("代码(") + code + ")---->" + s.xxmc);
    // A code whose only row has "02" in bh, for example, is reported but not listed: deleting its
    // register record would leave that row without one.
    if (withRows.count(code)) continue;
    const std::size_t row = list.appendBlank();
    list.setText(row, list.field("xxdm"), code);
    list.setText(row, list.field("xxmc"), s.xxmc);
    list.setText(row, list.field("bxlx"), s.bxlx);
    list.setText(row, list.field("xz"), s.xz);
    list.setText(row, list.field("yzbm"), "*****");
  }
  // The list is committed before the report is saved, so a failed commit does not leave a finished
  // report on record.
  run.writes().add(std::move(list));
  run.commitWrites();
  run.saveReport();
}

std::size_t deleteRedundantCodes(model::RunContext& run) {
  const model::Installation& inst = run.installation();
  dbf::Table list = model::openTable(inst, "zzddm");
  dbf::Table reg = model::openTable(inst, "zjj11", dbf::OpenMode::Exclusive);
  const int key = reg.field("xxdm"), listKey = list.field("xxdm");
  // The register's first live row of each code, found once: one pass over each table.
  std::unordered_map<std::string, std::size_t> firstRow;
  reg.forEachLive(
      [&](std::size_t r) { firstRow.try_emplace(std::string(text::trim(reg.text(r, key))), r); });
  std::size_t removed = 0;
  list.forEachLive([&](std::size_t i) {
    const std::string_view code = text::trim(list.text(i, listKey));
    if (code.empty()) return;
    const auto found = firstRow.find(std::string(code));
    // A code listed twice meets its row already flagged and is skipped, so a second register
    // record of the same code stays and the count remains right.
    if (found == firstRow.end() || reg.isDeleted(found->second)) return;
    reg.setDeleted(found->second, true);
    ++removed;
  });
  // With nothing flagged the register is neither packed nor written.
  if (removed == 0) return 0;
  // Packing drops the flagged rows and shifts the others, so it has to wait until the row numbers
  // in firstRow are no longer needed.
  reg.pack();
  run.writes().add(std::move(reg), dbf::WriteSet::Order::Last);
  run.commitWrites();
  return removed;
}

}  // namespace velm::maintenance
