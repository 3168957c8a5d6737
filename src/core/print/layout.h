#pragma once
// Report layouts, shipped as data/layouts/<name>.txt (format in data/layouts/format.md) and
// read once into one registry: what a layout prints (its kind, its work table, the form whose
// columns and caption band it takes, or a list's columns) and how (page, rows per page, zeros).
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/installation.h"
#include "core/print/document.h"

namespace velm::print {

enum class LayoutKind { Grid, Card, List };
enum class PageChoice { Auto, Portrait, Landscape };

struct LayoutColumn {
  std::string field;
  std::string heading;  // UTF-8
};

struct Layout {
  std::string name;  // "pzjj22", "epzjj22", "pxxjdm"
  LayoutKind kind = LayoutKind::Grid;
  std::string workTable;  // the print work table it runs over
  std::string form;       // grid and card: the form description whose columns it prints
  std::string title;      // list: the heading line; grid: in place of the form's title
  PageChoice page = PageChoice::Auto;
  int rowsPerPage = 0;                // 0: as many as the page holds
  bool blank = false;                 // a blank form: codes and captions only, no values
  bool zerosShown = false;            // a zero prints as "0" (summary forms), else blank
  std::vector<LayoutColumn> columns;  // list: the columns, in order
  std::string coverTable;  // grid: a cover sheet printed first, one card a record of this table
  std::string coverForm;   // and the form whose columns caption it
  bool allFields = false;  // list: every field of the table side by side, headed by its name
};

// Parses a layout; `name` names it in error messages. Throws velm::Error.
Layout parseLayout(std::string_view text, const std::string& name);

// Every shipped layout, by name order; one by name (letter case ignored), or null.
const std::vector<Layout>& layouts();
const Layout* findLayout(std::string_view name);

// The table a layout reads: a print work table, or (lists) any declared table.
std::filesystem::path layoutTablePath(const model::Installation& inst, const Layout& layout);

// Checks every shipped layout against the work tables and the forms: its work table exists,
// each column is a field of it, its form exists. The faults found, empty when sound.
std::vector<std::string> checkLayouts();

}  // namespace velm::print
