#include "core/history/listing.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "core/base/error.h"
#include "core/base/jobs.h"
#include "core/base/text.h"
#include "core/base/workers.h"
#include "core/dbf/lock.h"
#include "core/history/merge.h"
#include "core/history/rate.h"
#include "core/history/sections.h"
#include "core/model/source_tables.h"
#include "core/model/structures.h"
#include "core/transcribe/row_copy.h"

namespace velm::history {
namespace {

using dbf::Decimal;

// Right-aligned in `width`, rounded half away from zero; whole when it is wider.
std::string shown(Decimal v, int width, int decimals) {
  std::string out;
  return v.format(width, decimals, out) ? out : v.toString(decimals);
}

// The listing of schools names its code and name 学校…, the listing of county units 县区….
int either(const dbf::Table& t, const char* school, const char* unit) {
  const int f = t.findField(text::fromUtf8(school));
  return f >= 0 ? f : t.field(text::fromUtf8(unit));
}

struct ListingFields {
  int number, code, name, content, last, now, difference, rate;
  explicit ListingFields(const dbf::Table& t)
      : number(t.field(text::fromUtf8("编号"))),
        code(either(t, "学校代码", "县区代码")),
        name(either(t, "学校名称", "县区名称")),
        content(t.field(text::fromUtf8("内容"))),
        last(t.field(text::fromUtf8("上年"))),
        now(t.field(text::fromUtf8("本年"))),
        difference(t.field(text::fromUtf8("差"))),
        rate(t.field(text::fromUtf8("增长率"))) {}
};

// One record of the listing formed in memory and appended whole, each cell as the table's own
// setters write it: a listing of a country is hundreds of thousands of rows.
class ListingRecord {
 public:
  explicit ListingRecord(const dbf::Structure& s) : s_(s) {}
  void start(std::string_view section) { rec_.assign(section); }
  void text(int field, std::string_view gbk) { transcribe::putText(rec_, s_.field(field), gbk); }
  void blank(int field) { transcribe::putText(rec_, s_.field(field), {}); }
  // Whether the value fits its numeric field (and was written).
  bool number(int field, const Decimal& v) {
    const dbf::Field& fd = s_.field(field);
    if (!v.format(fd.width, fd.decimals, cell_)) return false;
    std::memcpy(rec_.data() + fd.offset, cell_.data(), cell_.size());
    return true;
  }
  void append(dbf::Table& out) const { out.appendRecord(rec_); }

 private:
  const dbf::Structure& s_;
  std::string rec_, cell_;
};

// The rows of a stretch of the listing in a table of their own, so that stretches are formed
// side by side and saved end to end. A value wider than its field is left blank with a line,
// kept here until the stretches meet.
class ListingPart {
 public:
  ListingPart(const dbf::Structure& s, const ListingFields& f)
      : f_(f),
        part_(s),
        first_(s),
        rec_(part_.structure()),
        decimals_{s.field(f.difference).decimals, s.field(f.rate).decimals} {
    first_.appendBlank();
  }

  dbf::Table& table() { return part_; }
  std::vector<std::string>& tooWide() { return tooWide_; }

  // The rows of a section start from one record holding its number and text.
  void start(int number, const std::string& content) {
    if (number != firstNumber_ || content != firstContent_) {
      first_.setBlank(0, f_.number);
      if (number) first_.setNumber(0, f_.number, Decimal::fromInt(number));
      first_.setText(0, f_.content, content);
      firstContent_ = content, firstNumber_ = number;
    }
    rec_.start(first_.record(0));
  }
  void row(int number, const std::string& content) {
    lines(number, content, [](ListingRecord&) {});
  }
  // A row whose text may be wider than 内容: the text goes on in the rows after it, cut between
  // characters, each row with the same number and the cells `fill` puts in.
  template <typename Fill>
  void lines(int number, const std::string& content, Fill&& fill) {
    const std::size_t width = static_cast<std::size_t>(part_.structure().field(f_.content).width);
    std::string_view rest = content;
    do {
      std::string_view piece = text::cut(rest, width);
      if (piece.empty())
        piece = rest;  // a field too narrow for one character: left to the cell's own cut
      start(number, std::string(piece));
      fill(rec_);
      rec_.append(part_);
      rest.remove_prefix(piece.size());
    } while (!rest.empty());
  }
  ListingRecord& record() { return rec_; }

