/*
 * Turns a work table and its form description into positioned texts and rules, in two steps.
 * planGrid measures the columns, picks paper direction and font size, and divides columns into
 * groups and rows into pages; layoutGrid then draws each planned page, taking cell contents from
 * cellText. Both steps need the same form and the same unchanged work table, because the plan
 * holds positions in the form's columns and in the list of live rows. Widths are counted in bytes
 * of GBK text, one byte being half an em, so a two-byte character takes a full em.
 */
#include "core/print/grid_layout.h"

#include <algorithm>
#include <cmath>

#include "core/base/text.h"

namespace velm::print {
namespace {

// Points, 72 to the inch: the margin is half an inch on each side.
constexpr double kMarginPt = 36;
constexpr double kTitlePt = 14;
// Largest first, since planGrid takes the first size that fits; it also returns to the first entry
// when none does.
constexpr double kSizes[] = {9, 8.5, 8, 7.5};
constexpr std::size_t kValueRoom = 8;  // bytes a value column keeps however few its figures  // 7.5
                                       // points is the smallest that stays legible

double halfEm(double fontPt) { return fontPt / 2; }
double lineHeight(double fontPt) { return fontPt * 1.5; }
double rowHeight(double fontPt) { return lineHeight(fontPt) + 3; }

// Breaks a label at a real line break and at a backslash followed by the letter n. The split is
// done on the UTF-8 text, before conversion, because the second byte of a GBK character can have
// the value of a backslash. An empty label still gives one empty line.
std::vector<std::string> labelLines(const std::string& utf8) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\n')
      lines.emplace_back();
    else if (utf8[i] == '\\' && i + 1 < utf8.size() && utf8[i + 1] == 'n') {
      lines.emplace_back();
      ++i;
    } else {
      lines.back() += utf8[i];
    }
  }
  for (std::string& l : lines) l = text::fromUtf8(l);
  return lines;
}

std::size_t widest(const std::vector<std::string>& lines) {
  std::size_t w = 0;
  for (const std::string& l : lines) w = std::max(w, l.size());
  return w;
}

// The columns that identify a line. planGrid repeats the unbroken run of them at the form's start
// on every continuation page, and a carried caption line prints only these.
bool isLeading(const model::FormColumn& c) {
  return c.role == model::ColumnRole::Caption || c.role == model::ColumnRole::Code ||
         c.role == model::ColumnRole::Name || c.role == model::ColumnRole::OwnName ||
         c.role == model::ColumnRole::Key;
}

// Returns one entry per form column in the form's order, so an index into the result is also an
// index into form.columns; planGrid relies on that. No column is narrower than its header.
std::vector<GridColumn> measure(const model::FormDescription& form, const dbf::Table& work,
                                const std::vector<model::BandCell>& cells) {
  std::vector<GridColumn> cols;
  for (std::size_t i = 0; i < form.columns.size(); ++i) {
    const model::FormColumn& c = form.columns[i];
    GridColumn g;
    g.column = static_cast<int>(i);
    g.field = work.findField(c.field);
    // A column whose field the work table lacks is still drawn, with room for four bytes.
    const std::size_t fieldWidth =
        g.field >= 0 ? static_cast<std::size_t>(work.structure().field(g.field).width) : 4;
    std::size_t w = text::fromUtf8(c.header).size();
    if (c.role == model::ColumnRole::Caption || c.role == model::ColumnRole::Name ||
        c.role == model::ColumnRole::OwnName) {
      // As wide as the longest text the rows hold, within the field and a sensible bound.
      std::size_t longest = 8;
      if (g.field >= 0)
        work.forEachLive([&](std::size_t r) {
          longest = std::max(longest, text::trimRight(work.raw(r, g.field)).size());
        });
      // In a field of 60 bytes, a longest text of 50 gives 44 and a longest text of 5 gives 8,
      // unless the header is wider. Text beyond the width is cut when drawn.
      w = std::max(w, std::min({fieldWidth, longest, std::size_t{44}}));
    } else if (c.role == model::ColumnRole::Value && fieldWidth > kValueRoom) {
      // Wide totals (a summary's 14 digits) take the room their figures need, and at least a
      // hand-written figure's on a blank form.
      std::size_t longest = kValueRoom;
      if (g.field >= 0)
        work.forEachLive([&](std::size_t r) {
          longest = std::max(longest, text::trim(work.raw(r, g.field)).size());
        });
      // A 14 byte field whose longest figure has 10 bytes gets 10; with figures of 5 bytes it
      // keeps 8.
      w = std::max(w, std::min(fieldWidth, longest));
    } else {
      w = std::max(w, fieldWidth);
    }
    g.width = w;
    cols.push_back(g);
  }
  // A band label must fit the columns it spans: the last of them widens.
  for (const model::BandCell& b : cells) {
    const std::size_t need = widest(labelLines(b.text));
    std::size_t have = 0;
    for (int c = b.col; c < b.col + b.colSpan; ++c)
      have += cols[static_cast<std::size_t>(c)].width + 2;
    // Each column carries two bytes of padding, and a label may use those between the columns it
    // spans: widths 4 and 6 offer 12 bytes, so a label of 16 widens the second column to 10. A
    // span must cover at least one column, as the sum is unsigned.
    have -= 2;
    if (need > have) cols[static_cast<std::size_t>(b.col + b.colSpan - 1)].width += need - have;
  }
  return cols;
}

