#include "core/transcribe/county_run.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>

#include "core/base/error.h"
#include "core/base/jobs.h"
#include "core/base/text.h"
#include "core/base/workers.h"
#include "core/dbf/ops.h"
#include "core/dbf/table.h"
#include "core/model/flags.h"
#include "core/model/source_tables.h"
#include "core/model/structures.h"
#include "core/transcribe/checked_table.h"
#include "core/transcribe/departments.h"
#include "core/transcribe/result_group.h"
#include "core/transcribe/row_copy.h"

namespace velm::transcribe {
namespace {

namespace fs = std::filesystem;

const model::CodeScheme& kCodes = model::codeScheme(model::Edition::Training);
const std::size_t kWidth = kCodes.codeWidth;  // unit and area codes

std::string gbk(std::string_view utf8) { return text::fromUtf8(utf8); }
bool isNumeric(char t) { return t == 'N' || t == 'F'; }
std::string code12(std::string_view c) { return text::padRight(text::cut(c, kWidth), kWidth); }

// Appends the area of a code (its first `prefix` characters, then zeros to the code width) to a
// key.
void appendArea(std::string& key, std::string_view code, std::size_t prefix) {
  const std::string_view c = text::cut(code, kWidth);
  const std::size_t n = std::min(c.size(), prefix);
  key.append(c.data(), n);
  key.append(prefix - n, ' ');
  key.append(kWidth - prefix, '0');
}

// Totals keyed by area and row code (in key order) laid out by row code, each code's areas in
// order; `totals` gets one total per row code (key: the row code) summed over them.
std::vector<const dbf::KeyTotal*> byRowCode(const std::vector<dbf::KeyTotal>& byArea,
                                            std::vector<dbf::KeyTotal>& totals, std::size_t sums,
                                            std::size_t workers) {
  // The row codes, few and mostly following each other: each found in a short sorted list,
  // trying the one after the last row's first.
  auto codeOf = [](const dbf::KeyTotal& a) { return std::string_view(a.key).substr(kWidth); };
  std::vector<std::string_view> distinct;
  std::size_t next = 0;
  auto find = [&](std::string_view c) {
    if (next >= distinct.size() || distinct[next] != c)
      next = static_cast<std::size_t>(std::lower_bound(distinct.begin(), distinct.end(), c) -
                                      distinct.begin());
    return next++;
  };
  for (const dbf::KeyTotal& a : byArea) {
    const std::string_view c = codeOf(a);
    const std::size_t at = find(c);
    if (at == distinct.size() || distinct[at] != c)
      distinct.insert(distinct.begin() + static_cast<std::ptrdiff_t>(at), c);
  }
  std::vector<std::size_t> bucket(byArea.size()), start(distinct.size() + 1, 0);
  next = 0;
  for (std::size_t i = 0; i < byArea.size(); ++i) {
    bucket[i] = find(codeOf(byArea[i]));
    ++start[bucket[i] + 1];
  }
  for (std::size_t b = 0; b < distinct.size(); ++b) start[b + 1] += start[b];
  totals.clear();
  for (std::size_t b = 0; b < distinct.size(); ++b)
    totals.push_back({std::string(distinct[b]), 0, {}});
  std::vector<const dbf::KeyTotal*> areas(byArea.size());
  std::vector<std::size_t> at(start.begin(), start.end() - 1);
  for (std::size_t i = 0; i < byArea.size(); ++i) areas[at[bucket[i]]++] = &byArea[i];
  // Each row code's sum on a worker of its own, its areas added in order; a sum that overflows
  // is refused as the one pass would, at the first row code in order.
  std::vector<std::exception_ptr> failed(distinct.size());
  runJobs(distinct.size(), std::min(workers, byArea.size() / 4096 + 1), [&](std::size_t b) {
    try {
      dbf::KeyTotal& t = totals[b];
      for (std::size_t i = start[b]; i < start[b + 1]; ++i) {
        const dbf::KeyTotal& a = *areas[i];
        if (i == start[b]) {
          t.first = a.first;
          t.sums = a.sums;
          continue;
        }
        t.first = std::min(t.first, a.first);
        for (std::size_t k = 0; k < sums; ++k) t.sums[k] += a.sums[k];
      }
    } catch (...) {
      failed[b] = std::current_exception();
    }
  });
  for (const std::exception_ptr& e : failed)
    if (e) std::rethrow_exception(e);
  return areas;
}

// The rows a range of the totals takes at least.
constexpr std::size_t kRangeRows = 4096;

// The totals by area of ranges of rows cut where the area changes, each range totalled and
// sorted on a worker, joined when each range's keys all lie below the next range's (the rows
// stored in area order, as a unit's rows and the units are kept): every key is then one
// range's alone, with its rows added in stored order, so the join is what one pass gives. The
// cells that hold no number are passed to `bad` afterwards, in row order. False, with nothing
// passed to `bad`, where the ranges' keys interleave or a range failed.
template <class KeyOf>
bool joinedByArea(const dbf::Table& s, int sCode, std::size_t prefix, const std::vector<int>& nums,
                  std::size_t workers, const KeyOf& keyOf, const dbf::BadNumber& bad,
                  std::vector<dbf::KeyTotal>& joined) {
  const std::size_t rows = s.size();
  const std::size_t wanted = std::min(4 * workers, rows / kRangeRows);
  auto areaAt = [&](std::size_t r) {
    const std::string_view c = text::cut(s.raw(r, sCode), kWidth);
    return c.substr(0, std::min(c.size(), prefix));
  };
  std::vector<std::size_t> cuts{0};
  for (std::size_t i = 1; i < wanted; ++i) {
    std::size_t r = std::max(cuts.back() + 1, rows * i / wanted);
    while (r < rows && areaAt(r) == areaAt(r - 1)) ++r;
    if (r >= rows) break;
    cuts.push_back(r);
  }
  cuts.push_back(rows);
  const std::size_t ranges = cuts.size() - 1;
  if (ranges < 2) return false;
  struct Range {
    std::vector<dbf::KeyTotal> totals;
    std::vector<std::pair<std::size_t, int>> bad;  // row, field
    bool done = false;
  };
  std::vector<Range> part(ranges);
  runJobs(ranges, workers, [&](std::size_t i) {
    try {
      Range& p = part[i];
      dbf::KeyTotals t(s.structure(), nums);
      std::size_t row = 0;
      const dbf::KeyTotals::BadCell noted = [&](int at) {
        p.bad.emplace_back(row, nums[static_cast<std::size_t>(at)]);
      };
      std::string k;
      for (row = cuts[i]; row < cuts[i + 1]; ++row) {
        if (s.isDeleted(row)) continue;
        keyOf(row, k);
        t.add(k, row, s.record(row).data(), noted);
      }
      p.totals = t.take();
      p.done = true;
    } catch (...) {
      // Left undone: the rows are totalled in one pass.
    }
  });
  std::size_t count = 0;
  const std::string* last = nullptr;
  for (const Range& p : part) {
    if (!p.done || (!bad && !p.bad.empty()))
      return false;  // without `bad` the one pass refuses the cell
    if (p.totals.empty()) continue;
    if (last && !(*last < p.totals.front().key)) return false;
    last = &p.totals.back().key;
    count += p.totals.size();
  }
  joined.clear();
  joined.reserve(count);
  for (Range& p : part) std::move(p.totals.begin(), p.totals.end(), std::back_inserter(joined));
  if (bad)
    for (const Range& p : part)
      for (const auto& b : p.bad) bad(b.first, b.second);
  return true;
}

// Totals by (area, row code) of the source's rows: in ranges on the workers, folded in stored
// order where that gives what one pass gives (KeyTotals::absorb); else in one pass, which passes
// each cell that holds no number to `bad` in row order. By prefecture and by county (prefix 4
// and 6) there are many totals (by county about as many as rows), and a fold into the first
// range's would cost what the ranges save: there the ranges are cut where the area changes and
// joined (joinedByArea).
std::vector<dbf::KeyTotal> totalsByArea(const dbf::Table& s, int sCode, int sBh, std::size_t prefix,
                                        const std::vector<int>& nums, std::size_t workers,
                                        const dbf::BadNumber& bad) {
  auto keyOf = [&](std::size_t r, std::string& k) {
    k.clear();
    appendArea(k, s.raw(r, sCode), prefix);
    k.append(s.raw(r, sBh));
  };
  const std::size_t rows = s.size();
  if (workers > 1 && prefix >= 4 && rows >= 2 * kRangeRows) {
    std::vector<dbf::KeyTotal> joined;
    if (joinedByArea(s, sCode, prefix, nums, workers, keyOf, bad, joined)) return joined;
  }
  const std::size_t ranges =
      workers <= 1 || prefix >= 4 ? 1 : std::min(4 * workers, rows / kRangeRows);
  if (ranges > 1) {
    std::vector<std::optional<dbf::KeyTotals>> part(ranges);
    runJobs(ranges, workers, [&](std::size_t i) {
      try {
        dbf::KeyTotals t(s.structure(), nums);
        const dbf::KeyTotals::BadCell none = [](int) {};  // such a range is not folded
        std::string k;
        for (std::size_t r = rows * i / ranges; r < rows * (i + 1) / ranges; ++r) {
          if (s.isDeleted(r)) continue;
          keyOf(r, k);
          t.add(k, r, s.record(r).data(), none);
        }
        part[i].emplace(std::move(t));
      } catch (...) {
        // Left empty: the rows are totalled in one pass.
      }
    });
    bool folded =
        std::all_of(part.begin(), part.end(), [](const auto& p) { return p.has_value(); });
    for (std::size_t i = 1; i < ranges && folded; ++i)
      folded = part[0]->absorb(*part[i], [](std::size_t r) { return r; });
    if (folded) return part[0]->take();
  }
  return dbf::totalByKey(
      s,
      [&](const dbf::Table&, std::size_t r) {
        std::string k;
        keyOf(r, k);
        return k;
      },
      nums, {}, bad);
}

// Runs a task on a parked helper thread; the future tells when it is done and rethrows its error.
std::future<void> onHelper(std::function<void()> task) {
  auto t = std::make_shared<std::packaged_task<void()>>(std::move(task));
  std::future<void> done = t->get_future();
  startOnHelper([t] { (*t)(); });
  return done;
}

std::string flag(const model::Installation& inst, const char* field) {
  return trimmedFlag(inst, std::string(kCodes.settings).c_str(), field);
}

// Whether a department code is an area of the transcription level, by its digits.
bool ofLevel(std::string_view c, const std::string& gllevel) {
  const std::string_view province = c.substr(0, 2);
  if (province < "11" || province > "65") return false;
  auto zeros = [&](std::size_t from) {
    return c.substr(from).find_first_not_of('0') == std::string_view::npos;
  };
  if (gllevel == "2") return zeros(2);
  if (gllevel == "3") return zeros(4) && c.substr(2, 2) != "00";
  return zeros(6) && c.substr(4, 2) != "00";
}

// One line of the result before it is written.
struct Line {
  enum Kind { Total, Area, Zero } kind;
  std::string_view bh;    // the row code as stored, in a key or the catalogue rows
  std::string_view code;  // distcode: the user's area (totals), the area
  std::size_t index = 0;  // totals[] / areas[] / the department record
  // (bh, code, kind) as three numbers that order as the texts do, where bh has at most three
  // bytes and code twelve (packable()): the bytes zero-padded, each text's length after them.
  std::uint64_t hi = 0, lo = 0;
  std::uint32_t tail = 0;

