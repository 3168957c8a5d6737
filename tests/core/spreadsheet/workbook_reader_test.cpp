#include "core/spreadsheet/workbook_reader.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/test_support.h"
#include "core/spreadsheet/xlsx_writer.h"

namespace velm::spreadsheet {
namespace {

using Kind = Cell::Kind;

// Every row of every sheet: (sheet, row index, cells).
struct ReadRow {
  std::size_t sheet;
  Row row;
};
std::vector<ReadRow> readAll(const fs::path& book) {
  auto r = openWorkbook(book);
  std::vector<ReadRow> out;
  for (std::size_t s = 0; s < r->sheetCount(); ++s) {
    r->openSheet(s);
    Row row;
    while (r->nextRow(row)) out.push_back({s, row});
  }
  return out;
}

// One value written into a plain workbook and read back by our reader.
struct RoundTrip {
  const char* name;
  bool number;
  std::string text;  // the text written, or the number's digits
  double value;
  Kind kind;         // what comes back
  std::string back;  // its text
};

TEST(WorkbookReader, PlainCellsRoundTrip) {
  const std::vector<RoundTrip> cases = {
      {"leading zeros stay text", false, "0012", 0, Kind::Text, "0012"},
      {"a code of digits stays text", false, "110101000001", 0, Kind::Text, "110101000001"},
      {"Chinese text", false, "北京市第一职业学校（分校）", 0, Kind::Text, "北京市第一职业学校（分校）"},
      {"leading blanks kept", false, "  甲", 0, Kind::Text, "  甲"},
      {"a memo with line breaks and markup", false, "第一行\n第二行 <b>&amp;</b>", 0, Kind::Text,
       "第一行\n第二行 <b>&amp;</b>"},
      {"an empty text is no cell", false, "", 0, Kind::Empty, ""},
      {"zero is a number", true, "", 0, Kind::Number, "0"},
      {"decimals", true, "", 12.5, Kind::Number, "12.5"},
      {"small decimals", true, "", 0.05, Kind::Number, "0.05"},
      {"negative", true, "", -3, Kind::Number, "-3"},
      {"large whole number", true, "", 123456789012, Kind::Number, "123456789012"},
  };
  test::TempDir dir;
  fs::path book = dir / "a.xlsx";
  {
    std::vector<std::string> names;
    for (const RoundTrip& c : cases) names.push_back(c.name);
    PlainWorkbook w(book, names);
    w.nextRow();
    for (std::size_t i = 0; i < cases.size(); ++i) {
      if (cases[i].number) w.number(static_cast<std::uint16_t>(i), cases[i].value);
      else if (!cases[i].text.empty()) w.text(static_cast<std::uint16_t>(i), cases[i].text);
    }
    w.close();
  }
  std::vector<ReadRow> rows = readAll(book);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].row.index, 1u);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(rows[0].row.cells.at(i).text, cases[i].name);
    Cell c = i < rows[1].row.cells.size() ? rows[1].row.cells[i] : Cell{};
    EXPECT_EQ(c.kind, cases[i].kind);
    EXPECT_EQ(c.text, cases[i].back);
    if (cases[i].number) {
      EXPECT_EQ(c.number, cases[i].value);
    }
  }
}

TEST(WorkbookReader, APlainWorkbookGoesOnInFurtherSheetsEachWithTheFieldNames) {
  test::TempDir dir;
  fs::path book = dir / "a.xlsx";
  {
    PlainWorkbook w(book, {"xxdm", "x1"}, 3);
    for (int i = 1; i <= 5; ++i) {
      w.nextRow();
      w.text(0, "学校" + std::to_string(i));
      w.number(1, i);
    }
    w.close();
  }
  std::vector<ReadRow> rows = readAll(book);
  std::vector<std::string> seen;
  for (const ReadRow& r : rows)
    seen.push_back(std::to_string(r.sheet) + ":" + std::to_string(r.row.index) + ":" + r.row.cells.at(0).text + "/" +
                   r.row.cells.at(1).text);
  EXPECT_EQ(seen, (std::vector<std::string>{"0:0:xxdm/x1", "0:1:学校1/1", "0:2:学校2/2", "1:0:xxdm/x1", "1:1:学校3/3",
                                            "1:2:学校4/4", "2:0:xxdm/x1", "2:1:学校5/5"}));
  EXPECT_EQ(openWorkbook(book)->sheetName(1), "Sheet2");
}