// At 9 points, a column 10 bytes wide takes 12 half ems, or 54 points.
double widthOf(const std::vector<GridColumn>& cols, const std::vector<std::size_t>& shown,
               double fontPt) {
  double w = 0;
  for (std::size_t i : shown) w += static_cast<double>(cols[i].width + 2) * halfEm(fontPt);
  return w;
}

// The heights of the band's label rows: each as tall as its tallest label that ends in it.
std::vector<double> bandRowHeights(const std::vector<model::BandCell>& cells, int depth,
                                   double fontPt) {
  std::vector<double> h(static_cast<std::size_t>(depth), rowHeight(fontPt));
  for (const model::BandCell& b : cells) {
    const double need = static_cast<double>(labelLines(b.text).size()) * lineHeight(fontPt) + 3;
    double have = 0;
    for (int r = b.row; r < b.row + b.rowSpan; ++r) have += h[static_cast<std::size_t>(r)];
    // The last row spanned takes the whole shortfall. At 9 points, three lines need 43.5 points;
    // two rows of 16.5 give 33, so the second grows to 27.
    if (need > have) h[static_cast<std::size_t>(b.row + b.rowSpan - 1)] += need - have;
  }
  return h;
}

// The title line and two lines for the unit and the gap under it; this must equal what layoutGrid
// moves down before the caption band, or the row count planned per page no longer fits.
double titleHeight(double fontPt) { return lineHeight(kTitlePt) + 2 * lineHeight(fontPt); }

// For each live row, the live row that heads its group, or kNone: a transcription writes a
// line's total under the line's caption and then its areas, each caption after a blank, all
// with the line's number `bh`.
std::vector<std::size_t> groupHeads(const model::FormDescription& form, const dbf::Table& work,
                                    const std::vector<std::size_t>& live) {
  // The entries are positions in `live`, not row numbers of the table. Captions "Total", " East",
  // " West" with one `bh`, then "Other", give kNone, 0, 0, kNone.
  std::vector<std::size_t> heads(live.size(), GridPage::kNone);
  int caption = -1;
  for (const model::FormColumn& c : form.columns)
    if (c.role == model::ColumnRole::Caption) caption = work.findField(c.field);
  const int bh = work.findField("bh");
  if (caption < 0 || bh < 0) return heads;
  std::size_t head = GridPage::kNone;
  for (std::size_t k = 0; k < live.size(); ++k) {
    const std::string_view text = work.raw(live[k], caption);
    // The leading blank marks a member; a caption that is entirely blank does not count as one and
    // becomes a head itself.
    const bool member = !text.empty() && text[0] == ' ' && !text::trim(text).empty();
    if (!member) {
      head = k;
    } else if (head != GridPage::kNone && work.raw(live[head], bh) == work.raw(live[k], bh)) {
      heads[k] = head;
    }
  }
  return heads;
}

}  // namespace

