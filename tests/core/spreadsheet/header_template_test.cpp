/*
 * Checks the header templates by writing them into temporary folders and reading their cells back.
 * The first tests go from a table's design to a workbook and compare its headings with the row
 * where data starts; one also converts the result with LibreOffice to count pages. The shipped
 * start rows are compared with the computed ones. The last tests install into a fresh
 * installation, where a stamp file, bttemplates.txt, decides whether existing templates are
 * compared again or only missing ones are written.
 */
#include "core/spreadsheet/header_template.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/fresh_installation.h"
#include "core/model/shipped.h"
#include "core/spreadsheet/header_layout.h"
#include "core/spreadsheet/sheet_test_support.h"
#include "core/spreadsheet/template_install.h"
#include "core/spreadsheet/workbook_reader.h"
#include "core/spreadsheet/xlsx_writer.h"
#include "core/test_support.h"

namespace velm::spreadsheet {
namespace {

std::vector<std::string> cellsOf(const fs::path& book) { return test::cellsOf(book); }

// Compares the whole "row, column, text" string, so "7A 甲" does not match a cell that reads "7A
// 甲2".
bool has(const std::vector<std::string>& cells, const std::string& cell) {
  return std::find(cells.begin(), cells.end(), cell) != cells.end();
}

TEST(HeaderTemplate, ManyRowTemplatesShowTitleBandAndDesignationsAboveTheStartRow) {
  test::TempDir dir;
  struct Case {
    const char* table;
    int start;
    std::vector<std::string> cells;
  };
  // For zjj21 the three leading columns A to C hold the name, code and nz fields, so the numbered
  // designations run from 7D (1) to 7N (11), one above each of x1 to x11.
  const std::vector<Case> cases = {
      // Fixed start row 8: five band rows, the designations in row 7.
      {"zjj21",
       8,
       {"1A 中职基21  分专业学生数", "2A 专业名称", "7A 甲2", "7B 乙", "7D 1", "7N 11",
        "2D 毕业生数"}},
      {"zjj31", 8, {"1A 中职基31  教职工情况", "7A 甲", "7B 乙", "7C 1"}},
      {"zjz211", 8, {"7A 甲", "7B 乙", "7C 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    TemplateDesign d = designTemplate(c.table);
    EXPECT_EQ(d.startRow, c.start);
    fs::path p = dir / (std::string("bt") + c.table + ".xlsx");
    writeTemplate(p, d);
    std::vector<std::string> cells = cellsOf(p);
    for (const std::string& cell : c.cells) EXPECT_TRUE(has(cells, cell)) << cell;
    // Nothing at or below the start row.
    for (const std::string& cell : cells) EXPECT_LT(std::stoi(cell), c.start) << cell;
  }
}

// Printed from LibreOffice, a many-row template shows its form on one page: the headings fit
// the page's width and wrap whole into their rows.
TEST(HeaderTemplate, LibreOfficePrintsTheFormOnOnePage) {
  // command -v prints nothing for a program it cannot find; both are needed, one to convert and
  // one to count the pages.
  if (test::runCommand("command -v soffice").out.empty() ||
      test::runCommand("command -v pdfinfo").out.empty())
    GTEST_SKIP() << "soffice or pdfinfo not installed";
  test::TempDir dir;
  for (const char* table : {"zjz22", "zjj21"}) {
    SCOPED_TRACE(table);
    const std::string name = std::string("bt") + table;
    writeTemplate(dir / (name + ".xlsx"), designTemplate(table));
    // HOME points into the temporary folder so that LibreOffice keeps its profile there and not in
    // the user's own. The output is discarded, so a failed conversion only shows below, when no
    // page count is found.
    test::runCommand("cd '" + dir.path().string() + "' && HOME='" + dir.path().string() +
                     "' soffice --headless --convert-to pdf " + name + ".xlsx >/dev/null 2>&1");
    const std::string info =
        test::runCommand("pdfinfo '" + (dir / (name + ".pdf")).string() + "'").out;
    // "Pages:" has six characters; stoi skips the blanks after it and reads the number.
    const std::size_t at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos) << info;
    EXPECT_EQ(std::stoi(info.substr(at + 6)), 1) << info;
  }
}

// Captions sit one row above their cells: row 6 for the register's first block at row 7, row 18
// for its last at row 19. The second design is written over the same path, so the cells must be
// read again.
TEST(HeaderTemplate, OneRecordTemplatesPutEachCaptionAboveItsCell) {
  test::TempDir dir;
  fs::path p = dir / "btzjj11.xlsx";
  writeTemplate(p, designTemplate("zjj11"));
  std::vector<std::string> cells = cellsOf(p);
  EXPECT_TRUE(has(cells, "1A 基本情况"));
  EXPECT_TRUE(has(cells, "6A 学校（机构）代码"));
  EXPECT_TRUE(has(cells, "6B 学校（机构）名称"));
  EXPECT_TRUE(has(cells, "18A 机构代码(10位)"));
  writeTemplate(p, designTemplate("zjj91"));
  cells = cellsOf(p);
  EXPECT_TRUE(has(cells, "3A 1.专业实习场(所)(个)"));
  EXPECT_TRUE(has(cells, "3I 9.三年级（人）"));
}

// The shipped start rows are those the templates are written with.
TEST(HeaderTemplate, ShippedStartRowsAgreeWithTheTemplates) {
  std::string expected = "tabcode\tbline\n";
  for (const std::string& t : templateTables()) {
    const HeaderLayout* l = headerLayout(familyOf(t), t);
    // Only layouts without a start row of their own that are not limited to the first record take
    // their row from the shipped list.
    if (l && l->startRow == 0 && !l->firstOnly)
      expected += t + "\t" + std::to_string(templateStartRow(t)) + "\n";
  }
  std::string shipped(model::shippedFile("tables/excelh.txt"));
  // Drops whatever precedes the heading line; the + 1 skips the newline matched before it. The
  // comparison is of whole text, so the order of the tables counts too.
  shipped = shipped.substr(shipped.find("\ntabcode\t") + 1);
  EXPECT_EQ(shipped, expected);
}

TEST(HeaderTemplate, TheInstallerWritesMissingRenewsOursAndKeepsAnOfficesOwn) {
  test::TempDir dir;
  model::Installation inst(dir.path());
  test::installFresh(inst);
  const std::vector<std::string> tables = templateTables();
  ASSERT_EQ(tables.size(), 114u);
  for (const std::string& t : tables) EXPECT_TRUE(fs::exists(templateFile(inst, t))) << t;
  // Ours, outdated: renewed. An office's own: kept.
  fs::path ours = templateFile(inst, "zjj22"), theirs = templateFile(inst, "zjj24");
  {
    // A changed heading makes the installed template differ from the current design while it still
    // comes from writeTemplate.
    TemplateDesign old = designTemplate("zjj22");
    old.headings[0].text = "旧标题";
    writeTemplate(ours, old);
  }
  writeLines(theirs, "本单位自己的表头", {});
  // A start whose data did not change only looks for missing templates.
  EXPECT_TRUE(installTemplates(inst).empty());
  // Without the stamp the next start compares the existing templates again, so the outdated one is
  // found. That run leaves a stamp behind, and the last call writes nothing.
  fs::remove(theirs.parent_path() / "bttemplates.txt");
  EXPECT_EQ(installTemplates(inst), (std::vector<std::string>{"help/btzjj22.xlsx"}));
  EXPECT_TRUE(has(cellsOf(ours), "1A 中职基22  在校学生分年龄情况"));
  EXPECT_EQ(cellsOf(theirs), (std::vector<std::string>{"1A 本单位自己的表头"}));
  EXPECT_TRUE(installTemplates(inst).empty());
}

// A template placed elsewhere (the basic list's) shares the stamp: a start whose data did not
// change writes it only when it is missing.
TEST(HeaderTemplate, APlacedTemplateIsRenewedUnderTheTablesStamp) {
  test::TempDir dir;
  model::Installation inst(dir.path());
  test::installFresh(inst);
  const PlacedTemplate placed{inst.resolve("help\\Excel表头\\jbqk.xlsx"), "jbqk"};
  const std::vector<std::string> written = {"help/excel表头/jbqk.xlsx"};
  // The fresh installation has already placed this template, so the steps below start from an
  // existing file and an existing stamp.
  ASSERT_TRUE(fs::exists(placed.file));
  TemplateDesign old = designTemplate("jbqk");
  old.headings[0].text = "旧标题";
  writeTemplate(placed.file, old);
  EXPECT_TRUE(installTemplates(inst, {placed}).empty());
  EXPECT_TRUE(has(cellsOf(placed.file), "1A 旧标题"));
  fs::remove(inst.resolve("help\\bttemplates.txt"));
  EXPECT_EQ(installTemplates(inst, {placed}), written);
  EXPECT_TRUE(has(cellsOf(placed.file), "1A 中职学校基本情况一览表"));
  // This time the stamp stays and only the file goes: its absence alone is enough to have it
  // written again.
  fs::remove(placed.file);
  EXPECT_EQ(installTemplates(inst, {placed}), written);
  EXPECT_TRUE(installTemplates(inst, {placed}).empty());
}

}  // namespace
}  // namespace velm::spreadsheet
