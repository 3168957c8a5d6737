#pragma once
// The header template of a table (help\bt<tabcode>.xlsx), designed from its form description
// and its header layout: the title, the caption band as merged cells and the column
// designations above the start row (one-record layouts: the captions above the filled cells),
// A4 landscape, the data area empty. Each template carries a mark of the design it was
// written from, so a later start renews our own templates and leaves an office's alone.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/dbf/io.h"

namespace velm::spreadsheet {

namespace fs = std::filesystem;

struct TemplateHeading {
  std::uint32_t r1 = 0, r2 = 0;  // rows from 0
  std::uint16_t c1 = 0, c2 = 0;
  std::string text;  // UTF-8
  bool title = false;
};

struct TemplateDesign {
  std::string table;
  std::vector<TemplateHeading> headings;
  std::vector<double> widths;  // per column, in characters
  std::vector<std::uint16_t> textColumns;
  int startRow =
      8;  // from 1: the row of the first record (one-record layouts: the first filled row)
  // Row heights in points (rows from 0) where a heading needs more than one line, so that a
  // wrapped heading shows whole in print; the heading rows repeat on every printed page.
  std::vector<std::pair<std::uint32_t, double>> rowHeights;
  std::uint32_t headingRows = 0;  // rows repeated at the top of each page
};

// The design of a table's template (the table's own family decides its layout). Throws
// velm::Error for a table without a header layout.
TemplateDesign designTemplate(std::string_view table);
// The row excelh holds for a table whose layout reads it: below the template's headings, 8 at
// the least.
int templateStartRow(std::string_view table);
// The mark written into the workbook's properties: the design's fingerprint.
std::string templateMark(const TemplateDesign& d);
void writeTemplate(const fs::path& target, const TemplateDesign& d, dbf::Io& io = dbf::systemIo());

}  // namespace velm::spreadsheet