GridPlan planGrid(const Layout& layout, const model::FormDescription& form,
                  const dbf::Table& work) {
  GridPlan plan;
  const std::vector<model::BandCell> cells = model::bandCells(form);
  plan.columns = measure(form, work, cells);
  std::vector<std::size_t> all(plan.columns.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;

  std::vector<Orientation> orientations;
  if (layout.page != PageChoice::Landscape) orientations.push_back(Orientation::Portrait);
  if (layout.page != PageChoice::Portrait) orientations.push_back(Orientation::Landscape);
  bool fits = false;
  // Size is the outer loop, so with a free choice of page landscape at 9 points is preferred to
  // portrait at 8.5.
  for (double size : kSizes) {
    for (Orientation o : orientations) {
      if (widthOf(plan.columns, all, size) <= a4(o).widthPt - 2 * kMarginPt) {
        plan.orientation = o;
        plan.fontPt = size;
        fits = true;
        break;
      }
    }
    if (fits) break;
  }
  if (fits) {
    plan.groups.push_back(all);
  } else {
    // Wider than the widest page at the smallest size: the value columns continue on the
    // following pages, the leading caption and code columns repeated.
    plan.orientation = orientations.back();
    // Once the columns are split over pages, the largest size is used again.
    plan.fontPt = kSizes[0];
    std::vector<std::size_t> lead;
    std::size_t i = 0;
    while (i < all.size() && isLeading(form.columns[i])) lead.push_back(i++);
    const double room = a4(plan.orientation).widthPt - 2 * kMarginPt;
    std::vector<std::size_t> group = lead;
    for (; i < all.size(); ++i) {
      std::vector<std::size_t> with = group;
      with.push_back(i);
      // The second condition gives every group at least one column beyond the leading ones, even
      // when that column alone is too wide. With 500 points of room, leading columns of 200 and
      // value columns of 120, two values fit (440) and the third opens the next group.
      if (widthOf(plan.columns, with, plan.fontPt) > room && group.size() > lead.size()) {
        plan.groups.push_back(group);
        group = lead;
        group.push_back(i);
      } else {
        group = with;
      }
    }
    plan.groups.push_back(group);
  }

  const double f = plan.fontPt;
  const std::vector<double> band = bandRowHeights(cells, form.bandDepth(), f);
  // Margins, title band, headings row and two lines kept for the footer; the caption band is added
  // next. layoutGrid has to use the same heights, otherwise the last rows run into the footer.
  double used = 2 * kMarginPt + titleHeight(f) + rowHeight(f) + 2 * lineHeight(f);
  for (double h : band) used += h;
  const double room = a4(plan.orientation).heightPt - used;
  plan.rowsPerPage =
      std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(room / rowHeight(f))));
  // The layout's own limit can only lower the number that fits; zero leaves it as computed.
  if (layout.rowsPerPage > 0)
    plan.rowsPerPage = std::min(plan.rowsPerPage, static_cast<std::size_t>(layout.rowsPerPage));

  const std::vector<std::size_t> live = work.live();
  const std::vector<std::size_t> heads = groupHeads(form, work, live);
  const std::size_t rows = live.size();
  std::size_t first = 0;
  // The body runs at least once, so an empty work table still prints its band and headings.
  do {
    // A page that starts inside a group gives its first line to the group's caption.
    std::size_t carried = GridPage::kNone;
    // A page of a single row repeats no caption, since that would leave no room for a row and
    // `first` would stop advancing.
    if (first > 0 && first < rows && plan.rowsPerPage > 1 && heads[first] != GridPage::kNone)
      carried = heads[first];
    const std::size_t room = plan.rowsPerPage - (carried == GridPage::kNone ? 0 : 1);
    // With 20 rows to a page and 45 rows, where row 20 lies inside a group, the first page holds
    // rows 0 to 19, the second the caption and rows 20 to 38, and the third starts at row 39. All
    // column groups of a run share the same rows.
    const std::size_t count = std::min(room, rows - first);
    for (std::size_t g = 0; g < plan.groups.size(); ++g)
      plan.pages.push_back({first, count, g, carried});
    first += count;
  } while (first < rows);
  return plan;
}

