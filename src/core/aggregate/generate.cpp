#include "core/aggregate/generate.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>

#include "core/aggregate/classify.h"
#include "core/aggregate/label_slots.h"
#include "core/aggregate/school_list.h"
#include "core/aggregate/table_pass.h"
#include "core/aggregate/task_queue.h"
#include "core/base/error.h"
#include "core/base/text.h"
#include "core/base/workers.h"
#include "core/dbf/table.h"
#include "core/model/flags.h"
#include "core/model/structures.h"

namespace velm::aggregate {
namespace {

namespace fs = std::filesystem;

bool isSchools(const Source& s) { return s.table == "schools"; }

std::string gbk(std::string_view utf8) { return text::fromUtf8(utf8); }

bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// A source table as the plan found it.
struct Loaded {
  bool ok = false;
  std::string failure;  // UTF-8: "<path> 不存在" or the engine's message
};

// The reporting unit's lookups of one edition: the department code table and the register,
// each loaded once.
class Units {
 public:
  Units(model::RunContext& ctx, model::Edition edition)
      : sources_(ctx.sources()), codes_(model::codeScheme(edition)) {
    try {
      level_ = ctx.scope(edition).level;
    } catch (const Error&) {
      level_ = model::Level::Unknown;
    }
  }
  bool school() const {
    return level_ == model::Level::School || level_ == model::Level::Institution;
  }

  // The level's code sought for a key code, and its level word (UTF-8); false for a level
  // outside country to school.
  bool sought(std::string_view keyCode, std::string& key, std::string& word) const {
    std::string c = padCode(keyCode);
    switch (level_) {
      case model::Level::Country:
        key = codes_.country(), word = "国家级";
        break;
      case model::Level::Province:
        key = codes_.areaOf(c, 1), word = "省级";
        break;
      case model::Level::Prefecture:
        key = codes_.areaOf(c, 2), word = "地市级";
        break;
      case model::Level::County:
        key = codes_.areaOf(c, 3), word = "县级";
        break;
      case model::Level::School:
      case model::Level::Institution:
        key = c, word = "学校级";
        break;
      default:
        return false;
    }
    return true;
  }

  // The first record of the department table (levels country to county) or of the register
  // (school level) whose code equals the key over the code's width. A run seeks a key or two:
  // each is sought once through the table's rows, and kept.
  const dbf::Table* find(const std::string& key, std::size_t& row) {
    Lookup& l = school() ? register_ : departments_;
    if (!l.loaded)
      load(l, school() ? codes_.registry : codes_.departments, school() ? "xxdm" : "distcode");
    if (!l.table) return nullptr;
    auto [it, fresh] = l.first.try_emplace(key, kNoRow);
    if (fresh) {
      const std::size_t n = l.table->size();
      for (std::size_t r = 0; r < n && it->second == kNoRow; ++r)
        if (!l.table->isDeleted(r) && samePadded(l.table->raw(r, l.field), key)) it->second = r;
    }
    if (it->second == kNoRow) return nullptr;
    row = it->second;
    return l.table;
  }

  // A code cut or blank-padded to the edition's code width.
  std::string padCode(std::string_view s) const {
    std::string out(s.substr(0, std::min(s.size(), codes_.codeWidth)));
    out.resize(codes_.codeWidth, ' ');
    return out;
  }

 private:
  static constexpr std::size_t kNoRow = static_cast<std::size_t>(-1);
  struct Lookup {
    bool loaded = false;
    const dbf::Table* table = nullptr;
    int field = -1;
    std::unordered_map<std::string, std::size_t> first;  // by key sought: its row, or kNoRow
  };
  // A table that is missing, unreadable or lacks the field fails every lookup, so the lines
  // say the unit is missing.
  void load(Lookup& l, std::string_view name, std::string_view field) {
    l.loaded = true;
    const dbf::Table* t = sources_.table(name);
    const int f = t ? t->findField(field) : -1;
    if (f < 0) return;
    l.table = t;
    l.field = f;
  }
  // Whether a stored code, cut or blank-padded to the code width, is the key.
  bool samePadded(std::string_view stored, const std::string& key) const {
    for (std::size_t i = 0; i < codes_.codeWidth; ++i)
      if ((i < stored.size() ? stored[i] : ' ') != key[i]) return false;
    return true;
  }

