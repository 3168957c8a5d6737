// .xlsx workbooks through libzip. A sheet is read as a stream: its XML is scanned for one <row>
// element at a time, and that element is taken apart in place by a small scanner (no document
// tree), so memory stays flat in rows and no node is built for a cell; the shared strings are
// read once per workbook, one <si> at a time, by the same scanner. The small parts (the
// workbook, its relationships) go through pugixml.
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <pugixml.hpp>
#include <string_view>

#include "core/base/error.h"
#include "core/spreadsheet/workbook_reader.h"

namespace velm::spreadsheet {

namespace {

// An element larger than this is not a spreadsheet row: the file is refused.
constexpr std::size_t kMaxElement = 64u << 20;
// A worksheet's own bounds.
constexpr std::uint32_t kMaxColumns = 16384;
constexpr std::int64_t kMaxRows = 1048576;

std::string_view localName(std::string_view name) {
  std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Only the five entities of XML itself and character references: anything else (a reference
// to an entity a document type declares) is no text a workbook writes.
bool knownEntities(std::string_view xml) {
  for (std::size_t amp = xml.find('&'); amp != std::string_view::npos;
       amp = xml.find('&', amp + 1)) {
    const std::size_t semi = xml.find(';', amp);
    if (semi == std::string_view::npos) return false;
    const std::string_view name = xml.substr(amp + 1, semi - amp - 1);
    if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos") continue;
    if (name.size() < 2 || name[0] != '#') return false;
    const bool hex = name[1] == 'x';
    if (hex && name.size() < 3) return false;
    for (char c : name.substr(hex ? 2 : 1))
      if (!(c >= '0' && c <= '9') && !(hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))))
        return false;
  }
  return true;
}

struct ZipDiscard {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileClose {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

class XlsxReader : public WorkbookReader {
 public:
  XlsxReader(const fs::path& path, const ReadLimits& limits) : path_(path), limits_(limits) {
    int err = 0;
    // Owned from here: a refusal below closes the archive with the half-built reader.
    zip_.reset(zip_open(path.c_str(), ZIP_RDONLY, &err));
    if (!zip_) bad();
    std::string book = "xl/workbook.xml";
    if (auto rels = readSmall("_rels/.rels"))
      for (const Relationship& r : relationships(*rels, ""))
        if (endsWith(r.type, "/officeDocument")) book = r.target;
    std::string bookDir = book.substr(0, book.rfind('/') + 1);
    std::string bookRels = bookDir + "_rels/" + book.substr(bookDir.size()) + ".rels";
    std::vector<Relationship> rels;
    if (auto text = readSmall(bookRels)) rels = relationships(*text, bookDir);
    auto bookXml = readSmall(book);
    if (!bookXml) bad();
    pugi::xml_document doc;
    parse(doc, *bookXml, pugi::parse_default);
    pugi::xml_node sheets;
    for (pugi::xml_node n : doc.document_element().children())
      if (localName(n.name()) == "sheets") sheets = n;
    for (pugi::xml_node s : sheets.children()) {
      if (localName(s.name()) != "sheet") continue;
      std::string id;
      for (pugi::xml_attribute a : s.attributes())
        if (localName(a.name()) == "id") id = a.value();
      for (const Relationship& r : rels)
        if (r.id == id && endsWith(r.type, "/worksheet"))
          sheets_.push_back({s.attribute("name").value(), r.target});
    }
    for (const Relationship& r : rels) {
      if (endsWith(r.type, "/sharedStrings")) readSharedStrings(r.target);
      if (endsWith(r.type, "/styles")) styles_ = r.target;
    }
  }

  XlsxParts parts() const {
    XlsxParts p;
    for (const Sheet& s : sheets_) p.sheets.push_back(s.part);
    p.styles = styles_;
    return p;
  }

  std::size_t sheetCount() const override { return sheets_.size(); }
  std::string sheetName(std::size_t sheet) const override { return sheets_.at(sheet).name; }

