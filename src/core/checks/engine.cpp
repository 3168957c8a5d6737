#include "core/checks/engine.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

#include "core/base/error.h"
#include "core/base/jobs.h"
#include "core/base/text.h"
#include "core/base/workers.h"
#include "core/checks/compiled.h"
#include "core/dbf/index.h"
#include "core/model/area_filter.h"
#include "core/model/flags.h"
#include "core/model/structures.h"

namespace velm::checks {

namespace fs = std::filesystem;

namespace {
// How the checks word a table they can't read.
const model::FailureWords& checkWords() {
  static const model::FailureWords w{"{missing}  无法校验", "{path} 文件已损坏  无法校验"};
  return w;
}

// The part cut from the table read whole, for a file the stream can't serve (a table with a
// memo), so a program need not wait for it; nothing when the table can't be read, has no such
// key or changed while it was read: part() then reads it and words why.
std::optional<dbf::Table> partOfWhole(const fs::path& path, dbf::Io& io, const std::string& tag,
                                      const std::vector<std::string>& fields,
                                      const SeekNeed& need) {
  try {
    dbf::Table t = dbf::Table::openMapped(path, io);
    for (const std::string& f : fields)
      if (t.findField(f) < 0) return std::nullopt;
    t.defineTag(tag, fields);
    std::optional<dbf::Table> cut = soughtPart(t, tag, fields, need);
    if (cut && t.fileUnchanged()) return cut;
  } catch (const Error&) {
  }
  return std::nullopt;
}
}  // namespace

CheckTables::CheckTables(model::SourceTables& sources) : sources_(sources) {
  sources_.mapFiles(true);
  sources_.buildOwnKeys(true);
}

const dbf::Table* CheckTables::open(std::string_view name, std::string& why) {
  auto it = tables_.find(name);
  if (it == tables_.end()) {
    Entry e;
    const model::SourceTable& src = sources_.open(name);
    if (!src.ok()) {
      e.why = text::fromUtf8(sources_.failureLine(src, checkWords()));
      e.missing = src.problem == model::SourceTable::Problem::Missing;
    } else {
      // The rows are read in the order of the tag named like the table; the source tables
      // define it only when the file has every field of its key.
      const model::TableDecl& decl = model::tableDecl(name);
      const model::TagDecl* key = nullptr;
      for (const model::TagDecl& d : decl.tags)
        if (text::asciiLower(d.name) == text::asciiLower(decl.name)) key = &d;
      if (!key || !src.table->hasTag(key->name)) {
        // Named after the declared file, so the line is the same whatever case the file has.
        const model::Installation& inst = sources_.installation();
        fs::path index = inst.root() / decl.folder / (decl.name + ".cdx");
        e.why = text::fromUtf8(inst.displayPath(index) + " 无索引 无法校验");
      } else {
        e.table = &*src.table;
        e.table->tag(key->name, workers_);
      }
    }
    it = tables_.emplace(std::string(name), std::move(e)).first;
  }
  why = it->second.why;
  return it->second.table;
}

std::string CheckTables::changedLine(std::string_view name) const {
  model::SourceTable t;
  t.path =
      sources_.installation().tablePath(model::tableDecl(name).folder, model::tableDecl(name).name);
  t.problem = model::SourceTable::Problem::Unreadable;
  t.reason = sources_.installation().displayPath(t.path) + " 在读取时正被其他程序改动，请稍后再试";
  return text::fromUtf8(sources_.failureLine(t, checkWords()));
}

bool CheckTables::changed(std::string_view name, std::string& why) {
  auto it = tables_.find(name);
  if (it == tables_.end() || !it->second.table || it->second.table->fileUnchanged()) return false;
  it->second.table = nullptr;
  it->second.why = why = changedLine(name);
  return true;
}

void CheckTables::planSeeks(std::map<std::string, SeekNeed, std::less<>> needs) {
  cutting_.clear();
  needs_ = std::move(needs);
  parts_.clear();
}

void CheckTables::startParts(const std::set<std::string>& names, int workers) {
  for (const std::string& name : names) {
    auto need = needs_.find(name);
    if (need == needs_.end() || parts_.count(name) || cutting_.count(name)) continue;
    const model::TableDecl& decl = model::tableDecl(name);
    const model::TagDecl* key = nullptr;
    for (const model::TagDecl& d : decl.tags)
      if (text::asciiLower(d.name) == text::asciiLower(decl.name)) key = &d;
    if (!key) continue;
    const model::Installation& inst = sources_.installation();
    cutting_.emplace(name,
                     std::async(std::launch::async,
                                [path = inst.tablePath(decl.folder, decl.name), &io = inst.io(),
                                 tag = key->name, fields = key->fields, n = need->second, workers] {
                                  if (auto cut = streamedPart(path, io, tag, fields, n, workers))
                                    return cut;
                                  return partOfWhole(path, io, tag, fields, n);
                                }));
  }
}

void CheckTables::startHeldParts(const std::set<std::string>& whole,
                                 const std::set<std::string>& sought) {
  for (const std::string& name : sought) {
    if (whole.count(name) || !planned(name) || parts_.count(name) || cutting_.count(name)) continue;
    auto held = tables_.find(name);
    if (held == tables_.end() || !held->second.table) continue;
    const model::TableDecl& decl = model::tableDecl(name);
    const model::TagDecl* key = nullptr;
    for (const model::TagDecl& d : decl.tags)
      if (text::asciiLower(d.name) == text::asciiLower(decl.name)) key = &d;
    if (!key) continue;
    // The table is only read, by the walk too, and stays held until the part is taken.
    // It is cut on half the run's workers beside the walk, so the part is mostly ready when
    // the walk ends.
    cutting_.emplace(name,
                     std::async(std::launch::async,
                                [t = held->second.table, tag = key->name, fields = key->fields,
                                 n = needs_.find(name)->second, w = std::max(1, workers_ / 2)] {
                                  std::optional<dbf::Table> cut = soughtPart(*t, tag, fields, n, w);
                                  // Cut from a file that changed meanwhile: left for part() to cut
                                  // and refuse as it does.
                                  if (cut && !t->fileUnchanged()) cut.reset();
                                  return cut;
                                }));
  }
}

const CheckTables::Part& CheckTables::part(std::string_view name) {
  auto it = parts_.find(name);
  if (it != parts_.end()) return it->second;
  if (auto c = cutting_.find(name); c != cutting_.end()) {
    std::optional<dbf::Table> cut = c->second.get();
    cutting_.erase(c);
    // A held table refused meanwhile (its file changed) is not served by a part cut from it.
    const auto h = tables_.find(name);
    if (cut && !(h != tables_.end() && !h->second.table)) {
      Part p;
      p.table = std::move(cut);
      return parts_.emplace(std::string(name), std::move(p)).first->second;
    }
  }
  const bool held = tables_.count(name) > 0;
  Part p;
  if (const dbf::Table* t = open(name, p.why)) {
    const model::TableDecl& decl = model::tableDecl(name);
    for (const model::TagDecl& d : decl.tags)
      if (text::asciiLower(d.name) == text::asciiLower(decl.name))
        p.table = soughtPart(*t, d.name, d.fields, needs_.find(name)->second);
    p.whole = !p.table;
    // A part cut from a file that changed meanwhile is not kept: the table is refused.
    if (p.table && !t->fileUnchanged()) {
      p.table.reset();
      p.why = changedLine(name);
    }
  }
  if (!held && !p.whole) {
    tables_.erase(tables_.find(name));
    sources_.release(name);
  }
  return parts_.emplace(std::string(name), std::move(p)).first->second;
}

const dbf::Table* CheckTables::openSeek(std::string_view name, std::string& why) {
  if (!planned(name)) return open(name, why);
  const Part& p = part(name);
  if (p.whole) return open(name, why);
  why = p.why;
  return p.table ? &*p.table : nullptr;
}

void CheckTables::prepareSeeks(const std::set<std::string>& names) {
  for (const std::string& name : names)
    if (planned(name)) part(name);
}

bool CheckTables::partsUnderWay(const std::set<std::string>& names) const {
  for (const std::string& name : names) {
    if (parts_.count(name) || cutting_.count(name)) continue;
    auto held = tables_.find(name);
    if (held == tables_.end() || !held->second.table) return false;
  }
  return true;
}

void CheckTables::keepOnly(const std::set<std::string>& whole,
                           const std::set<std::string>& sought) {
  std::set<std::string> keep = whole;
  for (const std::string& name : sought) {
    if (!planned(name)) {
      keep.insert(name);
      continue;
    }
    // A table held whole gives its part before it goes, so it is not read again.
    auto held = tables_.find(name);
    if (!whole.count(name) && held != tables_.end() && held->second.table) part(name);
    if (auto p = parts_.find(name); p != parts_.end() && p->second.whole) keep.insert(name);
  }
  for (auto it = tables_.begin(); it != tables_.end();)
    it = keep.count(it->first) ? std::next(it) : tables_.erase(it);
  for (auto it = parts_.begin(); it != parts_.end();)
    it = sought.count(it->first) ? std::next(it) : parts_.erase(it);
  // Waits for the cuts no longer needed, which may read a table that goes.
  for (auto it = cutting_.begin(); it != cutting_.end();)
    it = sought.count(it->first) ? std::next(it) : cutting_.erase(it);
  sources_.keepOnly(keep);
}

std::string CheckTables::missingFileLine(std::string_view table, const std::string& file) const {
  const model::Installation& inst = sources_.installation();
  const model::TableDecl& decl = model::tableDecl(table);
  return text::fromUtf8(
      sources_.missingLine(inst.tablePath(decl.folder, decl.name).parent_path() / file) +
      "  无法校验");
}

std::string CheckTables::missingFieldLine(std::string_view table, std::string_view field) const {
  const model::Installation& inst = sources_.installation();
  const model::TableDecl& decl = model::tableDecl(table);
  return text::fromUtf8(inst.displayPath(inst.tablePath(decl.folder, decl.name)) + " 缺少字段" +
                        std::string(field) + "  无法校验");
}

namespace {

std::string g(std::string_view utf8) { return text::fromUtf8(utf8); }

// The fixed texts of the frame, in GBK.
struct FrameTexts {
  std::string schoolSq = g("->学校["), schoolRd = g("->学校("),
              notInRegister = g("]在代码库中不存在  无法校验"),
              chosenMissing = g("] 不存在  无法校验"), regMid = g("]与代码库中的["),
              negative = g(")==>存在值为负数的非法数值，请核实..."),
              notNumber = g("存在非数值数据，请核实..."), outOfRange = g(")==> 超界"),
              duplicate = g(")==>重复录入"), title = g("->数 据 检 测 报 告");
};
const FrameTexts& texts() {
  static const FrameTexts t;
  return t;
}

// Byte comparisons of short codes, inline: the row loop and the seeks make millions of them.
// Codes of 8 bytes and more (school codes) are compared a word at a time.
inline std::uint64_t word(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}
inline bool sameBytes(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  if (n >= 8) {
    // Whole words, the last one ending with the codes (it may overlap the one before).
    for (std::size_t i = 0; i + 8 < n; i += 8)
      if (word(a.data() + i) != word(b.data() + i)) return false;
    return word(a.data() + n - 8) == word(b.data() + n - 8);
  }
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}
inline bool lessBytes(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  // Whole words first, in byte order (big-endian) so that a word comparison is a byte one.
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x = __builtin_bswap64(word(a.data() + i)),
                  y = __builtin_bswap64(word(b.data() + i));
    if (x != y) return x < y;
  }
  for (; i < n; ++i)
    if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
  return a.size() < b.size();
}

// The first position from `from` on at which `holds` fails, for a test that holds on a run of
// positions and then no more: doubling steps pass the end, halving finds it. Cheap when the
// end lies close to `from`, as it does for schools taken in ascending order.
template <class Test>
std::size_t gallopEnd(std::size_t from, std::size_t size, Test holds) {
  std::size_t lo = from, hi = from, step = 1;
  while (hi < size && holds(hi)) {
    lo = hi + 1;
    hi = lo + step;
    step *= 2;
  }
  hi = std::min(hi, size);
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (holds(mid))
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

std::string_view firstChar(std::string_view s) {
  if (s.empty()) return s;
  return s.substr(0, text::startsDoubleByte(s) ? 2 : 1);
}

// The lines a slice of a walk writes, in order, their bytes in one buffer; a line written once
// per run (`once` names it) keeps its name beside it.
class SliceLines {
 public:
  void add(std::string_view line, std::string_view once) {
    bytes_.append(line);
    ends_.push_back(bytes_.size());
    if (!once.empty()) once_.emplace_back(ends_.size() - 1, std::string(once));
  }
  // f(line, name or nullptr) for each line in order.
  template <class F>
  void each(const F& f) const {
    std::size_t from = 0, named = 0;
    for (std::size_t i = 0; i < ends_.size(); ++i) {
      const std::string* once =
          named < once_.size() && once_[named].first == i ? &once_[named++].second : nullptr;
      f(std::string_view(bytes_).substr(from, ends_[i] - from), once);
      from = ends_[i];
    }
  }

 private:
  std::string bytes_;
  std::vector<std::size_t> ends_;
  std::vector<std::pair<std::size_t, std::string>> once_;
};

class Program : public MachineHost {
 public:
  Program(const RuleSet& rs, CheckRun& run) : rs_(rs), run_(run), report_(run.ctx.report()) {}

  std::size_t go(bool chkFlag, bool flag) {
    unitSq_ = "->" + (rs_.unitWord.empty() ? g("学校") : rs_.unitWord) + "[";
    unitRd_ = "->" + (rs_.unitWord.empty() ? g("学校") : rs_.unitWord) + "(";
    const FrameTexts& t = texts();
    if (chkFlag)
      report_.start(rs_.title.empty() ? rs_.table + t.title : rs_.title, rs_.titleIndent);
    const std::size_t before = report_.rowCount();
    check(flag);
    return report_.rowCount() - before;
  }

 private:
  // A line of the report; `once` names a line written once per run, however many slices of the
  // run write it.
  void add(std::string_view line, std::string_view once = {}) {
    if (out_)
      out_->add(line, once);
    else
      report_.add(line);
  }

  // Field indexes of `names` in `t`; false (with its line) when one is missing.
  bool resolve(const dbf::Table& t, std::string_view table, const std::vector<std::string>& names,
               std::vector<int>& out) {
    out.clear();
    for (const std::string& n : names) {
      int f = t.findField(n);
      if (f < 0) {
        add(run_.tables.missingFieldLine(table, n));
        return false;
      }
      out.push_back(f);
    }
    return true;
  }

  void check(bool flag) {
    const FrameTexts& t = texts();
    std::string why;
    run_.tables.useWorkers(run_.workerCount());
    if (!rs_.catalogue.empty()) {
      catalogue_ = run_.tables.open(rs_.catalogue, why);
      if (!catalogue_) return add(why);
    }
    const std::string& regName = rs_.registerTable;
    const dbf::Table* reg = nullptr;
    if (!regName.empty()) {
      reg = run_.tables.open(regName, why);
      if (!reg) return add(why);
    }
    const dbf::Table* tab = run_.tables.open(rs_.table, why);
    if (!tab) {
      // The line names the file as the users know it where the rule set says so.
      if (!rs_.shownFile.empty() && run_.tables.missing(rs_.table))
        why = run_.tables.missingFileLine(rs_.table, rs_.shownFile);
      return add(why);
    }
    reg_ = reg;
    tab_ = tab;

    // The school frame compares header fields with the register's (the rule set's compares).
    std::vector<std::string> regNames{rs_.unitField};
    std::vector<std::string> rowNames{rs_.unitField, rs_.codeField};
    for (const RuleSet::RegisterCompare& c : rs_.compares) {
      regNames.push_back(c.field);
      rowNames.push_back(c.field);
    }
    const std::size_t fixed = rowNames.size();
    for (int k = 1; k <= rs_.values; ++k) rowNames.push_back("x" + std::to_string(k));
    std::vector<int> regFixed, rowFixed;
    if (reg && (!resolve(*reg, regName, regNames, regFixed) ||
                !resolve(*reg, regName, rs_.regFields, regFields_)))
      return;
    if (!resolve(*tab, rs_.table, rowNames, rowFixed) ||
        !resolve(*tab, rs_.table, rs_.rowFields, rowFields_))
      return;
    fReg_.clear();
    fRow_.clear();
    for (std::size_t i = 0; i < rs_.compares.size(); ++i) {
      fReg_.push_back(regFixed[1 + i]);
      fRow_.push_back(rowFixed[2 + i]);
    }
    theirs_.assign(rs_.compares.size(), {});
    if (!run_.interpret) {
      // The rules compiled over where this run's tables hold their fields.
      auto places = [](const dbf::Table* t, const std::vector<int>& fields, std::size_t n) {
        std::vector<FieldPlace> out;
        for (int f : fields) out.push_back(placeOf(*t, f));
        // Without a register its fields read as empty texts.
        out.resize(std::max(out.size(), n));
        return out;
      };
      compiled_ = std::make_shared<const CompiledRules>(compileRules(
          rs_, places(tab, rowFields_, 0), places(reg, regFields_, rs_.regFields.size())));
    }
    fCode_ = rowFixed[0];
    fRowCode_ = rowFixed[1];
    fValues_.assign(rowFixed.begin() + static_cast<std::ptrdiff_t>(fixed), rowFixed.end());
    // Where the row code and the values lie in a record, for the row loop.
    auto at = [&](int f) {
      const dbf::Field& fd = tab->structure().field(f);
      return std::pair<std::size_t, std::size_t>(static_cast<std::size_t>(fd.offset),
                                                 static_cast<std::size_t>(fd.width));
    };
    rowCodeAt_ = at(fRowCode_);
    codeAt_ = at(fCode_);
    valuesAt_.clear();
    for (int f : fValues_) valuesAt_.push_back(at(f));
    comparedAt_.clear();
    for (int f : fRow_) comparedAt_.push_back(at(f));
    values_.assign(static_cast<std::size_t>(rs_.values), dbf::Decimal());

    // The tables the seeks read: opened once; a missing one is reported once, on first need.
    seekTables_.assign(rs_.seeks.size(), nullptr);
    seekFields_.assign(rs_.seeks.size(), {});
    seekState_.assign(rs_.seeks.size(), 0);
    seekCode_.assign(rs_.seeks.size(), -1);
    seekSchool_.assign(rs_.seeks.size(), -1);
    seekCodeAt_.assign(rs_.seeks.size(), {});
    seekSchoolAt_.assign(rs_.seeks.size(), {});
    seekIndex_.assign(rs_.seeks.size(), nullptr);
    seekPlaces_.assign(rs_.seeks.size(), {});
    seekFault_.assign(rs_.seeks.size(), {});
    seekFaultWritten_.assign(rs_.seeks.size(), 0);
    seekRange_.clear();

    const dbf::Index& index = tab->tag(rs_.table, run_.workerCount());
    regIndex_ = reg ? &reg->tag(regName) : nullptr;
    if (reg) {
      // The cursor of seekRegister works on a register keyed by the unit code alone.
      regCodeField_ = regFixed[0];
      regPos_ = 0;
      const model::TagDecl* tag = nullptr;
      for (const model::TagDecl& td : model::tableDecl(regName).tags)
        if (text::asciiLower(td.name) == text::asciiLower(regName)) tag = &td;
      const bool byCode =
          tag && tag->fields.size() == 1 && reg->findField(tag->fields[0]) == regCodeField_;
      regKeyWidth_ =
          byCode ? static_cast<std::size_t>(reg->structure().field(regCodeField_).width) : 0;
    }

    scope_.row = tab;
    scope_.valueCount = rs_.values;
    scope_.reg = reg;
    scope_.catalogue = catalogue_ ? &catalogue_->tag(rs_.catalogue) : nullptr;
    bind();

    // The rows in key order: all of them, or those of the user's area.
    const std::vector<std::size_t>* rowsOf = &index.rows();
    bool takeChosen = !flag;
    if (rs_.area != RuleSet::Area::None) {
      const model::Edition edition =
          rs_.area == RuleSet::Area::Training ? model::Edition::Training : model::Edition::School;
      const model::UserScope& user = run_.ctx.scope(edition);
      // At the school level the units of every area are checked.
      const bool schoolLevel = user.atSchool();
      if (schoolLevel && rs_.schoolLevelChosen) takeChosen = true;
      const model::AreaFilter area =
          schoolLevel ? model::AreaFilter::everything() : user.areaFilter();
      // An area of every code walks the key order itself, unless one unit is taken from it.
      if (!area.all() || takeChosen) {
        inArea_ = std::make_shared<std::vector<std::size_t>>();
        for (std::size_t r : index.rows())
          if (area.selects(tab->raw(r, fCode_))) inArea_->push_back(r);
        rowsOf = inArea_.get();
      }
    }
    const std::vector<std::size_t>& rows = *rowsOf;

    std::size_t begin = 0, end = rows.size();
    if (takeChosen) {
      if (run_.chosen) {
        // Blank-padded to the hand-over field's width, as the field would hold it.
        const dbf::Structure& rec = model::tableDecl(rs_.chosenRecord).structure;
        chosen_ = std::string(text::trim(*run_.chosen));
        chosen_.resize(std::max(chosen_.size(), static_cast<std::size_t>(
                                                    rec.field(rec.find(rs_.chosenField)).width)),
                       ' ');
      } else {
        chosen_ =
            model::FlagRecord(run_.ctx.installation(), rs_.chosenRecord).stored(rs_.chosenField);
      }
      if (rowsOf == &index.rows()) {
        std::tie(begin, end) = index.range(chosen_);
      } else {
        // The rows whose code, trailing blanks aside, is the chosen one.
        std::string_view want = text::trimRight(chosen_);
        auto matches = [&](std::size_t pos) {
          return text::trimRight(tab->raw(rows[pos], fCode_)) == want;
        };
        begin = 0;
        while (begin < rows.size() && !matches(begin)) ++begin;
        end = begin;
        while (end < rows.size() && matches(end)) ++end;
      }
      if (begin == end) {
        scope_.chosen = chosen_;
        if (rs_.chosenMissing) return emit(*rs_.chosenMissing);
        return add(rs_.table + unitSq_ + std::string(text::trimRight(chosen_)) + t.chosenMissing);
      }
    }
    rows_ = &rows;
    // Every table the walk may seek is opened now, so the run's tables are left alone while
    // the rows are walked.
    for (std::size_t i = 0; i < rs_.seeks.size(); ++i)
      if (seekState_[i] == 0) seekOpen(i);
    if (run_.beforeWalk) run_.beforeWalk();
    walkAll(begin, end);
  }

  // Points the scope and the machine at this program's own state.
  void bind() {
    sums_ = std::make_shared<Sums>(rs_.sumRows, rs_.sumCols);
    scope_.rowFields = &rowFields_;
    scope_.values = values_.data();
    scope_.regFields = &regFields_;
    scope_.sums = sums_.get();
    scope_.scratch = &scratch_;
    if (compiled_) {
      machine_ = std::make_shared<Machine>(*compiled_);
      machine_->scope = &scope_;
      machine_->vars = &scope_;
      machine_->sumCells = sums_->cells();
    }
  }

  std::string_view codeAt(std::size_t pos) const {
    return tab_->record((*rows_)[pos]).substr(codeAt_.first, codeAt_.second);
  }

  // The schools of rows [begin, end) in turn; with `progress` the run's progress follows them.
  void walk(std::size_t begin, std::size_t end, bool progress) {
    std::size_t pos = begin;
    std::size_t done = 0;
    while (pos < end) {
      // One school: the rows sharing its code.
      std::string_view code = codeAt(pos);
      std::size_t last = pos;
      while (last < end && sameBytes(codeAt(last), code)) ++last;
      school(pos, last, *sums_);
      if (stopped_) return;
      sums_->clear();
      done += last - pos;
      pos = last;
      if (progress && done >= 512) {
        run_.ctx.fraction(double(pos - begin) / double(end - begin));
        done = 0;
      }
    }
  }

  // The rows on the run's workers, in slices of whole schools, each slice walked by a copy of
  // this program into lines of its own; the slices' lines go into the report in the order of
  // the rows, so the report is the one a single walk writes. A small table, or a run of one
  // worker, is one slice walked on the calling thread.
  void walkAll(std::size_t begin, std::size_t end) {
    const std::size_t n = end - begin;
    const std::size_t workers = static_cast<std::size_t>(run_.workerCount());
    const std::size_t least = std::max<std::size_t>(1, run_.rowsPerSlice);
    std::vector<std::size_t> cuts{begin};
    if (workers > 1 && n >= 2 * least) {
      const std::size_t slice = std::max(least, n / (workers * 4));
      for (std::size_t pos = begin + slice; pos < end; pos += slice) {
        while (pos < end && sameBytes(codeAt(pos), codeAt(pos - 1))) ++pos;
        if (pos < end) cuts.push_back(pos);
      }
    }
    cuts.push_back(end);

    struct Slice {
      SliceLines lines;
      bool stopped = false;
      std::exception_ptr error;
    };
    std::vector<Slice> slices(cuts.size() - 1);
    const bool alone = slices.size() == 1;
    std::atomic<std::size_t> rowsDone{0};
    const std::thread::id caller =
        std::this_thread::get_id();  // the one thread that shows progress
    runJobs(slices.size(), workers, [&](std::size_t k) {
      try {
        Program w(*this);
        w.out_ = &slices[k].lines;
        w.bind();
        w.walk(cuts[k], cuts[k + 1], alone);
        slices[k].stopped = w.stopped_;
      } catch (...) {
        slices[k].error = std::current_exception();
      }
      rowsDone += cuts[k + 1] - cuts[k];
      if (!alone && std::this_thread::get_id() == caller)
        run_.ctx.fraction(double(rowsDone.load()) / double(n));
    });

    if (run_.afterWalk) run_.afterWalk();
    // A table whose file changed while it was walked is refused, whatever was read of it.
    if (std::string why; tablesChanged(why)) return add(why);
    for (Slice& p : slices) {
      p.lines.each([&](std::string_view line, const std::string* once) {
        if (!once || reportedMissing_.insert(*once).second) report_.add(line);
      });
      if (p.error) std::rethrow_exception(p.error);
      if (p.stopped) {
        stopped_ = true;
        return;
      }
    }
  }

  // Whether a table the walk read whole changed since it was read; `why` gets its line.
  bool tablesChanged(std::string& why) {
    if (!rs_.catalogue.empty() && run_.tables.changed(rs_.catalogue, why)) return true;
    if (!rs_.registerTable.empty() && run_.tables.changed(rs_.registerTable, why)) return true;
    if (run_.tables.changed(rs_.table, why)) return true;
    for (const SeekDecl& d : rs_.seeks)
      if (run_.tables.changed(d.table, why)) return true;
    return false;
  }

  void school(std::size_t first, std::size_t last, Sums& sums) {
    const FrameTexts& t = texts();
    const std::vector<std::size_t>& rows = *rows_;
    const dbf::Table& tab = *tab_;
    std::string_view code = tab.raw(rows[first], fCode_);
    std::size_t regRow = regIndex_ ? seekRegister(code) : 0;
    scope_.regRow = regRow == dbf::Index::npos ? 0 : regRow;
    if (machine_)
      machine_->reg = reg_ && reg_->size() > 0 ? reg_->record(scope_.regRow).data() : "";
    for (std::size_t pos = first; pos < last; ++pos) {
      const std::size_t row = rows[pos];
      scope_.rowNo = row;
      const std::string_view rec = tab.record(row);
      if (machine_) machine_->row = rec.data();
      std::string_view rowCode = rec.substr(rowCodeAt_.first, rowCodeAt_.second);
      std::string_view shown = rs_.codeTrimmed ? text::trim(rowCode) : rowCode;
      // The values are read once, before any rule of the row reads them.
      bool notNumber = false, negative = false;
      for (std::size_t k = 0; k < valuesAt_.size(); ++k) {
        dbf::Decimal d;
        if (!parseNumber(rec.substr(valuesAt_[k].first, valuesAt_[k].second), d)) {
          notNumber = true;
          d = dbf::Decimal();
        }
        if (d.units() < 0) negative = true;
        values_[k] = d;
      }
      block(rs_.pre, compiled_ ? compiled_->pre : -1);
      if (regRow == dbf::Index::npos) {
        // Its line; the school's other rows and rules are skipped, and the next school is
        // checked or, where the rule set says so, the run ends.
        add(rs_.table + unitSq_ + std::string(code) + t.notInRegister);
        stopped_ = rs_.registerMissStops;
        return;
      }
      if (!rs_.compares.empty()) compareRegister(rec, code, regRow);
      block(rs_.afterRegister, compiled_ ? compiled_->afterRegister : -1);

      if (notNumber) add(rowLead(code, shown) + t.notNumber);
      if (negative && rs_.negativeTest) add(rs_.table + unitRd_ + std::string(code) + t.negative);
      block(rs_.inRow, compiled_ ? compiled_->inRow : -1);

      int r = 0;
      if (!rs_.rowIndex.empty()) {
        const dbf::Decimal at =
            machine_ ? machine_->value(compiled_->rowIndex, *this).n : rs_.rowIndex.eval(scope_).n;
        r = static_cast<int>(at.rescaled(0).units());
        if (r <= 0 || r > sums.rows()) {
          r = 0;
          if (rs_.outOfRange) emit(*rs_.outOfRange);
        }
      } else if (rs_.hasRange) {
        r = rangeRow(rs_.codeTrimmed ? text::trim(rowCode) : rowCode);
        if (r == 0 || r > sums.rows()) {
          r = 0;
          add(rs_.table + unitRd_ + std::string(code) + ")->" + rs_.label + "(" +
              std::string(shown) + t.outOfRange);
        }
      }
      if (r > 0) sums.addRow(r, values_.data(), static_cast<int>(values_.size()));
      block(rs_.afterRange, compiled_ ? compiled_->afterRange : -1);

      if (rs_.duplicate != RuleSet::Duplicate::None && pos + 1 < rows.size()) {
        const std::string_view next = tab.record(rows[pos + 1]);
        if (sameBytes(next.substr(codeAt_.first, codeAt_.second), code) &&
            sameBytes(next.substr(rowCodeAt_.first, rowCodeAt_.second), rowCode) &&
            (rs_.duplicate == RuleSet::Duplicate::All ||
             (machine_ ? machine_->value(compiled_->duplicateWhen, *this).b
                       : rs_.duplicateWhen.test(scope_)))) {
          if (rs_.duplicateLine)
            emit(*rs_.duplicateLine);
          else
            add(rs_.table + unitRd_ + std::string(code) + ")->" + rs_.label + "(" +
                std::string(shown) + t.duplicate);
        }
      }
    }
    // The school's rules read the sums; row fields name the school's last row.
    scope_.rowNo = rows[last - 1];
    if (machine_) machine_->row = tab.record(scope_.rowNo).data();
    block(rs_.school, compiled_ ? compiled_->school : -1);
  }

  // The register row of a school code. Schools come in ascending order, so a cursor walks the
  // register's key order forward (galloping); a code that does not fill the register's key, or
  // one that goes back, is sought through the index.
  std::size_t seekRegister(std::string_view code) {
    const std::vector<std::size_t>& rr = regIndex_->rows();
    if (code.size() != regKeyWidth_ ||
        (regPos_ > 0 && !lessBytes(reg_->raw(rr[regPos_ - 1], regCodeField_), code))) {
      regPos_ = 0;
      return regIndex_->seek(code);
    }
    const std::size_t lo = gallopEnd(regPos_, rr.size(), [&](std::size_t pos) {
      return lessBytes(reg_->raw(rr[pos], regCodeField_), code);
    });
    regPos_ = lo;
    if (lo < rr.size() && sameBytes(reg_->raw(rr[lo], regCodeField_), code)) return rr[lo];
    return dbf::Index::npos;
  }

  std::string rowLead(std::string_view code, std::string_view shown) const {
    return rs_.table + unitRd_ + std::string(code) + ")->" + rs_.label + "(" + std::string(shown) +
           ")==>";
  }

  // The row of the sums a trimmed row code falls into, 0 when out of range: digits only,
  // between the first and last code in text order, and not zero.
  int rangeRow(std::string_view c) const {
    if (c.empty()) return 0;
    for (char ch : c)
      if (ch < '0' || ch > '9') return 0;
    if (text::compare(c, rs_.first) < 0 || text::compare(c, rs_.last) > 0) return 0;
    int v = 0;
    for (char ch : c) v = v * 10 + (ch - '0');
    return v;
  }

  void compareRegister(std::string_view rec, std::string_view code, std::size_t regRow) {
    const FrameTexts& t = texts();
    const std::size_t n = rs_.compares.size();
    if (theirsRow_ != regRow) {
      // The register's side is the same for every row of a school: trimmed once.
      theirsRaw_.resize(n);
      for (std::size_t i = 0; i < n; ++i) {
        theirsRaw_[i] = reg_->raw(regRow, fReg_[i]);
        theirs_[i] = text::trim(theirsRaw_[i]);
        if (rs_.compares[i].firstChar) theirs_[i] = firstChar(theirs_[i]);
      }
      theirsRow_ = regRow;
    }
    for (std::size_t i = 0; i < n; ++i) {
      const std::string_view raw = rec.substr(comparedAt_[i].first, comparedAt_[i].second);
      // The same bytes as the register's: the trimmed value is the register's, which begins
      // with the register's value or its first character.
      if (sameBytes(raw, theirsRaw_[i])) continue;
      std::string_view mine = text::trim(raw);
      std::string_view theirs = theirs_[i];
      if (text::prefixEquals(mine, theirs)) continue;
      const RuleSet::RegisterCompare& c = rs_.compares[i];
      line_.assign(rs_.table)
          .append(t.schoolSq)
          .append(code)
          .append(c.before)
          .append(mine)
          .append(t.regMid);
      line_.append(theirs).append(c.after);
      add(line_);
    }
  }

  void emit(const Template& tpl) {
    line_.clear();
    tpl.render(scope_, line_);
    add(line_);
  }

  // A block of rules: compiled, or through the expression tree.
  void block(const Body& body, int entry) {
    if (machine_)
      machine_->run(entry, *this);
    else
      exec(body);
  }

  // What the compiled rules ask: a seek's row and its end, a finding with its loop variables.
  const char* seekRow(int seek, std::string_view key, bool& usable,
                      const std::vector<FieldPlace>*& places) override {
    const std::size_t i = static_cast<std::size_t>(seek);
    usable = seekReady(i);
    if (!usable) return nullptr;
    const dbf::Table* other = seekTables_[i];
    const std::size_t found = seekInSchool(i, *other, *seekIndex_[i], key);
    if (found == dbf::Index::npos) return nullptr;
    saved_ = {scope_.other, scope_.otherRow, scope_.otherFields};
    scope_.other = other;
    scope_.otherRow = found;
    scope_.otherFields = &seekFields_[i];
    places = &seekPlaces_[i];
    return other->record(found).data();
  }
  void endSeek() override { std::tie(scope_.other, scope_.otherRow, scope_.otherFields) = saved_; }
  void emit(const EmitSite& site) override {
    for (const auto& [slot, v] : site.vars) scope_.vars[slot] = v;
    emit(*site.text);
  }

  static int asInt(const Value& v) {
    return static_cast<int>(v.n.scale() == 0 ? v.n.units() : v.n.rescaled(0).units());
  }

  void exec(const Body& body) {
    for (const Stmt& st : body) {
      switch (st.kind) {
        case Stmt::Kind::Rule:
          if (st.cond.test(scope_)) emit(*st.text);
          break;
        case Stmt::Kind::For: {
          int a = asInt(st.from.eval(scope_)), z = asInt(st.to.eval(scope_));
          for (int i = a; i <= z; ++i) {
            scope_.vars[st.var] = Value::num(dbf::Decimal::fromInt(i));
            exec(st.body);
          }
          break;
        }
        case Stmt::Kind::ForParams: {
          const Params& p = rs_.params[static_cast<std::size_t>(st.params)];
          for (const auto& row : p.rows) {
            for (std::size_t i = 0; i < row.size(); ++i)
              scope_.vars[st.var + static_cast<int>(i)] = row[i].first.kind == Value::Kind::Text
                                                              ? Value::text(row[i].second)
                                                              : row[i].first;
            exec(st.body);
          }
          break;
        }
        case Stmt::Kind::If:
          if (st.cond.test(scope_)) exec(st.body);
          break;
        case Stmt::Kind::Seek:
          seek(st);
          break;
        case Stmt::Kind::Choose:
          for (const auto& [cond, b] : st.branches)
            if (cond.empty() || cond.test(scope_)) {
              exec(b);
              break;
            }
          break;
      }
    }
  }

  void seek(const Stmt& st) {
    const std::size_t i = static_cast<std::size_t>(st.seek);
    if (!seekReady(i)) return;
    const dbf::Table* other = seekTables_[i];
    std::size_t found = seekInSchool(i, *other, *seekIndex_[i], st.cond.eval(scope_).s);
    if (found == dbf::Index::npos) {
      emit(*st.text);
      return;
    }
    const dbf::Table* savedT = scope_.other;
    std::size_t savedRow = scope_.otherRow;
    const std::vector<int>* savedF = scope_.otherFields;
    scope_.other = other;
    scope_.otherRow = found;
    scope_.otherFields = &seekFields_[i];
    exec(st.body);
    scope_.other = savedT;
    scope_.otherRow = savedRow;
    scope_.otherFields = savedF;
  }

  // Seek i's table, opened and its fields found on first need; false when it can't be used (its
  // line is written once).
  bool seekReady(std::size_t i) {
    if (seekState_[i] == 0) seekOpen(i);
    if (seekState_[i] == 2 && !seekFaultWritten_[i]) {
      // A failure is written once, at the first need, and the group skipped.
      seekFaultWritten_[i] = 1;
      const auto& [key, line] = seekFault_[i];
      if (!key.empty() && reportedMissing_.insert(key).second) add(line, key);
    }
    return seekState_[i] == 1;
  }

  // Opens seek i's table and finds its fields, keeping the line of a failure for its first need.
  void seekOpen(std::size_t i) {
    const SeekDecl& d = rs_.seeks[i];
    {
      std::string why;
      const dbf::Table* other = run_.tables.openSeek(d.table, why);
      if (!other) {
        seekFault_[i] = {d.table, why};
        seekState_[i] = 2;
      } else {
        std::vector<int> f;
        bool ok = true;
        for (const std::string& n : d.fields)
          if (int x = other->findField(n); x < 0) {
            seekFault_[i] = {d.table + "." + n, run_.tables.missingFieldLine(d.table, n)};
            ok = false;
            break;
          } else
            f.push_back(x);
        // The row code is the second field of the table's key (school code, row code).
        const model::TagDecl* tag = nullptr;
        for (const model::TagDecl& td : model::tableDecl(d.table).tags)
          if (text::asciiLower(td.name) == d.table) tag = &td;
        int codeField = tag && tag->fields.size() >= 2 ? other->findField(tag->fields[1]) : -1;
        seekState_[i] = ok && codeField >= 0 && other->findField(tag->fields[0]) >= 0 ? 1 : 2;
        if (seekState_[i] == 1) seekIndex_[i] = &other->tag(d.table);
        seekTables_[i] = other;
        seekFields_[i] = std::move(f);
        seekCode_[i] = codeField;
        seekSchool_[i] = tag ? other->findField(tag->fields[0]) : -1;
        // Where the row code and the school code lie in the sought table's records.
        auto at = [&](int field) {
          if (field < 0) return std::pair<std::size_t, std::size_t>(0, 0);
          const dbf::Field& fd = other->structure().field(field);
          return std::pair<std::size_t, std::size_t>(static_cast<std::size_t>(fd.offset),
                                                     static_cast<std::size_t>(fd.width));
        };
        seekCodeAt_[i] = at(codeField);
        seekSchoolAt_[i] = at(seekSchool_[i]);
        for (int x : seekFields_[i]) seekPlaces_[i].push_back(placeOf(*other, x));
      }
    }
  }

  // The first row of the current school in another table whose row code begins with `code`.
  // The school's rows are found once per school and table; the row codes are then sought
  // among them alone.
  std::size_t seekInSchool(std::size_t i, const dbf::Table& other, const dbf::Index& index,
                           std::string_view code) {
    std::string_view school = tab_->record(scope_.rowNo).substr(codeAt_.first, codeAt_.second);
    SchoolRange* found = nullptr;
    for (SchoolRange& c : seekRange_)
      if (c.table == &other) found = &c;
    if (!found) {
      seekRange_.push_back(SchoolRange{});
      found = &seekRange_.back();
      found->table = &other;
    }
    SchoolRange& r = *found;
    const std::vector<std::size_t>& rows = index.rows();
    if (!r.valid || !sameBytes(r.school, school)) {
      const std::pair<std::size_t, std::size_t> sf = seekSchoolAt_[i];
      auto codeAt = [&](std::size_t pos) {
        return other.record(rows[pos]).substr(sf.first, sf.second);
      };
      std::size_t a;
      if (r.valid && lessBytes(r.school, school)) {
        // Schools come in ascending order: gallop forward from the previous school's end.
        a = gallopEnd(r.last, rows.size(),
                      [&](std::size_t pos) { return lessBytes(codeAt(pos), school); });
      } else {
        key_.assign(school);
        a = index.range(key_).first;
      }
      // The school's rows end where a greater code begins.
      const std::size_t b = gallopEnd(
          a, rows.size(), [&](std::size_t pos) { return sameBytes(codeAt(pos), school); });
      r.valid = true;
      r.school.assign(school);
      r.first = a;
      r.last = b;
    }
    const std::pair<std::size_t, std::size_t> f = seekCodeAt_[i];
    auto rowCode = [&](std::size_t row) {
      return other.record(row).substr(f.first, f.second).substr(0, code.size());
    };
    auto first =
        std::partition_point(rows.begin() + static_cast<std::ptrdiff_t>(r.first),
                             rows.begin() + static_cast<std::ptrdiff_t>(r.last),
                             [&](std::size_t row) { return lessBytes(rowCode(row), code); });
    if (first == rows.begin() + static_cast<std::ptrdiff_t>(r.last)) return dbf::Index::npos;
    if (!sameBytes(rowCode(*first), code)) return dbf::Index::npos;
    return *first;
  }

  struct SchoolRange {
    const dbf::Table* table = nullptr;
    bool valid = false;
    std::string school;
    std::size_t first = 0, last = 0;
  };

  const RuleSet& rs_;
  CheckRun& run_;
  model::MessageReport& report_;
  const dbf::Table* catalogue_ = nullptr;
  const dbf::Table* reg_ = nullptr;
  const dbf::Table* tab_ = nullptr;
  const dbf::Index* regIndex_ = nullptr;
  int regCodeField_ = -1;
  std::size_t regKeyWidth_ = 0;  // 0: the register's key is not the code alone (no cursor)
  std::size_t regPos_ = 0;
  std::vector<int> rowFields_, regFields_, fValues_;
  std::pair<std::size_t, std::size_t> rowCodeAt_, codeAt_;     // offset and width in a record
  std::vector<std::pair<std::size_t, std::size_t>> valuesAt_;  // of x1..xK
  std::vector<std::pair<std::size_t, std::size_t>>
      comparedAt_;                                    // of the fields compared with the register
  std::shared_ptr<std::vector<std::size_t>> inArea_;  // the rows of the user's area, in key order
  const std::vector<std::size_t>* rows_ = nullptr;    // the rows visited, in key order
  std::string chosen_;
  int fCode_ = -1, fRowCode_ = -1;
  std::vector<int> fReg_, fRow_;          // the compared fields in the register and the row
  std::vector<std::string_view> theirs_;  // the register's compared fields of the school, trimmed
  std::vector<std::string_view> theirsRaw_;   // the same as stored
  std::size_t theirsRow_ = dbf::Index::npos;  // the register row they are of
  std::vector<dbf::Decimal> values_;
  std::vector<const dbf::Table*> seekTables_;
  std::vector<std::vector<int>> seekFields_;
  std::vector<int> seekState_;  // 0 not yet opened, 1 usable, 2 skipped
  std::vector<int> seekCode_, seekSchool_;
  std::vector<std::pair<std::size_t, std::size_t>> seekCodeAt_,
      seekSchoolAt_;                                 // offset and width in a record
  std::vector<const dbf::Index*> seekIndex_;         // the key order of each seek's table
  std::vector<std::vector<FieldPlace>> seekPlaces_;  // where each seek's fields lie in its rows
  std::vector<std::pair<std::string, std::string>>
      seekFault_;  // why a seek can't be used: key, line
  std::vector<char> seekFaultWritten_;
  std::tuple<const dbf::Table*, std::size_t, const std::vector<int>*>
      saved_;  // scope outside a seek
  std::shared_ptr<const CompiledRules>
      compiled_;  // null: the rules run through the expression tree
  std::shared_ptr<Machine> machine_;
  std::shared_ptr<Sums> sums_;
  SliceLines* out_ = nullptr;  // a slice's lines; null: the report
  std::vector<SchoolRange> seekRange_;
  std::set<std::string> reportedMissing_;
  Scope scope_;
  std::string line_, key_, scratch_;
  std::string unitSq_, unitRd_;  // "->学校[" and "->学校(" with the rule set's unit word
  bool stopped_ = false;
};

}  // namespace

int CheckRun::workerCount() const { return velm::workerCount(workers); }

std::size_t runRuleSet(const RuleSet& rs, CheckRun& run, bool chkFlag, bool flag) {
  return Program(rs, run).go(chkFlag, flag);
}

}  // namespace velm::checks
