#pragma once
// Fills a header template: the template is copied part for part, and its first sheet is
// streamed out again with the given rows merged in (the template's own rows kept; where a
// template row and a filled row meet, the filled cells take their columns). Cells in the text
// columns get a text style. The filled rows are asked for one at a time, so memory stays flat
// however many there are.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/dbf/io.h"

namespace velm::spreadsheet {

namespace fs = std::filesystem;

struct FillCell {
  std::uint16_t col = 0;  // from 0
  bool number = false;
  std::string text;  // UTF-8
  double value = 0;
};

// Gives the next row to fill (row from 0, ascending; cells in column order); false at the end.
using FillRows = std::function<bool(std::uint32_t& row, std::vector<FillCell>& cells)>;

// Writes `target` from `templ`. Throws velm::Error naming the template when it cannot be read as
// a workbook, or the target when it cannot be written (the target is then unchanged).
void fillTemplate(const fs::path& templ, const fs::path& target,
                  const std::vector<std::uint16_t>& textColumns, const FillRows& rows,
                  dbf::Io& io = dbf::systemIo());

}  // namespace velm::spreadsheet