  void openSheet(std::size_t sheet) override {
    if (sheet >= sheets_.size()) bad();
    openEntry(sheets_[sheet].part);
    lastRow_ = -1;
  }

  bool nextRow(Row& row) override {
    std::string_view xml;
    while (nextElement("row", xml)) {
      if (!knownEntities(xml)) bad();
      Scanner sc{xml, this};
      const std::string_view rowName = sc.open();
      const Tag tag = sc.attributes();
      std::int64_t index = lastRow_ + 1;
      if (tag.has(Attr::R))
        index = static_cast<std::int64_t>(digitsOf(sc.value(tag.r, scratch_))) - 1;
      if (index <= lastRow_ || index >= kMaxRows) bad();
      lastRow_ = index;
      row.index = static_cast<std::uint32_t>(index);
      std::size_t used = 0;
      if (!tag.empty) {
        std::string_view name;
        while (sc.nextChild(rowName, name)) {
          if (localName(name) != "c") {
            sc.skipElement(name);
            continue;
          }
          const Tag c = sc.attributes();
          std::uint32_t col = static_cast<std::uint32_t>(used);
          if (c.has(Attr::R)) col = columnOf(sc.value(c.r, scratch_));
          if (col >= kMaxColumns || col < used) bad();
          if (row.cells.size() < col + 1) row.cells.resize(col + 1);
          for (std::size_t k = used; k <= col; ++k) {
            row.cells[k].kind = Cell::Kind::Empty;
            row.cells[k].text.clear();
            row.cells[k].number = 0;
          }
          used = col + 1;
          readCell(sc, c, name, row.cells[col]);
        }
      }
      while (used > 0 && row.cells[used - 1].kind == Cell::Kind::Empty) --used;
      row.cells.resize(used);
      if (used > 0) return true;
    }
    return false;
  }

 private:
  // The two attributes a row or a cell is read by.
  enum class Attr : unsigned { R = 1, T = 2 };
  struct Tag {
    std::string_view r, t;  // as written, entities not yet replaced
    unsigned seen = 0;
    bool empty = false;  // <x/>
    bool has(Attr a) const { return (seen & static_cast<unsigned>(a)) != 0; }
  };

  // Takes one element apart in place: start tags, their attributes, children and text. What
  // does not parse as XML refuses the file, as a damaged part does.
  struct Scanner {
    std::string_view s;
    const XlsxReader* owner;
    std::size_t p = 0;