  // A section's one row of counts.
  void counts(const ListingRow& lr, const MergeResult& m) {
    start(lr.number, lr.text);
    rec_.text(f_.last, shown(Decimal::fromInt(countOf(m.counts[LastYear], lr.rule.count)), 10, 0));
    rec_.text(f_.now, shown(Decimal::fromInt(countOf(m.counts[ThisYear], lr.rule.count)), 10, 0));
    rec_.append(part_);
  }

  // A school's row of a section.
  void school(const ListingRow& lr, const MergedSchool& k) {
    const SectionRule& rule = lr.rule;
    const Year side = rule.condition == Condition::Closed ? LastYear : ThisYear;
    start(lr.number, rule.nameAsContent ? k.name[side] : lr.text);
    rec_.text(f_.code, k.code[side]);
    if (!rule.nameAsContent) rec_.text(f_.name, k.name[side]);
    switch (rule.condition) {
      case Condition::New:
      case Condition::Closed:
        rec_.text(f_.last, lr.lastYear);
        rec_.text(f_.now, lr.thisYear);
        break;
      case Condition::Differ:
        rec_.text(f_.last, rule.sponsor ? k.sponsor[LastYear] : k.type[LastYear]);
        rec_.text(f_.now, rule.sponsor ? k.sponsor[ThisYear] : k.type[ThisYear]);
        break;
      case Condition::Unequal:
        rec_.text(f_.last,
                  shown(k.figures[LastYear][static_cast<std::size_t>(rule.figureH)], 10, 0));
        rec_.text(f_.now,
                  shown(k.figures[ThisYear][static_cast<std::size_t>(rule.figureC)], 10, 0));
        break;
      case Condition::Compare: {
        const std::size_t p = static_cast<std::size_t>(rule.figureC);
        const YearComparison y = compareYears(k.figures[ThisYear][p], k.figures[LastYear][p]);
        const int width = rule.decimals ? 12 : 10;
        put(f_.last, y.lastYear, width, rule.decimals);
        put(f_.now, y.thisYear, width, rule.decimals);
        bool fits;
        try {
          // The difference of the two figures as shown, so 上年 + 差 gives 本年 at their decimals.
          const Decimal shownDifference =
              y.thisYear.rescaled(shownDecimals(f_.now, rule.decimals)) -
              y.lastYear.rescaled(shownDecimals(f_.last, rule.decimals));
          fits = rec_.number(f_.difference, shownDifference.rescaled(decimals_[0])) &&
                 rec_.number(f_.rate, y.rate(decimals_[1]));
        } catch (const Error&) {
          fits = false;
        }
        if (!fits) {
          rec_.blank(f_.difference);
          rec_.blank(f_.rate);
          tooWide_.push_back(text::fromUtf8("学校(") + k.code[ThisYear] + text::fromUtf8(")->") +
                             lr.text + text::fromUtf8("==>增长率超出字段宽度,未写入"));
        }
        break;
      }
      case Condition::Count:
      case Condition::Text:
        break;
    }
    rec_.append(part_);
  }

 private:
  // The decimals 上年 or 本年 is shown at: its field's where it is a number field, else the rule's.
  int shownDecimals(int field, int decimals) const {
    const dbf::Field& fd = part_.structure().field(field);
    return fd.type == 'N' ? fd.decimals : decimals;
  }
  // 上年 and 本年 as text where the listing keeps them as text, else as numbers of the field.
  void put(int field, const Decimal& v, int width, int decimals) {
    const dbf::Field& fd = part_.structure().field(field);
    if (fd.type != 'N')
      rec_.text(field, shown(v, width, decimals));
    else if (const Decimal n = v.rescaled(fd.decimals); !rec_.number(field, n)) {
      // Refused in the table's own words, as setNumber refuses a value wider than its field.
      dbf::Table probe(part_.structure());
      probe.setNumber(probe.appendBlank(), field, n);
    }
  }

