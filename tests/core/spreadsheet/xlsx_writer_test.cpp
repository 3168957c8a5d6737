#include "core/spreadsheet/xlsx_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/base/error.h"
#include "core/fault_io.h"
#include "core/test_support.h"

namespace velm::spreadsheet {
namespace {

// The XML of one part of a workbook, read back with unzip.
std::string part(const fs::path& book, const std::string& name) {
  return test::runCommand("unzip -p '" + book.string() + "' " + name + " 2>/dev/null").out;
}

TEST(XlsxWriter, LinesAreTextWithTheirLeadingBlanks) {
  test::TempDir dir;
  fs::path book = dir / "a.xlsx";
  writeLines(book, "xx", {"     [基表数据检测报告]", "0123", ""});
  std::string sheet = part(book, "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find("xx"), std::string::npos);
  EXPECT_NE(sheet.find("     [基表数据检测报告]"), std::string::npos);
  EXPECT_NE(sheet.find("0123"), std::string::npos);  // as text, the leading zero kept
  EXPECT_NE(sheet.find("t=\"inlineStr\""), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / ("a.xlsx.part-" + std::to_string(::getpid()))));
}

// The text cells of one sheet, in row order.
std::vector<std::string> cells(const fs::path& book, int sheet) {
  std::string xml = part(book, "xl/worksheets/sheet" + std::to_string(sheet) + ".xml");
  std::vector<std::string> out;
  for (std::size_t p = 0; (p = xml.find("<t", p)) != std::string::npos;) {
    if (xml.compare(p, 3, "<t>") != 0 && xml.compare(p, 3, "<t ") != 0) {
      ++p;
      continue;
    }
    std::size_t a = xml.find('>', p) + 1, b = xml.find("</t>", a);
    out.push_back(xml.substr(a, b - a));
    p = b;
  }
  return out;
}

TEST(XlsxWriter, PastASheetsLastRowTheLinesGoOnInTheNextSheet) {
  test::TempDir dir;
  fs::path book = dir / "a.xlsx";
  // Three rows a sheet: the header and two lines, then three lines, then the rest.
  writeLines(book, "xx", {"1", "2", "3", "4", "5", "  6", "7"}, 3);
  using Cells = std::vector<std::string>;
  EXPECT_EQ(cells(book, 1), (Cells{"xx", "1", "2"}));
  EXPECT_EQ(cells(book, 2), (Cells{"3", "4", "5"}));
  EXPECT_EQ(cells(book, 3), (Cells{"  6", "7"}));
  EXPECT_TRUE(part(book, "xl/worksheets/sheet4.xml").empty());
  std::string workbook = part(book, "xl/workbook.xml");
  EXPECT_NE(workbook.find("name=\"Sheet3\""), std::string::npos);
  // Lines that fill the last sheet exactly open no empty one.
  writeLines(book, "xx", {"1", "2", "3", "4", "5"}, 3);
  EXPECT_EQ(cells(book, 2), (Cells{"3", "4", "5"}));
  EXPECT_TRUE(part(book, "xl/worksheets/sheet3.xml").empty());
}

TEST(XlsxWriter, AFailedWriteKeepsTheOldFile) {
  test::TempDir dir;
  fs::path book = dir / "a.xlsx";
  { std::ofstream(book) << "old"; }
  // A folder in the place of the file: the rename over it fails.
  fs::path blocked = dir / "b.xlsx";
  fs::create_directories(blocked / "inside");
  EXPECT_THROW(writeLines(blocked, "xx", {"a"}), Error);
  EXPECT_TRUE(fs::is_directory(blocked / "inside"));
  // A folder that does not exist: nothing written, the old file elsewhere untouched.
  EXPECT_THROW(writeLines(dir / "nosuch" / "a.xlsx", "xx", {"a"}), Error);
  std::ifstream in(book);
  std::string s;
  in >> s;
  EXPECT_EQ(s, "old");
}

// Every file call of a workbook's save made to fail in turn, by a single error and by a crash:
// the target is then its old self or the whole new workbook, and an error leaves nothing beside.
TEST(XlsxWriter, EveryFailedFileCallKeepsTheOldFileOrWritesTheNewOne) {
  test::TempDir dir;
  const fs::path book = dir / "a.xlsx";
  for (test::Op op :
       {test::Op::Create, test::Op::Write, test::Op::Flush, test::Op::Rename, test::Op::SyncDir}) {
    for (bool crash : {false, true}) {
      SCOPED_TRACE(std::string(test::opName(op)) + (crash ? ", crash" : ""));
      { std::ofstream(book) << "old"; }
      test::FaultIo io;
      io.arm(op, 1, crash);
      bool threw = false;
      try {
        writeLines(book, "xx", {"新的一行"}, XlsxWriter::kMaxRow + 1, io);
      } catch (const Error&) {
        threw = true;
      }
      EXPECT_TRUE(io.fired());
      const bool replaced = io.replaced(book);
      EXPECT_TRUE(threw);
      if (replaced) {
        EXPECT_EQ(cells(book, 1), (std::vector<std::string>{"xx", "新的一行"}));
      } else {
        std::ifstream in(book);
        std::string s;
        in >> s;
        EXPECT_EQ(s, "old");
      }
      if (!crash) {
        EXPECT_FALSE(fs::exists(dir / "a.xlsx.tmp"));
      }
      EXPECT_FALSE(fs::exists(dir / ("a.xlsx.part-" + std::to_string(::getpid()))));
      fs::remove(dir / "a.xlsx.tmp");
    }
  }
}

}  // namespace
}  // namespace velm::spreadsheet
