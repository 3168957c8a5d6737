#pragma once
// A header workbook export once its screen has closed: the family's workbooks (or the one table
// of a single-table export), page 1 of each printed when the export prints, then "完成！" or
// the tables not written; the menu lock is cleared at every end.
#include <filesystem>
#include <string>

namespace velm::spreadsheet {
struct HeaderExport;
}

namespace velm::app {

struct AppContext;

// `code`: the table of a single-table export; empty for a family.
void runHeaderWorkbooks(AppContext& ctx, const spreadsheet::HeaderExport& e,
                        const std::filesystem::path& folder, const std::string& code = {});

}  // namespace velm::app
