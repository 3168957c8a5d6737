/*
 * Builds the table jbqk, one row per school plus total and group rows, from twelve source tables.
 * The user's flag picks grouping by sponsor or by type, and the static tables at the top say which
 * column of which source fills which list field. buildBasicList first tests the sources, then
 * collects the schools, and only then attaches register particulars and figures by school code.
 * Group rows are summed from the finished school rows, sorted in among them by rank, and written
 * with them in one save. Problems go to the run's message report.
 */
#include "core/history/basic_list.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/history/table_check.h"
#include "core/model/flags.h"
#include "core/model/structures.h"

namespace velm::history {
namespace {

using dbf::Decimal;

// The literals here are UTF-8 while table texts and report.add take GBK, so captions and messages
// pass through this first.
std::string g(const char* utf8) { return text::fromUtf8(utf8); }

// Slot i of a figures array holds list field x(i+9), so 35 slots run from x9 (slot 0) to x43 (slot
// 34).
constexpr int kFigures = 35;  // x9 to x43

// Where a figure of the list comes from: rows of a table (by row or specialty code), a column,
// the list's field; rows of the student tables are added, elsewhere the row stored last stands.
struct Source {
  const char* table;
  const char* key;
  std::vector<const char*> rows;
  // A target must lie in 9 to 43, because it is turned into an array index by subtracting 9 with
  // no range check.
  std::vector<std::pair<const char*, int>> columns;  // source column, list field x<n>
  bool summed;
};

// A table may appear several times with different row codes. Where a school has rows 10 and 20 in
// zjj21 with x11 of 30 and 12, list field x12 becomes 42.
const std::vector<Source>& sources() {
  static const std::vector<Source> s = {
      {"zjj21", "zydm", {"10", "20"}, {{"x11", 12}}, true},
      {"zjj21", "zydm", {"30"}, {{"x11", 16}}, true},
      {"zjj21", "zydm", {"40", "50"}, {{"x11", 20}}, true},
      {"zjj21", "zydm", {"60"}, {{"x11", 24}}, true},
      {"zjj231", "bh", {"01", "03"}, {{"x8", 9}, {"x3", 10}, {"x16", 11}}, true},
      {"zjj231", "bh", {"05"}, {{"x8", 13}, {"x3", 14}, {"x16", 15}}, true},
      {"zjj231", "bh", {"07", "09"}, {{"x8", 17}, {"x3", 18}, {"x16", 19}}, true},
      {"zjj231", "bh", {"11"}, {{"x8", 21}, {"x3", 22}, {"x16", 23}}, true},
      {"zjj31", "bh", {"01"}, {{"x1", 25}, {"x2", 26}, {"x3", 27}}, false},
      {"zjj32", "bh", {"01"}, {{"x4", 38}}, false},
      {"zjj33", "bh", {"01"}, {{"x2", 33}, {"x3", 34}, {"x4", 35}, {"x5", 36}, {"x6", 37}}, false},
      {"zjj35", "bh", {"01"}, {{"x3", 28}, {"x4", 29}, {"x5", 30}, {"x6", 31}, {"x7", 32}}, false},
      {"zjj411", "bh", {"01"}, {{"x1", 39}, {"x4", 40}}, false},
      {"zjj412", "bh", {"01"}, {{"x1", 41}, {"x2", 42}}, false},
      {"zjj42", "bh", {"01"}, {{"x1", 43}}, false},
  };
  return s;
}

// The tables in the order they are looked for, and the fields each must have.
const std::vector<std::pair<const char*, std::vector<std::string>>>& tested() {
  // The order decides which problem is reported, since the run stops at the first. Each table read
  // later must be listed here with the columns used, because the later code looks them up without
  // testing again.
  static const std::vector<std::pair<const char*, std::vector<std::string>>> t = {
      {"zjj21", {"xxdm", "zydm", "x11"}},
      {"zjj231",
       {"xxdm", "xxmc", "bxlx", "xxjbz", "xxjbzname", "xxszd", "xz", "bh", "x3", "x8", "x16"}},
      {"zjj25", {"xxdm", "xxmc", "bxlx", "xxjbz", "xxjbzname", "xxszd", "xz", "bh"}},
      {"zjj31",
       {"xxdm", "xxmc", "bxlx", "xxjbz", "xxjbzname", "xxszd", "xz", "bh", "x1", "x2", "x3"}},
      {"zjj36", {"xxdm", "xxmc", "bxlx", "xxjbz", "xxjbzname", "xxszd", "xz", "bh"}},
      {"zjj411", {"xxdm", "xxmc", "bxlx", "xxjbz", "xxjbzname", "xxszd", "xz", "bh", "x1", "x4"}},
      {"zjj42", {"xxdm", "xxmc", "bxlx", "xxjbz", "xxjbzname", "xxszd", "xz", "bh", "x1"}},
      {"zjj11", {"xxdm", "xxmc", "xxdz", "yzbm", "lxdh", "xxxz", "bxlxname", "xxjbzname", "xxszd"}},
      {"zjj32", {"xxdm", "bh", "x4"}},
      {"zjj33", {"xxdm", "bh", "x2", "x3", "x4", "x5", "x6"}},
      {"zjj35", {"xxdm", "bh", "x3", "x4", "x5", "x6", "x7"}},
      {"zjj412", {"xxdm", "bh", "x1", "x2"}},
  };
  return t;
}

// The order matters: the code below takes header[0] as the school code, header[2] as bxlx and
// header[3] as xxjbz.
const char* const kHeader[] = {"xxdm", "xxmc", "bxlx", "xxjbz", "xxjbzname", "xxszd", "xz"};
const char* const kRegister[] = {"xxdm", "xxmc",     "xxdz",      "yzbm", "lxdh",
                                 "xxxz", "bxlxname", "xxjbzname", "xxszd"};
// Paired by position with kRegister, so both need the same length and order. The ninth entry is
// x8a because x9 already belongs to the figures.
const char* const kRegisterInList[] = {"x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8", "x8a"};

struct ListRow {
  std::array<std::string, 7> header;  // as kHeader, GBK
  std::array<std::string, 9> particulars;
  std::array<Decimal, kFigures> figures;
  // 0 or 1 on a school row, so that adding them up in a group row gives a count of schools.
  std::int64_t xs = 0, zy = 0;
  int rank = 0;  // the group it sorts under
  bool group = false;
  std::string key;  // bhname
};

// The group a school's sponsor falls in, by sponsor class: its rank, or the last group.
int sponsorRank(const std::string& sponsor) {
  if (sponsor == "002") return 2;
  // Only codes of exactly three digits get past this test, which lets the string comparisons below
  // order them as numbers would.
  const bool code = sponsor.size() == 3 && std::all_of(sponsor.begin(), sponsor.end(),
                                                       [](char c) { return c >= '0' && c <= '9'; });
  if (!code) return 8;
  if (sponsor < "800") return 3;
  if (sponsor >= "811" && sponsor <= "865") return 5;
  if (sponsor >= "911" && sponsor <= "965") return 6;
  if (sponsor == "999") return 7;
  // Three-digit codes between the ranges, such as 805 or 900, end here together with malformed
  // ones. Ranks 1 and 4 are not returned, as they belong to group rows that only sum other ranks.
  return 8;
}

struct GroupDef {
  int rank;
  const char* key;           // xxjbz (sponsor grouping) or bxlx (type grouping)
  const char* caption;       // UTF-8
  // Must use the ranks that sponsorRank or typeRank gives to schools; a rank missing from each
  // group would leave its schools without a group row, though still in the total.
  std::vector<int> members;  // the ranks of the schools it sums
};

// Ranks 1 and 4 are headings over several groups: the row of rank 1 sums the schools of ranks 2
// and 3, that of rank 4 those of 5 and 6.
const std::vector<GroupDef>& sponsorGroups() {
  static const std::vector<GroupDef> g = {
      {1, "001", "  一、中央部委所属", {2, 3}}, {2, "002", "   1、Ostrel ", {2}},
      {3, "003", "   2、其他部委 ", {3}},       {4, "800", "  二、地方所属", {5, 6}},
      {5, "811", "   1、地方非教育部门", {5}},  {6, "911", "   2、地方教育部门", {6}},
      {7, "999", "  三、民    办", {7}},        {8, "", "  四、其他", {8}}};
  return g;
}

const std::vector<GroupDef>& typeGroups() {
  static const std::vector<GroupDef> g = {{1, "70", "  调整后中等职业学校", {1}},
                                          {2, "71", "  中等技术学校", {2}},
                                          {3, "72", "  中等师范学校", {3}},
                                          {4, "73", "  成人中等专业学校", {4}},
                                          {5, "74", "  职业高中学校", {5}},
                                          {6, "79", "  其他机构", {6}},
                                          {7, "", "  其他类型", {7}}};
  return g;
}

int typeRank(const std::string& type) {
  // The last group has an empty key and is skipped here; an unknown or blank type reaches it
  // through the return below, so that 7 must stay equal to its rank.
  for (const GroupDef& d : typeGroups())
    if (*d.key && type == d.key) return d.rank;
  return 7;
}

}  // namespace

void buildBasicList(model::RunContext& ctx) {
  const model::Installation& inst = ctx.installation();
  model::MessageReport& report = ctx.report();
  report.start(g("《中职学校基本情况表一览表》生成报告"), 30);
  const std::string grouping(text::trim(model::readFlag(inst, "flag1", "level3")));
  // Leaves before jbqk is opened, so without a valid choice the existing list stays as it is.
  if (grouping != "1" && grouping != "2") {
    report.add(g("请先选择按何种方式分类！"));
    return;
  }
  const bool bySponsor = grouping == "1";
  dbf::Table list = model::openTable(inst, "jbqk", dbf::OpenMode::Exclusive);

  for (const auto& [name, fields] : tested()) {
    const std::string n(name);
    const std::string shown = n == "zjj21" || n == "zjj231"
                                  ? "\\Velmarcorine\\DATA\\" + n + ".DBF"
                                  : inst.displayPath(model::tableFile(inst, n));
    if (std::string stop = tableProblem(ctx, n, shown, fields); !stop.empty()) {
      report.add(stop);
      // A source that fails the test leaves an empty list saved, unlike a value too wide for its
      // field further down, where the run returns without saving.
      list.zap();
      list.save();
      return;
    }
  }
  // Dereferences without a check, relying on the loop above having passed the table; a name used
  // with it must therefore be in tested().
  auto table = [&](const char* name) -> const dbf::Table& { return *ctx.sources().table(name); };

  // The schools: rows 01 to 12 of zjj231, then the head rows of the other tables; first wins.
  std::vector<ListRow> rows;
  std::unordered_map<std::string, std::size_t> byCode;
  for (const char* name : {"zjj231", "zjj25", "zjj31", "zjj36", "zjj411", "zjj42"}) {
    const dbf::Table& t = table(name);
    const bool students = std::string_view(name) == "zjj231";
    std::array<int, 7> f{};
    for (std::size_t i = 0; i < f.size(); ++i) f[i] = t.field(kHeader[i]);
    const int fb = t.field("bh");
    t.forEachLive([&](std::size_t r) {
      const std::string_view bh = t.text(r, fb);
      // The student table accepts any of its rows 01 to 12, so a school lacking row 01 there is
      // still found; the other tables count only by row 01.
      if (students ? !(bh.size() == 2 && bh >= "01" && bh <= "12") : bh != "01") return;
      std::string code(t.text(r, f[0]));
      if (byCode.count(code)) return;
      ListRow row;
      for (std::size_t i = 0; i < f.size(); ++i) row.header[i] = t.text(r, f[i]);
      // The index is taken before the push, so it is that of the new row. Indexes are kept rather
      // than pointers because the vector may reallocate as it grows.
      byCode.emplace(std::move(code), rows.size());
      rows.push_back(std::move(row));
    });
  }

  // The register's particulars and the figures, each source row matched by its school code.
  {
    const dbf::Table& t = table("zjj11");
    std::array<int, 9> f{};
    for (std::size_t i = 0; i < f.size(); ++i) f[i] = t.field(kRegister[i]);
    t.forEachLive([&](std::size_t r) {
      auto at = byCode.find(std::string(t.text(r, f[0])));
      // The register adds no schools: one that appears in none of the six tables above is left out
      // of the list.
      if (at == byCode.end()) return;
      for (std::size_t i = 0; i < f.size(); ++i) rows[at->second].particulars[i] = t.text(r, f[i]);
    });
  }
  for (const Source& s : sources()) {
    const dbf::Table& t = table(s.table);
    const int fc = t.field("xxdm"), fk = t.field(s.key);
    std::vector<std::pair<int, int>> cols;
    // Needed only for the message below, which gives a column as its one-based position among the
    // numeric fields, not among all fields.
    std::vector<int> numeric;
    for (int i = 0; i < t.structure().fieldCount(); ++i)
      if (t.structure().field(i).type == 'N' || t.structure().field(i).type == 'F')
        numeric.push_back(i);
    for (const auto& [column, target] : s.columns) cols.emplace_back(t.field(column), target);
    t.forEachLive([&](std::size_t r) {
      const std::string_view k = t.text(r, fk);
      if (std::find(s.rows.begin(), s.rows.end(), k) == s.rows.end()) return;
      auto at = byCode.find(std::string(t.text(r, fc)));
      if (at == byCode.end()) return;
      ListRow& row = rows[at->second];
      for (const auto& [field, target] : cols) {
        Decimal v;
        // A value that can't be parsed is reported and taken as 0, and the run goes on. In a
        // source that is not summed, that 0 also replaces a value from an earlier row.
        if (!Decimal::tryParse(t.raw(r, field), v)) {
          v = Decimal();
          const int j =
              static_cast<int>(std::find(numeric.begin(), numeric.end(), field) - numeric.begin()) +
              1;
          report.add(std::string(s.table) + g("->学校(") + std::string(t.raw(r, fc)) +
                     g(std::string_view(s.key) == "zydm" ? ")->专业(" : ")->编号(") +
                     std::string(k) + g(")->列[") + std::to_string(j) + g("]==>非数值,按0汇总"));
        }
        Decimal& cell = row.figures[static_cast<std::size_t>(target - 9)];
        cell = s.summed ? cell + v : v;
      }
    });
  }

  // Counts, groups and sort keys.
  const std::vector<GroupDef>& groups = bySponsor ? sponsorGroups() : typeGroups();
  for (ListRow& row : rows) {
    const std::string& type = row.header[2];
    std::string& sponsor = row.header[3];
    row.xs = type != "79";
    // Compared as text, and taken before the sponsor code may be rewritten on the next line.
    row.zy = type != "79" && sponsor < "800";
    // The reference changes the header itself, so 002 also reaches the list's xxjbz field and the
    // sort key. It has to precede the rank, since 360 would otherwise give rank 3 instead of 2.
    // Grouping by type keeps 360.
    if (bySponsor && sponsor == "360") sponsor = "002";
    row.rank = bySponsor ? sponsorRank(sponsor) : typeRank(type);
    // Padding keeps the parts aligned: sponsor 811 and type 71 give "81171" followed by the school
    // code.
    row.key = bySponsor ? text::padRight(sponsor, 3) + text::padRight(type, 2) + row.header[0]
                        : text::padRight(type, 2) + row.header[0];
  }
  std::vector<ListRow> all;
  // Sums the schools whose rank is in members; an empty list takes every school, which is how the
  // total is made. It reads only school rows, so overlapping groups such as ranks 1 and 2 don't
  // count a school twice in the total.
  auto groupRow = [&](const char* caption, const std::string& key, int rank,
                      const std::vector<int>& members) {
    ListRow gr;
    gr.group = true;
    gr.rank = rank;
    gr.header[0] = "00000";
    gr.header[1] = g(caption);
    // The key goes into the column being grouped by. The total has rank 0 and gets "00" and "000"
    // under both groupings.
    gr.header[2] = bySponsor || rank == 0 ? "00" : key;
    gr.header[3] = bySponsor || rank == 0 ? key : "";
    bool any = false;
    for (const ListRow& r : rows) {
      if (!members.empty() && std::find(members.begin(), members.end(), r.rank) == members.end())
        continue;
      any = true;
      gr.xs += r.xs;
      gr.zy += r.zy;
      for (int i = 0; i < kFigures; ++i)
        gr.figures[static_cast<std::size_t>(i)] += r.figures[static_cast<std::size_t>(i)];
    }
    gr.key = bySponsor ? text::padRight(gr.header[3], 3) + text::padRight(gr.header[2], 2) + "00000"
                       : text::padRight(gr.header[2], 2) + "00000";
    // A group without schools gets no row, and with no schools at all even the total is absent.
    if (any) all.push_back(std::move(gr));
  };
  groupRow("  总   计", "000", 0, {});
  for (const GroupDef& d : groups) groupRow(d.caption, d.key, d.rank, d.members);
  // Must follow the groupRow calls, which read the rows emptied by this move.
  for (ListRow& r : rows) all.push_back(std::move(r));
  std::stable_sort(all.begin(), all.end(), [](const ListRow& a, const ListRow& b) {
    // Rank first, then the group row ahead of its schools, then the key. By sponsor this gives the
    // total, heading 1, group 2, the schools of rank 2, group 3 and so on.
    if (a.rank != b.rank) return a.rank < b.rank;
    if (a.group != b.group) return a.group;
    return a.key < b.key;
  });

  // The list is replaced only when every value fits its field.
  list.zap();
  std::array<int, 7> fh{};
  for (std::size_t i = 0; i < fh.size(); ++i) fh[i] = list.field(kHeader[i]);
  std::array<int, 9> fp{};
  for (std::size_t i = 0; i < fp.size(); ++i) fp[i] = list.field(kRegisterInList[i]);
  std::array<int, kFigures> ff{};
  for (int i = 0; i < kFigures; ++i)
    ff[static_cast<std::size_t>(i)] = list.field("x" + std::to_string(i + 9));
  const int fxs = list.field("xs"), fzy = list.field("zy"), fkey = list.field("bhname");
  for (const ListRow& r : all) {
    const std::size_t at = list.appendBlank();
    for (std::size_t i = 0; i < fh.size(); ++i) list.setText(at, fh[i], r.header[i]);
    for (std::size_t i = 0; i < fp.size(); ++i) list.setText(at, fp[i], r.particulars[i]);
    list.setText(at, fkey, r.key);
    auto set = [&](int field, Decimal v) {
      try {
        // setNumber throws when the value doesn't fit; the error is reworded to name the list
        // field. Error carries UTF-8, so the GBK text is converted back and later reported through
        // addUtf8.
        list.setNumber(at, field, v);
      } catch (const Error&) {
        throw Error(text::toUtf8(g("jbqk->列[") + list.structure().field(field).name +
                                 g("]==>合计值超出字段宽度，jbqk表未生成!.")));
      }
    };
    try {
      set(fxs, Decimal::fromInt(r.xs));
      set(fzy, Decimal::fromInt(r.zy));
      for (int i = 0; i < kFigures; ++i)
        set(ff[static_cast<std::size_t>(i)], r.figures[static_cast<std::size_t>(i)]);
    } catch (const Error& e) {
      report.addUtf8(e.what());
      return;
    }
  }
  list.save();
}

}  // namespace velm::history
