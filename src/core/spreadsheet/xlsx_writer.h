#pragma once
// A small writer of .xlsx workbooks (on libxlsxwriter): sheets of text and number cells. The
// library builds the workbook in a scratch file beside the target; the finished bytes then go
// through the file seam (dbf::Io): written beside the target, flushed and renamed over it, so a
// failed write leaves the old file as it was.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/dbf/io.h"

namespace velm::spreadsheet {

namespace fs = std::filesystem;

class XlsxWriter {
 public:
  // The last row a sheet holds (rows counted from 0).
  static constexpr std::uint32_t kMaxRow = 1048575;

  // Cells go to disk row by row (rows in order, no merges) unless `inMemory`: a small sheet of
  // headings that merges cells.
  explicit XlsxWriter(fs::path target, dbf::Io& io = dbf::systemIo(), bool inMemory = false);
  ~XlsxWriter();
  XlsxWriter(const XlsxWriter&) = delete;
  XlsxWriter& operator=(const XlsxWriter&) = delete;

  // Starts a sheet; later cells go into it. Names are UTF-8.
  void addSheet(std::string_view name);
  // A text cell (UTF-8), written as text whatever it looks like; leading blanks are kept.
  void text(std::uint32_t row, std::uint16_t col, std::string_view utf8);
  // A number cell; zero is written as 0, never left empty.
  void number(std::uint32_t row, std::uint16_t col, double value);
  // Gives whole columns [first, last] of the current sheet the text format "@", so that what a
  // user types there later stays text too. Call before the sheet's first cell.
  void textColumns(std::uint16_t first, std::uint16_t last);
  // Headings (in-memory sheets): a centred, wrapped, framed cell over rows [r1, r2] and columns
  // [c1, c2]; the title, larger and bold, without a frame.
  enum class Style { Heading, Title };
  void heading(std::uint32_t r1, std::uint16_t c1, std::uint32_t r2, std::uint16_t c2,
               std::string_view utf8, Style style = Style::Heading);
  // A column's width in characters, optionally with the text format "@".
  void columnWidth(std::uint16_t col, double width, bool text = false);
  // The sheet prints on A4 landscape.
  void landscapeA4();
  // A row's height in points.
  void rowHeight(std::uint32_t row, double points);
  // The sheet prints one page wide (as many pages down as it needs), its first `repeated` rows
  // at the top of every page.
  void printFit(std::uint32_t repeated);
  // The workbook's comments property: a mark that says who wrote it. A marked workbook carries a
  // fixed creation date, so equal contents give equal bytes.
  void setComment(std::string_view utf8);
  // Writes the workbook and renames it over the target. Throws velm::Error on failure (the
  // target is then unchanged).
  void close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A workbook of records: row 1 of every sheet the field names, then one row a record; past a
// sheet's last row the records go on in the next sheet ("Sheet1", "Sheet2" ...), which starts
// with the field names again.
class PlainWorkbook {
 public:
  PlainWorkbook(fs::path target, std::vector<std::string> fieldNames,
                std::uint32_t rowsPerSheet = XlsxWriter::kMaxRow + 1,
                dbf::Io& io = dbf::systemIo());
  // Starts the next record's row; its cells follow.
  void nextRow();
  void text(std::uint16_t col, std::string_view utf8) { writer_.text(row_, col, utf8); }
  void number(std::uint16_t col, double value) { writer_.number(row_, col, value); }
  void close() { writer_.close(); }

 private:
  void startSheet();

  XlsxWriter writer_;
  std::vector<std::string> names_;
  std::uint32_t rowsPerSheet_;
  std::uint32_t row_ = 0;
  int sheets_ = 0;
};

// Writes lines as a one-column workbook: row 1 the header, then one line a row; past a sheet's
// last row the lines go on in the next sheet ("Sheet1", "Sheet2" ...), from its first row.
// `rowsPerSheet` is the rows a sheet holds (a sheet's full size unless a caller asks fewer).
void writeLines(const fs::path& target, std::string_view header,
                const std::vector<std::string>& utf8Lines,
                std::uint32_t rowsPerSheet = XlsxWriter::kMaxRow + 1,
                dbf::Io& io = dbf::systemIo());

}  // namespace velm::spreadsheet
