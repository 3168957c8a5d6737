#include "core/transcribe/base_run.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <system_error>
#include <unordered_map>

#include "core/base/error.h"
#include "core/base/jobs.h"
#include "core/base/text.h"
#include "core/base/workers.h"
#include "core/dbf/lock.h"
#include "core/dbf/ops.h"
#include "core/dbf/record_scan.h"
#include "core/dbf/table.h"
#include "core/model/flags.h"
#include "core/model/structures.h"
#include "core/transcribe/base_tables.h"
#include "core/transcribe/checked_table.h"
#include "core/transcribe/departments.h"
#include "core/transcribe/fill_schools.h"
#include "core/transcribe/result_group.h"
#include "core/transcribe/row_copy.h"

namespace velm::transcribe {
namespace {

namespace fs = std::filesystem;

std::string gbk(std::string_view utf8) { return text::fromUtf8(utf8); }

// What the editions' base-table runs differ in.
struct Family {
  model::Edition edition;    // its settings record, department code table and code width
  bool grouped;              // the grouping code djgllevel chooses the groups; else by row code
  const char* kind;          // the level2 the run needs; null: none
  const char* levelRefusal;  // a level other than an office's
  const char* prefecture;    // the level word of a prefecture
  const char* missingArea;   // the line's head when the user's area lacks a department record
  bool emptyByRows;  // "表中无数据" when the source has no rows; else when its first code is blank
};

const Family kSchool{model::Edition::School,      true, nullptr, "学校级用户无需使用该功能", "地级",
                     "请在行政辖区代码库中输入[", false};
const Family kTraining{model::Edition::Training, false, "2", "学校级用户没有此功能！", "地市级",
                       "请在主管代码库中输入[",  true};

// The table naming the groups of a grouping: code -> trimmed name of its first stored row.
struct Names {
  std::string failure;  // UTF-8, without the table's ending
  std::unordered_map<std::string, std::string> byCode;
};

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// The tables a transcription works on at once, each held whole with its result.
constexpr std::size_t kHeldTables = 4;

// Distinct byte strings numbered in the order first met.
class Numbering {
 public:
  std::uint32_t id(std::string_view s) {
    auto found = ids_.find(s);
    if (found != ids_.end()) return found->second;
    const auto n = static_cast<std::uint32_t>(strings_.size());
    strings_.emplace_back(s);
    ids_.emplace(strings_.back(), n);
    return n;
  }
  std::uint32_t find(std::string_view s) const {
    auto found = ids_.find(s);
    return found == ids_.end() ? kNone : found->second;
  }
  const std::string& operator[](std::uint32_t id) const { return strings_[id]; }
  std::size_t size() const { return strings_.size(); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  std::deque<std::string> strings_;  // stable, so the map may key on views of them
  std::unordered_map<std::string_view, std::uint32_t, Hash, std::equal_to<>> ids_;
};

// (school, row code) numbers to a merged line: a flat table where schools × codes stays near
// the count of rows, else hashed.
class PairIndex {
 public:
  PairIndex(std::size_t schools, std::size_t codes, std::size_t rows) : codes_(codes) {
    if (codes == 0 || schools <= (4 * rows + 4096) / codes)
      dense_.assign(schools * codes, kNone);
    else
      hashed_ = true;
  }
  std::uint32_t& at(std::uint32_t school, std::uint32_t code) {
    if (!hashed_) return dense_[school * codes_ + code];
    return sparse_.try_emplace(std::uint64_t{school} << 32 | code, kNone).first->second;
  }
  std::uint32_t find(std::uint32_t school, std::uint32_t code) const {
    if (school == kNone || code == kNone) return kNone;
    if (!hashed_) return dense_[school * codes_ + code];
    auto found = sparse_.find(std::uint64_t{school} << 32 | code);
    return found == sparse_.end() ? kNone : found->second;
  }

