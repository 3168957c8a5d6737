/*
 * Checks that fillTemplate puts a stream of rows into a template workbook and writes the result to
 * another file. The rows come from a callable that is pulled until it returns false; fromList
 * builds one from a fixed list. Results are judged by reading the cells back, once through our
 * reader and once through LibreOffice. The refusal test checks that a failed fill leaves the
 * target as it was.
 */
#include "core/spreadsheet/template_filler.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/base/error.h"
#include "core/spreadsheet/header_template.h"
#include "core/spreadsheet/sheet_test_support.h"
#include "core/spreadsheet/workbook_reader.h"
#include "core/spreadsheet/xlsx_writer.h"
#include "core/test_support.h"

namespace velm::spreadsheet {
namespace {

std::vector<std::string> cellsOf(const fs::path& book) { return test::cellsOf(book); }

// Rows from a list: (row from 0, cells).
FillRows fromList(std::vector<std::pair<std::uint32_t, std::vector<FillCell>>> list) {
  // The position and the list are held by shared pointers, so copies of the callable go on from
  // the same place instead of each starting over.
  auto at = std::make_shared<std::size_t>(0);
  auto rows = std::make_shared<decltype(list)>(std::move(list));
  return [at, rows](std::uint32_t& row, std::vector<FillCell>& cells) {
    if (*at >= rows->size()) return false;
    row = (*rows)[*at].first;
    cells = (*rows)[*at].second;
    ++*at;
    return true;
  };
}

TEST(TemplateFiller, RowsGoBelowTheHeadingsAndMergeWithTemplateRows) {
  test::TempDir dir;
  fs::path templ = dir / "btzjj31.xlsx", out = dir / "dzjj31.xlsx";
  writeTemplate(templ, designTemplate("zjj31"));
  // Taken before the fill, to check afterwards both that the headings came through and that the
  // template is unchanged.
  const std::vector<std::string> before = cellsOf(templ);
  // Rows and columns count from 0, so row 6, column 12 is read back as 7M. The flag in a cell
  // chooses between its text and its number: {3, true, "", 12.5} gives 12.5, and a number 0 still
  // makes a cell.
  fillTemplate(templ, out, {1},
               fromList({{6, {{12, false, "旁注", 0}}},
                         {7,
                          {{0, false, "教职工总计", 0},
                           {1, false, "01", 0},
                           {2, true, "", 0},
                           {3, true, "", 12.5}}},
                         {8, {{0, false, "<&>\"", 0}, {1, false, "02", 0}}}}));
  std::vector<std::string> cells = cellsOf(out);
  // Every heading of the template is still there; row 7 gained a cell beside its own.
  for (const std::string& c : before)
    EXPECT_NE(std::find(cells.begin(), cells.end(), c), cells.end()) << c;
  for (const char* c :
       {"7M 旁注", "7A 甲", "8A 教职工总计", "8B 01", "8C 0", "8D 12.5", "9A <&>\"", "9B 02"})
    EXPECT_NE(std::find(cells.begin(), cells.end(), c), cells.end()) << c;
  // Eight cells are looked for above, but 7A belongs to the template, so seven are new.
  EXPECT_EQ(cells.size(), before.size() + 7);
  // The template itself is never written.
  EXPECT_EQ(cellsOf(templ), before);
}

TEST(TemplateFiller, LibreOfficeReadsAFilledTemplate) {
  if (test::runCommand("command -v soffice").out.empty()) GTEST_SKIP() << "soffice not installed";
  test::TempDir dir;
  fs::path templ = dir / "t.xlsx", out = dir / "d.xlsx";
  writeLines(templ, "表头", {});
  // Row 0 already holds the heading in column A and gains a cell in B. Row 1 is never supplied and
  // comes out as a line with only a comma, while 0012 keeps its zeros because it is written as
  // text.
  fillTemplate(
      templ, out, {0},
      fromList({{0, {{1, false, "右", 0}}}, {2, {{0, false, "0012", 0}, {1, true, "", 3}}}}));
  test::runCommand("cd '" + dir.path().string() + "' && HOME='" + dir.path().string() +
                   "' soffice --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' "
                   "d.xlsx >/dev/null 2>&1");
  std::ifstream in(dir / "d.csv");
  std::string all((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(all, "表头,右\n,\n0012,3\n");
}

TEST(TemplateFiller, AnUnreadableTemplateIsRefusedAndTheTargetKept) {
  test::TempDir dir;
  fs::path templ = dir / "bad.xlsx", out = dir / "d.xlsx";
  // The unnamed stream closes at the end of the statement, so the bytes are on disk before
  // fillTemplate opens the file.
  std::ofstream(templ) << "no workbook";
  std::ofstream(out) << "old";
  EXPECT_THROW(fillTemplate(templ, out, {}, fromList({})), Error);
  EXPECT_THROW(fillTemplate(dir / "missing.xlsx", out, {}, fromList({})), Error);
  std::ifstream in(out);
  std::string s;
  in >> s;
  // Both refusals above named this target, and neither may have emptied or replaced it.
  EXPECT_EQ(s, "old");
}

}  // namespace
}  // namespace velm::spreadsheet