  static bool packable(std::string_view bh, std::string_view code) {
    return bh.size() <= 3 && code.size() <= kWidth;
  }
  // The bh part of hi, and the code's parts, each found once for lines that share them.
  static std::uint64_t bhBits(std::string_view b) {
    return byte(b, 0) << 56 | byte(b, 1) << 48 | byte(b, 2) << 40 | std::uint64_t{b.size()} << 32;
  }
  struct CodeBits {
    std::uint64_t head = 0, lo = 0;
    std::uint32_t size = 0;
  };
  static CodeBits codeBits(std::string_view c) {
    CodeBits b;
    for (std::size_t at = 0; at < 4; ++at) b.head |= byte(c, at) << (24 - 8 * at);
    for (std::size_t at = 4; at < 12; ++at) b.lo = b.lo << 8 | byte(c, at);
    b.size = static_cast<std::uint32_t>(c.size());
    return b;
  }
  Line(Kind k, std::string_view b, std::string_view c, std::size_t i)
      : kind(k), bh(b), code(c), index(i) {
    if (packable(b, c)) pack(bhBits(b), codeBits(c));
  }
  Line(Kind k, std::string_view b, std::string_view c, std::size_t i, std::uint64_t bhPart,
       const CodeBits& codePart)
      : kind(k), bh(b), code(c), index(i) {
    pack(bhPart, codePart);
  }