 private:
  std::size_t codes_;
  bool hashed_ = false;
  std::vector<std::uint32_t> dense_;
  std::unordered_map<std::uint64_t, std::uint32_t> sparse_;
};

// One school's rows of one row code (the fill): the fields of its first row, the values summed
// where it has more than one.
struct MergedRows {
  std::size_t first = 0;
  std::uint32_t count = 0;
  std::vector<dbf::Decimal> sums;  // of the summed source fields; only when count > 1
};

// One school line of a transcription with the fill before it is written (a plain
// transcription's lines are its source rows).
struct Line {
  enum Kind : std::uint8_t {
    Merged,  // merged[index], its first row `row`
    Zero,    // school `index` of the fill list under catalogue code `zero`, every value 0
  };
  std::string_view code;  // the school code, cut to the code width
  std::size_t row = 0;
  std::uint32_t key = 0;  // group code + row code, numbered
  std::uint32_t index = 0;
  const std::string* zero = nullptr;
  Kind kind = Merged;
};

// The value column (from 1) of the first sum that does not fit its result field; 0 when all fit.
int unfitColumn(const dbf::Structure& decl, const BaseLayout& l, const std::vector<int>& sumAt,
                const std::vector<dbf::Decimal>& sums, std::string& cell) {
  for (std::size_t j = 0; j < l.values.size(); ++j) {
    const dbf::Field& f = decl.field(l.values[j]);
    if (sumAt[j] >= 0 &&
        !sums[static_cast<std::size_t>(sumAt[j])].format(f.width, f.decimals, cell))
      return static_cast<int>(j + 1);
  }
  return 0;
}

// The value column of the merged line first by school code and row code whose sum does not
// fit; 0 when all fit. `nums` are the summed source fields.
int firstUnfitMerged(const dbf::Table& s, const dbf::Structure& decl, const BaseLayout& l,
                     const std::vector<int>& nums, const std::vector<int>& sumAt,
                     const std::vector<MergedRows>& merged, int sKey, int sCode) {
  std::string cell, best;
  int column = 0;
  std::vector<dbf::Decimal> one(nums.size());
  for (const MergedRows& m : merged) {
    if (m.count < 2)
      for (std::size_t i = 0; i < nums.size(); ++i)
        if (!dbf::Decimal::tryParse(s.raw(m.first, nums[i]), one[i])) one[i] = dbf::Decimal();
    const int j = unfitColumn(decl, l, sumAt, m.count < 2 ? one : m.sums, cell);
    if (!j) continue;
    std::string key = std::string(s.raw(m.first, sKey)) + std::string(s.raw(m.first, sCode));
    if (!column || key < best) best = std::move(key), column = j;
  }
  return column;
}

// The record of a zero line: every value 0, the area stamp; the school's fields are put in.
std::string zeroLine(const dbf::Structure& decl, const BaseLayout& l, const std::string& areaCode,
                     const std::string& areaName) {
  dbf::Table t(decl);
  t.appendBlank();
  for (int f : l.values) t.setNumber(0, f, dbf::Decimal());
  t.setText(0, l.key, areaCode);
  t.setText(0, l.name, areaName);
  return std::string(t.record(0));
}

// The grouped pass over a source's live rows in stored order: each row's key (group code cut
// at a character boundary and padded, then the whole row code) and its total, the reference
// school of the stamp (the first live row's), and a line for every summed cell that holds no
// number. The cells are read straight from the record bytes, so the source may be streamed.
class GroupedPass {
 public:
  GroupedPass(const dbf::Structure& s, const dbf::Structure& decl, const BaseLayout& l,
              const char* groupField, std::size_t groupWidth, std::size_t codeWidth, bool specialty,
              const std::string& table)
      : nums(valueFields(s, decl, l)),
        rowCode(s.field(s.require(decl.field(l.rowCode).name))),
        reference(codeWidth, ' '),
        totals_(s, nums),
        groupWidth_(groupWidth),
        codeWidth_(codeWidth),
        specialty_(specialty),
        table_(table),
        key_(s.field(s.require(decl.field(l.key).name))),
        group_(groupField ? s.field(s.require(groupField)) : rowCode) {
    for (int f : nums)  // the value column (from 1) of each summed field
      for (std::size_t j = 0; j < l.values.size(); ++j)
        if (s.find(decl.field(l.values[j]).name) == f) {
          column_.push_back(static_cast<int>(j + 1));
          break;
        }
    bad_ = [this](int i) {
      lines_->push_back(
          table_ + "->学校(" + text::toUtf8(text::cut(cell(rec_, key_), codeWidth_)) +
          (specialty_ ? ")->专业(" : ")->编号(") + text::toUtf8(text::trim(cell(rec_, rowCode))) +
          ")->列[" + std::to_string(column_[static_cast<std::size_t>(i)]) + "]==>非数值,按0汇总");
    };
  }
  GroupedPass(const GroupedPass&) = delete;
  GroupedPass& operator=(const GroupedPass&) = delete;

  // The numeric source fields of the value columns, in source order: the only cells summed.
  static std::vector<int> valueFields(const dbf::Structure& s, const dbf::Structure& decl,
                                      const BaseLayout& l) {
    std::vector<int> out;
    for (int f : dbf::numericFields(s))
      for (int v : l.values)
        if (s.find(decl.field(v).name) == f) {
          out.push_back(f);
          break;
        }
    return out;
  }

  // Takes one live row; returns the number of its key's total (in the order keys are first met),
  // or kNone when it takes no part. `first` is what a new total records as its first row;
  // `formatted`, when given, whether every summed cell is stored as its value formats.
  std::uint32_t take(const char* rec, std::size_t first, std::vector<std::string>& lines,
                     bool* formatted = nullptr) {
    if (empty) {
      reference = text::padRight(text::cut(cell(rec, key_), codeWidth_), codeWidth_);
      empty = false;
    }
    const std::string_view code = cell(rec, rowCode);
    if (specialty_ && !text::trim(code.substr(2)).empty())
      return kNone;  // total and category rows alone
    rec_ = rec;
    lines_ = &lines;
    // A key made of few bytes is known by those bytes once met, without forming it anew.
    std::uint64_t bytes = 0;
    if (packed_) {
      std::memcpy(&bytes, rec + group_.offset, static_cast<std::size_t>(group_.width));
      std::memcpy(reinterpret_cast<char*>(&bytes) + group_.width, code.data(), code.size());
      if (auto found = known_.find(bytes); found != known_.end()) {
        totals_.addTo(found->second, rec, bad_, formatted);
        return found->second;
      }
    }
    keyBuf_.assign(text::cut(cell(rec, group_), groupWidth_));
    keyBuf_.resize(groupWidth_, ' ');
    keyBuf_.append(code);
    const auto t = static_cast<std::uint32_t>(totals_.add(keyBuf_, first, rec, bad_, formatted));
    if (packed_) known_.emplace(bytes, t);
    return t;
  }
  dbf::KeyTotals& totals() { return totals_; }

  const std::vector<int> nums;
  const dbf::Field rowCode;  // the row code's field
  std::string reference;     // the first live row's school code, cut and padded to the code width
  bool empty = true;         // no live row

