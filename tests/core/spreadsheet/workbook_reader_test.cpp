/*
 * Tests the workbook reader on .xlsx and .xls files: which cells it gives, which files it refuses
 * and with what words. Tests open a sheet and then pull its rows, mostly through readAll. The
 * books come from our own writers, from parts put together by hand with libzip, and from .xls
 * fixtures. A second, slower reading of .xlsx built on pugixml serves as a reference: treeReading
 * and streamedReading each give rows or a refusal, and difference compares the two.
 */
#include "core/spreadsheet/workbook_reader.h"

#include <gtest/gtest.h>
#include <zip.h>
#include <pugixml.hpp>

#include <sys/stat.h>

#include <charconv>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/spreadsheet/xlsx_writer.h"
#include "core/test_support.h"

namespace velm::spreadsheet {
namespace {

using Kind = Cell::Kind;

// Every row of every sheet: (sheet, row index, cells).
struct ReadRow {
  std::size_t sheet;
  Row row;
};
// An Error from the reader passes through to the caller, and the rows gathered so far are lost
// with it.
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

// The tree-based reading the streamed reader replaced, kept here as its reference: every part
// parsed whole by pugixml, the rows walked node by node. What a workbook reads to, or the words
// it is refused with.
struct Reading {
  std::vector<ReadRow> rows;
  // Empty when the workbook was read; when it is set, rows is empty.
  std::string refusal;
};
// NaN is unequal to itself, so two NaN values are matched by that very property; otherwise equal
// cells would count as different.
bool operator==(const Cell& a, const Cell& b) {
  return a.kind == b.kind && a.text == b.text &&
         (a.number == b.number || (a.number != a.number && b.number != b.number));
}

// Element names are compared without their namespace prefix, so "x:row" and "row" are the same.
std::string_view localPart(std::string_view name) {
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}
// Gathers the text of "t" elements and goes down into "r" runs only. Phonetic "rPh" elements are
// passed over, so runs 北 and 京 with a phonetic note give just 北京.
void treeText(const pugi::xml_node& node, std::string& out) {
  for (pugi::xml_node child : node.children()) {
    const std::string_view name = localPart(child.name());
    if (name == "t")
      out += child.text().get();
    else if (name == "r")
      treeText(child, out);
  }
}

// Finds the workbook part through the package relations, lists its sheets in order, loads the
// shared strings and then walks every row. Whatever is wrong on the way throws, and the handler at
// the end turns that into the refusal.
Reading treeReading(const fs::path& book) {
  Reading out;
  const std::string bad = " 不是可读的工作簿文件";
  try {
    // Throws every time, so the code after a failed check can rely on what was checked.
    auto fail = [&] { throw Error::atPath(book, bad, Error::Kind::Malformed); };
    int err = 0;
    // The archive is given back on every way out, also when fail() throws halfway through.
    std::unique_ptr<zip_t, void (*)(zip_t*)> z(zip_open(book.c_str(), ZIP_RDONLY, &err),
                                               [](zip_t* p) {
                                                 if (p) zip_discard(p);
                                               });
    if (!z) fail();
    // Returns false only when the archive has no such entry, and the caller decides what that
    // means: the workbook part and the sheets are required, relations and shared strings are not.
    // An entry that is there but cannot be read or parsed refuses the book.
    auto part = [&](const std::string& name, pugi::xml_document& doc) {
      zip_stat_t st;
      if (zip_stat(z.get(), name.c_str(), ZIP_FL_NOCASE, &st) != 0) return false;
      std::string xml(static_cast<std::size_t>(st.size), '\0');
      zip_file_t* f = zip_fopen(z.get(), name.c_str(), ZIP_FL_NOCASE);
      if (!f) fail();
      // A failed read gives -1 and a damaged entry may give fewer bytes than announced; both fail
      // the comparison.
      const zip_int64_t n = zip_fread(f, xml.data(), xml.size());
      zip_fclose(f);
      if (n != static_cast<zip_int64_t>(xml.size())) fail();
      // pugixml leaves an unknown entity in the text as it stands and reports no error, so
      // entities are checked by hand. The five built into XML and character references such as
      // &#20013; pass, while &lol9; refuses the book.
      for (std::size_t amp = xml.find('&'); amp != std::string::npos;
           amp = xml.find('&', amp + 1)) {
        const std::string e = xml.substr(amp + 1, xml.find(';', amp) - amp - 1);
        if (e != "amp" && e != "lt" && e != "gt" && e != "quot" && e != "apos" &&
            (e.size() < 2 || e[0] != '#'))
          fail();
      }
      // By default pugixml drops text made only of blanks; parse_ws_pcdata keeps it, so a cell
      // holding just blanks does not lose them.
      if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata))
        fail();
      return true;
    };
    struct Rel {
      std::string id, type, target;
    };
    // An absent relations part gives an empty list, not a refusal.
    auto rels = [&](const std::string& name, const std::string& base) {
      std::vector<Rel> list;
      pugi::xml_document doc;
      if (part(name, doc))
        for (pugi::xml_node r : doc.document_element().children("Relationship")) {
          std::string target = r.attribute("Target").value();
          // A target with a leading slash counts from the root of the package, any other from the
          // folder of its owner. "/xl/worksheets/s.xml" becomes "xl/worksheets/s.xml", and
          // "strings.xml" under "xl/" becomes "xl/strings.xml".
          target = !target.empty() && target[0] == '/' ? target.substr(1) : base + target;
          list.push_back({r.attribute("Id").value(), r.attribute("Type").value(), target});
        }
      return list;
    };
    // Relation types are matched by their last part only, so whatever stands before "/worksheet"
    // makes no difference.
    auto endsWith = [](const std::string& s, const std::string& tail) {
      return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    // The place used when the package relations name no workbook, as in the books xlsxOf makes.
    std::string wb = "xl/workbook.xml";
    for (const Rel& r : rels("_rels/.rels", ""))
      if (endsWith(r.type, "/officeDocument")) wb = r.target;
    // "xl/workbook.xml" gives "xl/", and so the relations part "xl/_rels/workbook.xml.rels".
    // Without a slash rfind gives npos, npos + 1 is 0, and the folder is empty.
    const std::string dir = wb.substr(0, wb.rfind('/') + 1);
    const std::vector<Rel> bookRels = rels(dir + "_rels/" + wb.substr(dir.size()) + ".rels", dir);
    pugi::xml_document wbDoc;
    if (!part(wb, wbDoc)) fail();
    std::vector<std::string> sheetParts;
    for (pugi::xml_node n : wbDoc.document_element().children())
      if (localPart(n.name()) == "sheets")
        for (pugi::xml_node s : n.children()) {
          std::string id;
          // Matches "r:id" under any prefix; "sheetId" is another name and is not taken for it.
          for (pugi::xml_attribute a : s.attributes())
            if (localPart(a.name()) == "id") id = a.value();
          // Sheets keep the order of the workbook part, and one without a matching worksheet
          // relation is left out.
          for (const Rel& r : bookRels)
            if (r.id == id && endsWith(r.type, "/worksheet")) sheetParts.push_back(r.target);
        }
    std::vector<std::string> strings;
    for (const Rel& r : bookRels) {
      pugi::xml_document doc;
      if (endsWith(r.type, "/sharedStrings") && part(r.target, doc))
        for (pugi::xml_node si : doc.document_element().children()) {
          if (localPart(si.name()) != "si") continue;
          // Every "si" takes a place, even one without text, because cells refer to strings by
          // position.
          strings.emplace_back();
          treeText(si, strings.back());
        }
    }
    for (std::size_t sheet = 0; sheet < sheetParts.size(); ++sheet) {
      pugi::xml_document doc;
      if (!part(sheetParts[sheet], doc)) fail();
      pugi::xml_node data;
      for (pugi::xml_node n : doc.document_element().children())
        if (localPart(n.name()) == "sheetData") data = n;
      // Starts at -1 so that a first row without a number gets index 0, and so that r="0", which
      // becomes -1, is refused.
      std::int64_t last = -1;
      for (pugi::xml_node r : data.children()) {
        if (localPart(r.name()) != "row") continue;
        std::int64_t index = last + 1;
        if (pugi::xml_attribute a = r.attribute("r"))
          index = static_cast<std::int64_t>(a.as_ullong()) - 1;
        // Row indexes must rise, so a repeated number is refused as well; the highest row number
        // allowed is 1048576.
        if (index <= last || index >= 1048576) fail();
        last = index;
        Row row;
        row.index = static_cast<std::uint32_t>(index);
        for (pugi::xml_node c : r.children()) {
          if (localPart(c.name()) != "c") continue;
          // A cell without a reference goes right after the last one, at the column equal to the
          // number of cells so far.
          std::uint32_t col = static_cast<std::uint32_t>(row.cells.size());
          if (pugi::xml_attribute a = c.attribute("r")) {
            const std::string ref = a.value();
            std::size_t i = 0;
            col = 0;
            // Reads the letters as a number in base 26 with A as 1: XFD is (24 * 26 + 6) * 26 + 4
            // = 16384, column 16383 from 0 and the last one allowed. Stopping after four letters
            // keeps a long reference from overflowing, and a reference without letters is given
            // 16384, which the next check refuses.
            for (; i < ref.size() && i < 4 && std::isalpha(static_cast<unsigned char>(ref[i])); ++i)
              col = col * 26 + static_cast<std::uint32_t>(
                                   std::toupper(static_cast<unsigned char>(ref[i])) - 'A' + 1);
            col = i == 0 ? 16384 : col - 1;
          }
          // A column below the current width would go back over a cell already read, so cells out
          // of order or repeated are refused.
          if (col >= 16384 || col < row.cells.size()) fail();
          // Widening the row fills the gap before this cell with empty cells.
          row.cells.resize(col + 1);
          Cell& cell = row.cells[col];
          const std::string type = c.attribute("t").value();
          pugi::xml_node v, is;
          for (pugi::xml_node n : c.children()) {
            if (localPart(n.name()) == "v") v = n;
            if (localPart(n.name()) == "is") is = n;
          }
          // Without an "is" element the text stays empty, but the cell still counts as text and so
          // keeps its row.
          if (type == "inlineStr") {
            cell.kind = Kind::Text;
            treeText(is, cell.text);
            continue;
          }
          // Only a cell with no "v" element is left empty. An empty "v" in a number cell goes on
          // and ends as Invalid, since no number can be read from it.
          if (!v) continue;
          std::string_view value = v.text().get();
          if (type == "s") {
            std::size_t k = 0;
            auto res = std::from_chars(value.data(), value.data() + value.size(), k);
            // from_chars skips no blanks, so " 0" is refused, as is an index past the last string.
            // Here the whole book fails, unlike a bad number below.
            if (res.ec != std::errc() || k >= strings.size()) fail();
            cell.kind = Kind::Text;
            cell.text = strings[k];
          } else if (type == "str" || type == "e" || type == "d") {
            cell.kind = Kind::Text;
            cell.text = value;
          } else {
            // from_chars accepts neither blanks nor a plus sign in front, so " +12.5 " is trimmed
            // to "12.5" first.
            while (!value.empty() && (value.front() == ' ' || value.front() == '+'))
              value.remove_prefix(1);
            while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
            double d = 0;
            auto res = std::from_chars(value.data(), value.data() + value.size(), d);
            // The whole value must be used up and fit a double: "abc" and "1e999" become Invalid,
            // with their text kept and the number set to 0.
            const bool number = res.ec == std::errc() && res.ptr == value.data() + value.size();
            cell.kind = number ? Kind::Number : Kind::Invalid;
            cell.number = number ? d : 0;
            cell.text = value;
          }
        }
        while (!row.cells.empty() && row.cells.back().kind == Kind::Empty) row.cells.pop_back();
        // A row with nothing left after its trailing empty cells are dropped is not reported,
        // though its index has already been counted for the rows that follow.
        if (!row.cells.empty()) out.rows.push_back({sheet, row});
      }
    }
  } catch (const Error& e) {
    // Rows read before the fault are dropped, so that a refused book compares equal to
    // streamedReading, which keeps none either.
    out.rows.clear();
    // The given "<>" stands where the path would be, so the words are the same whatever the file
    // is called.
    out.refusal = e.shown("<>");
  }
  return out;
}

// The same through the reader: its rows, or its refusal (the rows before it left out).
Reading streamedReading(const fs::path& book) {
  Reading out;
  try {
    // The assignment happens only if readAll returns, so a refusal leaves rows empty.
    out.rows = readAll(book);
  } catch (const Error& e) {
    out.refusal = e.shown("<>");
  }
  return out;
}

// What one reading differs in from the other, or "" when they agree cell for cell.
std::string difference(const Reading& a, const Reading& b) {
  // Compared from the outside in, so the answer names the first and broadest difference. Checking
  // the widths first also keeps the cell loop within both rows.
  if (a.refusal != b.refusal) return "refusal: \"" + a.refusal + "\" against \"" + b.refusal + "\"";
  if (a.rows.size() != b.rows.size())
    return "rows: " + std::to_string(a.rows.size()) + " against " + std::to_string(b.rows.size());
  for (std::size_t i = 0; i < a.rows.size(); ++i) {
    const ReadRow &x = a.rows[i], &y = b.rows[i];
    if (x.sheet != y.sheet || x.row.index != y.row.index ||
        x.row.cells.size() != y.row.cells.size())
      return "row " + std::to_string(i) + ": its place or width";
    for (std::size_t c = 0; c < x.row.cells.size(); ++c)
      if (!(x.row.cells[c] == y.row.cells[c]))
        return "row " + std::to_string(i) + " cell " + std::to_string(c) + ": \"" +
               x.row.cells[c].text + "\" against \"" + y.row.cells[c].text + "\"";
  }
  return "";
}

// One value written into a plain workbook and read back by our reader.
struct RoundTrip {
  // Serves three times: as the column's field name in the workbook, as its expected heading and as
  // the trace when a check fails.
  const char* name;
  bool number;
  std::string text;  // the text written, or the number's digits
  double value;
  Kind kind;         // what comes back
  std::string back;  // its text
};

// All cases share one record, case i in column i, so a cell that slipped sideways would break its
// neighbours' checks too.
TEST(WorkbookReader, PlainCellsRoundTrip) {
  const std::vector<RoundTrip> cases = {
      {"leading zeros stay text", false, "0012", 0, Kind::Text, "0012"},
      {"a code of digits stays text", false, "110101000001", 0, Kind::Text, "110101000001"},
      {"Chinese text", false, "北京市第一职业学校（分校）", 0, Kind::Text,
       "北京市第一职业学校（分校）"},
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
    // An empty text is not written at all, which is what the case expecting an empty cell relies
    // on.
    for (std::size_t i = 0; i < cases.size(); ++i) {
      if (cases[i].number)
        w.number(static_cast<std::uint16_t>(i), cases[i].value);
      else if (!cases[i].text.empty())
        w.text(static_cast<std::uint16_t>(i), cases[i].text);
    }
    // The book must be finished before readAll opens it below.
    w.close();
  }
  std::vector<ReadRow> rows = readAll(book);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].row.index, 1u);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(rows[0].row.cells.at(i).text, cases[i].name);
    // Trailing empty cells may be absent from a row, so a place past its end is judged as a
    // default cell.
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
    // Three rows a sheet, the field names among them, leave room for two records, so five records
    // need three sheets.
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
    seen.push_back(std::to_string(r.sheet) + ":" + std::to_string(r.row.index) + ":" +
                   r.row.cells.at(0).text + "/" + r.row.cells.at(1).text);
  EXPECT_EQ(seen,
            (std::vector<std::string>{"0:0:xxdm/x1", "0:1:学校1/1", "0:2:学校2/2", "1:0:xxdm/x1",
                                      "1:1:学校3/3", "1:2:学校4/4", "2:0:xxdm/x1", "2:1:学校5/5"}));
  EXPECT_EQ(openWorkbook(book)->sheetName(1), "Sheet2");
}