// Workbooks by other hands: shared strings with rich runs and phonetics, inline strings, rows
// and cells without references, a namespace prefix, gaps between cells.
TEST(WorkbookReader, ReadsForeignXlsxParts) {
  test::TempDir dir;
  fs::path book = dir / "f.xlsx";
  int err = 0;
  zip_t* z = zip_open(book.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_TRUE(z);
  std::vector<std::string> keep;
  auto put = [&](const std::string& name, const std::string& text) {
    keep.push_back(text);
    zip_source_t* src = zip_source_buffer(z, keep.back().data(), keep.back().size(), 0);
    ASSERT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8), 0);
  };
  keep.reserve(8);
  put("[Content_Types].xml", "<Types/>");
  put("_rels/.rels",
      "<Relationships><Relationship Id=\"r\" Type=\"x/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
  put("xl/workbook.xml",
      "<x:workbook xmlns:x=\"m\" xmlns:r=\"rel\"><x:sheets><x:sheet name=\"基表\" sheetId=\"1\" r:id=\"rId7\"/>"
      "</x:sheets></x:workbook>");
  put("xl/_rels/workbook.xml.rels",
      "<Relationships><Relationship Id=\"rId7\" Type=\"a/worksheet\" Target=\"/xl/worksheets/s.xml\"/>"
      "<Relationship Id=\"rId8\" Type=\"a/sharedStrings\" Target=\"strings.xml\"/></Relationships>");
  put("xl/strings.xml",
      "<sst><si><t>xxdm</t></si><si><r><t>北京</t></r><r><t>学校</t></r><rPh><t>ベイ</t></rPh></si></sst>");
  put("xl/worksheets/s.xml",
      "<x:worksheet><x:sheetData><x:row><x:c t=\"s\"><x:v>0</x:v></x:c></x:row>"
      "<x:row r=\"3\"><x:c r=\"C3\" t=\"s\"><x:v>1</x:v></x:c><x:c t=\"inlineStr\"><x:is><x:t>0012</x:t></x:is></x:c>"
      "<x:c r=\"F3\"><x:v>1.5E+2</x:v></x:c></x:row><x:row r=\"4\"/></x:sheetData></x:worksheet>");
  ASSERT_EQ(zip_close(z), 0);
  auto r = openWorkbook(book);
  ASSERT_EQ(r->sheetCount(), 1u);
  EXPECT_EQ(r->sheetName(0), "基表");
  std::vector<ReadRow> rows = readAll(book);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].row.index, 0u);
  EXPECT_EQ(rows[0].row.cells.at(0).text, "xxdm");
  EXPECT_EQ(rows[1].row.index, 2u);
  ASSERT_EQ(rows[1].row.cells.size(), 6u);
  EXPECT_EQ(rows[1].row.cells[0].kind, Kind::Empty);
  EXPECT_EQ(rows[1].row.cells[2].text, "北京学校");
  EXPECT_EQ(rows[1].row.cells[3].text, "0012");
  EXPECT_EQ(rows[1].row.cells[5].kind, Kind::Number);
  EXPECT_EQ(rows[1].row.cells[5].number, 150);
}