  const ListingFields& f_;
  dbf::Table part_;
  dbf::Table first_;
  ListingRecord rec_;
  std::string firstContent_;
  int firstNumber_ = -1;
  const int decimals_[2];
  std::vector<std::string> tooWide_;
};

// A row of the listing: a section's own row (school npos) or one of the schools it lists.
struct ListingItem {
  std::size_t section, school;
};
constexpr std::size_t kOwnRow = static_cast<std::size_t>(-1);

}  // namespace

void writeListing(model::RunContext& ctx, std::string_view descriptor, std::string_view table) {
  const model::Installation& inst = ctx.installation();
  // The listing is filled anew: its old rows are never read, only its header.
  const std::filesystem::path path = model::tableFile(inst, table);
  if (!inst.io().exists(path)) throw Error(model::missingLine(inst, path));
  dbf::Table out = dbf::Table::openEmpty(path, dbf::TableLock(path, inst.io()), inst.io());
  const ListingFields f(out);
  std::vector<dbf::Table> parts;
  // The listing's header and lock, then its rows in parts.
  auto save = [&] {
    parts.insert(parts.begin(), std::move(out));
    ctx.writes().add(std::move(parts), path);
    ctx.commitWrites();
  };
  const MergeDescriptor& d = mergeDescriptor(descriptor);
  ctx.step("与上年数据核查");
  MergeResult m = mergeYears(ctx, d, Format::One);
  ListingPart last(out.structure(), f);
  if (m.stopped()) {
    last.row(0, m.stopLine);
    parts.push_back(std::move(last.table()));
    save();
    return;
  }
  const std::vector<ListingRow>& rows = listingRows(descriptor);
  // One pass over the schools into one list per section, then the rows in listing order.
  std::vector<std::vector<std::size_t>> listed(rows.size());
  for (std::size_t s = 0; s < m.schools.size(); ++s) {
    const bool now = m.present(m.schools[s], ThisYear), before = m.present(m.schools[s], LastYear);
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].rule.lists(m.schools[s], now, before)) listed[i].push_back(s);
  }
  std::vector<ListingItem> items;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Condition c = rows[i].rule.condition;
    if (c == Condition::Text || c == Condition::Count)
      items.push_back({i, kOwnRow});
    else
      for (std::size_t s : listed[i]) items.push_back({i, s});
  }
  // Stretches of rows formed side by side; a row refused stops the listing with the first
  // refusal in listing order, as forming them in turn would.
  const std::size_t workers = static_cast<std::size_t>(workerCount(0));
  const std::size_t stretch =
      std::max<std::size_t>(1024, (items.size() + 4 * workers - 1) / (4 * workers));
  const std::size_t stretches = (items.size() + stretch - 1) / stretch;
  std::vector<std::optional<ListingPart>> formed(stretches);
  std::vector<std::exception_ptr> refused(stretches);
  runJobs(stretches, workers, [&](std::size_t k) {
    try {
      ListingPart& part = formed[k].emplace(out.structure(), f);
      const std::size_t from = k * stretch, to = std::min(items.size(), from + stretch);
      part.table().reserve(to - from);
      for (std::size_t it = from; it < to; ++it) {
        const ListingRow& lr = rows[items[it].section];
        if (items[it].school != kOwnRow)
          part.school(lr, m.schools[items[it].school]);
        else if (lr.rule.condition == Condition::Count)
          part.counts(lr, m);
        else
          part.row(lr.number, lr.text);
      }
    } catch (...) {
      refused[k] = std::current_exception();
    }
  });
  for (const std::exception_ptr& e : refused)
    if (e) std::rethrow_exception(e);
  // A cell that held no number: its line, "非数值" under the year of its table; then the lines
  // of values too wide.
  for (const MergeResult::NumberLine& l : m.numberLines)
    last.lines(0, l.line, [&](ListingRecord& r) {
      r.text(l.year == LastYear ? f.last : f.now, text::fromUtf8("非数值"));
    });
  for (std::optional<ListingPart>& part : formed) {
    for (const std::string& l : part->tooWide()) last.row(0, l);
    parts.push_back(std::move(part->table()));
  }
  parts.push_back(std::move(last.table()));
  // What the rows were formed from is freed on a helper thread while the listing is written.
  letGoOnHelper(
      std::make_tuple(std::move(m), std::move(listed), std::move(items), std::move(formed)));
  save();
}

}  // namespace velm::history