// Workbooks by other hands: shared strings with rich runs and phonetics, inline strings, rows
// and cells without references, a namespace prefix, gaps between cells.
void foreignBook(const fs::path& book) {
  int err = 0;
  zip_t* z = zip_open(book.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) throw Error("cannot make " + book.string());
  // libzip is told not to take over these buffers (the final 0) and reads them only in zip_close,
  // so the strings must live and stay in place until then.
  std::vector<std::string> keep;
  auto put = [&](const std::string& name, const std::string& text) {
    keep.push_back(text);
    zip_source_t* src = zip_source_buffer(z, keep.back().data(), keep.back().size(), 0);
    zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8);
  };
  // Growing the vector would move the strings away from the pointers already handed to libzip; the
  // six parts below fit in the room reserved.
  keep.reserve(8);
  put("[Content_Types].xml", "<Types/>");
  put("_rels/.rels",
      "<Relationships><Relationship Id=\"r\" Type=\"x/officeDocument\" "
      "Target=\"xl/workbook.xml\"/></Relationships>");
  put("xl/workbook.xml",
      "<x:workbook xmlns:x=\"m\" xmlns:r=\"rel\"><x:sheets><x:sheet name=\"基表\" sheetId=\"1\" "
      "r:id=\"rId7\"/>"
      "</x:sheets></x:workbook>");
  // One target is given from the root and one from the workbook's folder, so both ways of naming a
  // part are used.
  put("xl/_rels/workbook.xml.rels",
      "<Relationships><Relationship Id=\"rId7\" Type=\"a/worksheet\" "
      "Target=\"/xl/worksheets/s.xml\"/>"
      "<Relationship Id=\"rId8\" Type=\"a/sharedStrings\" "
      "Target=\"strings.xml\"/></Relationships>");
  put("xl/strings.xml",
      "<sst><si><t>xxdm</t></si><si><r><t>北京</t></r><r><t>学校</t></r><rPh><t>ベイ</t></rPh></"
      "si></sst>");
  // The first row has no references at all. In row 3 the inline cell follows C3 and so falls into
  // D, and F3 leaves E empty; row 2 is left out and row 4 holds no cells.
  put("xl/worksheets/s.xml",
      "<x:worksheet><x:sheetData><x:row><x:c t=\"s\"><x:v>0</x:v></x:c></x:row>"
      "<x:row r=\"3\"><x:c r=\"C3\" t=\"s\"><x:v>1</x:v></x:c><x:c "
      "t=\"inlineStr\"><x:is><x:t>0012</x:t></x:is></x:c>"
      "<x:c r=\"F3\"><x:v>1.5E+2</x:v></x:c></x:row><x:row r=\"4\"/></x:sheetData></x:worksheet>");
  // The sources are read and the archive is written here.
  zip_close(z);
}