  model::SourceTables& sources_;
  const model::CodeScheme& codes_;
  model::Level level_ = model::Level::Unknown;
  Lookup departments_, register_;
};

// The lookups of each edition the plan's definitions stamp for, made when first needed.
class UnitsByEdition {
 public:
  explicit UnitsByEdition(model::RunContext& ctx) : ctx_(ctx) {}
  Units& of(model::Edition e) {
    auto it = units_.find(e);
    if (it == units_.end()) it = units_.emplace(e, std::make_unique<Units>(ctx_, e)).first;
    return *it->second;
  }

 private:
  model::RunContext& ctx_;
  std::map<model::Edition, std::unique_ptr<Units>> units_;
};

// One generator of the plan.
struct Job {
  const Definition* def = nullptr;
  std::unique_ptr<Classifier> cls;
  Buckets buckets;
  std::vector<std::vector<std::string>> lines;  // per source, GBK
  std::vector<std::string> columnMissing;       // per source: UTF-8 failure, empty when sound
  std::string catalogueFailure;                 // UTF-8
  LabelSlots labelSlots;
  std::vector<std::pair<std::string, std::string>>
      catalogueRows;                              // (bh, caption) in catalogue order
  std::string coverCode;                          // the cover's key code
  std::optional<dbf::Structure> sourceStructure;  // by-code rules: the source's fields
  // Result
  std::vector<std::string> out;     // the report lines of this generator, GBK
  std::optional<dbf::Table> table;  // the rebuilt table, when it is to be saved
  bool saved = false;               // handed to the run's write set
};

std::string failureLine(const std::string& why, const std::string& code) {
  return gbk(why + "，" + code + "表未生成!.");
}

void loadCatalogue(model::SourceTables& sources, std::vector<Job>& jobs) {
  std::vector<const Definition*> defs;
  for (const Job& j : jobs)
    if (j.def->kind != DefKind::Cover) defs.push_back(j.def);
  const LabelCatalogue catalogue = loadLabelSlots(sources, defs);
  for (Job& j : jobs) {
    if (j.def->kind == DefKind::Cover) continue;
    if (!catalogue.failure.empty())
      j.catalogueFailure = catalogue.failure;
    else {
      j.labelSlots = catalogue.slots.at(j.def->code);
      j.catalogueRows = catalogue.rows.at(j.def->code);
    }
  }
}

std::string withLevel(const std::string& templ, const std::string& word) {
  std::string l = templ;
  for (std::size_t p; (p = l.find("<level>")) != std::string::npos;) l.replace(p, 7, word);
  return gbk(l);
}

// The reporting area's record of a key code for a definition, or null with the definition's
// line (if any) written. At school level the training edition has no header and no line.
const dbf::Table* reportingArea(Units& units, Job& j, const std::string& keyCode, std::size_t& row,
                                std::string& word) {
  const Stamp& st = j.def->stamp;
  std::string key;
  if (!units.sought(keyCode, key, word)) return nullptr;
  if (units.school() && st.schoolFields.empty()) return nullptr;
  const dbf::Table* src = units.find(key, row);
  if (!src) {
    if (blank(keyCode))
      j.out.push_back(gbk(j.def->noDataLine));
    else
      j.out.push_back(withLevel(units.school() ? st.schoolMissingLine : st.missingLine, word));
  }
  return src;
}

// Copies the header fields of the area's record into the rows given (all rows when `rows` is
// npos) and writes the missing-area line when one of the tested fields is blank.
void copyHeader(Units& units, Job& j, const dbf::Table& src, std::size_t row,
                const std::string& word, dbf::Table& out) {
  const Stamp& st = j.def->stamp;
  const bool school = units.school();
  for (const FieldMap& m : school ? st.schoolFields : st.fields) {
    int f = src.findField(m.from);
    int g = out.findField(m.to);
    if (g < 0) continue;
    std::string v = f >= 0 ? std::string(src.text(row, f)) : std::string();
    for (std::size_t r = 0; r < out.size(); ++r) out.setText(r, g, v);
  }
  if (school && !st.blankAtSchool) return;
  for (const std::string& b : st.blank) {
    int f = src.findField(b);
    if (f < 0 || blank(src.raw(row, f))) {
      j.out.push_back(withLevel(school ? st.schoolMissingLine : st.missingLine, word));
      return;
    }
  }
}

// The stamp of a definition's table and its lines, if any. The header is blank unless the area
// is found (rows by code bring their first row's header along).
void stamp(Units& units, Job& j, dbf::Table& out) {
  const std::string& keyCode =
      j.def->keyRow == KeyRow::First ? j.buckets.firstCode : j.buckets.lastCode;
  for (const std::vector<FieldMap>* maps : {&j.def->stamp.fields, &j.def->stamp.schoolFields})
    for (const FieldMap& m : *maps)
      if (int g = out.findField(m.to); g >= 0)
        for (std::size_t r = 0; r < out.size(); ++r) out.setText(r, g, "");
  std::size_t row = 0;
  std::string word;
  if (const dbf::Table* src = reportingArea(units, j, keyCode, row, word))
    copyHeader(units, j, *src, row, word, out);
}

// The cover sheet: one record of the reporting unit's particulars, blank when the area is not
// found; empty at a level without one.
void buildCover(Units& units, Job& j) {
  const model::TableDecl& decl = model::tableDecl(j.def->code);
  dbf::Table out(decl.structure);
  std::string key, word;
  const Stamp& st = j.def->stamp;
  if (!units.sought(j.coverCode, key, word) || (units.school() && st.schoolFields.empty())) {
    j.table.emplace(std::move(out));
    return;
  }
  out.appendBlank();
  std::size_t row = 0;
  if (const dbf::Table* src = reportingArea(units, j, j.coverCode, row, word))
    copyHeader(units, j, *src, row, word, out);
  j.table.emplace(std::move(out));
}

// The rows of an engine definition, stamped; or the line of a total too wide for its column.
void buildSummary(Units& units, Job& j) {
  const Definition& d = *j.def;
  std::vector<std::array<std::int64_t, kMaxColumns + 1>> rows;
  int bad = 0;
  const model::TableDecl& decl = model::tableDecl(d.code);
  auto tooWide = [&](int col) {
    j.out.push_back(gbk(d.code + "->列[" + std::to_string(col) + "]==>合计值超出字段宽度，" +
                        d.code + "表未生成!."));
  };
  if (!j.cls->compose(j.buckets, rows, bad)) {
    tooWide(bad);
    return;
  }
  dbf::Table out(decl.structure);
  int fname = out.field("bhname"), fbh = out.field("bh");
  std::vector<int> fx(static_cast<std::size_t>(d.k) + 1);
  std::vector<int> dec(static_cast<std::size_t>(d.k) + 1);
  for (int c = 1; c <= d.k; ++c) {
    fx[static_cast<std::size_t>(c)] = out.field("x" + std::to_string(c));
    dec[static_cast<std::size_t>(c)] =
        out.structure().field(fx[static_cast<std::size_t>(c)]).decimals;
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::size_t r = out.appendBlank();
    const auto& slot = j.labelSlots[i + 1];
    out.setText(r, fname, slot.first);
    out.setText(r, fbh, slot.second);
    for (int c = 1; c <= d.k; ++c) {
      try {
        out.setNumber(
            r, fx[static_cast<std::size_t>(c)],
            dbf::Decimal(rows[i][static_cast<std::size_t>(c)], dec[static_cast<std::size_t>(c)]));
      } catch (const Error&) {
        tooWide(c);
        return;
      }
    }
  }
  stamp(units, j, out);
  j.table.emplace(std::move(out));
}

// The rows of a by-code definition: one per row code met and per catalogue row, ascending by
// code; the fields that are not summed come from the code's first source row (a catalogue row
// the data lack has only its code and caption), the captions from the catalogue where it has
// the code; then the stamp.
void buildByCode(Units& units, Job& j, const dbf::Structure& source) {
  const Definition& d = *j.def;
  const model::TableDecl& decl = model::tableDecl(d.code);
  auto tooWide = [&](int col) {
    j.out.push_back(gbk(d.code + "->列[" + std::to_string(col) + "]==>合计值超出字段宽度，" +
                        d.code + "表未生成!."));
  };
  if (j.buckets.overflow) {
    tooWide(std::countr_zero(j.buckets.overflow));
    return;
  }
  std::vector<CodeBucket> rows = std::move(j.buckets.byCode);
  std::unordered_map<std::string, std::size_t> index = std::move(j.buckets.codeIndex);
  std::vector<std::string> caption(rows.size());
  for (const auto& [bh, name] : j.catalogueRows) {
    std::string code = text::padRight(bh, 2);
    auto [it, fresh] = index.try_emplace(code, rows.size());
    if (fresh) {
      rows.push_back({code, std::string(), {}});
      caption.emplace_back();
    }
    caption[it->second] = name;
  }
  std::vector<std::size_t> order(rows.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return rows[a].code < rows[b].code; });