 private:
  static std::string_view cell(const char* rec, const dbf::Field& f) {
    return std::string_view(rec + f.offset, static_cast<std::size_t>(f.width));
  }
  dbf::KeyTotals totals_;
  std::size_t groupWidth_, codeWidth_;
  bool specialty_;
  const std::string& table_;  // the base table's code
  dbf::Field key_, group_;
  std::vector<int> column_;  // by summed field
  std::string keyBuf_;
  // The totals by the bytes of the group and row code cells, where both fit in eight bytes.
  bool packed_ = group_.width + rowCode.width <= 8;
  std::unordered_map<std::uint64_t, std::uint32_t> known_;
  dbf::KeyTotals::BadCell bad_;  // the line of a cell of the row taken that holds no number
  const char* rec_ = nullptr;
  std::vector<std::string>* lines_ = nullptr;
};

// The records of a block of a source totalled in blocks, and the fewest result lines formed by
// one worker; 0: about kBlockBytes of records and kPartLines lines.
std::atomic<std::size_t> blockRecords{0};
constexpr std::size_t kBlockBytes = std::size_t{4} << 20;
constexpr std::size_t kPartLines = 16384;  // fewer are not worth a thread

// Takes the live rows [from, to) of `s` into `pass`: each row's total number into keyOf, when
// it is sized to the source (an overlay needs none), and whether its summed cells are formatted
// into formattedOf, when given.
void takeRows(const dbf::Table& s, std::size_t from, std::size_t to, GroupedPass& pass,
              std::vector<std::uint32_t>& keyOf, std::vector<std::uint8_t>* formattedOf,
              std::vector<std::string>& lines) {
  const bool numbered = !keyOf.empty();
  for (std::size_t r = from; r < to; ++r) {
    if (s.isDeleted(r)) continue;
    bool formatted = false;
    const std::uint32_t t =
        pass.take(s.record(r).data(), r, lines, formattedOf ? &formatted : nullptr);
    if (numbered) keyOf[r] = t;
    if (formattedOf) (*formattedOf)[r] = formatted;
  }
}

// One block of a source's rows, totalled by its own pass: its totals numbered in the order its
// keys are first met, its report lines in stored order.
struct Block {
  std::size_t from = 0, to = 0;
  std::optional<GroupedPass> pass;
  std::vector<std::string> lines;
  std::exception_ptr escaped;
};

// Totals the live rows of `s` in blocks side by side, on up to `helpers` threads, and folds
// the blocks into the first in stored order, so that the totals, their numbers (keyOf) and
// the report lines are those of one pass. Where the fold could differ from one pass (see
// KeyTotals::absorb), and with one helper, makes that one pass in `one`. Returns the pass
// that holds the totals; `start` makes a fresh pass.
GroupedPass* totalInBlocks(const dbf::Table& s, std::size_t helpers,
                           const std::function<GroupedPass&(std::optional<GroupedPass>&)>& start,
                           std::vector<std::uint32_t>& keyOf,
                           std::vector<std::uint8_t>* formattedOf, std::vector<std::string>& lines,
                           std::deque<Block>& blocks, std::optional<GroupedPass>& one) {
  const std::size_t n = s.size();
  const std::size_t width = static_cast<std::size_t>(s.structure().recordLength());
  const std::size_t per =
      blockRecords ? blockRecords.load() : std::max<std::size_t>(1, kBlockBytes / width);
  if (helpers > 1 && n > per) {
    for (std::size_t from = 0; from < n; from += per) {
      Block& b = blocks.emplace_back();
      b.from = from, b.to = std::min(n, from + per);
    }
    runJobs(blocks.size(), helpers, [&](std::size_t k) {
      Block& b = blocks[k];
      try {
        takeRows(s, b.from, b.to, start(b.pass), keyOf, formattedOf, b.lines);
      } catch (...) {
        b.escaped = std::current_exception();
      }
    });
    for (const Block& b : blocks)
      if (b.escaped) std::rethrow_exception(b.escaped);
    GroupedPass& first = *blocks.front().pass;
    bool folded = true;
    for (std::size_t k = 1; k < blocks.size() && folded; ++k) {
      GroupedPass& later = *blocks[k].pass;
      if (first.empty && !later.empty) first.reference = later.reference, first.empty = false;
      folded = first.totals().absorb(later.totals(), [](std::size_t row) { return row; });
    }
    if (folded) {
      // Each later block's rows renumbered to the fold's totals.
      std::unordered_map<std::string_view, std::uint32_t> number;
      for (std::size_t t = 0; t < first.totals().size(); ++t)
        number.emplace(first.totals().key(t), static_cast<std::uint32_t>(t));
      lines = std::move(blocks.front().lines);
      for (std::size_t k = 1; k < blocks.size(); ++k) {
        Block& b = blocks[k];
        std::vector<std::uint32_t> to(b.pass->totals().size());
        for (std::size_t t = 0; t < to.size(); ++t) to[t] = number.at(b.pass->totals().key(t));
        for (std::size_t r = b.from; r < b.to && !keyOf.empty(); ++r)
          if (keyOf[r] != kNone) keyOf[r] = to[keyOf[r]];
        lines.insert(lines.end(), std::make_move_iterator(b.lines.begin()),
                     std::make_move_iterator(b.lines.end()));
      }
      return &first;
    }
    blocks.clear();
  }
  GroupedPass& pass = start(one);
  lines.clear();
  takeRows(s, 0, n, pass, keyOf, formattedOf, lines);
  return &pass;
}

// One stretch of a result's lines in final order, formed by one worker into its own table.
struct Part {
  std::size_t from = 0, to = 0;  // positions in the final order
  std::optional<dbf::Table> out;
  bool unfit = false;          // a merged line did not fit: the stretch ends there
  std::optional<Error> error;  // the result could not be formed: the stretch ends there
  std::exception_ptr escaped;
};

// One table's run: planned and done on the calling thread in batch order, worked anywhere.
struct Job {
  const BaseTable* b = nullptr;
  BaseMode mode = BaseMode::Transcription;
  std::string ending;              // of the lines naming the result table (UTF-8)
  std::vector<std::string> lines;  // the run's report lines (UTF-8), in order
  bool go = false;                 // the checks passed: the work runs and the result is written
  fs::path srcPath;
  std::vector<std::string> needed;  // the source fields the run reads
  std::size_t helpers = 1;          // an overlay's record ranges totalled at once
  const char* groupField = nullptr;
  const Names* names = nullptr;
  const std::vector<FillSchool>* schools = nullptr;  // the fill's list; null without the fill
  const std::vector<std::string>* catalogue = nullptr;
  // What the work leaves.
  bool sourceFailed = false;  // the source could not be read: `lines` says why, nothing is written
  std::optional<dbf::Table> src;               // the mapped source while the work reads it
  std::future<void> released;                  // its mapping, released on a helper thread once read
  std::optional<std::vector<dbf::Table>> out;  // the result in parts, end to end
  std::optional<Error> formError;              // the result could not be formed
  std::exception_ptr escaped;                  // anything else, thrown again when the job is done
};

// The runs of one call, sharing the settings, the naming and department tables, and the result
// tables, committed as one group. The tables are worked side by side; their report lines and
// results come out in batch order, as when run one after another.
class BaseRuns {
 public:
  BaseRuns(model::RunContext& ctx, const Family& family, bool fill)
      : ctx_(ctx),
        family_(family),
        fill_(fill),
        inst_(ctx.installation()),
        codes_(model::codeScheme(family.edition)),
        scope_(runScope(ctx, family.edition)),
        depth_(officeDepth(scope_)),
        grouping_(family.grouped
                      ? trimmedFlag(inst_, std::string(codes_.settings).c_str(), "djgllevel")
                      : std::string("1")),
        results_(inst_) {}

