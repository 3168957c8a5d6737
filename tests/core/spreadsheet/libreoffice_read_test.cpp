// Another program reads every kind of workbook we write as our reader does, cell for cell: a
// plain workbook, and the header layouts (one row a record, the specialty rows, the register's
// four blocks, the first record alone, the cover's two rows, a field list).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "core/base/text.h"
#include "core/spreadsheet/header_export.h"
#include "core/spreadsheet/plain_export.h"
#include "core/spreadsheet/sheet_test_support.h"
#include "core/test_support.h"

namespace velm::spreadsheet {
namespace {

using exchange::test::ScriptHost;

// The non-empty cells of a CSV file (comma-separated, '"' quoting), as "<row><col> text".
std::vector<std::string> csvCells(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::string> out;
  // Rows count from 1 and columns from 0, so the first cell is labelled "1A", the label cellsOf
  // gives the same cell of the workbook.
  std::size_t row = 1, col = 0, i = 0;
  std::string cell;
  // Empty cells are left out because cellsOf leaves them out too. Both build the column letter as
  // 'A' plus the column, so the labels agree even past column Z, where they stop being letters.
  auto put = [&] {
    if (!cell.empty())
      out.push_back(std::to_string(row) + std::string(1, static_cast<char>('A' + col)) + " " +
                    cell);
    cell.clear();
  };
  while (i < all.size()) {
    const char c = all[i++];
    if (c == '"') {
      // Inside quotes a comma or line break belongs to the cell, and a doubled quote stands for
      // one: "a""b" gives a"b.
      for (; i < all.size(); ++i) {
        if (all[i] == '"' && i + 1 < all.size() && all[i + 1] == '"')
          cell += all[++i];
        else if (all[i] == '"')
          break;
        else
          cell += all[i];
      }
      // The loop stopped on the closing quote, which must be passed or it would open a new quoted
      // stretch.
      ++i;
    } else if (c == ',') {
      put();
      ++col;
    } else if (c == '\n') {
      put();
      ++row;
      col = 0;
    } else {
      cell += c;
    }
  }
  // Takes the last cell of a file that does not end in a line break; after a final line break the
  // cell is empty and nothing is added.
  put();
  return out;
}

// The order is by text, so "10A" comes before "2A"; that does no harm, as both sides are sorted
// the same way before they are compared.
std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

struct LibreOfficeReads : test::InstalledTest {};

TEST_F(LibreOfficeReads, EveryKindOfWorkbookAsOurReaderDoes) {
  if (test::runCommand("command -v soffice").out.empty()) GTEST_SKIP() << "soffice not installed";
  const std::string school = "1101050001";
  model::writeFlags(inst, "flag1", {{"level1", "5"}, {"xxdm", school}});
  model::writeFlags(inst, "flagzp1", {{"level1", "4"}, {"dist3", "110105"}});
  rows("zjj11", {{{"xxdm", school}, {"xxmc", text::fromUtf8("第一职业学校")}, {"yzbm", "100020"}}});
  // The first record fills x1 and the second x2, so a value that slipped into the neighbouring
  // column would show.
  rows(
      "zjj21",
      {{{"xxdm", school},
        {"zydmname2", text::fromUtf8("数控技术应用")},
        {"zydm", "051400"},
        {"nz", "3"},
        {"x1", "120"}},
       {{"xxdm", school}, {"zydmname2", text::fromUtf8("会计")}, {"zydm", "120100"}, {"x2", "7"}}});
  rows("zjj31",
       {{{"xxdm", school}, {"bhname", text::fromUtf8("教职工总计")}, {"bh", "01"}, {"x1", "85"}}});
  rows("zjj91", {{{"xxdm", school}, {"x1", "2"}, {"x9", "1"}}});
  rows("zjz11", {{{"provcode", "110105"},
                  {"provname", text::fromUtf8("朝阳区")},
                  {"tbr", text::fromUtf8("张三")}}});
  rows("zjz12", {{{"bhname", text::fromUtf8("总计")}, {"bh", "01"}, {"x1", "12"}, {"x6", "1"}}});
  rows("glzjj21",
       {{{"zydmname1", text::fromUtf8("朝阳区合计")}, {"zydm", "051400"}, {"x1", "340"}}});
  rows("zpfj11",
       {{{"distcode", "110105"}, {"distname", text::fromUtf8("朝阳区")}, {"lxdh", "010-6500"}}});
  ScriptHost host;
  for (const char* code : {"zjj11", "zjj21", "zjj31", "zjj91"})
    runHeaderTable(inst, headerExport("excelj1bt"), code, out, host);
  for (const char* code : {"zjz11", "zjz12"})
    runHeaderTable(inst, headerExport("excelz1bt"), code, out, host);
  runHeaderTable(inst, headerExport("excelj1gb"), "zjj21", out, host);
  runHeaderExport(inst, headerExport("exceljbtfzp"), out, host);
  {
    dbf::Table t = model::openTable(inst, "zjj21");
    writePlainWorkbook(t, out / "zjj21.xlsx", {});
  }
  // The plain workbook zjj21 has no leading "d", so it stands beside dzjj21 in the same folder
  // without replacing it.
  const std::vector<std::string> books = {"dzjj11", "dzjj21",   "dzjj31",  "dzjj91", "dzjz11",
                                          "dzjz12", "dglzjj21", "dzpfj11", "zjj21"};
  // Each name is added with a blank before it, so that one soffice run converts the whole list.
  // Its HOME is the test's own temporary folder, which keeps the user's profile out of the run.
  std::string files;
  for (const std::string& b : books) {
    // Checked before the conversion, so that an export that wrote nothing is not taken for a
    // failure of LibreOffice.
    ASSERT_TRUE(fs::exists(out / (b + ".xlsx"))) << b;
    files += " " + b + ".xlsx";
  }
  // Encoding 76: UTF-8.
  test::runCommand("cd '" + out.string() + "' && HOME='" + dir.path().string() +
                   "' soffice --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76'" +
                   files + " >/dev/null 2>&1");
  for (const std::string& b : books) {
    SCOPED_TRACE(b);
    // The output of soffice is thrown away, so an absent CSV is the sign that a conversion failed.
    ASSERT_TRUE(fs::exists(out / (b + ".csv")));
    const std::vector<std::string> ours = sorted(test::cellsOf(out / (b + ".xlsx")));
    // Two empty lists would compare equal, so a workbook without cells must fail here.
    EXPECT_FALSE(ours.empty());
    EXPECT_EQ(sorted(csvCells(out / (b + ".csv"))), ours);
  }
}

}  // namespace
}  // namespace velm::spreadsheet
