#pragma once
// Whether a summary table holds data (data/spreadsheet/emptiness.txt): per table or family, the
// value columns x1..xN looked at in every record. Used by the header export that writes only
// the summary tables with data.
#include <string>
#include <string_view>
#include <vector>

#include "core/dbf/table.h"

namespace velm::spreadsheet {

struct EmptinessRule {
  std::string code;     // a table code, or a prefix
  bool prefix = false;  // matches every code beginning with `code`
  int lastColumn = 0;   // x1 .. x<lastColumn>
};

const std::vector<EmptinessRule>& emptinessRules();
// The rule of a table code, or null (such a table is never empty).
const EmptinessRule* emptinessRule(std::string_view code);

// True when no record of the table holds a non-zero value in its rule's columns; a table without
// records is empty. A rule's column the table lacks counts as zero.
bool holdsNoData(const dbf::Table& t, const EmptinessRule& rule);

}  // namespace velm::spreadsheet