  dbf::Table out(decl.structure);
  // The target's text fields the source has, by name.
  std::vector<std::pair<int, const dbf::Field*>> copied;
  for (int g = 0; g < out.structure().fieldCount(); ++g) {
    const dbf::Field& tf = out.structure().field(g);
    if (tf.type == 'N' || tf.type == 'F') continue;
    int f = source.find(tf.name);
    if (f >= 0) copied.emplace_back(g, &source.field(f));
  }
  const int fname = out.field("bhname"), fbh = out.field("bh");
  std::vector<int> fx(static_cast<std::size_t>(d.k) + 1), dec(static_cast<std::size_t>(d.k) + 1);
  for (int c = 1; c <= d.k; ++c) {
    fx[static_cast<std::size_t>(c)] = out.field("x" + std::to_string(c));
    dec[static_cast<std::size_t>(c)] =
        out.structure().field(fx[static_cast<std::size_t>(c)]).decimals;
  }
  for (std::size_t i : order) {
    const CodeBucket& b = rows[i];
    std::size_t r = out.appendBlank();
    if (!b.record.empty())
      for (const auto& [g, f] : copied) {
        std::string_view v(b.record.data() + f->offset, static_cast<std::size_t>(f->width));
        out.setText(r, g, text::trimRight(v));
      }
    out.setText(r, fbh, b.code);
    if (!caption[i].empty() || b.record.empty()) out.setText(r, fname, caption[i]);
    for (int c = 1; c <= d.k; ++c) {
      try {
        out.setNumber(
            r, fx[static_cast<std::size_t>(c)],
            dbf::Decimal(b.v[static_cast<std::size_t>(c)], dec[static_cast<std::size_t>(c)]));
      } catch (const Error&) {
        tooWide(c);
        return;
      }
    }
  }
  stamp(units, j, out);
  j.table.emplace(std::move(out));
}

std::vector<int> outputDecimals(const Definition& d) {
  std::vector<int> dec(kMaxColumns + 1, 0);
  const model::TableDecl& decl = model::tableDecl(d.code);
  for (int c = 1; c <= d.k && c <= kMaxColumns; ++c) {
    int f = decl.structure.find("x" + std::to_string(c));
    if (f < 0) throw Error(d.code + " 的声明缺少 x" + std::to_string(c));
    dec[static_cast<std::size_t>(c)] = decl.structure.field(f).decimals;
  }
  return dec;
}

}  // namespace