std::string cellText(const Layout& layout, const model::FormColumn& column, const dbf::Table& work,
                     std::size_t row, int field) {
  if (field < 0) return {};
  // Narrower than isLeading: own names and keys are left empty in blank mode, for filling in by
  // hand.
  const bool label = column.role == model::ColumnRole::Caption ||
                     column.role == model::ColumnRole::Code ||
                     column.role == model::ColumnRole::Name;
  if (layout.blank && !label) return {};
  const dbf::Field& f = work.structure().field(field);
  if (f.type == 'N' || f.type == 'F') {
    // An empty number is not a zero: it stays empty even when the layout shows zeros.
    if (work.isBlank(row, field)) return {};
    const std::string shown(text::trim(work.raw(row, field)));
    if (work.number(row, field).isZero() && !layout.zerosShown && column.zeroBlank) return {};
    return shown;
  }
  // Only trailing blanks go; leading ones are the indent that sets a group's members apart.
  return std::string(text::trimRight(work.raw(row, field)));
}

Document layoutGrid(const Layout& layout, const model::FormDescription& form,
                    const dbf::Table& work, const TitleBand& titleBand, const GridPlan& plan) {
  Document doc;
  // The document's title stays in UTF-8, while the texts drawn on the pages are converted to GBK.
  doc.title = form.designation + " " + (layout.title.empty() ? form.title : layout.title);
  doc.orientation = plan.orientation;
  const PaperSize paper = a4(plan.orientation);
  const double f = plan.fontPt, em2 = halfEm(f);
  const std::vector<model::BandCell> cells = model::bandCells(form);
  const std::vector<double> bandRows = bandRowHeights(cells, form.bandDepth(), f);
  const std::vector<std::size_t> live = work.live();
  const std::string designation = text::fromUtf8(form.designation);
  const std::string title = text::fromUtf8(layout.title.empty() ? form.title : layout.title);
  const std::string year =
      titleBand.year.empty() ? std::string() : titleBand.year + text::fromUtf8("年");
  const std::string unit =
      titleBand.unit.empty() ? std::string() : text::fromUtf8("填报单位：") + titleBand.unit;

  for (std::size_t p = 0; p < plan.pages.size(); ++p) {
    const GridPage& gp = plan.pages[p];
    const std::vector<std::size_t>& shown = plan.groups[gp.group];
    Page page;
    page.orientation = plan.orientation;
    // Shares its name with the namespace; `text::` still finds the namespace, because a name
    // before `::` is never looked up as a variable.
    auto text = [&](double x, double y, double size, const std::string& s, bool bold = false) {
      if (!s.empty()) page.texts.push_back({x, y, size, s, bold});
    };
    auto rule = [&](double x1, double y1, double x2, double y2) {
      page.rules.push_back({x1, y1, x2, y2, 0.5});
    };

    // Title band.
    double y = kMarginPt;
    text(kMarginPt, y + (lineHeight(kTitlePt) - lineHeight(f)) / 2, f, designation);
    text((paper.widthPt - textWidth(title.size(), kTitlePt)) / 2, y, kTitlePt, title, true);
    text(paper.widthPt - kMarginPt - textWidth(year.size(), f),
         y + (lineHeight(kTitlePt) - lineHeight(f)) / 2, f, year);
    y += lineHeight(kTitlePt);
    text(kMarginPt, y, f, unit);
    y += 2 * lineHeight(f);

    // Column positions on this page.
    std::vector<double> x(plan.columns.size(), -1), w(plan.columns.size(), 0);
    double at = kMarginPt;
    for (std::size_t i : shown) {
      x[i] = at;
      w[i] = static_cast<double>(plan.columns[i].width + 2) * em2;
      at += w[i];
    }
    const double left = kMarginPt, right = at;
    const double top = y;

    // Caption band.
    std::vector<double> rowTop(bandRows.size() + 1, y);
    for (std::size_t r = 0; r < bandRows.size(); ++r) rowTop[r + 1] = rowTop[r] + bandRows[r];
    for (const model::BandCell& b : cells) {
      double cx1 = -1, cx2 = -1;
      // Narrows the cell to those of its columns shown here, so a label split over pages is
      // centred over its part on each; a cell with none of them is skipped.
      for (int c = b.col; c < b.col + b.colSpan; ++c) {
        const auto i = static_cast<std::size_t>(c);
        if (x[i] < 0) continue;
        if (cx1 < 0) cx1 = x[i];
        cx2 = x[i] + w[i];
      }
      if (cx1 < 0) continue;
      const double y1 = rowTop[static_cast<std::size_t>(b.row)];
      const double y2 = rowTop[static_cast<std::size_t>(b.row + b.rowSpan)];
      // Each cell draws only its bottom and right edges; the top and left ones come from its
      // neighbours or the frame.
      rule(cx1, y2, cx2, y2);
      rule(cx2, y1, cx2, y2);
      const std::vector<std::string> lines = labelLines(b.text);
      double ly = (y1 + y2 - static_cast<double>(lines.size()) * lineHeight(f)) / 2;
      for (const std::string& l : lines) {
        text(cx1 + (cx2 - cx1 - textWidth(l.size(), f)) / 2, ly, f, l);
        ly += lineHeight(f);
      }
    }
    y = rowTop.back();

    // Headings.
    for (std::size_t i : shown) {
      const std::string h =
          text::fromUtf8(form.columns[static_cast<std::size_t>(plan.columns[i].column)].header);
      text(x[i] + (w[i] - textWidth(h.size(), f)) / 2, y + 1.5, f, h);
    }
    y += rowHeight(f);
    rule(left, y, right, y);

    // Rows, after the caption line of a group the page continues.
    std::vector<std::pair<std::size_t, bool>> lines;  // live row, values shown
    // `carried` and `firstRow` count live rows, so both go through `live` to reach the table's row
    // number.
    if (gp.carried != GridPage::kNone) lines.push_back({live[gp.carried], false});
    for (std::size_t k = 0; k < gp.rowCount; ++k) lines.push_back({live[gp.firstRow + k], true});
    for (const auto& [row, values] : lines) {
      for (std::size_t i : shown) {
        const GridColumn& g = plan.columns[i];
        const model::FormColumn& c = form.columns[static_cast<std::size_t>(g.column)];
        if (!values && !isLeading(c)) continue;
        const std::string s = cellText(layout, c, work, row, g.field);
        if (s.empty()) continue;
        // Cut to the measured width, which leaves half an em of padding on either side.
        const std::string_view cut = text::cut(s, g.width);
        double tx = x[i] + em2;
        if (c.role == model::ColumnRole::Value)
          tx = x[i] + w[i] - em2 - textWidth(cut.size(), f);
        else if (c.role == model::ColumnRole::Code)
          tx = x[i] + (w[i] - textWidth(cut.size(), f)) / 2;
        text(tx, y + 1.5, f, std::string(cut));
      }
      y += rowHeight(f);
      rule(left, y, right, y);
    }

    // Frame and column rules from the band's top to the last line.
    rule(left, top, right, top);
    rule(left, top, left, y);
    // These start below the caption band, where the cells have drawn their own edges; from the top
    // they would cross labels that span several columns.
    for (std::size_t i : shown) rule(x[i] + w[i], rowTop.back(), x[i] + w[i], y);

    const std::string footer = pageFooter(p + 1, plan.pages.size());
    text((paper.widthPt - textWidth(footer.size(), f)) / 2,
         paper.heightPt - kMarginPt - lineHeight(f), f, footer);
    doc.pages.push_back(std::move(page));
  }
  return doc;
}

}  // namespace velm::print