    [[noreturn]] void bad() const { owner->bad(); }
    static bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    void skipSpace() {
      while (p < s.size() && space(s[p])) ++p;
    }
    bool at(std::string_view what) const {
      return p < s.size() && s[p] == what[0] && s.substr(p, what.size()) == what;
    }
    // Whether a short text holds any of `chars`: a plain loop, as a call per character set costs
    // more than the scan over a cell's few bytes.
    static bool holdsAny(std::string_view text, std::string_view chars) {
      for (char c : text)
        for (char x : chars)
          if (c == x) return true;
      return false;
    }
    // Moves past the next `what`.
    void past(std::string_view what) {
      const std::size_t at = s.find(what, p);
      if (at == std::string_view::npos) bad();
      p = at + what.size();
    }
    std::string_view name() {
      const std::size_t from = p;
      while (p < s.size() && !space(s[p]) && s[p] != '/' && s[p] != '>' && s[p] != '=') ++p;
      if (p == from) bad();
      return s.substr(from, p - from);
    }
    // The name of the element the text starts with.
    std::string_view open() {
      if (!at("<")) bad();
      ++p;
      return name();
    }
    // The attributes after an element's name, up to the end of its start tag.
    Tag attributes() {
      Tag tag;
      for (;;) {
        skipSpace();
        if (p >= s.size()) bad();
        if (s[p] == '>') {
          ++p;
          return tag;
        }
        if (s[p] == '/') {
          if (!at("/>")) bad();
          p += 2;
          tag.empty = true;
          return tag;
        }
        const std::string_view key = name();
        skipSpace();
        if (!at("=")) bad();
        ++p;
        skipSpace();
        if (p >= s.size() || (s[p] != '"' && s[p] != '\'')) bad();
        const std::size_t close = s.find(s[p], p + 1);
        if (close == std::string_view::npos) bad();
        const std::string_view value = s.substr(p + 1, close - p - 1);
        if (holdsAny(value, "<")) bad();
        p = close + 1;
        const unsigned bit = key == "r"   ? static_cast<unsigned>(Attr::R)
                             : key == "t" ? static_cast<unsigned>(Attr::T)
                                          : 0;
        if (bit != 0 && (tag.seen & bit) == 0) {
          (bit == static_cast<unsigned>(Attr::R) ? tag.r : tag.t) = value;
          tag.seen |= bit;
        }
      }
    }
    // Appends the text between p and the next markup (entities replaced, line ends as \n).
    void text(std::size_t end, std::string* out) {
      const std::string_view raw = s.substr(p, end - p);
      p = end;
      if (out) decode(raw, *out, false);
    }
    // Passes text, comments and processing instructions up to the next child element of the
    // element `parent` (true, its name read) or past its end tag (false). Text is appended to
    // `out` when given.
    bool nextChild(std::string_view parent, std::string_view& child, std::string* out = nullptr) {
      for (;;) {
        const std::size_t lt = s.find('<', p);
        if (lt == std::string_view::npos) bad();
        text(lt, out);
        const char next = p + 1 < s.size() ? s[p + 1] : '\0';
        if (next == '/') {
          p += 2;
          if (name() != parent) bad();
          skipSpace();
          if (!at(">")) bad();
          ++p;
          return false;
        }
        if (next != '!' && next != '?') {
          ++p;
          child = name();
          return true;
        }
        if (at("<!--")) {
          past("-->");
        } else if (at("<![CDATA[")) {
          p += 9;
          const std::size_t end = s.find("]]>", p);
          if (end == std::string_view::npos) bad();
          if (out) decode(s.substr(p, end - p), *out, true);
          p = end + 3;
        } else if (at("<?")) {
          past("?>");
        } else {
          bad();
        }
      }
    }
    // Passes an element whose name was just read, its children with it.
    void skipElement(std::string_view element) {
      if (attributes().empty) return;
      std::string_view child;
      while (nextChild(element, child)) skipElement(child);
    }
    // The text of an element whose name was just read, its children's text left out.
    void textOf(std::string_view element, std::string& out) {
      if (attributes().empty) return;
      std::string_view child;
      while (nextChild(element, child, &out)) skipElement(child);
    }
    // The text of every <t> inside an element whose name was just read, phonetic runs (<rPh>)
    // left out.
    void runsOf(std::string_view element, std::string& out) {
      if (attributes().empty) return;
      std::string_view child;
      while (nextChild(element, child)) {
        const std::string_view local = localName(child);
        if (local == "t")
          textOf(child, out);
        else if (local == "r")
          runsOf(child, out);
        else
          skipElement(child);
      }
    }
    // An attribute's value with its entities replaced (in `scratch` when it has any).
    std::string_view value(std::string_view raw, std::string& scratch) const {
      if (!holdsAny(raw, "&\t\r\n")) return raw;
      scratch.clear();
      decode(raw, scratch, false);
      for (char& c : scratch)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
      return scratch;
    }
    // Appends text as XML reads it: the five entities and character references replaced
    // (none in a CDATA section), "\r\n" and a lone "\r" as "\n".
    void decode(std::string_view raw, std::string& out, bool cdata) const {
      if (!holdsAny(raw, cdata ? "\r" : "&\r")) {
        out += raw;
        return;
      }
      for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\r') {
          out += '\n';
          if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
          continue;
        }
        if (c != '&' || cdata) {
          out += c;
          continue;
        }
        const std::size_t semi = raw.find(';', i);
        if (semi == std::string_view::npos) bad();
        const std::string_view ent = raw.substr(i + 1, semi - i - 1);
        i = semi;
        if (ent == "amp")
          out += '&';
        else if (ent == "lt")
          out += '<';
        else if (ent == "gt")
          out += '>';
        else if (ent == "quot")
          out += '"';
        else if (ent == "apos")
          out += '\'';
        else if (ent.size() >= 2 && ent[0] == '#') {
          const bool hex = ent[1] == 'x';
          std::uint32_t code = 0;
          const std::string_view digits = ent.substr(hex ? 2 : 1);
          auto r =
              std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
          if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size() ||
              code > 0x10FFFF)
            bad();
          appendUtf8(code, out);
        } else {
          bad();
        }
      }
    }
    static void appendUtf8(std::uint32_t c, std::string& out) {
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
  };

