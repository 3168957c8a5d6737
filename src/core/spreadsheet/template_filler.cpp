/*
 * Builds the target by copying the template's zip entries, swapping in a rebuilt first sheet and,
 * if there is one, a styles part that gains a text format where it can. The sheet is cut as plain
 * text into head, rows and tail; the rows alone are parsed, then merged with the filled rows into
 * a scratch file. That file, the styles text and the source archive must last until zip_close() on
 * the new archive, because libzip reads its sources then. The finished archive goes to
 * commitFile() last, so an earlier failure leaves the target as it was.
 */
#include "core/spreadsheet/template_filler.h"

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <pugixml.hpp>
#include <sstream>

#include "core/base/error.h"
#include "core/spreadsheet/file_commit.h"
#include "core/spreadsheet/workbook_reader.h"

namespace velm::spreadsheet {

namespace {

// The largest unpacked part accepted, 64 MiB. readPart() holds a part in memory whole and checks
// its declared size against this before allocating.
constexpr std::size_t kMaxPart = 64u << 20;

[[noreturn]] void badTemplate(const fs::path& p) {
  throw Error::atPath(p, " 不是可读的工作簿文件", Error::Kind::Malformed);
}

std::string readPart(zip_t* z, const std::string& name, const fs::path& templ) {
  zip_stat_t st;
  if (zip_stat(z, name.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > kMaxPart)
    badTemplate(templ);
  zip_file_t* f = zip_fopen(z, name.c_str(), 0);
  if (!f) badTemplate(templ);
  std::string out(static_cast<std::size_t>(st.size), '\0');
  zip_int64_t n = zip_fread(f, out.data(), st.size);
  zip_fclose(f);
  // A part shorter than its declared size is refused too, so callers never work on a text padded
  // with zero bytes.
  if (n < 0 || static_cast<zip_uint64_t>(n) != st.size) badTemplate(templ);
  return out;
}

void escape(std::string& out, std::string_view s) {
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // Control characters other than tab and line breaks are not allowed in XML.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') break;
        out += c;
    }
  }
}

// Column letters count from 1 and have no zero digit, hence the c - 1 in both steps. Column 27,
// row 4: c = 28 gives B, then c = 1 gives A, so the result is "AB5".
std::string cellRef(std::uint16_t col, std::uint32_t row) {
  std::string letters;
  for (unsigned c = col + 1u; c > 0; c = (c - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letters + std::to_string(row + 1);
}

// The reverse of cellRef() for the column: in "AB5", A gives 1, B gives 1 * 26 + 2 = 28, and the
// result is 27. Reading stops at the first character that is no capital letter.
std::uint16_t columnOfRef(std::string_view ref) {
  unsigned col = 0;
  for (char ch : ref) {
    if (ch < 'A' || ch > 'Z') break;
    col = col * 26 + static_cast<unsigned>(ch - 'A' + 1);
  }
  return static_cast<std::uint16_t>(col == 0 ? 0 : col - 1);
}

// The styles part with one more cell format: text ("@", built-in format 49). Returns the new
// format's index, or -1 when the part has no cell formats to extend.
int addTextStyle(std::string& styles) {
  std::size_t open = styles.find("cellXfs");
  if (open == std::string::npos) return -1;
  // The text between the bracket and the name is the namespace prefix, "x:" or empty. New elements
  // must carry the same one to belong to the same namespace.
  std::size_t lt = styles.rfind('<', open);
  std::string prefix = styles.substr(lt + 1, open - lt - 1);
  const std::string close = "</" + prefix + "cellXfs>";
  std::size_t end = styles.find(close, open);
  if (end == std::string::npos) return -1;
  int count = 0;
  for (std::size_t p = styles.find("<" + prefix + "xf", open); p != std::string::npos && p < end;
       p = styles.find("<" + prefix + "xf", p + 1)) {
    // The character after the name tells a cell format from a longer element name that merely
    // begins with xf.
    char next = styles[p + 1 + prefix.size() + 2];
    if (next == ' ' || next == '>' || next == '/') ++count;
  }
  styles.insert(end, "<" + prefix +
                         "xf numFmtId=\"49\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
                         "applyNumberFormat=\"1\"/>");
  // The count attribute, when there is one, follows.
  std::size_t gt = styles.find('>', open);
  // The insertion lay behind the opening tag, so open is still right. The bound gt keeps a count
  // attribute of a later element from being changed.
  std::size_t c = styles.find("count=\"", open);
  if (c != std::string::npos && c < gt) {
    std::size_t q = styles.find('"', c + 7);
    styles.replace(c + 7, q - c - 7, std::to_string(count + 1));
  }
  // Formats are numbered from 0, so the count before the insertion is the new one's index: with
  // three formats it returns 3 and the attribute becomes 4.
  return count;
}

// Writes the sheet's text to the scratch file and renders one merged row at a time. It borrows the
// FILE, which fillTemplate() opens and closes.
class SheetWriter {
 public:
  SheetWriter(std::FILE* out, std::string prefix, std::vector<std::uint16_t> textColumns,
              int textStyle)
      : out_(out), p_(std::move(prefix)), text_(std::move(textColumns)), style_(textStyle) {}

  void put(std::string_view s) {
    // A short write is remembered rather than thrown; fillTemplate() asks failed() once after the
    // last put().
    if (std::fwrite(s.data(), 1, s.size(), out_) != s.size()) failed_ = true;
  }
  bool failed() const { return failed_; }

  // A template row with the filled cells merged in (either may be absent).
  void row(std::uint32_t r, const pugi::xml_node* templ, const std::vector<FillCell>* cells) {
    std::string s = "<" + p_ + "row";
    if (templ) {
      for (pugi::xml_attribute a : templ->attributes()) {
        // The row number is written anew below, and spans is left out because filled cells may lie
        // outside the range it gives.
        if (std::string_view(a.name()) == "r" || std::string_view(a.name()) == "spans") continue;
        s += " " + std::string(a.name()) + "=\"";
        escape(s, a.value());
        s += "\"";
      }
    }
    s += " r=\"" + std::to_string(r + 1) + "\">";
    std::vector<std::pair<std::uint16_t, std::string>> out;
    if (cells)
      for (const FillCell& c : *cells) out.emplace_back(c.col, cellXml(r, c));
    if (templ) {
      for (pugi::xml_node c : templ->children()) {
        if (c.type() != pugi::node_element) continue;
        std::uint16_t col = columnOfRef(c.attribute("r").value());
        // A filled cell replaces the template's cell whole, its style included; template cells in
        // other columns are printed as they stood.
        if (std::any_of(out.begin(), out.end(), [&](const auto& x) { return x.first == col; }))
          continue;
        std::ostringstream os;
        c.print(os, "", pugi::format_raw);
        out.emplace_back(col, os.str());
      }
    }
    // Filled cells were collected before the template's, but a row's cells must stand in column
    // order in the file.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [col, xml] : out) s += xml;
    s += "</" + p_ + "row>";
    put(s);
  }

 private:
  std::string cellXml(std::uint32_t r, const FillCell& c) const {
    std::string s = "<" + p_ + "c r=\"" + cellRef(c.col, r) + "\"";
    const bool textCol = std::find(text_.begin(), text_.end(), c.col) != text_.end();
    if (textCol && style_ >= 0) s += " s=\"" + std::to_string(style_) + "\"";
    if (c.number) {
      char buf[32];
      // to_chars gives the shortest digits that read back as the same double and ignores the
      // locale, so the decimal sign is always a point.
      auto res = std::to_chars(buf, buf + sizeof buf, c.value);
      s += "><" + p_ + "v>" + std::string(buf, res.ptr) + "</" + p_ + "v></" + p_ + "c>";
    } else if (c.text.empty()) {
      s += "/>";  // no text: the template's cell is cleared, and holds no empty string
    } else {
      // Inline text keeps the string in the cell itself, so the template's shared strings part can
      // be copied unchanged and its own cells still point to the right entries. The space
      // attribute keeps leading and trailing blanks.
      s += " t=\"inlineStr\"><" + p_ + "is><" + p_ + "t xml:space=\"preserve\">";
      escape(s, c.text);
      s += "</" + p_ + "t></" + p_ + "is></" + p_ + "c>";
    }
    return s;
  }

  std::FILE* out_;
  std::string p_;
  std::vector<std::uint16_t> text_;
  int style_;
  bool failed_ = false;
};

}  // namespace

void fillTemplate(const fs::path& templ, const fs::path& target,
                  const std::vector<std::uint16_t>& textColumns, const FillRows& rows,
                  dbf::Io& io) {
  const XlsxParts parts = xlsxParts(templ);
  if (parts.sheets.empty()) badTemplate(templ);
  int err = 0;
  zip_t* src = zip_open(templ.c_str(), ZIP_RDONLY, &err);
  if (!src) badTemplate(templ);
  // Closes the source archive on every way out, exceptions included. Discarding suits it, as
  // nothing is ever changed in it.
  struct Closer {
    zip_t*& z;
    ~Closer() {
      if (z) zip_discard(z);
    }
  } closeSrc{src};
  const std::string sheetName = parts.sheets.front();
  std::string sheet = readPart(src, sheetName, templ);
  std::string styles;
  int textStyle = -1;
  if (!parts.styles.empty() && zip_name_locate(src, parts.styles.c_str(), 0) >= 0) {
    styles = readPart(src, parts.styles, templ);
    textStyle = addTextStyle(styles);
  }

  // The sheet: everything before the rows, the template's rows, everything after them.
  std::size_t sd = sheet.find("sheetData");
  if (sd == std::string::npos) badTemplate(templ);
  std::size_t lt = sheet.rfind('<', sd);
  const std::string prefix = sheet.substr(lt + 1, sd - lt - 1);
  std::size_t gt = sheet.find('>', sd);
  if (gt == std::string::npos) badTemplate(templ);
  std::string head = sheet.substr(0, lt), inner, tail;
  // A self-closing sheetData has no rows and no end tag: inner stays empty and the tail begins
  // right behind it. It is written back as an opening and a closing tag.
  if (sheet[gt - 1] == '/') {
    tail = sheet.substr(gt + 1);
  } else {
    const std::string close = "</" + prefix + "sheetData>";
    std::size_t end = sheet.find(close, gt);
    if (end == std::string::npos) badTemplate(templ);
    inner = sheet.substr(gt + 1, end - gt - 1);
    tail = sheet.substr(end + close.size());
  }
  pugi::xml_document doc;
  // A root of its own gives the rows one parent to walk, even when there are none. pugixml does
  // not resolve namespaces, so a prefix declared in the head does no harm here.
  const std::string wrapped = "<d>" + inner + "</d>";
  // Texts of blanks alone stay as they stand.
  if (!doc.load_buffer(wrapped.data(), wrapped.size(), pugi::parse_default | pugi::parse_ws_pcdata))
    badTemplate(templ);
  std::vector<std::pair<std::uint32_t, pugi::xml_node>> templRows;
  std::uint32_t last = 0;
  for (pugi::xml_node r : doc.document_element().children()) {
    if (r.type() != pugi::node_element) continue;
    const unsigned given = r.attribute("r").as_uint();
    // A row without a number follows the one before it: after a row numbered 5 (index 4) it gets
    // index 5, and as the first row it gets 0.
    std::uint32_t i = given > 0 ? given - 1 : last + (templRows.empty() ? 0 : 1);
    // The merge below relies on ascending rows, so a repeated or falling number rejects the
    // template.
    if (!templRows.empty() && i <= last) badTemplate(templ);
    templRows.emplace_back(i, r);
    last = i;
  }

  // The process id keeps two programs that fill the same target from sharing scratch files.
  const std::string scratch = target.string() + ".fill-" + std::to_string(::getpid());
  const std::string scratchSheet = scratch + ".xml";
  std::error_code ec;
  auto cleanup = [&] {
    fs::remove(scratch, ec);
    fs::remove(scratchSheet, ec);
  };
  std::FILE* out = std::fopen(scratchSheet.c_str(), "wb");
  if (!out) throw Error(target.string() + " 写入失败");
  {
    SheetWriter w(out, prefix, textColumns, textStyle);
    w.put(head);
    w.put("<" + prefix + "sheetData>");
    std::size_t t = 0;
    std::uint32_t row = 0;
    std::vector<FillCell> cells;
    bool more = rows(row, cells);
    // Merges two ascending lists. Template rows 0, 1, 5 and filled rows 1, 2 come out as 0
    // (template), 1 (both), 2 (filled), 5 (template). The cells vector is not emptied between
    // calls, so the callback has to set its whole content.
    while (more || t < templRows.size()) {
      // Once the callback has ended, row is stale; testing more first sends the remaining template
      // rows through this branch.
      if (t < templRows.size() && (!more || templRows[t].first < row)) {
        w.row(templRows[t].first, &templRows[t].second, nullptr);
        ++t;
      } else if (t < templRows.size() && templRows[t].first == row) {
        w.row(row, &templRows[t].second, &cells);
        ++t;
        more = rows(row, cells);
      } else {
        w.row(row, nullptr, &cells);
        more = rows(row, cells);
      }
    }
    w.put("</" + prefix + "sheetData>");
    w.put(tail);
    bool bad = w.failed();
    // fclose() writes out what is still buffered, so its result counts as much as the earlier
    // writes.
    if (std::fclose(out) != 0 || bad) {
      cleanup();
      throw Error(target.string() + " 写入失败");
    }
  }

  // The workbook: the template's parts, the sheet and the styles replaced.
  zip_t* dst = zip_open(scratch.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!dst) {
    cleanup();
    throw Error(target.string() + " 写入失败");
  }
  bool ok = true;
  const zip_int64_t n = zip_get_num_entries(src, 0);
  for (zip_int64_t i = 0; i < n && ok; ++i) {
    const char* name = zip_get_name(src, static_cast<zip_uint64_t>(i), 0);
    if (!name) {
      ok = false;
      break;
    }
    zip_source_t* s = nullptr;
    if (name == sheetName)
      s = zip_source_file(dst, scratchSheet.c_str(), 0, -1);
    else if (!styles.empty() && name == parts.styles)
      s = zip_source_buffer(dst, styles.data(), styles.size(), 0);
    else
      s = zip_source_zip(dst, src, static_cast<zip_uint64_t>(i), 0, 0, -1);
    if (!s || zip_file_add(dst, name, s, ZIP_FL_ENC_UTF_8) < 0) {
      // zip_file_add() takes over the source when it succeeds; after a failure it still belongs to
      // this code.
      if (s) zip_source_free(s);
      ok = false;
    }
  }
  // zip_close() frees the archive on success but leaves it open on failure, so zip_discard() is
  // right for both failures.
  if (!ok || zip_close(dst) != 0) {
    zip_discard(dst);
    cleanup();
    throw Error(target.string() + " 写入失败");
  }
  fs::remove(scratchSheet, ec);
  commitFile(io, scratch, target);
}

}  // namespace velm::spreadsheet
