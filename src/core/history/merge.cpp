#include "core/history/merge.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/history/table_check.h"
#include "core/model/structures.h"

namespace velm::history {
namespace {

using dbf::Decimal;

std::string replaced(std::string s, std::string_view what, std::string_view with) {
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
    s.replace(at, what.size(), with);
  return s;
}

// The width of a declared field of a table; `fallback` for a table or field not declared.
std::size_t declaredWidth(const std::string& table, const std::string& field, std::size_t fallback) {
  const model::TableDecl* d = model::findTableDecl(table);
  if (!d) return fallback;
  const int i = d->structure.find(field);
  return i < 0 ? fallback : static_cast<std::size_t>(d->structure.field(i).width);
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

struct ViewHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

class Merger {
 public:
  Merger(model::RunContext& ctx, const MergeDescriptor& d, Format format)
      : ctx_(ctx), d_(d), format_(format) {
    const std::string& first = d.lists[ThisYear].empty() ? d.tests[ThisYear].front().table
                                                          : d.lists[ThisYear].front().table;
    codeWidth_ = declaredWidth(first, d.codeField, 10);
    nameWidth_ = declaredWidth(first, d.nameField, 40);
    sponsorWidth_ = declaredWidth(first, d.sponsorField, 3);
    typeWidth_ = declaredWidth(first, d.typeField, 2);
    for (std::size_t i = 0; i < d.figures.size(); ++i)
      if (format == Format::One || !d.figures[i].formatOneOnly) used_.push_back(static_cast<int>(i));
    out_.presentBytes = d.presentBytes;
  }

  MergeResult run() {
    // The presence tests: this year's, last year's, then those of tables tested late.
    std::vector<std::string> late;
    for (int y : {ThisYear, LastYear})
      for (const TestedTable& t : d_.tests[y]) {
        if (format_ != Format::One && t.formatOneOnly) {
          late.push_back(t.table);
          continue;
        }
        if (!usable(static_cast<Year>(y), t.table, d_.missing[y])) return std::move(out_);
      }
    for (const std::string& t : late)
      if (!usable(LastYear, t, d_.missingLate)) return std::move(out_);
    for (int y : {ThisYear, LastYear}) list(static_cast<Year>(y));
    for (int y : {ThisYear, LastYear}) figures(static_cast<Year>(y));
    for (int y : {ThisYear, LastYear}) count(static_cast<Year>(y));
    return std::move(out_);
  }

 private:
  const dbf::Table& table(Year y, const std::string& name) {
    return *ctx_.sources().open(d_.folder[y] + "\\" + name).table;
  }

  // Whether a table of a year can be read and has the fields the merge reads; else the stop
  // line in the descriptor's words.
  bool usable(Year y, const std::string& name, const std::string& missingTemplate) {
    out_.stopLine = tableProblem(ctx_, d_.folder[y] + "\\" + name, replaced(missingTemplate, "{t}", name),
                                 neededFields(y, name));
    return out_.stopLine.empty();
  }

  std::vector<std::string> neededFields(Year y, const std::string& name) const {
    std::vector<std::string> f{d_.codeField, d_.rowCodeField};
    for (const ListTable& l : d_.lists[y])
      if (l.table == name)
        for (const std::string& n : {d_.nameField, d_.sponsorField, d_.typeField})
          if (!n.empty()) f.push_back(n);
    for (int i : used_)
      if (d_.figures[static_cast<std::size_t>(i)].table == name) f.push_back(d_.figures[static_cast<std::size_t>(i)].column);
    return f;
  }

  std::string code(const dbf::Table& t, std::size_t r, int f) const {
    return text::padRight(t.text(r, f), codeWidth_);
  }

  // The year's school list, first row of a code wins, merged into the records.
  void list(Year y) {
    struct Entry {
      std::string code, name, sponsor, type;
    };
    std::vector<Entry> entries;
    std::unordered_map<std::string, std::size_t> seen;
    for (const ListTable& l : d_.lists[y]) {
      const dbf::Table& t = table(y, l.table);
      const int fc = t.field(d_.codeField), fn = t.field(d_.nameField), fb = t.field(d_.rowCodeField);
      const int fs = d_.sponsorField.empty() ? -1 : t.field(d_.sponsorField);
      const int ft = d_.typeField.empty() ? -1 : t.field(d_.typeField);
      auto textOf = [&](std::size_t r, int f) { return f < 0 ? std::string_view() : t.text(r, f); };
      std::string_view last;  // the stored code of the row taken last: a school's rows stand together
      bool any = false;
      t.forEachLive([&](std::size_t r) {
        if (!l.everyRow && t.text(r, fb) != d_.headRow) return;
        const std::string_view stored = t.text(r, fc);
        if (any && stored == last) return;
        last = stored, any = true;
        std::string c = code(t, r, fc);
        if (!seen.try_emplace(c, entries.size()).second) return;
        entries.push_back({std::move(c), text::padRight(t.text(r, fn), nameWidth_),
                           text::padRight(textOf(r, fs), sponsorWidth_), text::padRight(textOf(r, ft), typeWidth_)});
      });
    }
    if (d_.codeOrder)
      std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.code < b.code; });
    for (Entry& e : entries) {
      std::size_t at;
      if (y == LastYear && byCode_[ThisYear].count(e.code)) {
        at = byCode_[ThisYear][e.code];
      } else {
        at = out_.schools.size();
        MergedSchool s;
        for (int k : {ThisYear, LastYear}) {
          s.code[k] = std::string(codeWidth_, ' ');
          s.name[k] = std::string(nameWidth_, ' ');
          s.sponsor[k] = std::string(sponsorWidth_, ' ');
          s.type[k] = std::string(typeWidth_, ' ');
          s.figures[k].assign(d_.figures.size(), Decimal());
        }
        out_.schools.push_back(std::move(s));
      }
      MergedSchool& s = out_.schools[at];
      byCode_[y].emplace(e.code, at);
      s.code[y] = std::move(e.code);
      s.name[y] = std::move(e.name);
      s.sponsor[y] = std::move(e.sponsor);
      s.type[y] = std::move(e.type);
    }
  }

