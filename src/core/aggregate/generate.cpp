#include "aggregate/generate.h"

#include <algorithm>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

#include "aggregate/classify.h"
#include "aggregate/label_slots.h"
#include "aggregate/school_list.h"
#include "base/error.h"
#include "base/text.h"
#include "dbf/table.h"
#include "model/flags.h"
#include "model/structures.h"

namespace velm::aggregate {
namespace {

namespace fs = std::filesystem;

bool isSchools(const Source& s) { return s.table == "schools"; }

std::string gbk(std::string_view utf8) { return text::fromUtf8(utf8); }

// A school code cut or blank-padded to the school edition's code width.
std::string padCode(std::string_view s) {
  const std::size_t width = model::codeScheme(model::Edition::School).codeWidth;
  std::string out(s.substr(0, std::min(s.size(), width)));
  out.resize(width, ' ');
  return out;
}

bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// A source table as the plan found it.
struct Loaded {
  bool ok = false;
  std::string failure;  // UTF-8: "<path> 不存在" or the engine's message
};

// The reporting unit's lookups: the department code table and the register, each loaded once.
class Units {
 public:
  explicit Units(model::RunContext& ctx) : sources_(ctx.sources()) {
    try {
      level_ = ctx.scope(model::Edition::School).level;
    } catch (const Error&) {
      level_ = model::Level::Unknown;
    }
  }
  bool school() const { return level_ == model::Level::School; }

  // The level's code sought for a school code, and its level word (UTF-8); false for a level
  // outside country to school.
  bool sought(std::string_view lastCode, std::string& key, std::string& word) const {
    std::string c = padCode(lastCode);
    const model::CodeScheme& codes = model::codeScheme(model::Edition::School);
    switch (level_) {
      case model::Level::Country: key = codes.country(), word = "国家级"; break;
      case model::Level::Province: key = codes.areaOf(c, 1), word = "省级"; break;
      case model::Level::Prefecture: key = codes.areaOf(c, 2), word = "地市级"; break;
      case model::Level::County: key = codes.areaOf(c, 3), word = "县级"; break;
      case model::Level::School: key = c, word = "学校级"; break;
      default: return false;
    }
    return true;
  }

  // The first record of the department table (levels country to county) or of the register
  // (school level) whose code equals the key over the code's width.
  const dbf::Table* find(const std::string& key, std::size_t& row) {
    const model::CodeScheme& codes = model::codeScheme(model::Edition::School);
    Lookup& l = school() ? register_ : departments_;
    if (!l.loaded) load(l, school() ? codes.registry : codes.departments, school() ? "xxdm" : "distcode");
    if (!l.table) return nullptr;
    auto it = l.first.find(key);
    if (it == l.first.end()) return nullptr;
    row = it->second;
    return l.table;
  }

 private:
  struct Lookup {
    bool loaded = false;
    const dbf::Table* table = nullptr;
    std::unordered_map<std::string, std::size_t> first;
  };
  // A table that is missing, unreadable or lacks the field fails every lookup, so the lines
  // say the unit is missing.
  void load(Lookup& l, std::string_view name, std::string_view field) {
    l.loaded = true;
    const dbf::Table* t = sources_.table(name);
    const int f = t ? t->findField(field) : -1;
    if (f < 0) return;
    l.table = t;
    t->forEachLive([&](std::size_t r) { l.first.emplace(padCode(t->raw(r, f)), r); });
  }