 private:
  static std::uint64_t byte(std::string_view t, std::size_t at) {
    return at < t.size() ? static_cast<unsigned char>(t[at]) : 0u;
  }
  void pack(std::uint64_t bhPart, const CodeBits& c) {
    hi = bhPart | c.head;
    lo = c.lo;
    tail = c.size << 1 | (kind == Total ? 0u : 1u);
  }
};

class CountyRuns {
 public:
  explicit CountyRuns(model::RunContext& ctx)
      : ctx_(ctx),
        inst_(ctx.installation()),
        scope_(runScope(ctx, model::Edition::Training)),
        depth_(officeDepth(scope_)),
        gllevel_(flag(inst_, "gllevel")),
        workers_(static_cast<std::size_t>(workerCount(0))),
        results_(inst_) {}
  // Every task handed to a helper is waited for: each refers to this object.
  ~CountyRuns() {
    wait(side_);
    if (departmentsLoad_.valid()) departmentsLoad_.wait();
    for (Out& o : outs_) {
      wait(o.writing);
      wait(o.released);
    }
    // The department table is let go of on a helper: freeing its many small strings took half a
    // millisecond at the end of the call.
    if (departments_) {
      letGoOnHelper(std::move(*departments_));
      departments_.reset();
    }
  }

  // The tables in turn, each into the report in that order. Each table's result is written on a
  // helper while the next is read and totalled; a table after the first is read and totalled
  // side by side with the first (its own lines kept apart until the first's are in).
  void run(const std::vector<std::string>& codes) {
    // What the tables share is loaded before they run: the department table on a helper, beside
    // the reading and totalling of the sources, and the catalogue.
    if (ready()) {
      departmentsLoad_ =
          onHelper([this] { departments_.emplace(inst_, kCodes.departments, kWidth); }).share();
      catalogue_.emplace(
          openChecked(inst_, model::tableFile(inst_, "bhzjjzp"), {"tabcode", "bh"}, catalogueWhy_));
    }
    outs_.resize(codes.size());
    if (codes.size() > 1 && ready())
      side_ = onHelper([this, codes] {
        for (std::size_t i = 1; i < codes.size(); ++i) runTable(codes[i], outs_[i]);
      });
    ctx_.step(codes.front());
    runTable(codes.front(), outs_.front());
    for (std::size_t i = 1; i < codes.size(); ++i) ctx_.step(codes[i]);
    if (side_.valid()) side_.get();
    ctx_.fraction(1.0);
  }

