#pragma once
// Header layouts (data/spreadsheet/layouts.txt): per family and table, the text columns, the
// row of the first record, the fields written from column A and the record rule.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/dbf/structure.h"

namespace velm::spreadsheet {

struct HeaderLayout {
  std::string family;                      // "zjj", "zjz", "glzjj" ...
  std::string table;                       // "zjj21", or "*" for the family's other tables
  std::vector<std::uint16_t> textColumns;  // from 0 (A)
  int startRow = 0;            // from 1; 0: excelh's row for the table, 8 when it has none
  std::vector<int> blockRows;  // first record in blocks: the rows, from 1
  int perRow = 0;              // fields a block row
  bool firstOnly = false;      // first record only (blocks imply it)
  // The card layout whose title and captions a one-record template takes (no form of its own).
  std::string captions;
  // Field items: a name, "a..b" or "a.." (up to the last field).
  std::vector<std::string> fieldItems;

  // The fields written, as positions in `s` (from 0), in column order. Throws velm::Error when
  // an item names no field of the structure.
  std::vector<int> fields(const dbf::Structure& s) const;
  // The row (from 1) and column (from 0) of the i-th written field in a one-record layout.
  std::pair<int, int> blockCell(std::size_t i) const;
};

// The layout of a table in a family: its own line, else the family's "*" line; nullptr when
// the family has neither.
const HeaderLayout* headerLayout(std::string_view family, std::string_view table);
// The family of a table code by its prefix ("zjj21" → "zjj", "glzjz12" → "glzjz").
std::string familyOf(std::string_view table);
// Parses layout lines; `name` names the file in errors. Throws velm::Error.
std::vector<HeaderLayout> parseHeaderLayouts(std::string_view text, const std::string& name);

}  // namespace velm::spreadsheet
