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
  // Invalid: a number cell whose stored value is no number a table can hold ("abc", "1e999").
  enum class Kind { Empty, Text, Number, Invalid };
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

// What a reader may take in for one workbook: its parts as inflated and its texts together
// stay within `bytes` (what the target table can still hold), so a workbook that inflates to
// more is refused early instead of read to its end.
struct ReadLimits {
  std::uint64_t bytes = std::uint64_t{1} << 31;
};

// Opens a workbook by what its bytes are (a zip: .xlsx; a compound file: .xls), whatever its
// name says. Throws velm::Error naming the file when it is neither, is no regular file (a pipe
// is refused before it is opened), cannot be read or holds more than `limits` allow.
std::unique_ptr<WorkbookReader> openWorkbook(const fs::path& path, const ReadLimits& limits = {});

std::unique_ptr<WorkbookReader> openXlsx(const fs::path& path, const ReadLimits& limits = {});
std::unique_ptr<WorkbookReader> openXls(const fs::path& path, const ReadLimits& limits = {});

// The words of a workbook that holds more than its limits allow, after its name.
inline constexpr const char* kTooLargeWords = " 的内容超过该表还能容纳的大小，不能装入";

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
