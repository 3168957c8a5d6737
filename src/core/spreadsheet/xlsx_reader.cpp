// .xlsx workbooks through libzip and pugixml. A sheet is read as a stream: its XML is scanned
// for one <row> element at a time, and only that element is parsed, so memory stays flat in
// rows; the shared strings are read once, one <si> at a time.
#include <zip.h>

#include <charconv>
#include <pugixml.hpp>
#include <string_view>
#include <algorithm>
#include <optional>

#include "core/base/error.h"
#include "core/spreadsheet/workbook_reader.h"

namespace velm::spreadsheet {

namespace {

// An element larger than this is not a spreadsheet row: the file is refused.
constexpr std::size_t kMaxElement = 64u << 20;
// A worksheet's own bounds.
constexpr std::uint32_t kMaxColumns = 16384;
constexpr std::int64_t kMaxRows = 1048576;
// Texts of blanks alone are kept as they stand.
constexpr unsigned kParse = pugi::parse_default | pugi::parse_ws_pcdata;

std::string_view localName(std::string_view name) {
  std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The text of every <t> inside an element, phonetic runs (<rPh>) left out.
void collectText(const pugi::xml_node& node, std::string& out) {
  for (pugi::xml_node child : node.children()) {
    std::string_view name = localName(child.name());
    if (name == "t") out += child.text().get();
    else if (name == "r") collectText(child, out);
  }
}

// Only the five entities of XML itself and character references: anything else (a reference
// to an entity a document type declares) is no text a workbook writes.
bool knownEntities(std::string_view xml) {
  for (std::size_t amp = xml.find('&'); amp != std::string_view::npos; amp = xml.find('&', amp + 1)) {
    const std::size_t semi = xml.find(';', amp);
    if (semi == std::string_view::npos) return false;
    const std::string_view name = xml.substr(amp + 1, semi - amp - 1);
    if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos") continue;
    if (name.size() < 2 || name[0] != '#') return false;
    const bool hex = name[1] == 'x';
    if (hex && name.size() < 3) return false;
    for (char c : name.substr(hex ? 2 : 1))
      if (!(c >= '0' && c <= '9') && !(hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))) return false;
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
        if (r.id == id && endsWith(r.type, "/worksheet")) sheets_.push_back({s.attribute("name").value(), r.target});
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
    std::string xml;
    while (nextElement("row", xml)) {
      pugi::xml_document doc;
      parse(doc, xml, kParse);
      pugi::xml_node r = doc.document_element();
      std::int64_t index = lastRow_ + 1;
      if (pugi::xml_attribute a = r.attribute("r")) index = static_cast<std::int64_t>(a.as_ullong()) - 1;
      if (index <= lastRow_ || index >= kMaxRows) bad();
      lastRow_ = index;
      row.index = static_cast<std::uint32_t>(index);
      row.cells.clear();
      for (pugi::xml_node c : r.children()) {
        if (localName(c.name()) != "c") continue;
        std::uint32_t col = static_cast<std::uint32_t>(row.cells.size());
        if (pugi::xml_attribute a = c.attribute("r")) col = columnOf(a.value());
        if (col >= kMaxColumns || col < row.cells.size()) bad();
        row.cells.resize(col + 1);
        readCell(c, row.cells[col]);
      }
      while (!row.cells.empty() && row.cells.back().kind == Cell::Kind::Empty) row.cells.pop_back();
      if (!row.cells.empty()) return true;
    }
    return false;
  }

 private:
  struct Relationship {
    std::string id, type, target;
  };
  struct Sheet {
    std::string name, part;
  };

  static bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
  }

  [[noreturn]] void bad() const { throw Error::atPath(path_, " 不是可读的工作簿文件", Error::Kind::Malformed); }
  [[noreturn]] void tooLarge() const { throw Error::atPath(path_, kTooLargeWords, Error::Kind::Malformed); }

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
    std::string xml, s;
    while (nextElement("si", xml)) {
      pugi::xml_document doc;
      parse(doc, xml, kParse);
      s.clear();
      collectText(doc.document_element(), s);
      strings_ += s;
      stringEnds_.push_back(strings_.size());
      if (strings_.size() + stringEnds_.size() * sizeof(std::size_t) > limits_.bytes) tooLarge();
    }
    closeEntry();
  }
  std::string sharedString(std::size_t k) const {
    const std::size_t from = k == 0 ? 0 : stringEnds_[k - 1];
    return strings_.substr(from, stringEnds_[k] - from);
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

  void readCell(const pugi::xml_node& c, Cell& cell) const {
    std::string_view type = c.attribute("t").value();
    pugi::xml_node v, is;
    for (pugi::xml_node n : c.children()) {
      std::string_view name = localName(n.name());
      if (name == "v") v = n;
      else if (name == "is") is = n;
    }
    if (type == "inlineStr") {
      cell.kind = Cell::Kind::Text;
      collectText(is, cell.text);
      return;
    }
    if (!v) return;
    std::string_view value = v.text().get();
    if (type == "s") {
      std::size_t k = 0;
      auto r = std::from_chars(value.data(), value.data() + value.size(), k);
      if (r.ec != std::errc() || k >= stringEnds_.size()) bad();
      cell.kind = Cell::Kind::Text;
      cell.text = sharedString(k);
    } else if (type == "str" || type == "e" || type == "d") {
      cell.kind = Cell::Kind::Text;
      cell.text = value;
    } else {
      // "n", "b" or none: a number as stored.
      while (!value.empty() && (value.front() == ' ' || value.front() == '+')) value.remove_prefix(1);
      while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
      double d = 0;
      auto r = std::from_chars(value.data(), value.data() + value.size(), d);
      // A text or an overflowing number where a number belongs is that cell's fault alone.
      cell.kind = r.ec != std::errc() || r.ptr != value.data() + value.size() ? Cell::Kind::Invalid : Cell::Kind::Number;
      cell.number = cell.kind == Cell::Kind::Number ? d : 0;
      cell.text = value;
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

  // The next element of the given local name in the open part, whole; false at the part's end.
  bool nextElement(std::string_view name, std::string& out) {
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
        while ((stop = buf_.find(close, from)) == std::string::npos) {
          std::size_t offsetFrom = from - lt, keepLen = buf_.size() - lt;
          pos_ = lt;
          if (!fill()) bad();
          lt = pos_;
          from = lt + std::max(offsetFrom, keepLen > close.size() ? keepLen - close.size() : 0);
        }
        stop += close.size();
      }
      out.assign(buf_, lt, stop - lt);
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
  if (zip_stat(z, "docProps/core.xml", ZIP_FL_NOCASE, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && st.size < (1u << 20)) {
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