  // A row number as written: its leading digits after any blanks, 0 without any; one past the
  // sheet's bound when it has more digits than a row number can.
  static std::uint64_t digitsOf(std::string_view v) {
    std::size_t i = 0;
    while (i < v.size() && Scanner::space(v[i])) ++i;
    std::uint64_t n = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i)
      if ((n = n * 10 + static_cast<std::uint64_t>(v[i] - '0')) >
          static_cast<std::uint64_t>(kMaxRows))
        return kMaxRows + 1;
    return n;
  }

  struct Relationship {
    std::string id, type, target;
  };
  struct Sheet {
    std::string name, part;
  };

  static bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
  }

  [[noreturn]] void bad() const {
    throw Error::atPath(path_, " 不是可读的工作簿文件", Error::Kind::Malformed);
  }
  [[noreturn]] void tooLarge() const {
    throw Error::atPath(path_, kTooLargeWords, Error::Kind::Malformed);
  }

  // Parses one element of a part; entities beyond XML's own refuse the file.
  void parse(pugi::xml_document& doc, const std::string& xml, unsigned options) const {
    if (!knownEntities(xml) || !doc.load_buffer(xml.data(), xml.size(), options)) bad();
  }

  std::vector<Relationship> relationships(const std::string& xml, const std::string& base) const {
    pugi::xml_document doc;
    parse(doc, xml, pugi::parse_default);
    std::vector<Relationship> out;
    for (pugi::xml_node r : doc.document_element().children()) {
      if (localName(r.name()) != "Relationship") continue;
      std::string target = r.attribute("Target").value();
      target = !target.empty() && target[0] == '/' ? target.substr(1) : base + target;
      out.push_back({r.attribute("Id").value(), r.attribute("Type").value(), target});
    }
    return out;
  }

  // A whole small part (the workbook, its relationships); nullopt when absent.
  std::optional<std::string> readSmall(const std::string& name) {
    if (zip_name_locate(zip_.get(), name.c_str(), ZIP_FL_NOCASE) < 0) return std::nullopt;
    openEntry(name);
    std::string out;
    while (fill()) {
    }
    out.swap(buf_);
    closeEntry();
    return out;
  }

  // The texts go end to end into one buffer: with their ends they stay within the limits.
  void readSharedStrings(const std::string& part) {
    if (zip_name_locate(zip_.get(), part.c_str(), ZIP_FL_NOCASE) < 0) return;
    openEntry(part);
    std::string_view xml;
    while (nextElement("si", xml)) {
      if (!knownEntities(xml)) bad();
      Scanner sc{xml, this};
      sc.runsOf(sc.open(), strings_);
      stringEnds_.push_back(strings_.size());
      if (strings_.size() + stringEnds_.size() * sizeof(std::size_t) > limits_.bytes) tooLarge();
    }
    closeEntry();
  }
  std::string_view sharedString(std::size_t k) const {
    const std::size_t from = k == 0 ? 0 : stringEnds_[k - 1];
    return std::string_view(strings_).substr(from, stringEnds_[k] - from);
  }

