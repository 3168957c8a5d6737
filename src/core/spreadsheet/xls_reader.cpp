// .xls workbooks (BIFF5/7 and BIFF8) through FreeXL, which decodes text by the workbook's own
// code page (936 for GBK workbooks) into UTF-8.
#include <freexl.h>

#include <charconv>

#include "core/base/error.h"
#include "core/spreadsheet/workbook_reader.h"

namespace velm::spreadsheet {

namespace {

std::string numberText(double v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

class XlsReader : public WorkbookReader {
 public:
  explicit XlsReader(const fs::path& path) : path_(path) {
    if (freexl_open(path.c_str(), &handle_) != FREEXL_OK) {
      if (handle_) freexl_close(handle_);
      handle_ = nullptr;
      throw Error::atPath(path, " 不是可读的工作簿文件", Error::Kind::Malformed);
    }
    unsigned int count = 0;
    if (freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) bad();
    for (unsigned short i = 0; i < count; ++i) {
      const char* name = nullptr;
      if (freexl_get_worksheet_name(handle_, i, &name) != FREEXL_OK) bad();
      names_.emplace_back(name ? name : "");
    }
  }
  ~XlsReader() override {
    if (handle_) freexl_close(handle_);
  }

  std::size_t sheetCount() const override { return names_.size(); }
  std::string sheetName(std::size_t sheet) const override { return names_.at(sheet); }

  void openSheet(std::size_t sheet) override {
    if (sheet >= names_.size() || freexl_select_active_worksheet(handle_, static_cast<unsigned short>(sheet)) != FREEXL_OK)
      bad();
    if (freexl_worksheet_dimensions(handle_, &rows_, &cols_) != FREEXL_OK) bad();
    next_ = 0;
  }

  bool nextRow(Row& row) override {
    while (next_ < rows_) {
      unsigned int r = next_++;
      row.index = r;
      row.cells.assign(cols_, Cell{});
      std::size_t used = 0;
      for (unsigned short c = 0; c < cols_; ++c) {
        FreeXL_CellValue v;
        if (freexl_get_cell_value(handle_, r, c, &v) != FREEXL_OK) bad();
        Cell& cell = row.cells[c];
        switch (v.type) {
          case FREEXL_CELL_INT:
            cell.kind = Cell::Kind::Number;
            cell.number = v.value.int_value;
            cell.text = std::to_string(v.value.int_value);
            break;
          case FREEXL_CELL_DOUBLE:
            cell.kind = Cell::Kind::Number;
            cell.number = v.value.double_value;
            cell.text = numberText(v.value.double_value);
            break;
          case FREEXL_CELL_TEXT:
          case FREEXL_CELL_SST_TEXT:
          case FREEXL_CELL_DATE:
          case FREEXL_CELL_DATETIME:
          case FREEXL_CELL_TIME:
            cell.kind = Cell::Kind::Text;
            cell.text = v.value.text_value ? v.value.text_value : "";
            break;
          default:
            continue;
        }
        used = c + 1u;
      }
      if (used == 0) continue;
      row.cells.resize(used);
      return true;
    }
    return false;
  }

 private:
  [[noreturn]] void bad() const { throw Error::atPath(path_, " 不是可读的工作簿文件", Error::Kind::Malformed); }

  fs::path path_;
  const void* handle_ = nullptr;
  std::vector<std::string> names_;
  unsigned int rows_ = 0;
  unsigned short cols_ = 0;
  unsigned int next_ = 0;
};

}  // namespace

std::unique_ptr<WorkbookReader> openXls(const fs::path& path) { return std::make_unique<XlsReader>(path); }

}  // namespace velm::spreadsheet
