#include "core/history/merge.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string_view>
#include <unordered_map>

#include "core/base/error.h"
#include "core/base/jobs.h"
#include "core/base/text.h"
#include "core/base/workers.h"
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
std::size_t declaredWidth(const std::string& table, const std::string& field,
                          std::size_t fallback) {
  const model::TableDecl* d = model::findTableDecl(table);
  if (!d) return fallback;
  const int i = d->structure.find(field);
  return i < 0 ? fallback : static_cast<std::size_t>(d->structure.field(i).width);
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
// A table's rows are gathered in blocks of at least this many, side by side.
constexpr std::size_t kBlockRows = 8192;

// A row code of up to seven bytes as one number, its length in the top byte, so that codes
// are compared at once; 0 for a longer code, compared as text.
std::uint64_t rowKey(std::string_view s) {
  if (s.size() > 7) return 0;
  std::uint64_t k = static_cast<std::uint64_t>(s.size()) << 56;
  for (std::size_t i = 0; i < s.size(); ++i)
    k |= static_cast<std::uint64_t>(static_cast<unsigned char>(s[i])) << (8 * i);
  return k;
}

// A figure cell. Digits right-aligned, as nearly every cell holds them, are read directly;
// anything else (a sign, decimals, blanks, no number) as the table engine reads it.
bool figureValue(std::string_view s, Decimal& out) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i == s.size() || s.size() - i > 18) return Decimal::tryParse(s, out);
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return Decimal::tryParse(s, out);
    v = v * 10 + (s[i] - '0');
  }
  out = Decimal(v, 0);
  return true;
}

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
      if (format == Format::One || !d.figures[i].formatOneOnly)
        used_.push_back(static_cast<int>(i));
    out_.presentBytes = d.presentBytes;
  }

  // The tables are only read here, so they are mapped from their files where the file system
  // allows it. Should one change while it is read, every table is read whole and the merge runs
  // again over them, as the engine reads a file that changes under it. The tables the merge
  // mapped are forgotten after it, so no later program of the run reads them unchecked.
  MergeResult run() {
    model::SourceTables& sources = ctx_.sources();
    struct Mapping {
      model::SourceTables& sources;
      bool was;
      int wasWorkers;
      std::set<std::string>& opened;
      ~Mapping() {
        if (!was)
          for (const std::string& name : opened) sources.release(name);
        sources.mapFiles(was, wasWorkers);
      }
    } mapping{sources, sources.mapsFiles(), sources.openWorkers(), opened_};
    if (!mapping.was) sources.mapFiles(true, workerCount(0));
    for (;;) {
      Gathered now, last;
      if (!gatherBoth(now, last)) return std::move(out_);
      ctx_.fraction(0.5);  // every table read
      const bool changed =
          std::any_of(opened_.begin(), opened_.end(), [&](const std::string& name) {
            const model::SourceTable& t = sources.open(name);
            return t.ok() && !t.table->fileUnchanged();
          });
      if (changed && sources.mapsFiles()) {
        for (const std::string& name : opened_) sources.release(name);
        sources.mapFiles(false);
        continue;
      }
      settle(ThisYear, now);
      settle(LastYear, last);
      absent();
      for (int y : {ThisYear, LastYear}) count(static_cast<Year>(y));
      return std::move(out_);
    }
  }

 private:
  // A table of a year as the run's source tables name it; noted as opened by the merge.
  std::string source(Year y, const std::string& name) {
    std::string full = d_.folder[y] + "\\" + name;
    opened_.insert(full);
    return full;
  }

  const dbf::Table& table(Year y, const std::string& name) {
    return *ctx_.sources().open(source(y, name)).table;
  }

  // Whether a table of a year can be read and has the fields the merge reads; else the stop
  // line in the descriptor's words.
  bool usable(Year y, const std::string& name, const std::string& missingTemplate) {
    out_.stopLine = tableProblem(ctx_, source(y, name), replaced(missingTemplate, "{t}", name),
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
      if (d_.figures[static_cast<std::size_t>(i)].table == name)
        f.push_back(d_.figures[static_cast<std::size_t>(i)].column);
    return f;
  }

  // A figure read from a cell of the row: its pair, its column among the table's numbers (as
  // the lines name it) and the cell's place in the record.
  struct Take {
    int figure, column;
    std::size_t offset, width;
    bool summed;
  };
  // The figures a table gives, by the row code they are read from: a few codes, looked up by
  // comparing them in turn.
  struct RowTakes {
    std::string row;
    std::uint64_t key;
    std::vector<Take> takes;
  };
  using Takes = std::vector<RowTakes>;

  Takes takesOf(const dbf::Table& t, const std::string& name) const {
    Takes byRow;
    const std::vector<int> numeric = numericFields(t);
    for (int i : used_) {
      const FigurePair& f = d_.figures[static_cast<std::size_t>(i)];
      if (f.table != name) continue;
      const int field = t.field(f.column);
      const int column =
          static_cast<int>(std::find(numeric.begin(), numeric.end(), field) - numeric.begin()) + 1;
      const dbf::Field& fd = t.structure().field(field);
      for (const std::string& r : f.rows) {
        auto at =
            std::find_if(byRow.begin(), byRow.end(), [&](const RowTakes& k) { return k.row == r; });
        if (at == byRow.end()) at = byRow.insert(byRow.end(), RowTakes{r, rowKey(r), {}});
        at->takes.push_back({i, column, static_cast<std::size_t>(fd.offset),
                             static_cast<std::size_t>(fd.width), f.summed});
      }
    }
    return byRow;
  }

  static const std::vector<Take>* takesFor(const Takes& byRow, std::string_view row) {
    const std::uint64_t key = rowKey(row);
    for (const RowTakes& k : byRow)
      if (key ? k.key == key : k.row == row) return &k.takes;
    return nullptr;
  }

  // One pass over a table: its school-list rows when it gives the year's list, its figure rows
  // when its figures are read here (they are read in the table's first pass).
  struct Pass {
    const dbf::Table* table;
    std::string name;
    const ListTable* list;  // or none
    bool figures;
    std::size_t lines;  // the table's place among the figure tables, whose lines it fills
    Takes takes;
  };

  struct Entry {
    std::string code, name, sponsor, type;
  };

  // What the passes over a year's tables gather before it meets the records: the school list
  // (first row of a code wins) and the figures by school code. No two codes of a year share a
  // record, so gathering by code gives what adding into the records row by row gives.
  struct Gathered {
    std::vector<Entry> entries;
    std::unordered_map<std::string, std::size_t> seen;
    std::unordered_map<std::string, std::size_t> slotOf;
    std::vector<std::string> codes;
    std::vector<std::vector<Decimal>> figures;
    // Which figures of each slot a row gave (slot by slot, a flag a figure): a block of rows
    // adds only those into the rows before it.
    std::vector<char> taken;
    // The number lines of each figure table, with the slot of their school.
    std::vector<std::vector<std::pair<std::size_t, std::string>>> lines;
  };

  // A stretch of a pass's rows, gathered on its own.
  struct Block {
    Year year;
    std::size_t pass, from, to;
  };

  // The passes of a year, in order: its list tables, then the figure tables it does not list.
  // The tables are taken from the run here, so that the passes touch nothing shared.
  std::vector<Pass> plan(Year y) {
    std::vector<std::string> figureTables;
    for (int i : used_)
      if (std::find(figureTables.begin(), figureTables.end(),
                    d_.figures[static_cast<std::size_t>(i)].table) == figureTables.end())
        figureTables.push_back(d_.figures[static_cast<std::size_t>(i)].table);
    std::vector<bool> figuresRead(figureTables.size(), false);
    std::vector<Pass> out;
    auto add = [&](const std::string& name, const ListTable* l) {
      const std::size_t i = static_cast<std::size_t>(
          std::find(figureTables.begin(), figureTables.end(), name) - figureTables.begin());
      const bool figures = i < figureTables.size() && !figuresRead[i];
      if (!l && !figures) return;
      if (figures) figuresRead[i] = true;
      const dbf::Table& t = table(y, name);
      out.push_back({&t, name, l, figures, i, figures ? takesOf(t, name) : Takes()});
    };
    for (const ListTable& l : d_.lists[y]) add(l.table, &l);
    for (const std::string& name : figureTables) add(name, nullptr);
    return out;
  }

  // The presence tests and both years' passes; false with the stop line where a table stops
  // the merge.
  bool gatherBoth(Gathered& now, Gathered& last) {
    // Every table is read before the first is tested, the reads side by side on helper threads.
    for (int y : {ThisYear, LastYear})
      for (const TestedTable& t : d_.tests[y])
        ctx_.sources().prefetch(source(static_cast<Year>(y), t.table));
    // The presence tests: this year's, last year's, then those of tables tested late.
    std::vector<std::string> late;
    for (int y : {ThisYear, LastYear})
      for (const TestedTable& t : d_.tests[y]) {
        if (format_ != Format::One && t.formatOneOnly) {
          late.push_back(t.table);
          continue;
        }
        if (!usable(static_cast<Year>(y), t.table, d_.missing[y])) return false;
      }
    for (const std::string& t : late)
      if (!usable(LastYear, t, d_.missingLate)) return false;
    // Both years' passes are cut into blocks of rows gathered side by side (they share nothing
    // they change), then added in row order, each year's as one pass over its tables gathers.
    const std::vector<Pass> plans[2] = {plan(ThisYear), plan(LastYear)};
    const std::size_t workers = static_cast<std::size_t>(workerCount(0));
    std::vector<Block> blocks;
    for (Year y : {ThisYear, LastYear})
      for (std::size_t k = 0; k < plans[y].size(); ++k) {
        const std::size_t rows = plans[y][k].table->size();
        const std::size_t n = std::clamp<std::size_t>(rows / kBlockRows, 1, workers);
        for (std::size_t b = 0; b < n; ++b)
          blocks.push_back({y, k, rows * b / n, rows * (b + 1) / n});
      }
    std::vector<Gathered> gathered(blocks.size());
    runJobs(blocks.size(), workers, [&](std::size_t i) {
      const Block& b = blocks[i];
      gathered[i].lines.resize(plans[b.year].size());
      pass(plans[b.year][b.pass], gathered[i], b.from, b.to);
    });
    Gathered* into[2] = {&now, &last};
    for (Year y : {ThisYear, LastYear}) into[y]->lines.resize(plans[y].size());
    std::size_t most[2] = {0, 0};
    for (std::size_t i = 0; i < blocks.size(); ++i)
      most[blocks[i].year] += gathered[i].codes.size() + gathered[i].entries.size();
    for (Year y : {ThisYear, LastYear}) {
      into[y]->entries.reserve(most[y]);
      into[y]->seen.reserve(most[y]);
      into[y]->slotOf.reserve(most[y]);
      into[y]->codes.reserve(most[y]);
      into[y]->figures.reserve(most[y]);
      into[y]->taken.reserve(most[y] * d_.figures.size());
    }
    for (std::size_t i = 0; i < blocks.size(); ++i)
      absorb(*into[blocks[i].year], std::move(gathered[i]));
    gathered.clear();
    return true;
  }

  // Adds a block's gathering into the rows before it: a school listed already keeps its first
  // row; a figure the block gave is added to (summed) or replaces (else) what came before.
  void absorb(Gathered& g, Gathered&& b) const {
    for (Entry& e : b.entries)
      if (g.seen.try_emplace(e.code, g.entries.size()).second) g.entries.push_back(std::move(e));
    const std::size_t n = d_.figures.size();
    std::vector<std::size_t> slot(b.codes.size());
    for (std::size_t i = 0; i < b.codes.size(); ++i) {
      auto [at, fresh] = g.slotOf.try_emplace(b.codes[i], g.codes.size());
      slot[i] = at->second;
      if (fresh) {
        g.codes.push_back(std::move(b.codes[i]));
        g.figures.push_back(std::move(b.figures[i]));
        g.taken.insert(g.taken.end(), b.taken.begin() + static_cast<std::ptrdiff_t>(i * n),
                       b.taken.begin() + static_cast<std::ptrdiff_t>((i + 1) * n));
        continue;
      }
      std::vector<Decimal>& cells = g.figures[at->second];
      for (std::size_t f = 0; f < n; ++f) {
        if (!b.taken[i * n + f]) continue;
        g.taken[at->second * n + f] = 1;
        cells[f] = d_.figures[f].summed ? cells[f] + b.figures[i][f] : b.figures[i][f];
      }
    }
    for (std::size_t t = 0; t < b.lines.size(); ++t)
      for (auto& [s, line] : b.lines[t]) g.lines[t].emplace_back(slot[s], std::move(line));
  }

  // The rows from `from` to `to` of a pass.
  void pass(const Pass& p, Gathered& g, std::size_t from, std::size_t to) const {
    const dbf::Table& t = *p.table;
    const ListTable* l = p.list;
    const int fc = t.field(d_.codeField), fb = t.field(d_.rowCodeField);
    const int fn = l ? t.field(d_.nameField) : -1;
    const int fs = !l || d_.sponsorField.empty() ? -1 : t.field(d_.sponsorField);
    const int ft = !l || d_.typeField.empty() ? -1 : t.field(d_.typeField);
    auto textOf = [&](std::size_t r, int f) { return f < 0 ? std::string_view() : t.text(r, f); };
    // The code and row code are read from the record's bytes, as Table::text reads them.
    const dbf::Field &codeField = t.structure().field(fc), &rowField = t.structure().field(fb);
    auto textAt = [](std::string_view rec, const dbf::Field& f) {
      return text::trimRight(
          rec.substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.width)));
    };
    const std::uint64_t head = rowKey(d_.headRow);
    std::vector<std::pair<std::size_t, std::string>>* lines =
        p.figures ? &g.lines[p.lines] : nullptr;
    // A school's rows stand together: the stored code of the row listed last, and of the
    // figure row read last, whose slot serves the rows after it. A code met again after
    // others is listed and given a slot again: absorb() keeps its first entry and adds its
    // slots in order.
    std::string_view listed, read;
    bool anyListed = false, anyRead = false;
    std::string c;
    std::size_t slot = 0;
    const std::size_t nf = d_.figures.size();
    for (std::size_t r = from; r < to; ++r) {
      if (t.isDeleted(r)) continue;
      const std::string_view rec = t.record(r);
      const std::string_view row = textAt(rec, rowField);
      if (l && (l->everyRow || (head ? rowKey(row) == head : row == d_.headRow))) {
        const std::string_view stored = textAt(rec, codeField);
        if (!anyListed || stored != listed) {
          listed = stored, anyListed = true;
          g.entries.push_back({text::padRight(stored, codeWidth_),
                               text::padRight(t.text(r, fn), nameWidth_),
                               text::padRight(textOf(r, fs), sponsorWidth_),
                               text::padRight(textOf(r, ft), typeWidth_)});
        }
      }
      if (!lines) continue;
      const std::vector<Take>* k = takesFor(p.takes, row);
      if (!k) continue;
      if (const std::string_view stored = textAt(rec, codeField); !anyRead || stored != read) {
        read = stored, anyRead = true;
        c = text::padRight(stored, codeWidth_);
        slot = g.codes.size();
        g.codes.push_back(c);
        g.figures.emplace_back(nf, Decimal());
        g.taken.resize(g.taken.size() + nf, 0);
      }
      std::vector<Decimal>& cells = g.figures[slot];
      for (const Take& tk : *k) {
        Decimal v;
        if (!figureValue(rec.substr(tk.offset, tk.width), v)) {
          v = Decimal();
          lines->emplace_back(slot, p.name + text::fromUtf8("->学校(") + c +
                                        text::fromUtf8(")->编号(") + std::string(row) +
                                        text::fromUtf8(")->列[") + std::to_string(tk.column) +
                                        text::fromUtf8("]==>非数值,按0汇总"));
        }
        Decimal& cell = cells[static_cast<std::size_t>(tk.figure)];
        cell = tk.summed ? cell + v : v;
        g.taken[slot * nf + static_cast<std::size_t>(tk.figure)] = 1;
      }
    }
  }

  // A year's school list merged into the records, then its figures, each code matched to this
  // year's record, else (last year) to the record of last year's code.
  void settle(Year y, Gathered& g) {
    std::vector<Entry>& entries = g.entries;
    if (d_.codeOrder)
      std::sort(entries.begin(), entries.end(),
                [](const Entry& a, const Entry& b) { return a.code < b.code; });
    // Room made once: a large block freed as a vector or table grows costs the allocator a
    // sweep of every small block freed before it.
    out_.schools.reserve(out_.schools.size() + entries.size());
    byCode_[y].reserve(entries.size());
    // A record's texts and figures of a year in which no row gives them are made at the end
    // (absent()), once.
    for (Entry& e : entries) {
      std::size_t at = kNone;
      if (y == LastYear)
        if (auto it = byCode_[ThisYear].find(e.code); it != byCode_[ThisYear].end())
          at = it->second;
      if (at == kNone) {
        at = out_.schools.size();
        out_.schools.emplace_back();
      }
      MergedSchool& s = out_.schools[at];
      byCode_[y].emplace(e.code, at);
      s.code[y] = std::move(e.code);
      s.name[y] = std::move(e.name);
      s.sponsor[y] = std::move(e.sponsor);
      s.type[y] = std::move(e.type);
    }

    std::vector<std::size_t> record(g.codes.size(), kNone);
    for (std::size_t i = 0; i < g.codes.size(); ++i) {
      if (auto at = byCode_[ThisYear].find(g.codes[i]); at != byCode_[ThisYear].end())
        record[i] = at->second;
      else if (y == LastYear)
        if (auto old = byCode_[LastYear].find(g.codes[i]); old != byCode_[LastYear].end())
          record[i] = old->second;
      if (record[i] != kNone) out_.schools[record[i]].figures[y] = std::move(g.figures[i]);
    }
    // A school matched to no record is read nowhere, its cells that held no number included.
    for (auto& lines : g.lines)
      for (auto& [slot, line] : lines)
        if (record[slot] != kNone) out_.numberLines.push_back({y, std::move(line)});
  }

  // Blank texts and zero figures for each year a record has none of.
  void absent() {
    for (MergedSchool& s : out_.schools)
      for (int k : {ThisYear, LastYear}) {
        if (s.code[k].empty()) {
          s.code[k].assign(codeWidth_, ' ');
          s.name[k].assign(nameWidth_, ' ');
          s.sponsor[k].assign(sponsorWidth_, ' ');
          s.type[k].assign(typeWidth_, ' ');
        }
        if (s.figures[k].empty()) s.figures[k].assign(d_.figures.size(), Decimal());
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
      if (std::find(d_.schools.begin(), d_.schools.end(), d_.types[i]) != d_.schools.end())
        c.schools += c.byType[i];
    }
  }

  model::RunContext& ctx_;
  const MergeDescriptor& d_;
  Format format_;
  std::size_t codeWidth_, nameWidth_, sponsorWidth_, typeWidth_;
  std::vector<int> used_;
  std::unordered_map<std::string, std::size_t> byCode_[2];
  MergeResult out_;
  std::set<std::string> opened_;  // the tables the merge opened, as the run names them
};

}  // namespace

bool MergeResult::present(const MergedSchool& s, Year y) const {
  return !text::trim(std::string_view(s.code[y]).substr(0, static_cast<std::size_t>(presentBytes)))
              .empty();
}

MergeResult mergeYears(model::RunContext& ctx, const MergeDescriptor& d, Format format) {
  return Merger(ctx, d, format).run();
}

}  // namespace velm::history