std::string titleLine(const Definition& d) {
  std::string t = d.titleText;
  for (std::size_t p; (p = t.find("<code>")) != std::string::npos;) t.replace(p, 6, d.code);
  return std::string(static_cast<std::size_t>(d.titleIndent), ' ') + gbk(t);
}

// A definition's source read from the table being scanned.
struct Feed {
  Job* job;
  int source;
};

// What the plan takes from one source table before its rows: the feeds (the definitions'
// sources it serves whose columns it has, and the columns they read), each cover's key code
// and each by-code definition's source fields. Anything an earlier read of the table set is
// set anew.
std::vector<TableFeed> prepare(std::vector<Job>& jobs, const model::Installation& inst,
                               const std::string& name, const model::SourceTable& src,
                               SourceReader& reader) {
  const dbf::Table& t = *src.table;
  std::vector<TableFeed> feeds;
  std::uint32_t need = 0;
  for (Job& j : jobs) {
    if (!j.catalogueFailure.empty()) continue;
    if (j.def->kind == DefKind::Cover && j.def->keyTable == name) {
      // A cover reads the code of its key table's first (or last) live record only.
      j.coverCode.clear();
      int f = t.findField("xxdm");
      if (f < 0) f = t.findField("distcode");
      const std::size_t n = t.size();
      for (std::size_t k = 0; k < n && f >= 0; ++k) {
        const std::size_t r = j.def->keyRow == KeyRow::First ? k : n - 1 - k;
        if (t.isDeleted(r)) continue;
        j.coverCode = std::string(t.raw(r, f));
        break;
      }
    }
    if (!j.cls) continue;
    for (std::size_t s = 0; s < j.def->sources.size(); ++s) {
      if (j.def->sources[s].table != name) continue;
      std::string miss = j.cls->missingColumn(static_cast<int>(s), reader.numericColumns());
      j.columnMissing[s] =
          miss.empty() ? std::string() : inst.displayPath(src.path) + " 缺少字段 " + miss;
      if (!miss.empty()) continue;
      feeds.push_back({j.cls.get(), static_cast<int>(s), &j.buckets, &j.lines[s]});
      need |= j.cls->columnsOf(static_cast<int>(s));
      if (j.def->byCode()) j.sourceStructure.emplace(t.structure());
    }
  }
  reader.setNeeded(need);
  return feeds;
}