  // Commits the call's tables as one group and saves the report: each table's lines, then the
  // line of its failed write, in table order.
  void finish() {
    model::MessageReport& report = ctx_.report();
    for (Out& o : outs_) {
      if (o.writing.valid()) try {
          o.writing.get();
        } catch (const Error& e) {
          o.add(failed(e, o.ending));
        }
      for (std::string& l : o.lines) report.add(l);
      o.lines.clear();
    }
    if (std::string line = results_.commit(); !line.empty()) report.add(gbk(line));
    ctx_.saveReport();
  }

 private:
  // What one table's run leaves: its report lines (GBK), its result's write and what it let go of.
  struct Out {
    std::vector<std::string> lines;
    std::future<void> writing, released;
    std::string ending;  // of the line naming the table should its write fail
    void add(const std::string& utf8) { lines.push_back(gbk(utf8)); }
  };

  // Whether the user's settings let the tables run at all (else each says why).
  bool ready() const {
    return text::trim(scope_.kind) == "1" &&
           (gllevel_ == "2" || gllevel_ == "3" || gllevel_ == "4") && depth_ >= 0;
  }

  void runTable(const std::string& code, Out& out) {
    const std::string target = "gl" + code, county = "zpfj" + code.substr(3);
    const std::string ending = "，" + target + "过录表未生成!.";
    auto add = [&out](const std::string& utf8) { out.add(utf8); };
    auto fail = [&](const std::string& why) { add(why + ending); };
    if (text::trim(scope_.kind) != "1") return fail("基表类别与本功能不符");
    if (gllevel_ != "2" && gllevel_ != "3" && gllevel_ != "4")
      return add("县级以上行政单位方可作过录表生成");
    if (depth_ < 0) return add("学校级用户没有此功能！");

    // Every file the run reads, before anything changes.
    const dbf::Structure& decl = model::tableDecl(target).structure;
    std::vector<std::string> needed{"distcode", "sxcode", "bhname", "bh"};
    for (int f = 0; f < decl.fieldCount(); ++f)
      if (isNumeric(decl.field(f).type)) needed.push_back(decl.field(f).name);
    const fs::path srcPath = model::tableFile(inst_, county);
    std::vector<std::string> failures;
    std::string why;
    std::optional<dbf::Table> src = openSource(srcPath, needed, why);
    if (!src) failures.push_back(why);
    const std::optional<dbf::Table>& cat = *catalogue_;
    if (!cat) failures.push_back(catalogueWhy_);
    if (!failures.empty()) {
      for (const std::string& f : failures) fail(f);
      return;
    }

    // The result table, ready and lockable before any work.
    try {
      results_.prepare(target);
    } catch (const Error& e) {
      return fail(inst_.shown(e));
    }

    const dbf::Table& s = *src;
    const int sCode = s.field("distcode"), sBh = s.field("bh"), sAttr = s.field("sxcode");
    const std::size_t prefix = gllevel_ == "2" ? 2 : gllevel_ == "3" ? 4 : 6;
    const std::vector<int> nums = dbf::numericFields(s.structure());

    // One pass over the rows in memory: totals by (area, row code), a key the rows mostly come in
    // already (a unit's rows are stored together); they are then laid out by row code, the areas
    // of each in order, and the totals by row code summed from them.
    const std::size_t bhWidth = static_cast<std::size_t>(s.structure().field(sBh).width);
    std::vector<dbf::KeyTotal> byArea =
        totalsByArea(s, sCode, sBh, prefix, nums, workers_, [&](std::size_t r, int f) {
          add(county + "->单位(" + text::toUtf8(text::cut(s.raw(r, sCode), kWidth)) + ")->编号(" +
              text::toUtf8(text::trim(s.raw(r, sBh))) + ")->列[" + std::to_string(column(s, f)) +
              "]==>非数值,按0汇总");
        });
    std::vector<dbf::KeyTotal> totals;
    const std::vector<const dbf::KeyTotal*> areas =
        byRowCode(byArea, totals, nums.size(), workers_);
    auto bhOf = [](const dbf::KeyTotal& a) { return std::string_view(a.key).substr(kWidth); };
    auto areaOfTotal = [](const dbf::KeyTotal& a) {
      return std::string_view(a.key).substr(0, kWidth);
    };
    // Each result field's source, found once: a total, a text copy or a converted copy.
    const int oCode = decl.find("distcode"), oName = decl.find("distname"),
              oAttr = decl.find("sxcode"), oCaption = decl.find("bhname"), oBh = decl.find("bh"),
              oXz = decl.find("xz");
    struct Copy {
      int to, from;
      std::ptrdiff_t sum;  // index into the sums, or -1
    };
    std::vector<Copy> copies;
    std::vector<std::pair<int, std::string>>
        zeros;  // the numeric result fields, each with its zero cell
    for (int f = 0; f < decl.fieldCount(); ++f) {
      if (isNumeric(decl.field(f).type)) {
        std::string zero;  // left empty where zero does not fit: setNumber refuses it then
        if (!dbf::Decimal().format(decl.field(f).width, decl.field(f).decimals, zero)) zero.clear();
        zeros.emplace_back(f, std::move(zero));
      }
      const int sf = s.findField(decl.field(f).name);
      if (sf < 0 || f == oCode || f == oName || f == oAttr || f == oCaption) continue;
      const std::ptrdiff_t i = std::find(nums.begin(), nums.end(), sf) - nums.begin();
      if (isNumeric(decl.field(f).type) && i == static_cast<std::ptrdiff_t>(nums.size())) continue;
      copies.push_back({f, sf, isNumeric(decl.field(f).type) ? i : -1});
    }
    // Every total formatted once, in source field order, refused when it overflows its field;
    // the cells are kept for the write, a line's after another's. at[i] is where total i's cell
    // starts in a line's cells.
    std::vector<int> into(nums.size());
    std::vector<std::size_t> at(nums.size());
    std::size_t cellsWidth = 0;
    for (std::size_t i = 0; i < nums.size(); ++i) {
      into[i] = decl.find(s.structure().field(nums[i]).name);
      at[i] = cellsWidth;
      if (into[i] >= 0) cellsWidth += static_cast<std::size_t>(decl.field(into[i]).width);
    }
    // A zero total (most cells) takes its field's zero cell.
    std::vector<const std::string*> zeroCell(nums.size(), nullptr);
    for (std::size_t i = 0; i < nums.size(); ++i)
      for (const auto& z : zeros)
        if (z.first == into[i] && !z.second.empty()) zeroCell[i] = &z.second;
    // Filled line by line on the workers, each line's cells blank first.
    const std::unique_ptr<char[]> totalCells(new char[totals.size() * cellsWidth]),
        areaCells(new char[areas.size() * cellsWidth]);
    // Formats a line's totals into its cells; the column (from 1) of the first that does not
    // fit, else 0.
    auto format = [&](const dbf::KeyTotal& t, char* cells, std::string& cell) {
      std::memset(cells, ' ', cellsWidth);
      for (std::size_t i = 0; i < nums.size(); ++i) {
        if (into[i] < 0) continue;
        const dbf::Decimal& sum = t.sums[i];
        char* to = cells + at[i];
        if (zeroCell[i] && sum.isZero()) {
          std::memcpy(to, zeroCell[i]->data(), zeroCell[i]->size());
          continue;
        }
        const dbf::Field& f = decl.field(into[i]);
        if (f.decimals == 0 && sum.scale() == 0 &&
            wholeNumber(sum.units(), to, static_cast<std::size_t>(f.width)))
          continue;
        if (!sum.format(f.width, f.decimals, cell)) return column(s, nums[i]);
        std::memcpy(to, cell.data(), cell.size());
      }
      return 0;
    };
    // The totals, then the area lines, in stretches on the workers: the first that does not fit
    // in that order is the one refused. They are formatted from a helper while the lines are
    // laid out here; the lines found meanwhile wait for the verdict (a refusal is the only line).
    const std::size_t cellLines = totals.size() + areas.size();
    const std::size_t stretches =
        std::max<std::size_t>(1, std::min(4 * workers_, cellLines / 1024));
    std::vector<int> unfitIn(stretches, 0);
    std::future<void> formatting = onHelper([&] {
      runJobs(stretches, workers_, [&](std::size_t j) {
        std::string cell;
        for (std::size_t k = cellLines * j / stretches;
             k < cellLines * (j + 1) / stretches && !unfitIn[j]; ++k)
          unfitIn[j] = k < totals.size()
                           ? format(totals[k], totalCells.get() + k * cellsWidth, cell)
                           : format(*areas[k - totals.size()],
                                    areaCells.get() + (k - totals.size()) * cellsWidth, cell);
      });
    });
    const struct Join {
      std::future<void>& f;
      ~Join() {
        if (f.valid()) f.wait();
      }
    } joinFormatting{formatting};
    std::vector<std::string> found;  // the layout's lines (UTF-8)
    auto note = [&found](const std::string& utf8) { found.push_back(utf8); };

    // The areas' names, with a line for each area line whose area the department table lacks.
    const Departments& deps = departments();
    // Each area is looked up once, where its keys lie together.
    std::vector<const Department*> dept(byArea.size(), nullptr);
    for (std::size_t i = 0; i < byArea.size(); ++i)
      dept[i] = i > 0 && areaOfTotal(byArea[i]) == areaOfTotal(byArea[i - 1])
                    ? dept[i - 1]
                    : deps.find(std::string(areaOfTotal(byArea[i])));
    std::vector<std::string_view> names(areas.size());
    for (std::size_t i = 0; i < areas.size(); ++i) {
      if (const Department* d = dept[static_cast<std::size_t>(areas[i] - byArea.data())])
        names[i] = text::trim(d->name);
      else
        note("请在主管代码库中输入[" + text::toUtf8(areaOfTotal(*areas[i])) +
             " ]代码及相关信息方可生成正确表!.");
    }

    // The user's own area: that of the first area line, cut by the user level.
    const Department* own = nullptr;
    std::string ownCode;
    if (areas.empty()) {
      note(inst_.displayPath(srcPath) + " 表中无数据，不能生成正确表!.");
    } else {
      ownCode = kCodes.areaOf(code12(areaOfTotal(*areas.front())), depth_);
      own = deps.find(ownCode);
      const char* const words[] = {"国家级", "省级", "地市级", "县级"};
      const char* word = words[depth_];
      if (!own)
        note(std::string("请在主管代码库中输入[") + word + " ]代码及相关信息方可生成正确表!.");
    }

    // Every line: area lines (in order already), totals (one per row code), and zero lines for the
    // areas of the level inside the user's area under each catalogue row they lack. Each kind
    // comes in (row code, area) order, so the three are merged; a total goes before an area
    // line of the same row code and area.
    std::vector<Line> areaLines, totalLines, zeroLines;
    areaLines.reserve(areas.size());
    // Whether every line's texts fit its numbers, which are then compared instead.
    bool packed = true;
    for (std::size_t i = 0; i < areas.size(); ++i) {
      areaLines.emplace_back(Line::Area, bhOf(*areas[i]), areaOfTotal(*areas[i]), i);
      packed = packed && Line::packable(areaLines.back().bh, areaLines.back().code);
    }
    for (std::size_t i = 0; i < totals.size(); ++i) {
      totalLines.emplace_back(Line::Total, totals[i].key,
                              own ? std::string_view(own->code) : std::string_view(), i);
      packed = packed && Line::packable(totalLines.back().bh, totalLines.back().code);
    }
    auto before = [&packed](const Line& a, const Line& b) {
      if (packed) return a.hi != b.hi ? a.hi < b.hi : a.lo != b.lo ? a.lo < b.lo : a.tail < b.tail;
      if (int c = a.bh.compare(b.bh)) return c < 0;
      if (int c = a.code.compare(b.code)) return c < 0;
      return a.kind == Line::Total && b.kind != Line::Total;
    };
    auto sameArea = [&packed](const Line& a, const Line& b) {
      if (packed) return a.hi == b.hi && a.lo == b.lo && a.tail >> 1 == b.tail >> 1;
      return a.bh == b.bh && a.code == b.code;
    };
    std::vector<std::string> rows;  // the catalogue's row codes, which zero lines point into
    if (own) {
      const std::size_t inside = static_cast<std::size_t>(depth_) * 2;
      const int cTab = cat->field("tabcode"), cBh = cat->field("bh");
      cat->forEachLive([&](std::size_t r) {
        if (text::trim(cat->raw(r, cTab)).substr(0, county.size()) == county)
          rows.push_back(text::padRight(text::cut(cat->raw(r, cBh), bhWidth), bhWidth));
      });
      std::sort(rows.begin(), rows.end());
      rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
      // The level's areas inside the user's area by code, each code's first stored record.
      const std::vector<Department>& all = deps.all();
      std::vector<std::size_t> level;
      for (std::size_t d = 0; d < all.size(); ++d)
        if (ofLevel(all[d].code, gllevel_) &&
            all[d].code.compare(0, inside, ownCode, 0, inside) == 0)
          level.push_back(d);
      std::stable_sort(level.begin(), level.end(),
                       [&](std::size_t a, std::size_t b) { return all[a].code < all[b].code; });
      level.erase(
          std::unique(level.begin(), level.end(),
                      [&](std::size_t a, std::size_t b) { return all[a].code == all[b].code; }),
          level.end());
      for (const std::string& bh : rows)
        for (const std::size_t d : level) packed = packed && Line::packable(bh, all[d].code);
      std::vector<Line::CodeBits> levelBits;
      if (packed)
        for (const std::size_t d : level) levelBits.push_back(Line::codeBits(all[d].code));
      // An area line of the same row code and area leaves no zero line: both run in that order.
      std::size_t next = 0;
      for (const std::string& bh : rows) {
        const std::uint64_t bhPart = packed ? Line::bhBits(bh) : 0;
        for (std::size_t li = 0; li < level.size(); ++li) {
          const std::size_t d = level[li];
          const Line zero = packed ? Line(Line::Zero, bh, all[d].code, d, bhPart, levelBits[li])
                                   : Line(Line::Zero, bh, all[d].code, d);
          while (next < areaLines.size() && before(areaLines[next], zero)) ++next;
          if (next < areaLines.size() && sameArea(areaLines[next], zero)) continue;
          zeroLines.push_back(zero);
        }
      }
    }
    std::vector<Line> others;
    others.reserve(totalLines.size() + zeroLines.size());
    std::merge(totalLines.begin(), totalLines.end(), zeroLines.begin(), zeroLines.end(),
               std::back_inserter(others), before);
    std::vector<Line> lines;
    lines.reserve(areaLines.size() + others.size());
    std::merge(areaLines.begin(), areaLines.end(), others.begin(), others.end(),
               std::back_inserter(lines), before);

    formatting.get();
    const auto firstUnfit =
        std::find_if(unfitIn.begin(), unfitIn.end(), [](int c) { return c != 0; });
    if (firstUnfit != unfitIn.end())
      return add(target + "->列[" + std::to_string(*firstUnfit) + "]==>合计值超出字段宽度" +
                 ending);
    for (const std::string& l : found) add(l);

    try {
      // Each line's record is formed from its bytes; the few fields that need the table's typed
      // setters (another type than text or a summed number) are set on the appended record.
      const auto width = static_cast<std::size_t>(decl.recordLength());
      const std::string blankRecord(width, ' ');
      const int sCaption = s.field("bhname");
      auto totalOf = [&](const Line& line) {
        return line.kind == Line::Total ? &totals[line.index] : areas[line.index];
      };
      auto form = [&](const Line& line, std::string& record) {
        record = blankRecord;
        auto put = [&](int f, std::string_view gbk) { putText(record, decl.field(f), gbk); };
        // A formatted cell fills its field exactly.
        auto putCell = [&](int f, std::string_view cell) {
          std::memcpy(record.data() + decl.field(f).offset, cell.data(), cell.size());
        };
        if (line.kind == Line::Zero) {
          const Department& d = deps.all()[line.index];
          put(oAttr, d.sxcode);
          put(oCaption, text::trim(d.name));
          if (oXz >= 0) put(oXz, d.xz);
          for (const auto& z : zeros)
            if (!z.second.empty()) putCell(z.first, z.second);
        } else {
          const dbf::KeyTotal* t = totalOf(line);
          const std::string_view cells = std::string_view(
              (line.kind == Line::Total ? totalCells : areaCells).get() + line.index * cellsWidth,
              cellsWidth);
          for (const Copy& c : copies) {
            if (c.sum >= 0)
              putCell(c.to, cells.substr(at[static_cast<std::size_t>(c.sum)],
                                         static_cast<std::size_t>(decl.field(c.to).width)));
            else if (decl.field(c.to).type == 'C')
              put(c.to, s.raw(t->first, c.from));
          }
          if (line.kind == Line::Total) {
            put(oCaption, s.raw(t->first, sCaption));
            if (own) {
              put(oName, text::trim(own->name));
              put(oAttr, own->sxcode);
            }
          } else {
            put(oCaption, names[line.index]);
            put(oAttr, s.raw(t->first, sAttr));
          }
        }
        put(oCode, line.code);
        put(oBh, line.bh);
      };
      // Each stretch of lines is a part of the result of its own, formed and appended on a
      // worker; the parts are written end to end. A stretch stops at its first error, so the
      // first error of the first stretch that has one is the one in line order.
      const std::size_t stretches =
          std::max<std::size_t>(1, std::min(4 * workers_, lines.size() / 1024));
      std::vector<dbf::Table> parts;
      for (std::size_t j = 0; j < stretches; ++j) parts.push_back(ResultGroup::blank(target));
      std::vector<std::exception_ptr> errors(stretches);
      const bool zeroUnfit =
          std::any_of(zeros.begin(), zeros.end(), [](const auto& z) { return z.second.empty(); });
      runJobs(stretches, workers_, [&](std::size_t j) {
        try {
          dbf::Table& part = parts[j];
          const std::size_t from = lines.size() * j / stretches,
                            to = lines.size() * (j + 1) / stretches;
          part.reserve(to - from);
          std::string record;
          for (std::size_t i = from; i < to; ++i) {
            const Line& line = lines[i];
            form(line, record);
            const std::size_t o = part.appendRecord(record);
            if (line.kind == Line::Zero && zeroUnfit)  // refused by the table with its own words
              for (const auto& z : zeros)
                if (z.second.empty()) part.setNumber(o, z.first, dbf::Decimal());
            if (line.kind != Line::Zero)
              for (const Copy& c : copies)
                if (c.sum < 0 && decl.field(c.to).type != 'C')
                  part.setFrom(o, c.to, s, totalOf(line)->first, c.from);
          }
        } catch (...) {
          errors[j] = std::current_exception();
        }
      });
      for (const std::exception_ptr& e : errors)
        if (e) std::rethrow_exception(e);
      // Rows another program changed under the run are not taken.
      if (!s.fileUnchanged())
        throw Error::atPath(srcPath, " 在读取时正被其他程序改动，请稍后再试", Error::Kind::Busy);
      // The source and the totals are let go of on a helper (by county the sums are one
      // allocation a unit and row code), the result written on another while the call goes on.
      auto held =
          std::make_shared<Held>(Held{std::move(src), std::move(byArea), std::move(totals)});
      out.released = onHelper([held = std::move(held)]() mutable { held.reset(); });
      out.ending = ending;
      out.writing = onHelper([this,
                              parts = std::make_shared<std::vector<dbf::Table>>(std::move(parts)),
                              target, ending] {
        const std::lock_guard<std::mutex> one(writing_);  // the write set takes one table at a time
        results_.write(std::move(*parts), target, ending);
      });
    } catch (const Error& e) {
      add(failed(e, ending));
    }
  }