  model::SourceTables& sources_;
  model::Level level_ = model::Level::Unknown;
  Lookup departments_, register_;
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
  std::string coverCode = std::string(model::codeScheme(model::Edition::School).codeWidth, ' ');
  // Result
  std::vector<std::string> out;   // the report lines of this generator, GBK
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
    if (!catalogue.failure.empty()) j.catalogueFailure = catalogue.failure;
    else j.labelSlots = catalogue.slots.at(j.def->code);
  }
}

// The stamp of a definition's table and its line, if any.
void stamp(Units& units, Job& j, dbf::Table& out) {
  std::string key, word;
  if (!units.sought(j.buckets.lastCode, key, word)) return;
  std::size_t row = 0;
  const dbf::Table* src = units.find(key, row);
  if (!src) {
    if (blank(j.buckets.lastCode)) j.out.push_back(gbk(j.def->noDataLine));
    else if (units.school())
      j.out.push_back(gbk("请在学校代码库中输入[" + word + " ]代码及相关信息方可生成正确综表!."));
    else j.out.push_back(gbk("请在主管代码库中输入[" + word + " ]代码及相关信息方可生成正确综表!."));
    return;
  }
  bool school = units.school();
  const char* names[3] = {school ? "xxdm" : "distcode", school ? "xxmc" : "distname", "xz"};
  const char* to[3] = {"provcode", "provname", "xz"};
  for (int k = 0; k < 3; ++k) {
    int f = src->findField(names[k]);
    int g = out.field(to[k]);
    std::string v = f >= 0 ? std::string(src->text(row, f)) : std::string();
    for (std::size_t r = 0; r < out.size(); ++r) out.setText(r, g, v);
  }
}

// The cover sheet: one record of the reporting unit's particulars.
void buildCover(Units& units, Job& j) {
  dbf::Table out(model::tableDecl("zjz11").structure);
  std::string key, word;
  if (!units.sought(j.coverCode, key, word)) {
    j.table.emplace(std::move(out));  // any other level: the cover stays empty
    return;
  }
  std::size_t row = 0;
  const dbf::Table* src = units.find(key, row);
  bool school = units.school();
  const std::string table = school ? "学校代码表" : "主管代码表";
  std::size_t r = out.appendBlank();
  if (!src) {
    if (blank(j.coverCode)) j.out.push_back(gbk(j.def->noDataLine));
    else j.out.push_back(gbk("请在" + table + "中输入[" + word + " ]代码及相关信息方可生成正确综表!."));
    j.table.emplace(std::move(out));
    return;
  }
  static const char* from4[9] = {"distcode", "distname", "yzbm", "xxdz", "lxdh", "dzxx", "xxxz", "tbr", "xz"};
  static const char* from5[9] = {"xxdm", "xxmc", "yzbm", "xxdz", "lxdh", "dzxx", "xxxz", "tbr", "xz"};
  static const char* to[9] = {"provcode", "provname", "yzbm", "dwdz", "lxdh", "dzxx", "dwfzr", "tbr", "xz"};
  std::string values[9];
  for (int k = 0; k < 9; ++k) {
    int f = src->findField(school ? from5[k] : from4[k]);
    if (f >= 0) values[k] = std::string(src->text(row, f));
    out.setText(r, out.field(to[k]), values[k]);
  }
  if (!school && (blank(values[2]) || blank(values[3])))
    j.out.push_back(gbk("请在" + table + "中输入[" + word + " ]代码及相关信息方可生成正确综表!."));
  j.table.emplace(std::move(out));
}

// The rows of an engine definition, stamped; or the line of a total too wide for its column.
void buildSummary(Units& units, Job& j) {
  const Definition& d = *j.def;
  std::vector<std::array<std::int64_t, kMaxColumns + 1>> rows;
  int bad = 0;
  const model::TableDecl& decl = model::tableDecl(d.code);
  auto tooWide = [&](int col) {
    j.out.push_back(gbk(d.code + "->列[" + std::to_string(col) + "]==>合计值超出字段宽度，" + d.code + "表未生成!."));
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
    dec[static_cast<std::size_t>(c)] = out.structure().field(fx[static_cast<std::size_t>(c)]).decimals;
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::size_t r = out.appendBlank();
    const auto& slot = j.labelSlots[i + 1];
    out.setText(r, fname, slot.first);
    out.setText(r, fbh, slot.second);
    for (int c = 1; c <= d.k; ++c) {
      try {
        out.setNumber(r, fx[static_cast<std::size_t>(c)],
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
  int spaces = d.kind == DefKind::Cover ? 30 : 45;
  return std::string(static_cast<std::size_t>(spaces), ' ') + gbk(d.code + "->数 据 汇 总 报 告");
}

void generate(model::RunContext& ctx, const std::vector<const Definition*>& defs) {
  const model::Installation& inst = ctx.installation();
  std::vector<Job> jobs(defs.size());
  for (std::size_t i = 0; i < defs.size(); ++i) {
    Job& j = jobs[i];
    j.def = defs[i];
    j.lines.resize(defs[i]->sources.size());
    j.columnMissing.resize(defs[i]->sources.size());
    if (defs[i]->kind == DefKind::Engine) j.cls = std::make_unique<Classifier>(*defs[i], outputDecimals(*defs[i]));
  }
  loadCatalogue(ctx.sources(), jobs);

  // The source tables in order of first use, each loaded once.
  std::vector<std::string> order;
  auto use = [&](const std::string& t) {
    if (std::find(order.begin(), order.end(), t) == order.end()) order.push_back(t);
  };
  for (const Job& j : jobs) {
    if (!j.catalogueFailure.empty()) continue;
    for (const Source& s : j.def->sources) {
      if (isSchools(s))
        for (const std::string& t : SchoolList::tables()) use(t);
      else use(s.table);
    }
  }
  std::map<std::string, Loaded> loaded;
  SchoolList schools;
  bool wantSchools = false;
  for (const Job& j : jobs)
    if (j.catalogueFailure.empty() && !j.def->sources.empty() && isSchools(j.def->sources[0])) wantSchools = true;

  // Each source table is read on a helper thread while the one before it is scanned: the reads
  // keep their order and never overlap each other or any other file work of the run. A table
  // leaves the run's memory once it is scanned.
  model::SourceTables& sources = ctx.sources();
  if (!order.empty()) sources.prefetch(order[0]);
  RowView row;
  for (std::size_t ti = 0; ti < order.size(); ++ti) {
    const std::string& name = order[ti];
    ctx.step(name);
    ctx.fraction(static_cast<double>(ti) / static_cast<double>(order.size()));
    Loaded& st = loaded[name];
    const model::SourceTable& src = sources.open(name);
    if (ti + 1 < order.size()) sources.prefetch(order[ti + 1]);
    struct Release {
      model::SourceTables& sources;
      const std::string& name;
      ~Release() { sources.release(name); }
    } release{sources, name};
    const fs::path& p = src.path;
    const dbf::Table* t = src.ok() ? &*src.table : nullptr;
    if (!t) {
      st.failure = sources.failureLine(src);
      continue;
    }
    st.ok = true;
    SourceReader reader(*t, name);
    struct Feed {
      Job* job;
      int source;
    };
    std::vector<Feed> feeds;
    std::uint32_t need = 0;
    for (Job& j : jobs) {
      if (!j.catalogueFailure.empty() || !j.cls) continue;
      for (std::size_t s = 0; s < j.def->sources.size(); ++s) {
        if (j.def->sources[s].table != name) continue;
        std::string miss = j.cls->missingColumn(static_cast<int>(s), reader.numericColumns());
        if (!miss.empty()) {
          j.columnMissing[s] = inst.displayPath(p) + " 缺少字段 " + miss;
          continue;
        }
        feeds.push_back({&j, static_cast<int>(s)});
        need |= j.cls->columnsOf(static_cast<int>(s));
      }
    }
    reader.setNeeded(need);
    // The cover sheet reads the first record of zjj231 only.
    if (name == "zjj231") {
      int f = t->findField("xxdm");
      for (std::size_t r = 0; r < t->size(); ++r)
        if (!t->isDeleted(r)) {
          for (Job& j : jobs)
            if (j.def->kind == DefKind::Cover && f >= 0) j.coverCode = padCode(t->raw(r, f));
          break;
        }
    }
    t->forEachLive([&](std::size_t r) {
      reader.read(r, row);
      for (const Feed& f : feeds) f.job->cls->add(f.job->buckets, f.source, row, name, f.job->lines[static_cast<std::size_t>(f.source)]);
    });
    if (wantSchools) schools.add(name, *t);
  }
  ctx.fraction(1.0);

  // The school list: one entry per code, in ascending code order, its attributes those first
  // seen in appending order.
  if (wantSchools) {
    const std::vector<SchoolList::Entry> list = schools.entries();
    for (Job& j : jobs) {
      if (!j.catalogueFailure.empty() || !j.cls || !isSchools(j.def->sources[0])) continue;
      for (const SchoolList::Entry& e : list) {
        RowView v;
        v.xxdm = e.xxdm;
        v.bxlx = e.bxlx;
        v.xxjbz = e.xxjbz;
        j.cls->add(j.buckets, 0, v, "schools", j.lines[0]);
      }
    }
  }

  Units units(ctx);
  for (Job& j : jobs) {
    const Definition& d = *j.def;
    if (!j.catalogueFailure.empty()) {
      j.out.push_back(failureLine(j.catalogueFailure, d.code));
      continue;
    }
    // The sources in scan order: a failing one ends the run; the lines before it stay.
    bool failed = false;
    for (std::size_t s = 0; s < d.sources.size() && !failed; ++s) {
      std::vector<std::string> tables = isSchools(d.sources[s]) ? SchoolList::tables()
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
    if (d.kind == DefKind::Cover) buildCover(units, j);
    else buildSummary(units, j);
  }

  // The rebuilt tables as one group: when it cannot be saved, none is, and each says why.
  std::string saveFailure;
  try {
    for (Job& j : jobs) {
      if (!j.table) continue;
      ctx.writes().add(std::move(*j.table), model::tableFile(inst, j.def->code));
      j.table.reset();
      j.saved = true;
    }
    ctx.commitWrites();
  } catch (const Error& e) {
    ctx.discardWrites();
    saveFailure = inst.shown(e);
  }
  model::MessageReport& report = ctx.report();
  for (Job& j : jobs) {
    for (const std::string& l : j.out) report.add(l);
    if (!saveFailure.empty() && (j.saved || j.table)) report.add(failureLine(saveFailure, j.def->code));
  }
  ctx.saveReport();
}

void generateAll(model::RunContext& ctx) {
  std::vector<const Definition*> defs;
  for (const Definition& d : definitions()) defs.push_back(&d);
  generate(ctx, defs);
}

void generateOne(model::RunContext& ctx, std::string_view code, bool provFlag) {
  const Definition* d = findDefinition(code);
  if (!d) throw Error("综表 " + std::string(code) + " 不在生成表中");
  if (provFlag) ctx.report().start(titleLine(*d), 0);
  generate(ctx, {d});
}

}  // namespace velm::aggregate