  // `progress`: the batch's fraction is shown before each table.
  void run(const std::vector<const BaseTable*>& tables, BaseMode mode, bool progress) {
    std::vector<Job> jobs(tables.size());
    for (std::size_t i = 0; i < tables.size(); ++i) plan(jobs[i], *tables[i], mode);
    if (!resultsReady(jobs)) return;
    // An overlay maps its sources and holds little: one table per worker. A transcription
    // holds its result until it is written: a few tables at a time keep the CPU busy while the
    // results are written, with memory for that few.
    const std::size_t all = static_cast<std::size_t>(workerCount(0));
    const std::size_t workers = mode == BaseMode::Overlay ? all : std::min(all, kHeldTables);
    // The threads for the tables' blocks of rows and the parts of their results: a batch that
    // runs all its tables at once shares them by the size of the sources, so that the tables
    // end together; a longer one gives each running table an equal share.
    std::vector<std::uint64_t> bytes(jobs.size(), 0);
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < jobs.size(); ++i)
      if (jobs[i].go) total += bytes[i] = inst_.io().info(jobs[i].srcPath).size;
    for (std::size_t i = 0; i < jobs.size(); ++i)
      jobs[i].helpers = std::max<std::size_t>(
          1, jobs.size() <= workers && total > 0
                 ? static_cast<std::size_t>((all * bytes[i] + total - 1) / total)
                 : all / std::min(workers, jobs.size()));
    runInOrder(
        jobs.size(), workers, workers, [&](std::size_t i) { work(jobs[i]); },
        [&](std::size_t i) {
          if (progress) ctx_.fraction(static_cast<double>(i) / static_cast<double>(jobs.size()));
          done(jobs[i]);
        });
    if (progress) ctx_.fraction(1.0);
  }

  // Commits the call's tables as one group and saves the report.
  void finish() {
    if (std::string line = results_.commit(); !line.empty()) add(line);
    ctx_.saveReport();
  }

 private:
  void add(const std::string& utf8) { ctx_.report().add(gbk(utf8)); }

  // The refusals and every file check before anything changes; what the work needs.
  void plan(Job& j, const BaseTable& b, BaseMode mode) {
    j.b = &b;
    j.mode = mode;
    j.ending = "，" + b.table() + ".dbf 未生成!.";
    if (family_.kind && text::trim(scope_.kind) != family_.kind)
      return j.lines.push_back("基表类别与本功能不符" + j.ending);
    if (depth_ < 0) return j.lines.push_back(family_.levelRefusal);
    if (grouping_ != "1" && grouping_ != "2" && grouping_ != "3")
      return j.lines.push_back("请先选择按何种代码过录(迭加)！");

    const dbf::Structure& decl = model::tableDecl(b.table()).structure;
    const BaseLayout& l = b.layout;
    j.groupField = grouping_ == "2" ? "bxlx" : grouping_ == "3" ? "xxjbz" : nullptr;
    j.needed = {decl.field(l.key).name, decl.field(l.name).name, decl.field(l.caption).name,
                decl.field(l.rowCode).name};
    if (j.groupField) j.needed.push_back(j.groupField);
    for (int v : l.values) j.needed.push_back(decl.field(v).name);
    j.srcPath = model::tableFile(inst_, b.code);
    std::vector<std::string> others;  // every other file the run can't use, each named once
    if (j.groupField) {
      j.names = &naming();
      if (!j.names->failure.empty()) others.push_back(j.names->failure);
    }
    if (fill_ && mode == BaseMode::Transcription) {
      const FillSchools& list = fillSchools();
      others.insert(others.end(), list.failures.begin(), list.failures.end());
      j.schools = b.variant == Variant::Specialty ? &list.allRows : &list.headRows;
      const FillCatalogue& cat = fillCatalogue(b.catalogue);
      if (!cat.failure.empty()) others.push_back(cat.failure);
      static const std::vector<std::string> none;
      auto found = cat.codes.find(b.code);
      j.catalogue = found == cat.codes.end() ? &none : &found->second;
    }
    // The source's header here; its records are read by the work, which reports a failure
    // there. Where the run fails anyway, the source is read whole now, so that its line is
    // the one reading it gives.
    std::string why = checkHeader(inst_, j.srcPath, j.needed);
    if (why.empty() && others.empty()) {
      if (!departments_) departments_.emplace(inst_, codes_.departments, codes_.codeWidth);
      j.go = true;
      return;
    }
    if (why.empty() || inst_.io().exists(j.srcPath)) openChecked(inst_, j.srcPath, j.needed, why);
    if (!why.empty()) others.insert(others.begin(), why);
    for (const std::string& f : others) j.lines.push_back(f + j.ending);
  }