// The .xls fixtures (tools/make_xls_fixtures.sh): BIFF8 by LibreOffice, BIFF5 in code page 936.
TEST(WorkbookReader, ReadsXlsOfBothVersions) {
  const fs::path fixtures = fs::path(VELM_TEST_SOURCE_DIR) / "core" / "spreadsheet" / "fixtures";
  struct Case {
    const char* file;
    const char* sheet;
    std::vector<std::string> rows;  // "text|text|number" per row
  };
  const std::vector<Case> cases = {
      {"biff8.xls", "biff8",
       {"xxdm|xxmc|x1|x2", "0012|北京市第一职业学校|12.5|0", "110101000001|学校（分校）|-3|7"}},
      {"biff5_gbk.xls", "基表", {"xxdm|xxmc|x1", "0012|北京市第一职业学校|12.5", "110101000001|学校（分校）|0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // A name that says .xlsx does not matter: the bytes decide.
    test::TempDir dir;
    fs::copy_file(fixtures / c.file, dir / "ZJJ21.XLSX");
    auto r = openWorkbook(dir / "ZJJ21.XLSX");
    ASSERT_EQ(r->sheetCount(), 1u);
    EXPECT_EQ(r->sheetName(0), c.sheet);
    std::vector<std::string> rows;
    for (const ReadRow& row : readAll(dir / "ZJJ21.XLSX")) {
      std::string line;
      for (const Cell& cell : row.row.cells) line += (line.empty() ? "" : "|") + cell.text;
      rows.push_back(line);
      EXPECT_EQ(row.row.cells.at(0).kind, Kind::Text);
      EXPECT_EQ(row.row.cells.back().kind, row.row.index == 0 ? Kind::Text : Kind::Number);
    }
    EXPECT_EQ(rows, c.rows);
  }
}

// Another program reads our plain workbook cell for cell.
TEST(WorkbookReader, LibreOfficeReadsOurPlainWorkbook) {
  if (test::runCommand("command -v soffice").out.empty()) GTEST_SKIP() << "soffice not installed";
  test::TempDir dir;
  fs::path book = dir / "zjj21.xlsx";
  {
    PlainWorkbook w(book, {"xxdm", "xxmc", "x1", "x2"});
    w.nextRow();
    w.text(0, "0012");
    w.text(1, "北京市第一职业学校");
    w.number(2, 12.5);
    w.number(3, 0);
    w.close();
  }
  // Encoding 76: UTF-8.
  test::runCommand("cd '" + dir.path().string() + "' && HOME='" + dir.path().string() +
                   "' soffice --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' zjj21.xlsx >/dev/null 2>&1");
  std::ifstream in(dir / "zjj21.csv");
  std::string all((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(all, "xxdm,xxmc,x1,x2\n0012,北京市第一职业学校,12.5,0\n");
}

TEST(WorkbookReader, RefusesWhatIsNoWorkbook) {
  test::TempDir dir;
  auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return dir / name;
  };
  fs::path good = dir / "good.xlsx";
  writeLines(good, "xx", {"a", "b"});
  std::string bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::vector<fs::path> bad = {
      write("text.xlsx", "xxdm,x1\n"),
      write("empty.xls", ""),
      write("cut.xlsx", bytes.substr(0, bytes.size() / 2)),
      write("ole.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0')),
      dir / "missing.xlsx",
  };
  for (const fs::path& p : bad) {
    SCOPED_TRACE(p.filename().string());
    EXPECT_THROW(readAll(p), Error);
  }
}

// An .xlsx of one sheet (and shared strings when given), written part by part.
fs::path xlsxOf(const fs::path& book, const std::string& sheet, const std::string& strings = {}) {
  int err = 0;
  zip_t* z = zip_open(book.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  std::vector<std::string> keep;
  keep.reserve(4);
  auto put = [&](const std::string& name, const std::string& text) {
    keep.push_back(text);
    zip_file_add(z, name.c_str(), zip_source_buffer(z, keep.back().data(), keep.back().size(), 0), ZIP_FL_ENC_UTF_8);
  };
  put("xl/workbook.xml", "<workbook><sheets><sheet name=\"s\" r:id=\"r1\"/></sheets></workbook>");
  put("xl/_rels/workbook.xml.rels",
      "<Relationships><Relationship Id=\"r1\" Type=\"a/worksheet\" Target=\"s.xml\"/>"
      "<Relationship Id=\"r2\" Type=\"a/sharedStrings\" Target=\"t.xml\"/></Relationships>");
  put("xl/s.xml", "<worksheet><sheetData>" + sheet + "</sheetData></worksheet>");
  if (!strings.empty()) put("xl/t.xml", "<sst>" + strings + "</sst>");
  zip_close(z);
  return book;
}

// Hostile workbooks are refused with the reader's words, within their limits and in bounded
// time: a damaged compound file, a pipe in a workbook's place, a reference to an entity no
// workbook declares, a sheet or shared strings that inflate past what the table can hold.
TEST(WorkbookReader, RefusesHostileWorkbooks) {
  const fs::path fixtures = fs::path(VELM_TEST_SOURCE_DIR) / "core" / "spreadsheet" / "fixtures";
  test::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "zjj22.xlsx").c_str(), 0600), 0);
  const std::string row = "<row><c t=\"s\"><v>0</v></c></row>";
  struct Case {
    const char* name;
    fs::path book;
    const char* words;
    ReadLimits limits = {};
  };
  const std::vector<Case> cases = {
      {"damaged 1", fixtures / "damaged-1.xls", " 不是可读的工作簿文件"},
      {"damaged 2", fixtures / "damaged-2.xls", " 不是可读的工作簿文件"},
      {"damaged 3", fixtures / "damaged-3.xls", " 不是可读的工作簿文件"},
      {"a pipe", dir / "zjj22.xlsx", " 不是普通的文件，不能使用"},
      {"an undeclared entity", xlsxOf(dir / "e.xlsx", "<row><c t=\"inlineStr\"><is><t>&lol9;</t></is></c></row>"),
       " 不是可读的工作簿文件"},
      {"an entity in the strings", xlsxOf(dir / "f.xlsx", row, "<si><t>a&lol9;</t></si>"), " 不是可读的工作簿文件"},
      {"a sheet past the limit", xlsxOf(dir / "g.xlsx", std::string(4096, ' ') + row), kTooLargeWords, {2000}},
      {"strings past the limit", xlsxOf(dir / "h.xlsx", row, std::string(300, ' ') + "<si><t>" + std::string(600, 'x') + "</t></si>"),
       kTooLargeWords, {1000}},
      {"a row past the sheet's last", xlsxOf(dir / "i.xlsx", "<row r=\"1048577\"><c><v>1</v></c></row>"),
       " 不是可读的工作簿文件"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      auto r = openWorkbook(c.book, c.limits);
      for (std::size_t s = 0; s < r->sheetCount(); ++s) {
        r->openSheet(s);
        Row row;
        while (r->nextRow(row)) {
        }
      }
      ADD_FAILURE() << "read";
    } catch (const Error& e) {
      EXPECT_EQ(e.shown("<>"), "<>" + std::string(c.words));
    }
  }
}

// Damaged .xls files, made by changing a few bytes of the fixtures: each one reads or is
// refused, never read past its buffers (the sanitizer build watches).
TEST(WorkbookReader, DamagedXlsReadsOrIsRefused) {
  const fs::path fixtures = fs::path(VELM_TEST_SOURCE_DIR) / "core" / "spreadsheet" / "fixtures";
  test::TempDir dir;
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  int refused = 0;
  for (const char* name : {"biff8.xls", "biff5_gbk.xls"}) {
    std::ifstream in(fixtures / name, std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), {});
    for (int i = 0; i < 300; ++i) {
      std::string bytes = good;
      for (std::uint32_t k = 0, n = 1 + next() % 8; k < n; ++k) bytes[512 + next() % (bytes.size() - 512)] = static_cast<char>(next());
      std::ofstream(dir / "x.xls", std::ios::binary) << bytes;
      try {
        readAll(dir / "x.xls");
      } catch (const Error&) {
        ++refused;
      }
    }
  }
  EXPECT_GT(refused, 0);
}

// A refused workbook leaves no file open behind it.
TEST(WorkbookReader, ARefusalClosesTheWorkbook) {
  test::TempDir dir;
  const fs::path book = xlsxOf(dir / "a.xlsx", "<row><c t=\"s\"><v>0</v></c></row>", "<si><t>&lol9;</t></si>");
  auto openFiles = [] {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
  };
  const std::size_t before = openFiles();
  for (int i = 0; i < 200; ++i) EXPECT_THROW(openWorkbook(book), Error);
  EXPECT_EQ(openFiles(), before);
}

// A number cell that holds no number is that cell's fault, not the file's.
TEST(WorkbookReader, ANumberCellWithoutANumberIsInvalid) {
  test::TempDir dir;
  const fs::path book = xlsxOf(dir / "a.xlsx", "<row><c><v>abc</v></c><c><v>1e999</v></c><c><v>2.5</v></c></row>");
  std::vector<ReadRow> rows = readAll(book);
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(rows[0].row.cells.size(), 3u);
  EXPECT_EQ(rows[0].row.cells[0].kind, Kind::Invalid);
  EXPECT_EQ(rows[0].row.cells[1].kind, Kind::Invalid);
  EXPECT_EQ(rows[0].row.cells[2].kind, Kind::Number);
}

}  // namespace
}  // namespace velm::spreadsheet
