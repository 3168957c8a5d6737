#pragma once
// Listings: a heading of column names over one line per row, columns side by side at their
// byte widths. A listing is never cut at the paper's edge: it takes portrait when it fits,
// landscape when that holds it, and otherwise continues its remaining columns on following
// pages, the heading and the key column repeated on each, pages numbered across and then down.
#include <cstddef>
#include <string>
#include <vector>

#include "core/print/document.h"

namespace velm::print {

struct ListingColumn {
  std::string heading;    // GBK; may be empty
  std::size_t width = 0;  // bytes of the values; the column is at least as wide as its heading
};

struct Listing {
  std::string title;    // UTF-8, the document's title
  std::string caption;  // GBK: a line centred over the heading of every page; may be empty
  std::vector<ListingColumn> columns;
  std::vector<std::vector<std::string>> rows;  // GBK cells, one per column
  int keyColumn = -1;  // the column repeated on every continuation page; -1: none

  // One column of whole lines (a report's lines), without a heading.
  static Listing ofLines(std::string title, std::vector<std::string> lines);
};

// The fixed geometry of listings: the listing font's size, the line pitch and the margins.
struct ListingGeometry {
  double fontPt = 9;
  double linePt = 13.5;
  double marginPt = 36;
};

// One column's part on a page: the whole column, or one segment of a column wider than a page
// (its cells cut into segments of `width` bytes at character boundaries).
struct PageColumn {
  int column = 0;
  std::size_t segment = 0;  // 0 for a whole column
  std::size_t width = 0;    // bytes
  std::size_t x = 0;        // bytes from the left margin
  bool whole = true;
};

struct ListingPage {
  std::size_t firstRow = 0;
  std::size_t rowCount = 0;
  std::vector<PageColumn> columns;
};

struct ListingPlan {
  Orientation orientation = Orientation::Portrait;
  std::size_t bytesPerLine = 0;
  std::size_t rowsPerPage = 0;
  std::size_t across = 1;          // pages side by side for one band of rows
  std::vector<ListingPage> pages;  // in print order: across, then down
};

// The width of a column on paper: its values' width or its heading's, whichever is wider.
std::size_t columnWidth(const ListingColumn& c);

ListingPlan planListing(const Listing& listing, const ListingGeometry& g = {});

// The pages of a plan as text runs: heading, rows and the page footer on each.
Document layoutListing(const Listing& listing, const ListingPlan& plan,
                       const ListingGeometry& g = {});

// The text one page column shows of a cell.
std::string cellSegment(const std::string& cell, const PageColumn& c);

}  // namespace velm::print