  void work(Job& j) {
    if (!j.go) return;
    try {
      form(j);
      // A source changed while it was read gives nothing of what was read from it.
      if (j.src && !j.src->fileUnchanged()) {
        j.lines = {inst_.shown(Error::atPath(j.srcPath, " 在读取时正被其他程序改动，请稍后再试",
                                             Error::Kind::Busy)) +
                   j.ending};
        j.sourceFailed = true;
        j.out.reset();
        j.formError.reset();
      }
    } catch (...) {
      j.escaped = std::current_exception();
    }
    // Unmapping a large source takes milliseconds the table's result need not wait for; the
    // jobs wait for it when they go.
    if (!j.src) return;
    try {
      j.released =
          std::async(std::launch::async, [held = std::move(j.src)]() mutable { held.reset(); });
    } catch (const std::system_error&) {  // no thread to be had: released here
    }
    j.src.reset();
  }

  // Every result table the call will write, found free and made ready before any work: one
  // that another program holds (or that cannot be locked or made) stops the call with its
  // line, beside the lines the planning decided, and nothing is written. The locks are all
  // tried before any table is made anew, so a held one leaves every file as it was.
  bool resultsReady(const std::vector<Job>& jobs) {
    std::vector<std::string> refused(jobs.size());
    bool ready = true;
    for (int pass = 0; pass < 2 && ready; ++pass)
      for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (!jobs[i].go) continue;
        const std::string& table = jobs[i].b->table();
        try {
          if (pass == 0)
            dbf::TableLock tried(model::tableFile(inst_, table), inst_.io());
          else
            results_.prepare(table);
        } catch (const Error& e) {
          refused[i] = inst_.shown(e) + jobs[i].ending;
          ready = false;
        }
      }
    if (ready) return true;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      if (!refused[i].empty())
        add(refused[i]);
      else if (!jobs[i].go)
        for (const std::string& line : jobs[i].lines) add(line);
    }
    return false;
  }

  // The report lines and the result of a job, in batch order.
  void done(Job& j) {
    ctx_.step(j.b->code);
    if (j.escaped) std::rethrow_exception(j.escaped);
    for (const std::string& line : j.lines) add(line);
    if (j.formError) return add(results_.failed(*j.formError, j.ending));
    if (!j.out) return;
    try {
      results_.write(std::move(*j.out), j.b->table(), j.ending);
    } catch (const Error& e) {
      add(results_.failed(e, j.ending));
    }
    j.out.reset();
  }

