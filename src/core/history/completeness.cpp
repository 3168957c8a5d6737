/*
 * Gathers the head rows of the base tables, merges them into one list of schools by code, and
 * reports a census of that list and of each table. After each table's census come the schools of
 * the merged list that the table lacks. All tables are read before any census is written, because
 * the merged list needs every one of them. The later steps work on pointers and views into the
 * collected rows.
 */
#include "core/history/completeness.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "core/base/text.h"
#include "core/history/table_check.h"
#include "core/model/structures.h"

namespace velm::history {
namespace {

// The order counts: it is the order of the report, and the earliest table holding a code supplies
// that school's name and type.
constexpr std::array<const char*, 17> kTables = {
    "zjj21", "zjj22", "zjj231", "zjj232", "zjj24", "zjj25",  "zjj26",  "zjj31", "zjj32",
    "zjj33", "zjj34", "zjj35",  "zjj36",  "zjj37", "zjj411", "zjj412", "zjj42"};
// census counts by position here: the first five are the schools, the last the other institutions.
constexpr std::array<const char*, 6> kTypes = {"70", "71", "72", "73", "74", "79"};

struct HeadRow {
  std::string code, name, type;  // GBK, padded to their fields
};

std::string g(const char* utf8) { return text::fromUtf8(utf8); }

// Right-aligns in 8 characters: 42 gets six spaces before it, while a number of nine digits stays
// whole.
std::string count8(std::int64_t n) {
  const std::string s = std::to_string(n);
  return s.size() >= 8 ? s : std::string(8 - s.size(), ' ') + s;
}

// The four census lines over head rows.
void census(model::MessageReport& report, const std::vector<const HeadRow*>& rows) {
  std::array<std::int64_t, 6> n{};
  for (const HeadRow* r : rows)
    for (std::size_t i = 0; i < kTypes.size(); ++i)
      if (text::prefixEquals(r->type, kTypes[i])) ++n[i];
  // Counts of 3, 2, 1, 4, 5 and 6 give 15 schools and 21 units. A row whose type matches no entry
  // of kTypes enters neither figure.
  const std::int64_t schools = n[0] + n[1] + n[2] + n[3] + n[4];
  report.add(g("本套数据中收录的单位总数◇◇>[") + count8(schools + n[5]) +
             g("]个   中等职业教育学校☆☆☆☆>[") + count8(schools) + g("]所"));
  report.add(g("调整后中等职业学校☆☆☆☆☆>[") + count8(n[0]) + g("]所   中等技术学校☆☆☆☆☆☆>[") +
             count8(n[1]) + g("]所"));
  report.add(g("中等师范学校☆☆☆☆☆☆☆☆>[") + count8(n[2]) + g("]所   成人中等专业学校☆☆☆☆>[") +
             count8(n[3]) + g("]所"));
  report.add(g("职业高中学校☆☆☆☆☆☆☆☆>[") + count8(n[4]) + g("]所   其他机构◇◇◇◇◇◇◇◇>[") +
             count8(n[5]) + g("]个"));
}

}  // namespace

void checkCompleteness(model::RunContext& ctx) {
  model::MessageReport& report = ctx.report();
  report.start(g("《中等职业教育（学校）基层统计报表》数据完整性检测报告"), 40);
  const model::Installation& inst = ctx.installation();
  // Each table's head rows, in stored order.
  std::vector<std::vector<HeadRow>> heads;
  for (const char* name : kTables) {
    const bool specialty = std::string_view(name) == "zjj21";
    const std::string key = specialty ? "zydm" : "bh";
    const std::string shown = inst.displayPath(model::tableFile(inst, name));
    ctx.step(name);
    if (std::string stop = tableProblem(ctx, name, shown, {"xxdm", "xxmc", "bxlx", key});
        !stop.empty()) {
      report.add(stop);
      return;
    }
    const dbf::Table& t = *ctx.sources().table(name);
    const int fc = t.field("xxdm"), fn = t.field("xxmc"), ft = t.field("bxlx"), fk = t.field(key);
    const std::size_t wc = static_cast<std::size_t>(t.structure().field(fc).width),
                      wn = static_cast<std::size_t>(t.structure().field(fn).width);
    std::vector<HeadRow> rows;
    t.forEachLive([&](std::size_t r) {
      const std::string_view k = t.text(r, fk);
      // zjj21 takes codes that begin with 01, the other tables only 01 itself.
      if (specialty ? !text::prefixEquals(k, "01") : k != "01") return;
      // Copies the values, since the table is released after this pass.
      rows.push_back({text::padRight(t.text(r, fc), wc), text::padRight(t.text(r, fn), wn),
                      std::string(t.raw(r, ft))});
    });
    heads.push_back(std::move(rows));
    ctx.sources().release(name);
  }
  // The union of schools: one per code, the attributes of the earliest table's head row.
  std::vector<const HeadRow*> schools;
  // Holds views into the codes in heads, as schools holds pointers to its rows, so heads must not
  // change from here on. Codes are compared trimmed, because each was padded to its own table's
  // width.
  std::unordered_set<std::string_view> seen;
  for (const std::vector<HeadRow>& rows : heads)
    for (const HeadRow& r : rows)
      if (seen.insert(text::trimRight(r.code)).second) schools.push_back(&r);
  std::stable_sort(schools.begin(), schools.end(),
                   [](const HeadRow* a, const HeadRow* b) { return a->code < b->code; });
  report.blank();
  census(report, schools);
  report.blank();
  for (std::size_t i = 0; i < kTables.size(); ++i) {
    std::vector<const HeadRow*> rows;
    std::unordered_set<std::string_view> here;
    // Rows are not merged by code here: two head rows of one school count twice in this table's
    // census, but once in the merged one.
    for (const HeadRow& r : heads[i]) {
      rows.push_back(&r);
      here.insert(text::trimRight(r.code));
    }
    report.blank();
    report.add(std::string(kTables[i]) + ".dbf" + g("===>数据完整性检测报告"));
    std::string rule;
    for (int k = 0; k < 28; ++k) rule += g("≈");
    report.add(rule);
    report.blank();
    census(report, rows);
    bool heading = false;
    for (const HeadRow* s : schools) {
      if (here.count(text::trimRight(s->code))) continue;
      // Written before the first absent school only, so a table that has them all ends with its
      // census.
      if (!heading) report.add(g("%%本表中不包含下列单位数据，请检查是否合理或遗漏%%"));
      heading = true;
      report.add(g("学校(") + s->code + g(")┄┄>") + s->name);
    }
  }
}

}  // namespace velm::history
