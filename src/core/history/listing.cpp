#include "core/history/listing.h"

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/history/merge.h"
#include "core/history/rate.h"
#include "core/history/sections.h"
#include "core/model/structures.h"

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

}  // namespace

void writeListing(model::RunContext& ctx, std::string_view descriptor, std::string_view table) {
  const model::Installation& inst = ctx.installation();
  dbf::Table out = model::openTable(inst, table, dbf::OpenMode::Exclusive);
  out.zap();
  const ListingFields f(out);
  // 上年 and 本年 as text where the listing keeps them as text, else as numbers of the field.
  auto put = [&](std::size_t r, int field, const Decimal& v, int width, int decimals) {
    const dbf::Field& fd = out.structure().field(field);
    if (fd.type == 'N') out.setNumber(r, field, v.rescaled(fd.decimals));
    else out.setText(r, field, shown(v, width, decimals));
  };
  // The rows of one section start from one record holding its number and text.
  dbf::Table first(out.structure());
  first.appendBlank();
  std::string firstContent;
  int firstNumber = -1;
  auto row = [&](int number, const std::string& content) {
    if (number != firstNumber || content != firstContent) {
      first.setBlank(0, f.number);
      if (number) first.setNumber(0, f.number, Decimal::fromInt(number));
      first.setText(0, f.content, content);
      firstContent = content, firstNumber = number;
    }
    const std::size_t r = out.appendBlank();
    out.setRecord(r, first.record(0));
    return r;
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
  std::vector<std::string> tooWide;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ListingRow& lr = rows[i];
    const SectionRule& rule = lr.rule;
    if (rule.condition == Condition::Text) {
      row(lr.number, lr.text);
      continue;
    }
    if (rule.condition == Condition::Count) {
      const std::size_t r = row(lr.number, lr.text);
      out.setText(r, f.last, shown(Decimal::fromInt(countOf(m.counts[LastYear], rule.count)), 10, 0));
      out.setText(r, f.now, shown(Decimal::fromInt(countOf(m.counts[ThisYear], rule.count)), 10, 0));
      continue;
    }
    for (std::size_t s : listed[i]) {
      const MergedSchool& k = m.schools[s];
      const Year side = rule.condition == Condition::Closed ? LastYear : ThisYear;
      const std::size_t r = row(lr.number, rule.nameAsContent ? k.name[side] : lr.text);
      out.setText(r, f.code, k.code[side]);
      if (!rule.nameAsContent) out.setText(r, f.name, k.name[side]);
      switch (rule.condition) {
        case Condition::New:
        case Condition::Closed:
          out.setText(r, f.last, lr.lastYear);
          out.setText(r, f.now, lr.thisYear);
          break;
        case Condition::Differ:
          out.setText(r, f.last, rule.sponsor ? k.sponsor[LastYear] : k.type[LastYear]);
          out.setText(r, f.now, rule.sponsor ? k.sponsor[ThisYear] : k.type[ThisYear]);
          break;
        case Condition::Unequal:
          out.setText(r, f.last, shown(k.figures[LastYear][static_cast<std::size_t>(rule.figureH)], 10, 0));
          out.setText(r, f.now, shown(k.figures[ThisYear][static_cast<std::size_t>(rule.figureC)], 10, 0));
          break;
        case Condition::Compare: {
          const std::size_t p = static_cast<std::size_t>(rule.figureC);
          const YearComparison y = compareYears(k.figures[ThisYear][p], k.figures[LastYear][p]);
          const int width = rule.decimals ? 12 : 10;
          put(r, f.last, y.lastYear, width, rule.decimals);
          put(r, f.now, y.thisYear, width, rule.decimals);
          // A value wider than its field is left blank with a line, never clipped.
          const int decimals[2] = {out.structure().field(f.difference).decimals, out.structure().field(f.rate).decimals};
          try {
            out.setNumber(r, f.difference, y.difference.rescaled(decimals[0]));
            out.setNumber(r, f.rate, y.rate(decimals[1]));
          } catch (const Error&) {
            out.setBlank(r, f.difference);
            out.setBlank(r, f.rate);
            tooWide.push_back(text::fromUtf8("学校(") + k.code[ThisYear] + text::fromUtf8(")->") + lr.text +
                              text::fromUtf8("==>增长率超出字段宽度,未写入"));
          }
          break;
        }
        case Condition::Count:
        case Condition::Text: break;
      }
    }
  }
  // A cell that held no number: its line, "非数值" under the year of its table.
  for (const MergeResult::NumberLine& l : m.numberLines)
    out.setText(row(0, l.line), l.year == LastYear ? f.last : f.now, text::fromUtf8("非数值"));
  for (const std::string& l : tooWide) row(0, l);
  out.save();
}

}  // namespace velm::history