  // Reads the source, totals it and forms the result in memory.
  void form(Job& j) {
    const BaseTable& b = *j.b;
    const dbf::Structure& decl = model::tableDecl(b.table()).structure;
    const BaseLayout& l = b.layout;
    const BaseMode mode = j.mode;
    const bool filling = j.schools != nullptr;
    const std::size_t w = codes_.codeWidth;
    const std::size_t groupWidth = grouping_ == "3" ? 3 : 2;
    const bool specialty = b.variant == Variant::Specialty;
    auto failed = [&](const std::string& why) {
      j.lines = {why + j.ending};
      j.sourceFailed = true;
    };

    // One pass, in blocks side by side: each row's key and total; with the fill, each row's
    // school numbered too. The source is mapped: the lines are formed from its records.
    std::optional<GroupedPass> onePass;
    std::deque<Block> blocks;  // stable: a pass in them is not moved
    GroupedPass* pass = nullptr;
    std::vector<std::string> passLines;
    Numbering schoolCodes;
    std::vector<std::uint32_t> keyOf, schoolOf;
    std::vector<std::uint8_t>
        formattedOf;  // a transcription's rows whose summed cells are formatted
    try {
      j.src.emplace(dbf::Table::openMapped(j.srcPath, inst_.io(), static_cast<int>(j.helpers)));
      const dbf::Table& s = *j.src;
      if (std::string why = missingField(inst_, j.srcPath, s.structure(), j.needed); !why.empty())
        return failed(why);
      if (mode == BaseMode::Transcription)
        keyOf.assign(s.size(), kNone), formattedOf.assign(s.size(), 0);
      auto start = [&](std::optional<GroupedPass>& p) -> GroupedPass& {
        return p.emplace(s.structure(), decl, l, j.groupField, groupWidth, w, specialty, b.code);
      };
      pass = totalInBlocks(s, j.helpers, start, keyOf,
                           mode == BaseMode::Transcription ? &formattedOf : nullptr, passLines,
                           blocks, onePass);
      if (filling) {
        schoolOf.assign(s.size(), kNone);
        const dbf::Field key = s.structure().field(s.field(decl.field(l.key).name));
        for (std::size_t r = 0; r < s.size(); ++r)
          if (keyOf[r] != kNone)
            schoolOf[r] = schoolCodes.id(s.record(r).substr(static_cast<std::size_t>(key.offset),
                                                            static_cast<std::size_t>(key.width)));
      }
    } catch (const Error& e) {
      return failed(inst_.shown(e));
    }
    const dbf::Table& s = *j.src;
    std::vector<int> from(static_cast<std::size_t>(decl.fieldCount()));
    for (int f = 0; f < decl.fieldCount(); ++f)
      from[static_cast<std::size_t>(f)] = s.findField(decl.field(f).name);
    auto at = [&](int f) { return from[static_cast<std::size_t>(f)]; };
    const int sKey = at(l.key), sCode = at(l.rowCode), sName = at(l.name);
    j.lines = std::move(passLines);
    const std::vector<int>& nums = pass->nums;
    Numbering keys;  // numbered as the pass numbered its totals
    for (std::size_t t = 0; t < pass->totals().size(); ++t) keys.id(pass->totals().key(t));
    const std::vector<dbf::KeyTotal> totals = pass->totals().take();

    // The sum of each value column per total, checked against the column's width.
    std::vector<int> sumAt(l.values.size(), -1);
    for (std::size_t c = 0; c < l.values.size(); ++c)
      for (std::size_t i = 0; i < nums.size(); ++i)
        if (nums[i] == at(l.values[c])) sumAt[c] = static_cast<int>(i);
    std::string cell;
    for (const dbf::KeyTotal& t : totals)
      if (const int c = unfitColumn(decl, l, sumAt, t.sums, cell))
        return j.lines.push_back(b.table() + "->列[" + std::to_string(c) +
                                 "]==>合计值超出字段宽度" + j.ending);

    // The fill: a school's rows of one row code merged into one line, keyed by its school code
    // and row code (text in a number was reported by the pass above).
    const std::size_t codeWidth = static_cast<std::size_t>(pass->rowCode.width);
    Numbering rowCodes;
    std::vector<std::uint32_t> codeOfKey(keys.size());
    for (std::uint32_t k = 0; k < keys.size(); ++k)
      codeOfKey[k] = rowCodes.id(std::string_view(keys[k]).substr(groupWidth));
    std::vector<MergedRows> merged;
    std::optional<PairIndex> own;
    if (filling) {
      own.emplace(schoolCodes.size(), rowCodes.size(), s.size());
      std::vector<std::uint32_t> mergedOf(s.size(), kNone);
      for (std::size_t r = 0; r < s.size(); ++r) {
        if (keyOf[r] == kNone) continue;
        std::uint32_t& m = own->at(schoolOf[r], codeOfKey[keyOf[r]]);
        if (m == kNone) {
          m = static_cast<std::uint32_t>(merged.size());
          merged.push_back({r, 0, {}});
        }
        ++merged[m].count;
        mergedOf[r] = m;
      }
      dbf::Decimal v;
      for (std::size_t r = 0; r < s.size(); ++r) {
        if (mergedOf[r] == kNone || merged[mergedOf[r]].count < 2) continue;
        std::vector<dbf::Decimal>& sums = merged[mergedOf[r]].sums;
        sums.resize(nums.size());
        for (std::size_t i = 0; i < nums.size(); ++i) {
          if (!dbf::Decimal::tryParse(s.raw(r, nums[i]), v)) v = dbf::Decimal();
          sums[i] += v;
        }
      }
    }

    // The report lines of the labels and the stamp wait for the lines to be formed: a merged
    // line too wide for its column is reported alone.
    std::vector<std::string> later;
    // Labels, per subtotal line in key order.
    std::vector<std::string> labels(totals.size());
    for (std::size_t i = 0; i < totals.size(); ++i) {
      const std::string caption(text::trim(s.raw(totals[i].first, at(l.caption))));
      if (!j.names) {
        labels[i] = " " + caption;
        continue;
      }
      const std::string group = totals[i].key.substr(0, groupWidth);
      auto found = j.names->byCode.find(std::string(text::trimRight(group)));
      if (found == j.names->byCode.end())
        later.push_back("错误的编码==》[" + text::toUtf8(group) + " ].");
      labels[i] = " " + (found == j.names->byCode.end() ? std::string() : found->second) +
                  gbk(":") + caption;
    }

    // The school lines, in stored order (the fill's merged lines by their first rows, then its
    // zero lines). A plain transcription's lines are the source's rows that take part, each
    // named by its row number, so that nothing is built per row.
    const bool rowLines = !filling && mode == BaseMode::Transcription;
    auto rowCode = [&](std::size_t r) { return text::cut(s.raw(r, sKey), w); };
    std::vector<Line> lines;
    std::vector<std::string> zeroCodes;
    if (filling) {
      lines.reserve(merged.size());
      for (std::size_t i = 0; i < merged.size(); ++i)
        lines.push_back({text::cut(s.raw(merged[i].first, sKey), w), merged[i].first,
                         keyOf[merged[i].first], static_cast<std::uint32_t>(i), nullptr,
                         Line::Merged});
      for (const std::string& c : *j.catalogue)
        zeroCodes.push_back(text::padRight(text::cut(c, codeWidth), codeWidth));
      const std::size_t keyWidth = static_cast<std::size_t>(s.structure().field(sKey).width);
      for (std::size_t k = 0; k < j.schools->size(); ++k) {
        const FillSchool& school = (*j.schools)[k];
        const std::uint32_t schoolId =
            schoolCodes.find(text::padRight(text::cut(school.xxdm, keyWidth), keyWidth));
        const std::string& group = grouping_ == "2" ? school.bxlx : school.xxjbz;
        for (const std::string& c : zeroCodes) {
          if (own->find(schoolId, rowCodes.find(c)) != kNone) continue;
          std::string key(text::cut(
              grouping_ == "1" ? std::string_view(c) : std::string_view(group), groupWidth));
          key.resize(groupWidth, ' ');
          lines.push_back({text::cut(school.xxdm, w), 0, keys.id(key + c),
                           static_cast<std::uint32_t>(k), &c, Line::Zero});
        }
      }
    }

    // The order: keys ascending as bytes; under each the subtotal first, then the schools by
    // code, ties in stored order. The keys are few: the lines are placed by key as they come
    // and only the schools under one key are sorted, where they are not in order already.
    std::vector<std::uint32_t> byKey(keys.size());
    for (std::uint32_t k = 0; k < keys.size(); ++k) byKey[k] = k;
    std::sort(byKey.begin(), byKey.end(),
              [&](std::uint32_t a, std::uint32_t c) { return keys[a] < keys[c]; });
    std::vector<std::uint32_t> totalOf(keys.size(), kNone);
    for (std::size_t i = 0; i < totals.size(); ++i)
      totalOf[keys.find(totals[i].key)] = static_cast<std::uint32_t>(i);
    std::vector<std::size_t> startOf(keys.size(), 0), countOf(keys.size(), 0);  // by key number
    const std::size_t lineCount = rowLines ? keyOf.size() : lines.size();
    auto keyOfLine = [&](std::size_t i) { return rowLines ? keyOf[i] : lines[i].key; };
    for (std::size_t i = 0; i < lineCount; ++i)
      if (const std::uint32_t k = keyOfLine(i); k != kNone) ++countOf[k];
    std::size_t placedSoFar = 0;
    for (std::uint32_t k : byKey) startOf[k] = placedSoFar, placedSoFar += countOf[k];
    std::vector<std::uint32_t> placed(placedSoFar);
    {
      std::vector<std::size_t> next(startOf);
      for (std::size_t i = 0; i < lineCount; ++i)
        if (const std::uint32_t k = keyOfLine(i); k != kNone)
          placed[next[k]++] = static_cast<std::uint32_t>(i);
    }
    auto before = [&](std::uint32_t a, std::uint32_t c) {
      if (rowLines) {
        if (int d = rowCode(a).compare(rowCode(c))) return d < 0;
        return a < c;
      }
      if (int d = lines[a].code.compare(lines[c].code)) return d < 0;
      return lines[a].row < lines[c].row;
    };

    // The area stamp on every line.
    std::string areaCode, areaName;
    if (const Department* d = stampOf(pass->reference, pass->empty, j.srcPath, later))
      areaCode = d->code, areaName = d->name;

    // Every result line in final order: a subtotal as kTotal and its number, else a line.
    constexpr std::uint32_t kTotal = 0x80000000u;
    // The schools under each key are sorted side by side where there are enough of them.
    runJobs(byKey.size(), placed.size() < kPartLines ? 1 : j.helpers, [&](std::size_t k) {
      const auto first = placed.begin() + static_cast<std::ptrdiff_t>(startOf[byKey[k]]);
      const auto last = first + static_cast<std::ptrdiff_t>(countOf[byKey[k]]);
      if (!std::is_sorted(first, last, before)) std::stable_sort(first, last, before);
    });
    std::vector<std::uint32_t> order;
    order.reserve(totals.size() + placed.size());
    for (std::uint32_t key : byKey) {
      if (totalOf[key] != kNone) order.push_back(kTotal | totalOf[key]);
      const auto first = placed.begin() + static_cast<std::ptrdiff_t>(startOf[key]);
      order.insert(order.end(), first, first + static_cast<std::ptrdiff_t>(countOf[key]));
    }

    // The lines are formed in stretches side by side, each into a table of its own; the result
    // is those tables end to end. A stretch ends at its first line that cannot be formed, and
    // the first such line of all counts, as when the lines are formed one after another.
    std::string zeroRecord;
    try {
      zeroRecord = zeroLine(decl, l, areaCode, areaName);
    } catch (const Error& e) {
      j.lines.insert(j.lines.end(), later.begin(), later.end());
      j.formError = e;
      return;
    }
    auto formPart = [&](Part& p) {
      dbf::Table out = ResultGroup::blank(b.table());
      out.reserve(p.to - p.from);
      RowCopy copy(decl, s, {l.key, l.name, l.caption});
      copy.knownFormatted(nums);  // the pass read the summed cells of every row
      std::string record, fits;
      // A line of sums: the other fields from its first row.
      auto summed = [&](std::size_t row, std::string_view caption,
                        const std::vector<dbf::Decimal>& sums) {
        const std::size_t o =
            *copy.append(out, row, RowCopy::Numbers::Left,
                         {{l.caption, caption}, {l.key, areaCode}, {l.name, areaName}});
        for (std::size_t c = 0; c < l.values.size(); ++c)
          if (at(l.values[c]) >= 0)
            out.setNumber(
                o, l.values[c],
                sumAt[c] >= 0 ? sums[static_cast<std::size_t>(sumAt[c])] : dbf::Decimal());
      };
      for (std::size_t i = p.from; i < p.to && !p.unfit; ++i) {
        if (order[i] & kTotal) {
          const dbf::KeyTotal& t = totals[order[i] & ~kTotal];
          summed(t.first, labels[order[i] & ~kTotal], t.sums);
          continue;
        }
        if (rowLines) {
          const std::size_t row = order[i];
          copy.append(out, row, RowCopy::Numbers::AsRead,
                      {{l.caption, s.raw(row, sName)}, {l.key, areaCode}, {l.name, areaName}},
                      formattedOf[row] != 0);
          continue;
        }
        const Line& line = lines[order[i]];
        if (line.kind == Line::Zero) {
          const FillSchool& school = (*j.schools)[line.index];
          record = zeroRecord;
          if (const int f = decl.find("bxlx"); f >= 0) putText(record, decl.field(f), school.bxlx);
          if (const int f = decl.find("xxjbz"); f >= 0)
            putText(record, decl.field(f), school.xxjbz);
          putText(record, decl.field(l.rowCode), *line.zero);
          putText(record, decl.field(l.caption), school.xxmc);
          out.appendRecord(record);
        } else if (const MergedRows& m = merged[line.index]; m.count > 1) {
          if (unfitColumn(decl, l, sumAt, m.sums, fits))
            p.unfit = true;
          else
            summed(m.first, s.raw(m.first, sName), m.sums);
        } else {
          p.unfit = !copy.append(
              out, m.first, RowCopy::Numbers::Summed,
              {{l.caption, s.raw(m.first, sName)}, {l.key, areaCode}, {l.name, areaName}},
              formattedOf[m.first] != 0);
        }
      }
      p.out.emplace(std::move(out));
    };
    const std::size_t fewest = blockRecords ? blockRecords.load() : kPartLines;
    const std::size_t perPart =
        std::max(fewest, (order.size() + 2 * j.helpers - 1) / (2 * j.helpers));
    std::vector<Part> parts(std::max<std::size_t>(1, (order.size() + perPart - 1) / perPart));
    for (std::size_t k = 0; k < parts.size(); ++k)
      parts[k].from = std::min(order.size(), k * perPart),
      parts[k].to = std::min(order.size(), k * perPart + perPart);
    runJobs(parts.size(), j.helpers, [&](std::size_t k) {
      try {
        formPart(parts[k]);
      } catch (const Error& e) {
        parts[k].error = e;
      } catch (...) {
        parts[k].escaped = std::current_exception();
      }
    });
    std::vector<dbf::Table> out;
    for (Part& p : parts) {
      if (p.escaped) std::rethrow_exception(p.escaped);
      if (p.unfit) {
        const int c = firstUnfitMerged(s, decl, l, nums, sumAt, merged, sKey, sCode);
        return j.lines.push_back(b.table() + "->列[" + std::to_string(c) +
                                 "]==>合计值超出字段宽度" + j.ending);
      }
      j.formError = p.error;
      if (j.formError) break;
      out.push_back(std::move(*p.out));
    }
    j.lines.insert(j.lines.end(), later.begin(), later.end());
    if (!j.formError) j.out.emplace(std::move(out));
  }

