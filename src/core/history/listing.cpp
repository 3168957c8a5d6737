#include "core/history/listing.h"

#include <cstring>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/history/merge.h"
#include "core/history/rate.h"
#include "core/history/sections.h"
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
      : number(t.field(text::fromUtf8("编号"))), code(either(t, "学校代码", "县区代码")),
        name(either(t, "学校名称", "县区名称")), content(t.field(text::fromUtf8("内容"))),
        last(t.field(text::fromUtf8("上年"))), now(t.field(text::fromUtf8("本年"))),
        difference(t.field(text::fromUtf8("差"))), rate(t.field(text::fromUtf8("增长率"))) {}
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

}  // namespace

void writeListing(model::RunContext& ctx, std::string_view descriptor, std::string_view table) {
  const model::Installation& inst = ctx.installation();
  dbf::Table out = model::openTable(inst, table, dbf::OpenMode::Exclusive);
  out.zap();
  const ListingFields f(out);
  ListingRecord rec(out.structure());
  // 上年 and 本年 as text where the listing keeps them as text, else as numbers of the field.
  auto put = [&](int field, const Decimal& v, int width, int decimals) {
    const dbf::Field& fd = out.structure().field(field);
    if (fd.type != 'N') rec.text(field, shown(v, width, decimals));
    else if (const Decimal n = v.rescaled(fd.decimals); !rec.number(field, n)) {
      // Refused in the table's own words, as setNumber refuses a value wider than its field.
      dbf::Table probe(out.structure());
      probe.setNumber(probe.appendBlank(), field, n);
    }
  };
  // The rows of one section start from one record holding its number and text.
  dbf::Table first(out.structure());
  first.appendBlank();
  std::string firstContent;
  int firstNumber = -1;
  auto start = [&](int number, const std::string& content) {
    if (number != firstNumber || content != firstContent) {
      first.setBlank(0, f.number);
      if (number) first.setNumber(0, f.number, Decimal::fromInt(number));
      first.setText(0, f.content, content);
      firstContent = content, firstNumber = number;
    }
    rec.start(first.record(0));
  };
  auto row = [&](int number, const std::string& content) {
    start(number, content);
    rec.append(out);
  };
  const MergeDescriptor& d = mergeDescriptor(descriptor);
  ctx.step("与上年数据核查");
  const MergeResult m = mergeYears(ctx, d, Format::One);
  if (m.stopped()) {
    row(0, m.stopLine);
    out.save();
    return;
  }
  const std::vector<ListingRow>& rows = listingRows(descriptor);
  // One pass over the schools into one buffer per section.
  std::vector<std::vector<std::size_t>> listed(rows.size());
  for (std::size_t s = 0; s < m.schools.size(); ++s)
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].rule.lists(m, m.schools[s])) listed[i].push_back(s);
  std::size_t count = m.numberLines.size();
  for (std::size_t i = 0; i < rows.size(); ++i) count += rows[i].rule.condition == Condition::Count ? 1 : listed[i].size();
  out.reserve(count);
  const int decimals[2] = {out.structure().field(f.difference).decimals, out.structure().field(f.rate).decimals};
  std::vector<std::string> tooWide;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ListingRow& lr = rows[i];
    const SectionRule& rule = lr.rule;
    if (rule.condition == Condition::Text) {
      row(lr.number, lr.text);
      continue;
    }
    if (rule.condition == Condition::Count) {
      start(lr.number, lr.text);
      rec.text(f.last, shown(Decimal::fromInt(countOf(m.counts[LastYear], rule.count)), 10, 0));
      rec.text(f.now, shown(Decimal::fromInt(countOf(m.counts[ThisYear], rule.count)), 10, 0));
      rec.append(out);
      continue;
    }
    for (std::size_t s : listed[i]) {
      const MergedSchool& k = m.schools[s];
      const Year side = rule.condition == Condition::Closed ? LastYear : ThisYear;
      start(lr.number, rule.nameAsContent ? k.name[side] : lr.text);
      rec.text(f.code, k.code[side]);
      if (!rule.nameAsContent) rec.text(f.name, k.name[side]);
      switch (rule.condition) {
        case Condition::New:
        case Condition::Closed:
          rec.text(f.last, lr.lastYear);
          rec.text(f.now, lr.thisYear);
          break;
        case Condition::Differ:
          rec.text(f.last, rule.sponsor ? k.sponsor[LastYear] : k.type[LastYear]);
          rec.text(f.now, rule.sponsor ? k.sponsor[ThisYear] : k.type[ThisYear]);
          break;
        case Condition::Unequal:
          rec.text(f.last, shown(k.figures[LastYear][static_cast<std::size_t>(rule.figureH)], 10, 0));
          rec.text(f.now, shown(k.figures[ThisYear][static_cast<std::size_t>(rule.figureC)], 10, 0));
          break;
        case Condition::Compare: {
          const std::size_t p = static_cast<std::size_t>(rule.figureC);
          const YearComparison y = compareYears(k.figures[ThisYear][p], k.figures[LastYear][p]);
          const int width = rule.decimals ? 12 : 10;
          put(f.last, y.lastYear, width, rule.decimals);
          put(f.now, y.thisYear, width, rule.decimals);
          // A value wider than its field is left blank with a line, never clipped.
          bool fits;
          try {
            fits = rec.number(f.difference, y.difference.rescaled(decimals[0])) &&
                   rec.number(f.rate, y.rate(decimals[1]));
          } catch (const Error&) {
            fits = false;
          }
          if (!fits) {
            rec.blank(f.difference);
            rec.blank(f.rate);
            tooWide.push_back(text::fromUtf8("学校(") + k.code[ThisYear] + text::fromUtf8(")->") + lr.text +
                              text::fromUtf8("==>增长率超出字段宽度,未写入"));
          }
          break;
        }
        case Condition::Count:
        case Condition::Text: break;
      }
      rec.append(out);
    }
  }
  // A cell that held no number: its line, "非数值" under the year of its table.
  for (const MergeResult::NumberLine& l : m.numberLines) {
    start(0, l.line);
    rec.text(l.year == LastYear ? f.last : f.now, text::fromUtf8("非数值"));
    rec.append(out);
  }
  for (const std::string& l : tooWide) row(0, l);
  out.save();
}

}  // namespace velm::history
