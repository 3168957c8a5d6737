#include "spreadsheet/xlsx_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include <unistd.h>

#include "base/error.h"
#include "core/test_support.h"

namespace velm::spreadsheet {
namespace {

// The XML of one part of a workbook, read back with unzip.
std::string part(const fs::path& book, const std::string& name) {
  std::string cmd = "unzip -p '" + book.string() + "' " + name + " 2>/dev/null";
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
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

}  // namespace
}  // namespace velm::spreadsheet