// A source table on its way through the workers: its blocks, and its rows' part of the school
// list, held aside until the table is done.
struct Pass {
  std::string name;
  const model::SourceTable* src = nullptr;
  std::unique_ptr<SourceReader> reader;
  std::unique_ptr<TablePass> blocks;
  SchoolList schools;
  std::atomic<std::size_t> left{0};  // its tasks not yet finished
};

void generate(model::RunContext& ctx, const std::vector<const Definition*>& defs,
              const Workers& workers) {
  const model::Installation& inst = ctx.installation();
  std::vector<Job> jobs(defs.size());
  for (std::size_t i = 0; i < defs.size(); ++i) {
    Job& j = jobs[i];
    j.def = defs[i];
    j.lines.resize(defs[i]->sources.size());
    j.columnMissing.resize(defs[i]->sources.size());
    if (defs[i]->kind == DefKind::Engine) {
      j.cls = std::make_unique<Classifier>(*defs[i], outputDecimals(*defs[i]));
      j.buckets = j.cls->emptyBuckets();
    }
  }
  loadCatalogue(ctx.sources(), jobs);

  // The source tables in order of first use, each loaded once.
  std::vector<std::string> order;
  auto use = [&](const std::string& t) {
    if (std::find(order.begin(), order.end(), t) == order.end()) order.push_back(t);
  };
  for (const Job& j : jobs) {
    if (!j.catalogueFailure.empty()) continue;
    if (j.def->kind == DefKind::Cover) use(j.def->keyTable);
    for (const Source& s : j.def->sources) {
      if (isSchools(s))
        for (const std::string& t : SchoolList::tables()) use(t);
      else
        use(s.table);
    }
  }
  std::map<std::string, Loaded> loaded;
  SchoolList schools;
  bool wantSchools = false;
  for (const Job& j : jobs)
    if (j.catalogueFailure.empty() && !j.def->sources.empty() && isSchools(j.def->sources[0]))
      wantSchools = true;

  // Each source table in turn, its rows in blocks on the workers: the next table is opened and
  // its blocks queued while the last blocks of the one before still run, and a table's blocks
  // are added into the buckets once all are done, in table order. The opens keep their order
  // and overlap no other file work of the run. Two tables are held at once only while they
  // take at most one and a quarter times the largest file's bytes (a mapped table is resident
  // whole from its open on), so the run holds less than its two largest tables.
  // The tables are mapped from their files where the file system allows it. One that changed
  // while its rows were read is read whole and fed again (as the engine reads a file that
  // changes under it), so no torn read reaches a sum.
  model::SourceTables& sources = ctx.sources();
  const std::size_t shares = static_cast<std::size_t>(workerCount(workers.count));
  struct MapOpens {
    model::SourceTables& sources;
    bool was;
    int wasWorkers;
    ~MapOpens() { sources.mapFiles(was, wasWorkers); }
  } mapOpens{sources, sources.mapsFiles(), sources.openWorkers()};
  sources.mapFiles(true, static_cast<int>(shares));
  auto blockWorkers = [&](const dbf::Table& t) {
    return t.size() < workers.fewestRows ? std::size_t{1} : shares;
  };
  auto schoolTable = [&](const std::string& name) {
    return wantSchools && std::find(SchoolList::tables().begin(), SchoolList::tables().end(),
                                    name) != SchoolList::tables().end();
  };
  // The school list's definitions take its entries, in ascending code order, once its last
  // table is done. One that reads only the list takes them on a worker while the later tables'
  // blocks run; one that reads tables too takes them at the end, after their rows, as one run
  // over its sources would.
  auto onlySchools = [](const Job& j) {
    return std::all_of(j.def->sources.begin(), j.def->sources.end(),
                       [](const Source& s) { return isSchools(s); });
  };
  auto feedSchools = [&](bool alone) {
    std::vector<Job*> takers;
    for (Job& j : jobs)
      if (j.catalogueFailure.empty() && j.cls && isSchools(j.def->sources[0]) &&
          onlySchools(j) == alone)
        takers.push_back(&j);
    if (takers.empty()) return;
    const std::vector<SchoolList::Entry> list = schools.entries();
    for (Job* j : takers)
      for (const SchoolList::Entry& e : list) {
        RowView v;
        v.xxdm = e.xxdm;
        v.bxlx = e.bxlx;
        v.xxjbz = e.xxjbz;
        j->cls->add(j->buckets, 0, v, "schools", j->lines[0]);
      }
  };
  std::size_t schoolTablesLeft =
      static_cast<std::size_t>(std::count_if(order.begin(), order.end(), schoolTable));
  std::atomic<bool> schoolsFed{false};
  bool schoolsQueued = false;
  std::deque<Pass> flying;
  TaskQueue queue(shares - 1);  // destroyed first: no task outlives its pass
  auto schoolTableDone = [&](const std::string& name) {
    if (!schoolTable(name) || --schoolTablesLeft > 0) return;
    schoolsQueued = true;
    queue.push([&feedSchools, &schoolsFed] {
      feedSchools(true);
      schoolsFed = true;
    });
  };
  auto start = [&](const std::string& name) {
    Loaded& st = loaded[name];
    const model::SourceTable& src = sources.open(name);
    if (!src.ok()) {
      st.failure = sources.failureLine(src);
      sources.release(name);
      schoolTableDone(name);
      return;
    }
    st.ok = true;
    Pass& p = flying.emplace_back();
    p.name = name;
    p.src = &src;
    p.reader = std::make_unique<SourceReader>(*src.table, name);
    p.blocks =
        std::make_unique<TablePass>(*p.reader, name, prepare(jobs, inst, name, src, *p.reader),
                                    blockWorkers(*src.table), workers.blockRows);
    const bool listed = schoolTable(name);
    p.left = p.blocks->blocks() + (listed ? 1 : 0);
    if (listed)
      queue.push([&p] {
        p.schools.add(p.name, *p.src->table);
        --p.left;
      });
    for (std::size_t b = 0; b < p.blocks->blocks(); ++b)
      queue.push([&p, b] {
        p.blocks->run(b);
        --p.left;
      });
  };
  auto land = [&] {
    Pass& p = flying.front();
    queue.runUntil([&p] { return p.left == 0; });
    if (p.src->table->fileUnchanged()) {
      p.blocks->finish();
      schools.absorb(std::move(p.schools));
    } else {
      sources.release(p.name);
      sources.mapFiles(false);
      const model::SourceTable& whole = sources.open(p.name);
      sources.mapFiles(true, static_cast<int>(shares));
      if (!whole.ok()) {
        loaded[p.name] = Loaded{false, sources.failureLine(whole)};
      } else {
        SourceReader reader(*whole.table, p.name);
        const std::vector<TableFeed> feeds = prepare(jobs, inst, p.name, whole, reader);
        feedTable(reader, p.name, feeds, blockWorkers(*whole.table), workers.blockRows);
        if (schoolTable(p.name)) schools.add(p.name, *whole.table);
      }
    }
    sources.release(p.name);
    schoolTableDone(p.name);
    flying.pop_front();
  };
  std::vector<std::uint64_t> bytes;
  for (const std::string& t : order)
    bytes.push_back(inst.io().info(model::tableFile(inst, t)).size);
  const std::uint64_t largest = bytes.empty() ? 0 : *std::max_element(bytes.begin(), bytes.end());
  for (std::size_t ti = 0; ti < order.size(); ++ti) {
    ctx.step(order[ti]);
    ctx.fraction(static_cast<double>(ti) / static_cast<double>(order.size()));
    if (ti > 0 && bytes[ti - 1] + bytes[ti] > largest + largest / 4)
      while (!flying.empty()) land();
    start(order[ti]);
    while (flying.size() > 1) land();
  }
  while (!flying.empty()) land();
  ctx.fraction(1.0);

  queue.runUntil([&] { return !schoolsQueued || schoolsFed; });
  if (wantSchools) {
    if (!schoolsQueued) feedSchools(true);
    feedSchools(false);
  }
  UnitsByEdition units(ctx);
  for (Job& j : jobs) {
    const Definition& d = *j.def;
    if (!j.catalogueFailure.empty()) {
      j.out.push_back(failureLine(j.catalogueFailure, d.code));
      continue;
    }
    if (d.kind == DefKind::Cover && !loaded[d.keyTable].ok) {
      j.out.push_back(failureLine(loaded[d.keyTable].failure, d.code));
      continue;
    }
    // The sources in scan order: a failing one ends the run; the lines before it stay.
    bool failed = false;
    for (std::size_t s = 0; s < d.sources.size() && !failed; ++s) {
      std::vector<std::string> tables = isSchools(d.sources[s])
                                            ? SchoolList::tables()
                                            : std::vector<std::string>{d.sources[s].table};
      for (const std::string& t : tables) {
        const Loaded& st = loaded[t];
        if (!st.ok) {
          j.out.push_back(failureLine(st.failure, d.code));
          failed = true;
          break;
        }
      }
      if (failed) break;
      if (!j.columnMissing[s].empty()) {
        j.out.push_back(failureLine(j.columnMissing[s], d.code));
        failed = true;
        break;
      }
      for (std::string& l : j.lines[s]) j.out.push_back(std::move(l));
    }
    if (failed) continue;
    Units& u = units.of(d.stamp.edition);
    if (d.kind == DefKind::Cover)
      buildCover(u, j);
    else if (j.sourceStructure)
      buildByCode(u, j, *j.sourceStructure);
    else
      buildSummary(u, j);
  }

  // The rebuilt tables as one group: when it cannot be saved, none is. The table that failed
  // says why, the others that they were left because of it; a failure of no one table (the
  // group's marker, a folder) is given on every line.
  std::string saveFailure, failedShown;
  fs::path failed;
  try {
    for (Job& j : jobs) {
      if (!j.table) continue;
      ctx.writes().add(std::move(*j.table), model::tableFile(inst, j.def->code));
      j.table.reset();
      j.saved = true;
    }
    ctx.commitWrites();
  } catch (const Error& e) {
    failed = ctx.writes().failedTable();
    ctx.discardWrites();
    saveFailure = inst.shown(e);
    if (!failed.empty()) failedShown = inst.displayPath(failed) + " 未能保存";
  }
  model::MessageReport& report = ctx.report();
  for (Job& j : jobs) {
    for (const std::string& l : j.out) report.add(l);
    if (saveFailure.empty() || !(j.saved || j.table)) continue;
    const bool other = !failed.empty() && model::tableFile(inst, j.def->code) != failed;
    report.add(failureLine(other ? failedShown : saveFailure, j.def->code));
  }
  ctx.saveReport();
}

void generateAll(model::RunContext& ctx, const Workers& workers) {
  std::vector<const Definition*> defs;
  for (const Definition& d : definitions()) defs.push_back(&d);
  generate(ctx, defs, workers);
}

void generateOne(model::RunContext& ctx, std::string_view code, bool provFlag) {
  generateOne(ctx, "summaries", code, provFlag);
}

void generateList(model::RunContext& ctx, std::string_view list) {
  std::vector<const Definition*> defs;
  for (const Definition& d : definitionList(list)) defs.push_back(&d);
  generate(ctx, defs);
}

void generateOne(model::RunContext& ctx, std::string_view list, std::string_view code,
                 bool provFlag) {
  const Definition* d = findDefinition(list, code);
  if (!d) throw Error("综表 " + std::string(code) + " 不在生成表中");
  if (provFlag) ctx.report().start(titleLine(*d), 0);
  generate(ctx, {d});
}

}  // namespace velm::aggregate
