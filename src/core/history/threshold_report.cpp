/*
 * Writes the comparison of both years as a report: title, unreadable figure cells, counts, then
 * the sections. The layout and the merge use the descriptor of one name, so the figure indexes in
 * the rules fit the merged schools. Thresholds come from a table and decide which sections are
 * written. Lines are gathered per section during a single pass over the schools and added to the
 * report afterwards, in layout order.
 */
#include "core/history/threshold_report.h"

#include <map>

#include "core/base/text.h"
#include "core/history/merge.h"
#include "core/history/rate.h"
#include "core/history/sections.h"
#include "core/model/structures.h"

namespace velm::history {
namespace {

using dbf::Decimal;

// The thresholds of flag2's first record by field name; none (all 0) without a record.
std::map<std::string, std::int64_t> thresholds(model::RunContext& ctx) {
  std::map<std::string, std::int64_t> out;
  const dbf::Table* t = ctx.sources().table("flag2");
  if (!t) return out;
  const std::vector<std::size_t> live = t->live();
  if (live.empty()) return out;
  for (int i = 0; i < t->structure().fieldCount(); ++i) {
    // A field that holds no number is left out, which the caller treats like 0.
    Decimal v;
    if (Decimal::tryParse(t->raw(live.front(), i), v))
      out[t->structure().field(i).name] = v.toInt();
  }
  return out;
}

}  // namespace

void writeThresholdReport(model::RunContext& ctx, std::string_view descriptor) {
  const ReportLayout& layout = reportLayout(descriptor);
  model::MessageReport& report = ctx.report();
  report.start(layout.title, layout.titleSpaces);
  const std::map<std::string, std::int64_t> limits = thresholds(ctx);
  ctx.step("与上年数据核查");
  const MergeResult m = mergeYears(ctx, mergeDescriptor(descriptor), Format::Two);
  if (m.stopped()) {
    report.add(m.stopLine);
    return;
  }
  // Last year's lines get their folder in front to tell them apart. They are GBK already, so only
  // the prefix is converted.
  for (const MergeResult::NumberLine& l : m.numberLines)
    report.add(l.year == LastYear
                   ? text::fromUtf8(mergeDescriptor(descriptor).folder[LastYear] + "\\") + l.line
                   : l.line);

  report.add(layout.countHeading);
  report.add(layout.rule);
  report.add(layout.countColumns);
  for (const auto& [rule, templ] : layout.countLines) {
    LineValues v;
    v.numbers = true;
    v.c = Decimal::fromInt(countOf(m.counts[ThisYear], rule.count));
    v.h = Decimal::fromInt(countOf(m.counts[LastYear], rule.count));
    report.add(fillLine(templ, v));
  }

  // The sections written, each with its threshold; one pass over the schools fills them all.
  struct Written {
    const ReportSection* section;
    std::int64_t threshold;
    std::vector<std::string> lines;
  };
  std::vector<Written> written;
  for (const ReportSection& s : layout.sections) {
    std::int64_t t = 0;
    if (!s.threshold.empty()) {
      auto it = limits.find(s.threshold);
      t = it == limits.end() ? 0 : it->second;
      // A threshold of 0 switches the whole section off, heading included.
      if (t == 0) continue;
    }
    written.push_back({&s, t, {}});
  }
  for (const MergedSchool& k : m.schools)
    for (Written& w : written) {
      const SectionRule& rule = w.section->rule;
      if (!rule.lists(m, k)) continue;
      // A closed school has blank texts this year, so its code and name come from last year.
      const Year side = rule.condition == Condition::Closed ? LastYear : ThisYear;
      LineValues v;
      v.code = k.code[side];
      v.name = k.name[side];
      if (rule.condition == Condition::Differ) {
        v.textC = rule.sponsor ? k.sponsor[ThisYear] : k.type[ThisYear];
        v.textH = rule.sponsor ? k.sponsor[LastYear] : k.type[LastYear];
      } else if (rule.condition == Condition::Unequal) {
        v.numbers = true;
        v.c = k.figures[ThisYear][static_cast<std::size_t>(rule.figureC)];
        v.h = k.figures[LastYear][static_cast<std::size_t>(rule.figureH)];
      } else if (rule.condition == Condition::Compare) {
        const std::size_t p = static_cast<std::size_t>(rule.figureC);
        const YearComparison y = compareYears(k.figures[ThisYear][p], k.figures[LastYear][p]);
        // With c = 0, h = 40 and a threshold of 50, the zero is taken as 1 and the difference is
        // -39; 3900 >= 2000, so the school is listed with 1, 40 and a rate of -98 (-97.5 rounded
        // away from zero).
        if (!y.reaches(w.threshold)) continue;
        v.numbers = true;
        v.c = y.thisYear;
        v.h = y.lastYear;
        v.rate = y.rate(0);
      }
      w.lines.push_back(fillLine(w.section->line, v));
    }
  // A section that listed no school still gets its rule line and heading.
  for (const Written& w : written) {
    report.add(layout.rule);
    LineValues h;
    h.threshold = w.threshold;
    report.add(fillLine(w.section->heading, h));
    for (const std::string& l : w.lines) report.add(l);
  }
  report.add(layout.rule);
  report.blank();
}

}  // namespace velm::history