  // The source as openChecked opens it, but mapped where the file system allows it (the run only
  // reads its rows); the run checks its stamp before writing.
  std::optional<dbf::Table> openSource(const fs::path& p, const std::vector<std::string>& fields,
                                       std::string& why) {
    if (!inst_.io().exists(p)) {
      why = model::missingLine(inst_, p);
      return std::nullopt;
    }
    try {
      dbf::Table t = dbf::Table::openMapped(p, inst_.io(), static_cast<int>(workers_));
      why = missingField(inst_, p, t.structure(), fields);
      if (why.empty()) return t;
    } catch (const Error& e) {
      why = inst_.shown(e);
    }
    return std::nullopt;
  }
  // The department table, once its load on the helper is done.
  const Departments& departments() const {
    const std::shared_future<void> loaded = departmentsLoad_;  // a copy for each thread
    loaded.get();
    return *departments_;
  }
  std::string failed(const Error& e, const std::string& ending) {
    const std::lock_guard<std::mutex> one(writing_);
    return results_.failed(e, ending);
  }
  static void wait(std::future<void>& f) {
    if (f.valid()) try {
        f.get();
      } catch (...) {
      }
  }
  // What a table's run let go of once its result is written.
  struct Held {
    std::optional<dbf::Table> src;
    std::vector<dbf::KeyTotal> byArea, totals;
  };
  // The value column (from 1) of a numeric source field.
  static int column(const dbf::Table& s, int field) {
    const std::vector<int> nums = dbf::numericFields(s.structure());
    return static_cast<int>(std::find(nums.begin(), nums.end(), field) - nums.begin()) + 1;
  }

