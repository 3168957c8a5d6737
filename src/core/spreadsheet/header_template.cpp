/*
 * Builds a table's template in memory and writes it as a workbook. The design joins the table's
 * header layout, its structure and whichever form or card supplies captions; headings and widths
 * come first, because the row heights are computed from both. Rows in the design count from 0
 * while start rows count from 1, so a start row less 2 is the row just above the record. The mark
 * is hashed from the finished design and stored in the workbook when it is written.
 */
#include "core/spreadsheet/header_template.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "core/aggregate/definition.h"
#include "core/base/error.h"
#include "core/model/form.h"
#include "core/model/structures.h"
#include "core/print/layout.h"
#include "core/spreadsheet/header_layout.h"
#include "core/spreadsheet/xlsx_writer.h"

namespace velm::spreadsheet {

namespace {

const char* const kDesignations[] = {"甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "壬", "癸"};

const HeaderLayout& layoutOf(std::string_view table) {
  const HeaderLayout* l = headerLayout(familyOf(table), table);
  if (!l) throw Error("表 " + std::string(table) + " 没有表头布局");
  return *l;
}

std::string titleOf(std::string_view table, const model::FormDescription* form,
                    const print::Layout* card) {
  if (form) return form->designation.empty() ? form->title : form->caption();
  if (card && !card->title.empty()) return card->title;
  if (const aggregate::Definition* d = aggregate::findDefinition(table)) return d->title;
  return std::string(table);
}

// The columns of a many-row template, restricted to the written fields: the form's column of
// each field, or one of designation alone (text fields 甲, 乙 ..., numbers 1, 2 ...).
model::FormDescription columnsOf(const dbf::Structure& s, const std::vector<int>& fields,
                                 const model::FormDescription* form) {
  model::FormDescription out;
  // The two counters move only for fields the form lacks: text, number, number, text gives 甲, 1,
  // 2, 乙. After ten such text fields the header stays empty.
  int texts = 0, numbers = 0;
  for (int f : fields) {
    const std::string& name = s.field(f).name;
    int at = form ? form->columnOf(name) : -1;
    if (at >= 0) {
      out.columns.push_back(form->columns[static_cast<std::size_t>(at)]);
      continue;
    }
    model::FormColumn c;
    c.field = name;
    if (s.field(f).type == 'N' || s.field(f).type == 'F')
      c.header = std::to_string(++numbers);
    else
      c.header = texts < 10 ? kDesignations[texts++] : "";
    c.width = s.field(f).type == 'C' ? 160 : 70;
    out.columns.push_back(c);
  }
  return out;
}

std::string captionOf(const std::string& field, const model::FormDescription* form,
                      const print::Layout* card) {
  // A form that lacks the field does not end the search; the card is tried next, then the bare
  // field name.
  if (form)
    if (int at = form->columnOf(field); at >= 0)
      return form->columns[static_cast<std::size_t>(at)].header;
  if (card)
    for (const print::LayoutColumn& c : card->columns)
      if (c.field == field) return c.heading;
  return field;
}

// Points a line of heading text takes, and of the title.
constexpr double kLinePoints = 14.5, kTitlePoints = 24;

// The width of a text in column units: a Chinese character takes two, others one.
double textUnits(std::string_view utf8) {
  // Only the first byte of a UTF-8 character counts; continuation bytes, 0x80 to 0xBF, add
  // nothing. "A甲" is 1 + 2 = 3 units.
  double units = 0;
  for (unsigned char c : utf8)
    if (c < 0x80)
      units += 1;
    else if (c >= 0xC0)
      units += 2;
  return units;
}

// The heights the headings need: each heading's text wrapped in its merged width, its lines
// shared among its rows; a row keeps the largest need.
std::vector<std::pair<std::uint32_t, double>> rowHeightsOf(const TemplateDesign& d) {
  std::map<std::uint32_t, double> need;
  for (const TemplateHeading& h : d.headings) {
    if (h.title) {
      need[h.r1] = std::max(need[h.r1], kTitlePoints);
      continue;
    }
    double width = 0;
    for (std::uint16_t c = h.c1; c <= h.c2 && c < d.widths.size(); ++c) width += d.widths[c];
    // One unit of the width is kept as margin, and the floor of 1 keeps the divisor above zero. 30
    // units over width 11 make 3 lines, 43.5 points: 44 for a single row, or 21.75 each over two
    // rows, rounded up to 22.
    const double lines = std::max(1.0, std::ceil(textUnits(h.text) / std::max(1.0, width - 1)));
    const double perRow = lines * kLinePoints / static_cast<double>(h.r2 - h.r1 + 1);
    for (std::uint32_t r = h.r1; r <= h.r2; ++r)
      need[r] = std::max(need[r], std::max(perRow, 15.0));
  }
  std::vector<std::pair<std::uint32_t, double>> out;
  for (const auto& [row, points] : need)
    if (points > 15.0) out.push_back({row, std::ceil(points)});
  return out;
}

}  // namespace

TemplateDesign designTemplate(std::string_view table) {
  const HeaderLayout& l = layoutOf(table);
  const dbf::Structure& s = model::tableDecl(table).structure;
  const std::vector<int> fields = l.fields(s);
  const model::FormDescription* form = model::findForm(table);
  const print::Layout* card = l.captions.empty() ? nullptr : print::findLayout(l.captions);
  TemplateDesign d;
  d.table = table;
  d.textColumns = l.textColumns;
  std::uint16_t lastCol = 0;
  if (l.firstOnly) {
    // One record: each caption stands above its cell.
    for (std::size_t i = 0; i < fields.size(); ++i) {
      auto [row, col] = l.blockCell(i);
      const std::uint16_t c = static_cast<std::uint16_t>(col);
      // From a row counted from 1 to the row above it counted from 0: record row 8 is index 7, its
      // caption index 6.
      const std::uint32_t r = static_cast<std::uint32_t>(row - 2);
      d.headings.push_back({r, r, c, c, captionOf(s.field(fields[i]).name, form, card), false});
      lastCol = std::max(lastCol, c);
    }
    d.startRow = l.blockRows.empty() ? l.startRow : l.blockRows.front();
    d.widths.assign(lastCol + 1u, 18.0);
  } else {
    model::FormDescription cols = columnsOf(s, fields, form);
    const int depth = cols.bandDepth();
    // depth + 3 leaves room for the title in row 0, then the band, the designation row and the
    // record. Depth 3 keeps row 8; depth 6 needs 9, which puts the band at rows 1 to 6 and the
    // designations at 7.
    d.startRow = l.startRow > 0 ? l.startRow : std::max(8, depth + 3);
    // The designations stand in the row above the first record, the band above them.
    const int designRow = d.startRow - 2;
    const int top = designRow - depth;
    for (const model::BandCell& b : model::bandCells(cols)) {
      int r1 = top + b.row, r2 = top + b.row + b.rowSpan - 1;
      // A fixed start row may leave too little room for the band. Row 0 belongs to the title, so
      // the band is cut from the top: a cell over rows 0 to 1 shrinks to row 1, and one wholly
      // above row 1 is dropped.
      if (r1 < 1) r1 = 1;
      if (r2 < r1) continue;
      d.headings.push_back({static_cast<std::uint32_t>(r1), static_cast<std::uint32_t>(r2),
                            static_cast<std::uint16_t>(b.col),
                            static_cast<std::uint16_t>(b.col + b.colSpan - 1), b.text, false});
    }
    for (std::size_t c = 0; c < cols.columns.size(); ++c) {
      const std::uint16_t cc = static_cast<std::uint16_t>(c);
      d.headings.push_back({static_cast<std::uint32_t>(designRow),
                            static_cast<std::uint32_t>(designRow), cc, cc, cols.columns[c].header,
                            false});
      d.widths.push_back(std::max(4.0, cols.columns[c].width / 7.0));
    }
    lastCol = static_cast<std::uint16_t>(cols.columns.empty() ? 0 : cols.columns.size() - 1);
  }
  // The title needs the final lastCol to span the sheet, and must be in the list before the row
  // heights are computed, since they reserve its height.
  d.headings.insert(d.headings.begin(), {0, 0, 0, lastCol, titleOf(table, form, card), true});
  d.rowHeights = rowHeightsOf(d);
  // Records run down the page below the headings; one record's form has no rows to repeat.
  if (!l.firstOnly)
    for (const TemplateHeading& h : d.headings) d.headingRows = std::max(d.headingRows, h.r2 + 1);
  return d;
}

int templateStartRow(std::string_view table) { return designTemplate(table).startRow; }

std::string templateMark(const TemplateDesign& d) {
  // FNV-1a over everything the design writes.
  std::uint64_t h = 1469598103934665603ull;
  auto add = [&](std::string_view s) {
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    // 0xFF never occurs in UTF-8, so it parts the pieces: "1","23" and "12","3" are hashed as
    // different input. Changing what is added, or its order or format, changes the mark of designs
    // that stayed the same.
    h = (h ^ 0xFF) * 1099511628211ull;
  };
  add(d.table);
  add(std::to_string(d.startRow));
  for (const TemplateHeading& x : d.headings)
    add(std::to_string(x.r1) + "," + std::to_string(x.r2) + "," + std::to_string(x.c1) + "," +
        std::to_string(x.c2) + (x.title ? "t" : "h") + x.text);
  for (double w : d.widths) add(std::to_string(w));
  for (const auto& [row, points] : d.rowHeights)
    add(std::to_string(row) + ":" + std::to_string(points));
  add(std::to_string(d.headingRows));
  for (std::uint16_t c : d.textColumns) add(std::to_string(c));
  char buf[40];
  std::snprintf(buf, sizeof buf, "velmarcorine-template %016llx",
                static_cast<unsigned long long>(h));
  return buf;
}

void writeTemplate(const fs::path& target, const TemplateDesign& d, dbf::Io& io) {
  XlsxWriter w(target, io, true);
  w.addSheet("Sheet1");
  w.landscapeA4();
  for (std::size_t c = 0; c < d.widths.size(); ++c) {
    const auto col = static_cast<std::uint16_t>(c);
    w.columnWidth(
        col, d.widths[c],
        std::find(d.textColumns.begin(), d.textColumns.end(), col) != d.textColumns.end());
  }
  for (const TemplateHeading& x : d.headings)
    w.heading(x.r1, x.c1, x.r2, x.c2, x.text,
              x.title ? XlsxWriter::Style::Title : XlsxWriter::Style::Heading);
  for (const auto& [row, points] : d.rowHeights) w.rowHeight(row, points);
  w.printFit(d.headingRows);
  // Orientation, paper and sheet name are set in this method and are not part of the design, so
  // changing them leaves the mark as it was.
  w.setComment(templateMark(d));
  w.close();
}

}  // namespace velm::spreadsheet
