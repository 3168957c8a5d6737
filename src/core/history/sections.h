#pragma once
// The sections of the year-on-year listing and report, as data (data/history/listing-<name>.txt
// and report-<name>.txt): which schools each lists and what it shows of them. Both are filled
// in one pass over the merged schools, one buffer per section.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/dbf/decimal.h"
#include "core/history/merge.h"

namespace velm::history {

enum class Condition { Count, New, Closed, Differ, Unequal, Compare, Text };

struct SectionRule {
  Condition condition = Condition::Count;
  int count = -1;                  // Count: the type's index, -1 units, -2 schools
  bool sponsor = false;            // Differ: the sponsor, else the type
  int figureC = -1, figureH = -1;  // Unequal: c of one pair against h of another; Compare: one pair
  int decimals = 0;                // Compare in the listing: decimals of 上年 and 本年
  bool nameAsContent = false;  // New, Closed in the listing: the name in 内容, not the row's text
  // Whether the section lists a school (Count lists none).
  bool lists(const MergeResult& m, const MergedSchool& s) const;
  // The same for a school present in either year or not, as MergeResult::present() tells.
  bool lists(const MergedSchool& s, bool now, bool before) const;
};

struct ListingRow {
  int number = 0;
  SectionRule rule;
  std::string text;                // GBK
  std::string lastYear, thisYear;  // GBK literals of New and Closed
};

struct ReportSection {
  SectionRule rule;
  std::string threshold;  // the thresholds' field gating the section; empty: always written
  std::string heading;    // GBK template
  std::string line;       // GBK template
};

struct ReportLayout {
  int titleSpaces = 0;
  std::string title;  // GBK
  std::string rule;   // GBK, the whole rule line
  std::string countHeading, countColumns;
  std::vector<std::pair<SectionRule, std::string>> countLines;
  std::vector<ReportSection> sections;
};

std::vector<ListingRow> parseListing(std::string_view text, const std::string& file,
                                     const MergeDescriptor& d);
ReportLayout parseReport(std::string_view text, const std::string& file, const MergeDescriptor& d);
// The shipped data/history/listing-<name>.txt and report-<name>.txt over the merge descriptor
// of the same name.
const std::vector<ListingRow>& listingRows(std::string_view name);
const ReportLayout& reportLayout(std::string_view name);

// The values a line template can show; a placeholder {x} or {x:W} or {x:W.D}.
struct LineValues {
  std::string code, name;    // GBK
  std::string textC, textH;  // GBK; used when the numbers are not set
  bool numbers = false;
  dbf::Decimal c, h, rate;
  std::int64_t threshold = 0;
};
std::string fillLine(std::string_view templ, const LineValues& v);

// A count of the merge by the rule (units, schools or one type).
std::int64_t countOf(const TypeCounts& c, int count);

}  // namespace velm::history