TEST(WorkbookReader, ReadsForeignXlsxParts) {
  test::TempDir dir;
  fs::path book = dir / "f.xlsx";
  foreignBook(book);
  auto r = openWorkbook(book);
  ASSERT_EQ(r->sheetCount(), 1u);
  EXPECT_EQ(r->sheetName(0), "基表");
  std::vector<ReadRow> rows = readAll(book);
  // The empty row 4 is not delivered, so two rows remain of three row elements.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].row.index, 0u);
  EXPECT_EQ(rows[0].row.cells.at(0).text, "xxdm");
  EXPECT_EQ(rows[1].row.index, 2u);
  // A to F, with the gaps at A, B and E filled by empty cells.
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
      {"biff8.xls",
       "biff8",
       {"xxdm|xxmc|x1|x2", "0012|北京市第一职业学校|12.5|0", "110101000001|学校（分校）|-3|7"}},
      {"biff5_gbk.xls",
       "基表",
       {"xxdm|xxmc|x1", "0012|北京市第一职业学校|12.5", "110101000001|学校（分校）|0"}},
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
      // The heading row ends in a field name, every other row in a number, so the expected kind
      // depends on the row.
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
                   "' soffice --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' "
                   "zjj21.xlsx >/dev/null 2>&1");
  std::ifstream in(dir / "zjj21.csv");
  std::string all((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(all, "xxdm,xxmc,x1,x2\n0012,北京市第一职业学校,12.5,0\n");
}

TEST(WorkbookReader, RefusesWhatIsNoWorkbook) {
  test::TempDir dir;
  // Returns the path it wrote, and the unnamed stream is closed by then, so the list below can be
  // built straight from these calls.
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
  // The cut workbook keeps the first half of a real one. A zip archive has its directory at the
  // end, so that half looks right at the start and still cannot be opened.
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
  // At most four parts are put, so the strings never move while libzip holds pointers to them.
  keep.reserve(4);
  auto put = [&](const std::string& name, const std::string& text) {
    keep.push_back(text);
    zip_file_add(z, name.c_str(), zip_source_buffer(z, keep.back().data(), keep.back().size(), 0),
                 ZIP_FL_ENC_UTF_8);
  };
  // No "_rels/.rels" is written, so the reader has to find the workbook at its usual place.
  put("xl/workbook.xml", "<workbook><sheets><sheet name=\"s\" r:id=\"r1\"/></sheets></workbook>");
  put("xl/_rels/workbook.xml.rels",
      "<Relationships><Relationship Id=\"r1\" Type=\"a/worksheet\" Target=\"s.xml\"/>"
      "<Relationship Id=\"r2\" Type=\"a/sharedStrings\" Target=\"t.xml\"/></Relationships>");
  put("xl/s.xml", "<worksheet><sheetData>" + sheet + "</sheetData></worksheet>");
  // The relation to "t.xml" is declared even when this part is left out, so a book without shared
  // strings must still open.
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
  // Opening a pipe for reading normally waits for a writer, and none comes here. The reader must
  // therefore see what the file is first, or the test would hang.
  ASSERT_EQ(::mkfifo((dir / "zjj22.xlsx").c_str(), 0600), 0);
  const std::string row = "<row><c t=\"s\"><v>0</v></c></row>";
  struct Case {
    const char* name;
    fs::path book;
    const char* words;
    // Cases that give no limits run with the reader's defaults.
    ReadLimits limits = {};
  };
  // The 4096 blanks before the row pack into few bytes but unpack past the 2000 allowed, so the
  // limit must look at the unpacked size. The last case asks for row 1048577, one past the last.
  const std::vector<Case> cases = {
      {"damaged 1", fixtures / "damaged-1.xls", " 不是可读的工作簿文件"},
      {"damaged 2", fixtures / "damaged-2.xls", " 不是可读的工作簿文件"},
      {"damaged 3", fixtures / "damaged-3.xls", " 不是可读的工作簿文件"},
      {"a pipe", dir / "zjj22.xlsx", " 不是普通的文件，不能使用"},
      {"an undeclared entity",
       xlsxOf(dir / "e.xlsx", "<row><c t=\"inlineStr\"><is><t>&lol9;</t></is></c></row>"),
       " 不是可读的工作簿文件"},
      {"an entity in the strings", xlsxOf(dir / "f.xlsx", row, "<si><t>a&lol9;</t></si>"),
       " 不是可读的工作簿文件"},
      {"a sheet past the limit",
       xlsxOf(dir / "g.xlsx", std::string(4096, ' ') + row),
       kTooLargeWords,
       {2000}},
      {"strings past the limit",
       xlsxOf(dir / "h.xlsx", row,
              std::string(300, ' ') + "<si><t>" + std::string(600, 'x') + "</t></si>"),
       kTooLargeWords,
       {1000}},
      {"a row past the sheet's last",
       xlsxOf(dir / "i.xlsx", "<row r=\"1048577\"><c><v>1</v></c></row>"), " 不是可读的工作簿文件"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      auto r = openWorkbook(c.book, c.limits);
      // A fault may show on opening or only at some row, so the book is read to its end inside the
      // try.
      for (std::size_t s = 0; s < r->sheetCount(); ++s) {
        r->openSheet(s);
        Row row;
        while (r->nextRow(row)) {
        }
      }
      // Reached only when nothing was thrown; it records the failure and lets the remaining cases
      // run.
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
  // A fixed seed damages the same bytes on every run, so a failure can be repeated.
  std::uint32_t seed = 12345;
  // A linear congruential generator; the lowest bits of such a generator repeat after few steps,
  // so the result is shifted right by 8 before use.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  int refused = 0;
  for (const char* name : {"biff8.xls", "biff5_gbk.xls"}) {
    std::ifstream in(fixtures / name, std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), {});
    for (int i = 0; i < 300; ++i) {
      std::string bytes = good;
      // Changes one to eight bytes and never touches the first 512, so the damage lies behind the
      // file's header.
      for (std::uint32_t k = 0, n = 1 + next() % 8; k < n; ++k)
        bytes[512 + next() % (bytes.size() - 512)] = static_cast<char>(next());
      std::ofstream(dir / "x.xls", std::ios::binary) << bytes;
      // Only Error counts as a refusal; any other exception leaves the loop and fails the test.
      try {
        readAll(dir / "x.xls");
      } catch (const Error&) {
        ++refused;
      }
    }
  }
  // Shows that the damage reaches what the reader checks; without a single refusal the loop would
  // prove little.
  EXPECT_GT(refused, 0);
}

// A refused workbook leaves no file open behind it.
TEST(WorkbookReader, ARefusalClosesTheWorkbook) {
  test::TempDir dir;
  const fs::path book =
      xlsxOf(dir / "a.xlsx", "<row><c t=\"s\"><v>0</v></c></row>", "<si><t>&lol9;</t></si>");
  // Counts the entries of /proc/self/fd. The listing itself holds a descriptor open, which is in
  // both counts alike and cancels out.
  auto openFiles = [] {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
  };
  const std::size_t before = openFiles();
  // The undeclared entity sits in the shared strings, and the refusal comes on opening, without a
  // reader to hand back. One descriptor left behind each time would raise the count by 200.
  for (int i = 0; i < 200; ++i) EXPECT_THROW(openWorkbook(book), Error);
  EXPECT_EQ(openFiles(), before);
}

// A number cell that holds no number is that cell's fault, not the file's.
TEST(WorkbookReader, ANumberCellWithoutANumberIsInvalid) {
  test::TempDir dir;
  const fs::path book =
      xlsxOf(dir / "a.xlsx", "<row><c><v>abc</v></c><c><v>1e999</v></c><c><v>2.5</v></c></row>");
  std::vector<ReadRow> rows = readAll(book);
  // The two bad cells do not cost the row or the good cell beside them.
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(rows[0].row.cells.size(), 3u);
  EXPECT_EQ(rows[0].row.cells[0].kind, Kind::Invalid);
  EXPECT_EQ(rows[0].row.cells[1].kind, Kind::Invalid);
  EXPECT_EQ(rows[0].row.cells[2].kind, Kind::Number);
}

// The streamed reader reads every workbook as the tree-based reading does, cell for cell, and
// refuses the same ones with the same words: plain workbooks of ours, parts by other hands and
// damaged parts.
TEST(WorkbookReader, ReadsAsTheTreeBasedReadingDoes) {
  test::TempDir dir;
  std::vector<fs::path> books;
  {
    // Four rows a sheet hold the field names and three records, so nine records fill three sheets.
    PlainWorkbook w(dir / "plain.xlsx", {"xxdm", "xxmc", "x1", "x2", "x3"}, 4);
    for (int i = 0; i < 9; ++i) {
      w.nextRow();
      w.text(0, "00" + std::to_string(i));
      // Every third record leaves xxmc out, x2 is never written and record 4 has no x3, so the
      // rows have gaps inside and one ends early. The numbers in x1 run from -30 to 70.
      if (i % 3) w.text(1, i % 2 ? "北京市第一职业学校（分校）" : "第一行\n第二行 <b>&amp;</b>");
      w.number(2, i * 12.5 - 30);
      if (i != 4) w.number(4, 1e15 + i);
    }
    w.close();
    books.push_back(dir / "plain.xlsx");
  }
  writeLines(dir / "lines.xlsx", "说明", {"甲", "", "  乙  ", "丙&丁"}, 3);
  books.push_back(dir / "lines.xlsx");
  foreignBook(dir / "foreign.xlsx");
  books.push_back(dir / "foreign.xlsx");
  // Each pair is the content of sheetData and of the shared strings; an empty second text leaves
  // the strings part out.
  const std::vector<std::pair<std::string, std::string>> parts = {
      // Shared and inline strings, empty cells, gaps, a cell past the named columns.
      {"<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
       "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> 甲 </t></is></c><c "
       "r=\"B2\"/>"
       "<c r=\"C2\" s=\"1\"></c><c r=\"E2\" t=\"s\"><v>2</v></c><c r=\"XFD2\"><v>7</v></c></row>"
       "<row r=\"3\"><c r=\"B3\"/></row><row r=\"5\" spans=\"1:3\"><c r=\"C5\" "
       "t=\"inlineStr\"/></row>",
       "<si><t>xxdm</t></si><si><t>x1</t></si><si><r><rPr><b/></rPr><t>北</t></r><r><t>京</t></"
       "r><rPh><t>ペ</t></rPh></si>"},
      // Markup a writer may use: prefixes, blanks between elements, comments, CDATA, line ends,
      // references, types and values with blanks.
      {"<x:row xmlns:x=\"m\">\n  <x:c "
       "t=\"str\"><x:v>a&#x4E2D;&#20013;&lt;&gt;&quot;&apos;</x:v></x:c>\r\n"
       "  <!-- a note --><x:c t='inlineStr'><x:is><x:t><![CDATA[<b>&amp;</b>]]></x:t></x:is></x:c>"
       "<x:c t=\"inlineStr\"><x:is><x:t>一\r\n二\r三</x:t></x:is></x:c><x:c><x:v> +12.5 "
       "</x:v></x:c>"
       "<x:c t=\"e\"><x:v>#N/A</x:v></x:c><x:c "
       "t=\"b\"><x:v>1</x:v></x:c><x:c><x:v></x:v></x:c><x:c><x:v/></x:c>"
       "<x:c><x:f>SUM(A1)</x:f><x:v>3</x:v></x:c><x:c><x:v>   </x:v></x:c></x:row><x:row/>",
       ""},
      {"<row><c><v>abc</v></c><c><v>1e999</v></c><c><v>2.5</v></c></row>", ""},
      // Refused: an undeclared entity (in a cell, in the strings), a row or a cell past the
      // sheet's bounds, rows or cells out of order, a shared string not there, damaged markup.
      {"<row><c t=\"inlineStr\"><is><t>&lol9;</t></is></c></row>", ""},
      {"<row><c t=\"s\"><v>0</v></c></row>", "<si><t>a&lol9;</t></si>"},
      {"<row r=\"1048577\"><c><v>1</v></c></row>", ""},
      {"<row><c r=\"XFE1\"><v>1</v></c></row>", ""},
      {"<row r=\"2\"><c><v>1</v></c></row><row r=\"2\"><c><v>1</v></c></row>", ""},
      {"<row><c r=\"B1\"><v>1</v></c><c r=\"A1\"><v>2</v></c></row>", ""},
      {"<row><c t=\"s\"><v>3</v></c></row>", "<si><t>a</t></si>"},
      {"<row><c t=\"s\"><v> 0</v></c></row>", "<si><t>a</t></si>"},
      {"<row><c><v>1</c></v></row>", ""},
      {"<row><c r=A1><v>1</v></c></row>", ""},
      {"<row><c r=\"A1\"><v>1</v></c>", ""},
  };
  for (std::size_t i = 0; i < parts.size(); ++i)
    books.push_back(
        xlsxOf(dir / ("p" + std::to_string(i) + ".xlsx"), parts[i].first, parts[i].second));
  int refused = 0;
  for (const fs::path& book : books) {
    SCOPED_TRACE(book.filename().string());
    const Reading tree = treeReading(book), streamed = streamedReading(book);
    EXPECT_EQ(difference(streamed, tree), "");
    // Counted on the reference side; the comparison above already demands the same refusal from
    // the streamed reader.
    refused += !tree.refusal.empty();
    if (book.filename() == "p0.xlsx") {
      // Row 3 holds only an empty cell; row 5 an empty inline text, which is a cell.
      ASSERT_EQ(streamed.rows.size(), 3u);
      // The cell at XFD2, the last column, stretches the row to its full width, with the places
      // between filled by empty cells.
      EXPECT_EQ(streamed.rows[1].row.cells.size(), 16384u);
      EXPECT_EQ(streamed.rows[1].row.cells[0].text, " 甲 ");
      EXPECT_EQ(streamed.rows[1].row.cells[4].text, "北京");
      EXPECT_EQ(streamed.rows[2].row.index, 4u);
      // The cell stands in C, so empty cells for A and B come before it.
      EXPECT_EQ(streamed.rows[2].row.cells.size(), 3u);
    }
  }
  // The last eleven pairs are the ones to be refused. The exact count catches the case where both
  // readings agree only because both refuse, or both accept, too much.
  EXPECT_EQ(refused, 11);
}

}  // namespace
}  // namespace velm::spreadsheet
