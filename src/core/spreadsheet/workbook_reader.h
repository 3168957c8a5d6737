#pragma once
// Reads the cells of a received workbook, sheet by sheet in workbook order and one row at a
// time: .xlsx (Office Open XML) and .xls (Excel 5 to 2003). A workbook is hostile until read:
// a damaged or foreign file is refused with velm::Error, never a crash.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace velm::spreadsheet {

namespace fs = std::filesystem;

struct Cell {
  enum class Kind { Empty, Text, Number };
  Kind kind = Kind::Empty;
  // UTF-8 text, or for a number its decimal digits as stored ("12.5", "1E-3").
  std::string text;
  double number = 0;
};

struct Row {
  std::uint32_t index = 0;  // from 0, as the sheet counts it
  std::vector<Cell> cells;  // column A first; missing cells are Empty
};

class WorkbookReader {
 public:
  virtual ~WorkbookReader() = default;
  virtual std::size_t sheetCount() const = 0;
  virtual std::string sheetName(std::size_t sheet) const = 0;
  // Starts reading a sheet from its first row.
  virtual void openSheet(std::size_t sheet) = 0;
  // The next row of the open sheet that holds a cell; false after its last.
  virtual bool nextRow(Row& row) = 0;
};

// Opens a workbook by what its bytes are (a zip: .xlsx; a compound file: .xls), whatever its
// name says. Throws velm::Error naming the file when it is neither or cannot be read.
std::unique_ptr<WorkbookReader> openWorkbook(const fs::path& path);

std::unique_ptr<WorkbookReader> openXlsx(const fs::path& path);
std::unique_ptr<WorkbookReader> openXls(const fs::path& path);

}  // namespace velm::spreadsheet

namespace velm::spreadsheet {

// The parts of an .xlsx workbook: its sheets in workbook order and its styles (zip entry names).
struct XlsxParts {
  std::vector<std::string> sheets;
  std::string styles;
};
XlsxParts xlsxParts(const fs::path& path);

// The comments property of an .xlsx workbook (docProps/core.xml); empty when it has none or
// the file is no readable .xlsx.
std::string xlsxComment(const fs::path& path);

}  // namespace velm::spreadsheet