  static std::uint32_t columnOf(std::string_view ref) {
    std::uint32_t col = 0;
    std::size_t i = 0;
    for (; i < ref.size() && i < 4; ++i) {
      char ch = ref[i];
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
      if (ch < 'A' || ch > 'Z') break;
      col = col * 26 + static_cast<std::uint32_t>(ch - 'A' + 1);
    }
    return i == 0 ? kMaxColumns : col - 1;
  }

  // A cell whose start tag was just read: its value (<v>) or inline text (<is>) by its type.
  void readCell(Scanner& sc, const Tag& tag, std::string_view element, Cell& cell) {
    const std::string_view type =
        tag.has(Attr::T) ? sc.value(tag.t, typeScratch_) : std::string_view();
    bool hasV = false;
    inline_.clear();
    if (!tag.empty) {
      std::string_view child;
      while (sc.nextChild(element, child)) {
        const std::string_view local = localName(child);
        if (local == "v") {
          hasV = true;
          cell.text.clear();
          sc.textOf(child, cell.text);
        } else if (local == "is") {
          inline_.clear();
          sc.runsOf(child, inline_);
        } else {
          sc.skipElement(child);
        }
      }
    }
    if (type == "inlineStr") {
      cell.kind = Cell::Kind::Text;
      cell.text = inline_;
      return;
    }
    if (!hasV) {
      cell.text.clear();
      return;
    }
    if (type == "s") {
      std::size_t k = 0;
      auto r = std::from_chars(cell.text.data(), cell.text.data() + cell.text.size(), k);
      if (r.ec != std::errc() || k >= stringEnds_.size()) bad();
      cell.kind = Cell::Kind::Text;
      cell.text.assign(sharedString(k));
    } else if (type == "str" || type == "e" || type == "d") {
      cell.kind = Cell::Kind::Text;
    } else {
      // "n", "b" or none: a number as stored.
      std::string_view value = cell.text;
      while (!value.empty() && (value.front() == ' ' || value.front() == '+'))
        value.remove_prefix(1);
      while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
      double d = 0;
      auto r = std::from_chars(value.data(), value.data() + value.size(), d);
      // A text or an overflowing number where a number belongs is that cell's fault alone.
      cell.kind = r.ec != std::errc() || r.ptr != value.data() + value.size() ? Cell::Kind::Invalid
                                                                              : Cell::Kind::Number;
      cell.number = cell.kind == Cell::Kind::Number ? d : 0;
      if (value.size() != cell.text.size()) cell.text = std::string(value);
    }
  }