  // The naming table of the grouping, read once per call.
  const Names& naming() {
    if (names_) return *names_;
    names_.emplace();
    const bool type = grouping_ == "2";
    const std::string code = type ? "bxlx" : "xxjbz", name = type ? "name1" : "xxjbzname";
    std::optional<dbf::Table> t =
        openChecked(inst_, model::tableFile(inst_, code), {code, name}, names_->failure);
    if (!t) return *names_;
    const int fc = t->field(code), fn = t->field(name);
    t->forEachLive([&](std::size_t r) {
      names_->byCode.try_emplace(std::string(text::trimRight(t->raw(r, fc))),
                                 text::trimmed(t->raw(r, fn)));
    });
    return *names_;
  }

  // The fill's school list and catalogues, read once per call.
  const FillSchools& fillSchools() {
    if (!fillSchools_) fillSchools_.emplace(readFillSchools(inst_));
    return *fillSchools_;
  }
  const FillCatalogue& fillCatalogue(const std::string& name) {
    auto found = catalogues_.find(name);
    if (found == catalogues_.end())
      found = catalogues_.emplace(name, readFillCatalogue(inst_, name)).first;
    return found->second;
  }

  // The department record of the user level's area for the reference school; null, with its
  // line added to `lines`, when the department code table lacks it. The table is read by plan().
  const Department* stampOf(const std::string& reference, bool empty, const fs::path& srcPath,
                            std::vector<std::string>& lines) const {
    const std::string area = codes_.areaOf(reference, depth_);
    const char* const words[] = {"国家级", "省级", family_.prefecture, "县级"};
    const char* word = words[depth_];
    if (const Department* d = departments_->find(area)) return d;
    if (family_.emptyByRows ? empty : reference.compare(0, 2, "  ") == 0)
      lines.push_back(inst_.displayPath(srcPath) + " 表中无数据，不能生成正确表!.");
    else
      lines.push_back(std::string(family_.missingArea) + word + " ]代码及相关信息方可生成正确表!.");
    return nullptr;
  }

