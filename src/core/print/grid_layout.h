#pragma once
// The grid kind of the report layouts: a form as on paper. A title band (designation, title,
// survey year, the unit), the caption band of the form description over its headings ("甲",
// "乙", "1" ...), then one ruled line per row of the work table; every page repeats the band
// and the headings and carries "第 n 页 共 m 页". A form wider than landscape continues its
// value columns on following pages, the caption and code columns repeated. A page that starts
// inside a group of lines (a transcription's areas under their line's total) first repeats
// the group's caption line, without its values.
#include <cstddef>
#include <string>
#include <vector>

#include "core/dbf/table.h"
#include "core/model/form.h"
#include "core/print/document.h"
#include "core/print/layout.h"

namespace velm::print {

// What the title band shows besides the form's own texts (GBK).
struct TitleBand {
  std::string year;  // the survey year ("2026")
  std::string unit;  // the school or reporting unit, from the work table's first row
};

struct GridColumn {
  int column = 0;         // in the form description
  int field = -1;         // in the work table; -1 when it lacks the field
  std::size_t width = 0;  // bytes
};

struct GridPage {
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t firstRow = 0, rowCount = 0;
  std::size_t group = 0;        // index into GridPlan::groups
  std::size_t carried = kNone;  // the live row whose caption the page repeats first
};

struct GridPlan {
  Orientation orientation = Orientation::Portrait;
  double fontPt = 9;
  std::size_t rowsPerPage = 0;
  std::vector<GridColumn> columns;  // every column of the form
  std::vector<std::vector<std::size_t>>
      groups;                   // the columns (indices into columns) of each page across
  std::vector<GridPage> pages;  // across, then down
};

GridPlan planGrid(const Layout& layout, const model::FormDescription& form, const dbf::Table& work);

Document layoutGrid(const Layout& layout, const model::FormDescription& form,
                    const dbf::Table& work, const TitleBand& band, const GridPlan& plan);

// The text a cell prints (GBK): values right-aligned by the caller, zeros blank unless shown,
// nothing in blank mode but codes and captions.
std::string cellText(const Layout& layout, const model::FormColumn& column, const dbf::Table& work,
                     std::size_t row, int field);

}  // namespace velm::print
