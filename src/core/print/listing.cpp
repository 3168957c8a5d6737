/*
 * Fits rows of byte-wide columns onto A4 pages in two steps. planListing picks the orientation,
 * divides the columns into groups that fit a line and the rows into bands, and lists one page per
 * group within each band; layoutListing then places the text runs from that plan. Widths count
 * bytes, and textWidth converts between bytes and points. The plan holds indexes into the listing,
 * so both calls need the same unchanged listing and the same geometry.
 */
#include "core/print/listing.h"

#include <algorithm>
#include <cmath>

#include "core/base/text.h"

namespace velm::print {

// The width is measured before the lines are moved into the rows. The empty heading keeps
// hasHeading false, so layoutListing draws neither a heading line nor a rule.
Listing Listing::ofLines(std::string title, std::vector<std::string> lines) {
  Listing l;
  l.title = std::move(title);
  std::size_t width = 0;
  for (const std::string& s : lines) width = std::max(width, s.size());
  l.columns.push_back({"", width});
  l.rows.reserve(lines.size());
  for (std::string& s : lines) l.rows.push_back({std::move(s)});
  return l;
}

std::size_t columnWidth(const ListingColumn& c) { return std::max(c.width, c.heading.size()); }

namespace {

std::size_t bytesPerLine(Orientation o, const ListingGeometry& g) {
  const double room = a4(o).widthPt - 2 * g.marginPt;
  // The small addend keeps a quotient that rounding left just under a whole number from losing a
  // byte.
  return static_cast<std::size_t>(std::floor(room / textWidth(1, g.fontPt) + 1e-9));
}

bool hasHeading(const Listing& l) {
  return std::any_of(l.columns.begin(), l.columns.end(),
                     [](const ListingColumn& c) { return !c.heading.empty(); });
}

std::size_t rowsPerPage(const Listing& l, Orientation o, const ListingGeometry& g) {
  const double room = a4(o).heightPt - 2 * g.marginPt;
  const auto lines = static_cast<std::size_t>(std::floor(room / g.linePt + 1e-9));
  // The caption and a blank line under it, the heading, and a blank line above the footer.
  const std::size_t reserved = (l.caption.empty() ? 0 : 2) + (hasHeading(l) ? 1 : 0) + 2;
  // With the default geometry A4 portrait leaves about 770 pt, or 57 lines; a caption and a
  // heading bring the reserve to 5, so 52 rows fit. The minimum of 1 keeps planListing's division
  // by this number valid.
  return lines > reserved + 1 ? lines - reserved : 1;
}

// Splits the columns into groups that each fit `width` bytes, the key column leading every
// group after the first.
std::vector<std::vector<PageColumn>> groupColumns(const Listing& l, std::size_t width) {
  // Each column is followed by a gap of one byte. With 20 bytes a line and columns of 4 (the key),
  // 8 and 8, the first group holds the key at 0 and the second column at 5; the third would end at
  // 22, so a new group repeats the key at 0 and puts that column at 5.
  int key = l.keyColumn;
  if (key >= 0 && (key >= static_cast<int>(l.columns.size()) ||
                   columnWidth(l.columns[static_cast<std::size_t>(key)]) + 1 > width / 2))
    key = -1;  // a key column taking half the page is not worth repeating
  const std::size_t prefix =
      key >= 0 ? columnWidth(l.columns[static_cast<std::size_t>(key)]) + 1 : 0;

  std::vector<std::vector<PageColumn>> groups(1);
  std::size_t x = 0;
  bool keyPlaced = false;
  auto next = [&] {
    groups.emplace_back();
    x = 0;
    keyPlaced = false;
    if (key >= 0) {
      groups.back().push_back({key, 0, prefix - 1, 0, true});
      x = prefix;
      keyPlaced = true;
    }
  };
  auto onlyPrefix = [&] {
    return groups.back().size() == (groups.size() > 1 && key >= 0 ? 1u : 0u);
  };

  for (int c = 0; c < static_cast<int>(l.columns.size()); ++c) {
    // next() has already put the key at the head of this group.
    if (c == key && keyPlaced) continue;
    const std::size_t w = columnWidth(l.columns[static_cast<std::size_t>(c)]);
    if (x + w <= width) {
      groups.back().push_back({c, 0, w, x, true});
      x += w + 1;
      if (c == key) keyPlaced = true;
      continue;
    }
    if (prefix + w <= width) {  // fits on a page of its own group
      next();
      if (c == key) continue;
      groups.back().push_back({c, 0, w, x, true});
      x += w + 1;
      continue;
    }
    // Wider than any page: segments of one width, each on a page of its own.
    const std::size_t segment = width - prefix;
    if (!onlyPrefix()) next();
    std::size_t done = 0;
    for (std::size_t k = 0; done < w; ++k, done += segment) {
      if (k > 0) next();
      groups.back().push_back({c, k, segment, x, false});
      // x now lies past the line's end, so the next column placed opens a new group.
      x += segment + 1;
    }
  }
  if (groups.size() > 1 && groups.back().empty()) groups.pop_back();
  return groups;
}

}  // namespace

ListingPlan planListing(const Listing& l, const ListingGeometry& g) {
  ListingPlan plan;
  std::size_t total = 0;
  for (const ListingColumn& c : l.columns) total += columnWidth(c) + 1;
  if (total > 0) --total;
  plan.orientation = total <= bytesPerLine(Orientation::Portrait, g) ? Orientation::Portrait
                                                                     : Orientation::Landscape;
  plan.bytesPerLine = bytesPerLine(plan.orientation, g);
  plan.rowsPerPage = rowsPerPage(l, plan.orientation, g);

  const std::vector<std::vector<PageColumn>> groups = groupColumns(l, plan.bytesPerLine);
  plan.across = groups.size();
  // Rounded up: 105 rows at 52 a page give (105 + 51) / 52 = 3 bands, of 52, 52 and 1. At least
  // one band is made, so a listing without rows still prints its caption and heading.
  const std::size_t bands =
      std::max<std::size_t>(1, (l.rows.size() + plan.rowsPerPage - 1) / plan.rowsPerPage);
  for (std::size_t b = 0; b < bands; ++b) {
    const std::size_t first = b * plan.rowsPerPage;
    const std::size_t count =
        std::min(plan.rowsPerPage, l.rows.size() - std::min(first, l.rows.size()));
    for (const std::vector<PageColumn>& cols : groups) plan.pages.push_back({first, count, cols});
  }
  return plan;
}

std::string cellSegment(const std::string& cell, const PageColumn& c) {
  if (c.whole) return cell;
  std::string_view rest = cell;
  // Pieces are cut one after another from the start, since a piece may stop short of c.width at a
  // character boundary and the next begins there. A cell that ends before the wanted segment gives
  // an empty string.
  for (std::size_t k = 0;; ++k) {
    std::string_view p = text::cut(rest, c.width);
    if (k == c.segment) return std::string(p);
    if (p.empty()) return {};
    rest.remove_prefix(p.size());
  }
}

Document layoutListing(const Listing& l, const ListingPlan& plan, const ListingGeometry& g) {
  Document doc;
  doc.title = l.title;
  doc.orientation = plan.orientation;
  const PaperSize paper = a4(plan.orientation);
  const double em2 = textWidth(1, g.fontPt);
  const bool heading = hasHeading(l);
  const std::size_t pages = plan.pages.size();
  doc.pages.reserve(pages);
  for (std::size_t p = 0; p < pages; ++p) {
    const ListingPage& lp = plan.pages[p];
    Page page;
    page.orientation = plan.orientation;
    double y = g.marginPt;
    if (!l.caption.empty()) {
      page.texts.push_back({(paper.widthPt - textWidth(l.caption.size(), g.fontPt)) / 2, y,
                            g.fontPt, l.caption, true});
      y += 2 * g.linePt;
    }
    auto put = [&](const PageColumn& c, const std::string& cell) {
      const std::string segment = cellSegment(cell, c);
      const std::string_view shown = text::trimRight(segment);
      if (shown.empty()) return;
      page.texts.push_back(
          {g.marginPt + static_cast<double>(c.x) * em2, y, g.fontPt, std::string(shown), false});
    };
    if (heading) {
      for (const PageColumn& c : lp.columns) {
        const std::string& h = l.columns[static_cast<std::size_t>(c.column)].heading;
        if (!h.empty())
          page.texts.push_back(
              {g.marginPt + static_cast<double>(c.x) * em2, y, g.fontPt, h, false});
      }
      const double under = y + g.linePt - 1;
      page.rules.push_back({g.marginPt, under, paper.widthPt - g.marginPt, under, 0.5});
      y += g.linePt;
    }
    for (std::size_t r = lp.firstRow; r < lp.firstRow + lp.rowCount; ++r) {
      // A row with fewer cells than the listing has columns leaves the rest of its line empty.
      const std::vector<std::string>& row = l.rows[r];
      for (const PageColumn& c : lp.columns)
        if (static_cast<std::size_t>(c.column) < row.size())
          put(c, row[static_cast<std::size_t>(c.column)]);
      y += g.linePt;
    }
    const std::string footer = pageFooter(p + 1, pages);
    page.texts.push_back({(paper.widthPt - textWidth(footer.size(), g.fontPt)) / 2,
                          paper.heightPt - g.marginPt - g.linePt, g.fontPt, footer, false});
    doc.pages.push_back(std::move(page));
  }
  return doc;
}

}  // namespace velm::print