  // A part that says it inflates past the limits is refused before it is read; one that
  // inflates past what it says is damaged.
  void openEntry(const std::string& name) {
    closeEntry();
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(zip_.get(), name.c_str(), ZIP_FL_NOCASE, &st) != 0) bad();
    declared_ = (st.valid & ZIP_STAT_SIZE) ? st.size : limits_.bytes;
    if (declared_ > limits_.bytes - std::min(inflated_, limits_.bytes)) tooLarge();
    entry_.reset(zip_fopen(zip_.get(), name.c_str(), ZIP_FL_NOCASE));
    if (!entry_) bad();
    partBytes_ = 0;
    buf_.clear();
    pos_ = 0;
    eof_ = false;
  }
  void closeEntry() { entry_.reset(); }

  // Reads more of the open part; false at its end.
  bool fill() {
    if (eof_) return false;
    if (pos_ > 0 && pos_ * 2 > buf_.size()) {
      buf_.erase(0, pos_);
      pos_ = 0;
    }
    if (buf_.size() - pos_ > kMaxElement) bad();
    char chunk[1 << 16];
    zip_int64_t n = zip_fread(entry_.get(), chunk, sizeof chunk);
    if (n < 0) bad();
    partBytes_ += static_cast<std::uint64_t>(n);
    inflated_ += static_cast<std::uint64_t>(n);
    if (partBytes_ > declared_) bad();
    if (inflated_ > limits_.bytes) tooLarge();
    if (n == 0) {
      eof_ = true;
      return false;
    }
    buf_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  // Where `what` next occurs in `text` from `from` (memmem: a row's end is sought past every
  // '<' of its cells).
  static std::size_t findIn(const std::string& text, const std::string& what, std::size_t from) {
    if (from > text.size()) return std::string::npos;
    const void* hit = ::memmem(text.data() + from, text.size() - from, what.data(), what.size());
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data())
               : std::string::npos;
  }

  // The next element of the given local name in the open part, whole (valid until the next
  // call); false at the part's end.
  bool nextElement(std::string_view name, std::string_view& out) {
    for (;;) {
      std::size_t lt = buf_.find('<', pos_);
      if (lt == std::string::npos) {
        pos_ = buf_.size();
        if (!fill()) return false;
        continue;
      }
      std::size_t end = buf_.find_first_of(" \t\r\n/>", lt + 1);
      if (end == std::string::npos) {
        pos_ = lt;
        if (!fill()) bad();
        continue;
      }
      std::string tag = buf_.substr(lt + 1, end - lt - 1);
      if (localName(tag) != name) {
        pos_ = lt + 1;
        continue;
      }
      std::size_t gt;
      while ((gt = buf_.find('>', end)) == std::string::npos) {
        std::size_t keep = end - lt;
        pos_ = lt;
        if (!fill()) bad();
        lt = pos_;
        end = lt + keep;
      }
      std::size_t stop;
      if (buf_[gt - 1] == '/') {
        stop = gt + 1;
      } else {
        const std::string close = "</" + tag + ">";
        std::size_t from = gt + 1;
        while ((stop = findIn(buf_, close, from)) == std::string::npos) {
          std::size_t offsetFrom = from - lt, keepLen = buf_.size() - lt;
          pos_ = lt;
          if (!fill()) bad();
          lt = pos_;
          from = lt + std::max(offsetFrom, keepLen > close.size() ? keepLen - close.size() : 0);
        }
        stop += close.size();
      }
      out = std::string_view(buf_).substr(lt, stop - lt);
      pos_ = stop;
      return true;
    }
  }

  fs::path path_;
  ReadLimits limits_;
  std::unique_ptr<zip_t, ZipDiscard> zip_;
  std::unique_ptr<zip_file_t, ZipFileClose> entry_;
  std::uint64_t declared_ = 0, partBytes_ = 0, inflated_ = 0;
  std::string buf_;
  std::size_t pos_ = 0;
  bool eof_ = false;
  std::vector<Sheet> sheets_;
  std::string strings_;
  std::vector<std::size_t> stringEnds_;
  std::string styles_;
  std::int64_t lastRow_ = -1;
  std::string scratch_, typeScratch_, inline_;
};

}  // namespace

std::unique_ptr<WorkbookReader> openXlsx(const fs::path& path, const ReadLimits& limits) {
  return std::make_unique<XlsxReader>(path, limits);
}

XlsxParts xlsxParts(const fs::path& path) { return XlsxReader(path, {}).parts(); }

std::string xlsxComment(const fs::path& path) {
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
  if (!z) return {};
  std::string xml;
  zip_stat_t st;
  if (zip_stat(z, "docProps/core.xml", ZIP_FL_NOCASE, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
      st.size < (1u << 20)) {
    if (zip_file_t* f = zip_fopen(z, "docProps/core.xml", ZIP_FL_NOCASE)) {
      xml.resize(static_cast<std::size_t>(st.size));
      zip_int64_t n = zip_fread(f, xml.data(), st.size);
      xml.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
      zip_fclose(f);
    }
  }
  zip_discard(z);
  pugi::xml_document doc;
  if (xml.empty() || !doc.load_buffer(xml.data(), xml.size())) return {};
  for (pugi::xml_node n : doc.document_element().children())
    if (localName(n.name()) == "description") return n.text().get();
  return {};
}

}  // namespace velm::spreadsheet
