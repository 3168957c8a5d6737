/*
 * Collects one type per school code from five tables and writes the total and the per-type counts
 * as report lines. The tables are read in a fixed order and the first type found for a code
 * stands, so a school in several tables counts once. An unusable first table ends the report
 * early, while the others only add their stop lines below the counts.
 */
#include "core/history/school_count.h"

#include <array>
#include <unordered_map>

#include "core/base/text.h"
#include "core/history/table_check.h"
#include "core/model/structures.h"

namespace velm::history {
namespace {

std::string g(const char* utf8) { return text::fromUtf8(utf8); }

// Right-aligned in four characters; a count of 10,000 and more shown whole.
std::string count4(std::int64_t n) {
  const std::string s = std::to_string(n);
  return s.size() >= 4 ? s : std::string(4 - s.size(), ' ') + s;
}

}  // namespace

void countSchools(model::RunContext& ctx) {
  model::MessageReport& report = ctx.report();
  report.start(g("数 据 查 漏 报 告"), 30);
  report.blank();
  const model::Installation& inst = ctx.installation();
  // The type of each school: its first row in zjj231, else its first head row in the order below.
  std::unordered_map<std::string, std::string> typeOf;
  std::vector<std::string> missing;
  for (const char* name : {"zjj231", "zjj25", "zjj31", "zjj36", "zjj42"}) {
    const bool every = std::string_view(name) == "zjj231";
    const std::string shown = inst.displayPath(model::tableFile(inst, name));
    if (std::string stop = tableProblem(ctx, name, shown, {"xxdm", "bxlx", "bh"}); !stop.empty()) {
      if (every) {
        report.add(stop);
        return;
      }
      missing.push_back(stop);
      continue;
    }
    const dbf::Table& t = *ctx.sources().table(name);
    const int fc = t.field("xxdm"), ft = t.field("bxlx"), fb = t.field("bh");
    t.forEachLive([&](std::size_t r) {
      if (!every && t.text(r, fb) != "01") return;
      // try_emplace leaves an existing entry alone, which makes the table order a priority. Both
      // strings are copies, so the table can be released after the loop.
      typeOf.try_emplace(std::string(t.text(r, fc)), std::string(t.raw(r, ft)));
    });
    ctx.sources().release(name);
  }
  std::array<std::int64_t, 6> n{};
  std::int64_t counted = 0;
  static const char* types[] = {"70", "71", "72", "73", "74", "79"};
  for (const auto& [code, type] : typeOf) {
    for (std::size_t i = 0; i < 6; ++i)
      if (text::prefixEquals(type, types[i])) ++n[i];
    // Types outside the list still count here: with one school each of 70, 71, 75 and 79 the total
    // is 3, while the lines for 70 to 74 add up to 2.
    if (!text::prefixEquals(type, "79")) ++counted;
  }
  report.add(g(" 中等职业教育(学校)计校数学校总数 ") + count4(counted) + g(" 所"));
  report.add(g("   其中调整后中等职业学校校数 ") + count4(n[0]) + g(" 所"));
  report.add(g("   其中中等技术学校校数 ") + count4(n[1]) + g(" 所"));
  report.add(g("   其中中等师范学校校数 ") + count4(n[2]) + g(" 所"));
  report.add(g("   其中成人中等专业学校校数 ") + count4(n[3]) + g(" 所"));
  report.add(g("   其中职业高中学校校数 ") + count4(n[4]) + g(" 所"));
  report.add(g(" 其他机构(教学点)数 ") + count4(n[5]) + g(" 所"));
  for (const std::string& l : missing) report.add(l);
}

}  // namespace velm::history