  // The year's figures, table by table: each row matched by its code to this year's record,
  // else (last year) to the record of last year's code.
  void figures(Year y) {
    std::vector<std::string> tables;
    for (int i : used_)
      if (std::find(tables.begin(), tables.end(), d_.figures[static_cast<std::size_t>(i)].table) == tables.end())
        tables.push_back(d_.figures[static_cast<std::size_t>(i)].table);
    for (const std::string& name : tables) {
      const dbf::Table& t = table(y, name);
      struct Take {
        int figure, field, column;
        bool summed;
      };
      std::unordered_map<std::string, std::vector<Take>, ViewHash, std::equal_to<>> byRow;
      const std::vector<int> numeric = numericFields(t);
      for (int i : used_) {
        const FigurePair& f = d_.figures[static_cast<std::size_t>(i)];
        if (f.table != name) continue;
        const int field = t.field(f.column);
        const int column = static_cast<int>(std::find(numeric.begin(), numeric.end(), field) - numeric.begin()) + 1;
        for (const std::string& r : f.rows) byRow[r].push_back({i, field, column, f.summed});
      }
      const int fc = t.field(d_.codeField), fb = t.field(d_.rowCodeField);
      // A school's rows stand together: its record is looked up once for them.
      std::string_view last;
      bool any = false;
      std::string c;
      std::size_t found = kNone;
      t.forEachLive([&](std::size_t r) {
        auto takes = byRow.find(t.text(r, fb));
        if (takes == byRow.end()) return;
        if (const std::string_view stored = t.text(r, fc); !any || stored != last) {
          last = stored, any = true;
          c = code(t, r, fc);
          found = kNone;
          if (auto at = byCode_[ThisYear].find(c); at != byCode_[ThisYear].end()) found = at->second;
          else if (y == LastYear)
            if (auto old = byCode_[LastYear].find(c); old != byCode_[LastYear].end()) found = old->second;
        }
        if (found == kNone) return;
        MergedSchool& s = out_.schools[found];
        for (const Take& k : takes->second) {
          Decimal v;
          if (!Decimal::tryParse(t.raw(r, k.field), v)) {
            v = Decimal();
            out_.numberLines.push_back({y, name + text::fromUtf8("->学校(") + c + text::fromUtf8(")->编号(") +
                                               std::string(t.text(r, fb)) + text::fromUtf8(")->列[") +
                                               std::to_string(k.column) + text::fromUtf8("]==>非数值,按0汇总")});
          }
          Decimal& cell = s.figures[y][static_cast<std::size_t>(k.figure)];
          cell = k.summed ? cell + v : v;
        }
      });
    }
  }

  static std::vector<int> numericFields(const dbf::Table& t) {
    std::vector<int> out;
    for (int i = 0; i < t.structure().fieldCount(); ++i) {
      const char type = t.structure().field(i).type;
      if (type == 'N' || type == 'F') out.push_back(i);
    }
    return out;
  }

  void count(Year y) {
    TypeCounts& c = out_.counts[y];
    c.byType.assign(d_.types.size(), 0);
    for (const MergedSchool& s : out_.schools)
      for (std::size_t i = 0; i < d_.types.size(); ++i)
        if (text::prefixEquals(s.type[y], d_.types[i])) ++c.byType[i];
    for (std::size_t i = 0; i < d_.types.size(); ++i) {
      c.units += c.byType[i];
      if (std::find(d_.schools.begin(), d_.schools.end(), d_.types[i]) != d_.schools.end()) c.schools += c.byType[i];
    }
  }

  model::RunContext& ctx_;
  const MergeDescriptor& d_;
  Format format_;
  std::size_t codeWidth_, nameWidth_, sponsorWidth_, typeWidth_;
  std::vector<int> used_;
  std::unordered_map<std::string, std::size_t> byCode_[2];
  MergeResult out_;
};

}  // namespace

bool MergeResult::present(const MergedSchool& s, Year y) const {
  return !text::trim(std::string_view(s.code[y]).substr(0, static_cast<std::size_t>(presentBytes))).empty();
}

MergeResult mergeYears(model::RunContext& ctx, const MergeDescriptor& d, Format format) {
  return Merger(ctx, d, format).run();
}

}  // namespace velm::history
