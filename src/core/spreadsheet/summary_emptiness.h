#pragma once
// Whether a summary table holds data (data/spreadsheet/emptiness.txt): per table or family, the
// records read (the first, or every one) and the value columns x1..xN looked at. Used by the
// header export that writes only the summary tables with data.
#include <string>
#include <string_view>
#include <vector>

#include "core/dbf/table.h"

namespace velm::spreadsheet {

struct EmptinessRule {
  std::string code;     // a table code, or a prefix
  bool prefix = false;  // matches every code beginning with `code`
  bool everyRecord = false;
  int lastColumn = 0;   // x1 .. x<lastColumn>
};

const std::vector<EmptinessRule>& emptinessRules();
// The rule of a table code, or null (such a table is never empty).
const EmptinessRule* emptinessRule(std::string_view code);

// True when the table holds no non-zero value where its rule looks; a table without records is
// empty. A rule's column the table lacks counts as zero.
bool holdsNoData(const dbf::Table& t, const EmptinessRule& rule);

}  // namespace velm::spreadsheet