  model::RunContext& ctx_;
  const Family& family_;
  bool fill_;
  const model::Installation& inst_;
  const model::CodeScheme& codes_;
  model::UserScope scope_;
  int depth_;  // of the user's office
  std::string grouping_;
  std::optional<Names> names_;
  std::optional<Departments> departments_;
  std::optional<FillSchools> fillSchools_;
  std::map<std::string, FillCatalogue> catalogues_;
  ResultGroup results_;
};

}  // namespace

void setBlockRecords(std::size_t records) { blockRecords = records; }

std::string baseTitleLine(std::string_view code) {
  return std::string(45, ' ') + gbk("gl" + std::string(code) + ".dbf ->迭加、过 录 表 生 成 报 告");
}

std::string baseBatchTitleLine(BaseMode mode) {
  return std::string(45, ' ') +
         gbk(mode == BaseMode::Transcription ? "[基表过录表生成报告]" : "[基表迭加表生成报告]");
}

namespace {

void runOne(model::RunContext& ctx, const Family& family, const BaseTable* b, std::string_view code,
            BaseMode mode, bool fill) {
  if (!b) throw Error("基表 " + std::string(code) + " 没有过录");
  ctx.report().start(baseTitleLine(code).substr(45), 45);
  BaseRuns runs(ctx, family, fill);
  runs.run({b}, mode, false);
  runs.finish();
}

void runAll(model::RunContext& ctx, const Family& family, const std::vector<BaseTable>& all,
            BaseMode mode, bool fill) {
  BaseRuns runs(ctx, family, fill);
  std::vector<const BaseTable*> tables;
  for (const BaseTable& b : all) tables.push_back(&b);
  runs.run(tables, mode, true);
  runs.finish();
}

}  // namespace

void gglzjjal(model::RunContext& ctx, std::string_view code, BaseMode mode) {
  runOne(ctx, kSchool, findBaseTable(code), code, mode, false);
}
void gglzjjalbdm(model::RunContext& ctx, std::string_view code, BaseMode mode) {
  runOne(ctx, kSchool, findBaseTable(code), code, mode, true);
}
void gglzjjalAll(model::RunContext& ctx, BaseMode mode) {
  ctx.report().start(baseBatchTitleLine(mode).substr(45), 45);
  runAll(ctx, kSchool, baseTables(), mode, false);
}
void gglzjjalbdmAll(model::RunContext& ctx, BaseMode mode) {
  ctx.report().start(baseBatchTitleLine(mode).substr(45), 45);
  runAll(ctx, kSchool, baseTables(), mode, true);
}

std::string trainingBatchTitleLine(BaseMode mode) {
  return std::string(30, ' ') + gbk(mode == BaseMode::Transcription
                                        ? "[职业技术培训机构基表过录表生成报告]"
                                        : "[职业技术培训机构基表迭加表生成报告]");
}
void gglzpxjal(model::RunContext& ctx, std::string_view code, BaseMode mode) {
  runOne(ctx, kTraining, findTrainingBaseTable(code), code, mode, false);
}
void gglzpxjalAll(model::RunContext& ctx, BaseMode mode) {
  // An institution runs no table: a blank line and the refusal, once.
  if (runScope(ctx, kTraining.edition).atSchool()) {
    ctx.report().blank();
    ctx.report().addUtf8(kTraining.levelRefusal);
    ctx.saveReport();
    return;
  }
  runAll(ctx, kTraining, trainingBaseTables(), mode, false);
}

}  // namespace velm::transcribe
