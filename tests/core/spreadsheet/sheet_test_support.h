#pragma once
// What the spreadsheet tests share: the cells of a workbook as "<row><col> text", and a fresh
// installation with a folder for workbooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/exchange/fixture.h"
#include "core/fresh_installation.h"
#include "core/spreadsheet/workbook_reader.h"

namespace velm::test {

using spreadsheet::Cell;
using spreadsheet::openWorkbook;
using spreadsheet::Row;
namespace fs = std::filesystem;

// Every cell of the first sheet at or below row `from` (1-based), "8A text".
inline std::vector<std::string> cellsOf(const fs::path& book, std::uint32_t from = 1) {
  auto r = openWorkbook(book);
  r->openSheet(0);
  std::vector<std::string> out;
  Row row;
  while (r->nextRow(row)) {
    if (row.index + 1 < from) continue;
    for (std::size_t c = 0; c < row.cells.size(); ++c)
      if (row.cells[c].kind != Cell::Kind::Empty)
        out.push_back(std::to_string(row.index + 1) + std::string(1, static_cast<char>('A' + c)) +
                      " " + row.cells[c].text);
  }
  return out;
}

// A fresh installation and the folder `out` for workbooks.
struct InstalledTest : ::testing::Test {
  TempDir dir;
  model::Installation inst{dir / "root"};
  fs::path out = dir / "out";

  void SetUp() override {
    installFresh(inst);
    fs::create_directories(out);
  }
  void rows(const char* table, const std::vector<exchange::test::Row>& r) {
    dbf::Table t = model::openTable(inst, table);
    exchange::test::addRows(t, r);
    t.save();
  }
};

}  // namespace velm::test
