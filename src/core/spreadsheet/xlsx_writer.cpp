/*
 * Builds workbooks through libxlsxwriter in a temporary file, with two ways of spreading records
 * or lines over several sheets on top. Calls that write cells or set up a sheet work on the
 * current sheet, and make "Sheet1" if there is none yet. An error in them is not thrown but
 * remembered in a shared flag. close() finishes the temporary file, then throws if anything failed
 * or hands the file to commitFile. A writer destroyed without close() leaves the target alone.
 */
#include "core/spreadsheet/xlsx_writer.h"

#include <xlsxwriter.h>

#include <unistd.h>

#include <cerrno>

#include "core/base/error.h"
#include "core/spreadsheet/file_commit.h"

namespace velm::spreadsheet {

struct XlsxWriter::Impl {
  // Borrowed and first used in close(), so the caller's Io must outlive the writer.
  dbf::Io* io = nullptr;
  fs::path target, temp;
  // Owns the sheets and formats below. Null once close() has run, which is how the destructor
  // knows there is nothing left to drop.
  lxw_workbook* book = nullptr;
  lxw_worksheet* sheet = nullptr;
  lxw_format* textFormat = nullptr;
  lxw_format* headingFormat = nullptr;
  lxw_format* titleFormat = nullptr;
  std::string comment;
  std::string cell;  // a text cell's bytes with their terminating zero, reused from cell to cell
  // Never reset: one refused cell or sheet makes close() throw, however many good cells follow.
  bool failed = false;
};

XlsxWriter::XlsxWriter(fs::path target, dbf::Io& io, bool inMemory)
    : impl_(std::make_unique<Impl>()) {
  impl_->io = &io;
  impl_->target = std::move(target);
  impl_->temp = impl_->target;
  // The process id keeps two processes writing the same target apart: "a.xlsx" in process 412
  // gives "a.xlsx.part-412".
  impl_->temp += ".part-" + std::to_string(::getpid());
  lxw_workbook_options options{};
  options.constant_memory = inMemory ? LXW_FALSE : LXW_TRUE;  // rows go to disk as they are written
  options.tmpdir = nullptr;
  options.use_zip64 = LXW_TRUE;
  impl_->book = workbook_new_opt(impl_->temp.c_str(), &options);
  if (!impl_->book) throw Error(impl_->target.string() + " 无法写入");
  impl_->textFormat = workbook_add_format(impl_->book);
  format_set_num_format(impl_->textFormat, "@");
  impl_->headingFormat = workbook_add_format(impl_->book);
  format_set_align(impl_->headingFormat, LXW_ALIGN_CENTER);
  format_set_align(impl_->headingFormat, LXW_ALIGN_VERTICAL_CENTER);
  format_set_text_wrap(impl_->headingFormat);
  format_set_border(impl_->headingFormat, LXW_BORDER_THIN);
  impl_->titleFormat = workbook_add_format(impl_->book);
  format_set_align(impl_->titleFormat, LXW_ALIGN_CENTER);
  format_set_bold(impl_->titleFormat);
  format_set_font_size(impl_->titleFormat, 16);
}

XlsxWriter::~XlsxWriter() {
  if (impl_->book) {
    // Not closed: drop the half-written file, keep the target.
    workbook_close(impl_->book);
    // The error_code form of remove reports trouble instead of throwing, which a destructor must
    // not do.
    std::error_code ec;
    fs::remove(impl_->temp, ec);
  }
}

void XlsxWriter::addSheet(std::string_view name) {
  impl_->sheet = workbook_add_worksheet(impl_->book, std::string(name).c_str());
  // The library returns null for a name it refuses, such as a duplicate or one over 31 characters.
  if (!impl_->sheet) impl_->failed = true;
}

void XlsxWriter::text(std::uint32_t row, std::uint16_t col, std::string_view utf8) {
  if (!impl_->sheet) addSheet("Sheet1");
  if (!impl_->sheet) return;
  // A string_view need not end in a zero, but the library reads up to one; a zero byte inside the
  // text would cut the cell short there.
  impl_->cell.assign(utf8);  // the library keeps a copy of its own
  if (worksheet_write_string(impl_->sheet, row, col, impl_->cell.c_str(), impl_->textFormat) !=
      LXW_NO_ERROR)
    impl_->failed = true;
}

void XlsxWriter::number(std::uint32_t row, std::uint16_t col, double value) {
  if (!impl_->sheet) addSheet("Sheet1");
  if (!impl_->sheet) return;
  if (worksheet_write_number(impl_->sheet, row, col, value, nullptr) != LXW_NO_ERROR)
    impl_->failed = true;
}

void XlsxWriter::textColumns(std::uint16_t first, std::uint16_t last) {
  if (!impl_->sheet) addSheet("Sheet1");
  if (!impl_->sheet) return;
  if (worksheet_set_column(impl_->sheet, first, last, LXW_DEF_COL_WIDTH, impl_->textFormat) !=
      LXW_NO_ERROR)
    impl_->failed = true;
}

void XlsxWriter::heading(std::uint32_t r1, std::uint16_t c1, std::uint32_t r2, std::uint16_t c2,
                         std::string_view utf8, Style style) {
  if (!impl_->sheet) addSheet("Sheet1");
  if (!impl_->sheet) return;
  lxw_format* f = style == Style::Title ? impl_->titleFormat : impl_->headingFormat;
  const std::string text(utf8);
  // The library refuses to merge a single cell, so (0,0)-(0,0) is written plainly and (0,0)-(0,3)
  // is merged.
  lxw_error e = r1 == r2 && c1 == c2
                    ? worksheet_write_string(impl_->sheet, r1, c1, text.c_str(), f)
                    : worksheet_merge_range(impl_->sheet, r1, c1, r2, c2, text.c_str(), f);
  if (e != LXW_NO_ERROR) impl_->failed = true;
}

void XlsxWriter::columnWidth(std::uint16_t col, double width, bool text) {
  if (!impl_->sheet) addSheet("Sheet1");
  if (impl_->sheet && worksheet_set_column(impl_->sheet, col, col, width,
                                           text ? impl_->textFormat : nullptr) != LXW_NO_ERROR)
    impl_->failed = true;
}

void XlsxWriter::landscapeA4() {
  if (!impl_->sheet) addSheet("Sheet1");
  if (!impl_->sheet) return;
  worksheet_set_landscape(impl_->sheet);
  worksheet_set_paper(impl_->sheet, 9);  // A4
}

void XlsxWriter::rowHeight(std::uint32_t row, double points) {
  if (!impl_->sheet) addSheet("Sheet1");
  if (impl_->sheet && worksheet_set_row(impl_->sheet, row, points, nullptr) != LXW_NO_ERROR)
    impl_->failed = true;
}

void XlsxWriter::printFit(std::uint32_t repeated) {
  if (!impl_->sheet) addSheet("Sheet1");
  if (!impl_->sheet) return;
  worksheet_fit_to_pages(impl_->sheet, 1, 0);
  // Turns a count into a last row index: 3 repeats rows 0 to 2. Zero is skipped because 0 - 1
  // would wrap round to a huge unsigned row.
  if (repeated > 0 && worksheet_repeat_rows(impl_->sheet, 0, repeated - 1) != LXW_NO_ERROR)
    impl_->failed = true;
}

void XlsxWriter::setComment(std::string_view utf8) { impl_->comment = utf8; }

void XlsxWriter::close() {
  lxw_doc_properties props{};
  if (!impl_->comment.empty()) {
    props.comments = const_cast<char*>(impl_->comment.c_str());
    // A fixed date, so that one design always gives the same bytes.
    props.created = 946684800;
    workbook_set_properties(impl_->book, &props);
  }
  // Successful calls do not clear errno, so an old value would otherwise pass for the reason of
  // this failure.
  errno = 0;
  lxw_error e = workbook_close(impl_->book);
  const int err = errno;  // the system's reason when the library could not make its file
  // workbook_close frees the workbook even when it fails. Cleared before the throw below, or the
  // destructor would close it a second time.
  impl_->book = nullptr;
  std::error_code ec;
  if (e != LXW_NO_ERROR || impl_->failed) {
    fs::remove(impl_->temp, ec);
    throw Error::atPath(
        impl_->target,
        " 写入失败：" + (err ? dbf::systemErrorText(err) : std::string(lxw_strerror(e))),
        Error::Kind::Io);
  }
  // Reached only with a complete temporary file, since the library writes it out in
  // workbook_close.
  commitFile(*impl_->io, impl_->temp, impl_->target);
}

namespace {

// Zero or too large means a full sheet: 0 and 2000000 both give 1048576, while 500 stays 500.
std::uint32_t sheetRows(std::uint32_t rowsPerSheet) {
  return rowsPerSheet == 0 || rowsPerSheet > XlsxWriter::kMaxRow + 1 ? XlsxWriter::kMaxRow + 1
                                                                     : rowsPerSheet;
}

}  // namespace

PlainWorkbook::PlainWorkbook(fs::path target, std::vector<std::string> fieldNames,
                             std::uint32_t rowsPerSheet, dbf::Io& io)
    : writer_(std::move(target), io),
      names_(std::move(fieldNames)),
      rowsPerSheet_(sheetRows(rowsPerSheet)) {
  // A sheet holds the field names and at least one record.
  if (rowsPerSheet_ < 2) rowsPerSheet_ = 2;
  // Even a workbook without records gets its field names. The current row is then the names' row,
  // so nextRow() must come before the first record's cells.
  startSheet();
}

void PlainWorkbook::startSheet() {
  writer_.addSheet("Sheet" + std::to_string(++sheets_));
  for (std::size_t c = 0; c < names_.size(); ++c)
    writer_.text(0, static_cast<std::uint16_t>(c), names_[c]);
  row_ = 0;
}

void PlainWorkbook::nextRow() {
  // With 3 rows a sheet, records take rows 1 and 2; the third would land on row 3, so it opens a
  // new sheet and goes to row 1, under the names.
  if (++row_ >= rowsPerSheet_) {
    startSheet();
    row_ = 1;
  }
}

void writeLines(const fs::path& target, std::string_view header,
                const std::vector<std::string>& utf8Lines, std::uint32_t rowsPerSheet,
                dbf::Io& io) {
  rowsPerSheet = sheetRows(rowsPerSheet);
  XlsxWriter w(target, io);
  int sheet = 1;
  w.addSheet("Sheet1");
  w.text(0, 0, header);
  std::uint32_t row = 1;
  for (const std::string& line : utf8Lines) {
    // The header is not repeated, so a new sheet starts at row 0. With 2 rows a sheet, Sheet1
    // holds the header and one line, Sheet2 the next two lines.
    if (row >= rowsPerSheet) {
      w.addSheet("Sheet" + std::to_string(++sheet));
      row = 0;
    }
    w.text(row++, 0, line);
  }
  w.close();
}

}  // namespace velm::spreadsheet