  model::RunContext& ctx_;
  const model::Installation& inst_;
  model::UserScope scope_;
  int depth_;  // of the user's office
  std::string gllevel_;
  std::size_t workers_;
  std::optional<Departments> departments_;
  std::shared_future<void> departmentsLoad_;
  std::optional<std::optional<dbf::Table>> catalogue_;
  std::string catalogueWhy_;
  ResultGroup results_;
  std::mutex writing_;  // the result group, written from helpers
  std::vector<Out> outs_;
  std::future<void> side_;  // the tables after the first
};

bool known(std::string_view code) { return code == "zpz21" || code == "zpz31"; }

}  // namespace

std::string countyTitleLine(std::string_view code) {
  return std::string(45, ' ') + gbk("gl" + std::string(code) + ".dbf ->过 录 表 生 成 报 告");
}

void gglzpzal(model::RunContext& ctx, std::string_view code) {
  if (!known(code)) throw Error("综表 " + std::string(code) + " 没有过录");
  ctx.report().start(countyTitleLine(code).substr(45), 45);
  CountyRuns runs(ctx);
  runs.run({std::string(code)});
  runs.finish();
}

void gglzpzalAll(model::RunContext& ctx) {
  CountyRuns runs(ctx);
  runs.run({"zpz21", "zpz31"});
  runs.finish();
}

}  // namespace velm::transcribe
