// .xls workbooks (BIFF5/7 and BIFF8) read by our own code: the compound file is checked
// sector by sector and every record against its length before a byte of it is used, so a
// damaged file is refused and never read past its end. Texts of BIFF8 are UTF-16; those of
// BIFF5/7 are in the workbook's code page (936 for GBK workbooks, which is what they are here).
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/io.h"
#include "core/spreadsheet/workbook_reader.h"

namespace velm::spreadsheet {

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kMaxSheetRows = 65536;
constexpr std::uint16_t kMaxSheetColumns = 256;

std::uint16_t le16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    static_cast<unsigned char>(b[at + 1]) << 8);
}
std::uint32_t le32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(le16(b, at)) | static_cast<std::uint32_t>(le16(b, at + 2))
                                                       << 16;
}
double leDouble(std::string_view b, std::size_t at) {
  std::uint64_t bits =
      static_cast<std::uint64_t>(le32(b, at)) | static_cast<std::uint64_t>(le32(b, at + 4)) << 32;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// UTF-16 code units to UTF-8; a lone surrogate becomes U+FFFD.
void utf16ToUtf8(const std::vector<std::uint16_t>& units, std::string& out) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    std::uint32_t u = units[i];
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000) {
      u = 0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (u >= 0xD800 && u < 0xE000) {
      u = 0xFFFD;
    }
    appendUtf8(out, u);
  }
}

std::string numberText(double v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The compound file around the workbook: header, sector tables and directory, each checked
// against the file's size; the workbook stream is taken out whole.
class CompoundFile {
 public:
  CompoundFile(std::string_view file, const std::function<void()>& bad) : file_(file), bad_(bad) {
    if (file.size() < 512 || le16(file, 28) != 0xFFFE) bad_();
    const std::uint16_t shift = le16(file, 30), miniShift = le16(file, 32);
    if ((shift != 9 && shift != 12) || miniShift != 6) bad_();
    // The header takes the first sector's place: sector i starts at (i + 1) sectors.
    sector_ = std::size_t{1} << shift;
    sectors_ = file.size() > sector_ ? (file.size() - 1) / sector_ : 0;
    const std::uint32_t fatSectors = le32(file, 44), dirStart = le32(file, 48),
                        miniCutoff = le32(file, 56);
    const std::uint32_t miniFatStart = le32(file, 60), difatStart = le32(file, 68),
                        difatSectors = le32(file, 72);
    if (miniCutoff != 4096 || fatSectors > sectors_ || difatSectors > sectors_) bad_();
    // The sector numbers of the sector table: 109 in the header, the rest in a chain of their own.
    std::vector<std::uint32_t> fatAt;
    for (std::size_t i = 0; i < 109 && fatAt.size() < fatSectors; ++i)
      fatAt.push_back(le32(file, 76 + 4 * i));
    std::uint32_t next = difatStart;
    for (std::uint32_t n = 0; fatAt.size() < fatSectors; ++n) {
      if (n >= difatSectors || next >= sectors_) bad_();
      std::string_view s = sectorAt(next);
      for (std::size_t i = 0; i + 1 < sector_ / 4 && fatAt.size() < fatSectors; ++i)
        fatAt.push_back(le32(s, 4 * i));
      next = le32(s, sector_ - 4);
    }
    for (std::uint32_t at : fatAt) {
      if (at >= sectors_) bad_();
      std::string_view s = sectorAt(at);
      for (std::size_t i = 0; i < sector_ / 4; ++i) fat_.push_back(le32(s, 4 * i));
    }
    const std::string dir =
        chain(fat_, dirStart, sector_, std::nullopt, [&](std::uint32_t i) { return sectorAt(i); });
    if (dir.size() < 128 || static_cast<unsigned char>(dir[66]) != 5)
      bad_();  // the root entry first
    rootStart_ = le32(dir, 116);
    rootSize_ = le32(dir, 120);
    for (std::size_t at = 128; at + 128 <= dir.size(); at += 128) {
      std::string_view e(dir.data() + at, 128);
      const std::uint16_t nameBytes = le16(e, 64);
      if (static_cast<unsigned char>(e[66]) != 2 || nameBytes < 2 || nameBytes > 64 ||
          nameBytes % 2)
        continue;
      std::string name;
      for (std::size_t i = 0; i + 2 < nameBytes; i += 2) {
        const std::uint16_t u = le16(e, i);
        name += u < 0x80 ? static_cast<char>(u >= 'A' && u <= 'Z' ? u - 'A' + 'a' : u) : '?';
      }
      if (name == "workbook" || (name == "book" && bookStart_ == kFreeSector)) {
        bookStart_ = le32(e, 116);
        bookSize_ = le32(e, 120);
        if (name == "workbook") break;
      }
    }
    if (bookStart_ == kFreeSector) bad_();
    if (bookSize_ >= miniCutoff) {
      book_ =
          chain(fat_, bookStart_, sector_, bookSize_, [&](std::uint32_t i) { return sectorAt(i); });
      return;
    }
    // A small stream lives in 64-byte sectors inside the root entry's stream.
    const std::string mini =
        chain(fat_, rootStart_, sector_, rootSize_, [&](std::uint32_t i) { return sectorAt(i); });
    const std::string miniFatBytes = chain(fat_, miniFatStart, sector_, std::nullopt,
                                           [&](std::uint32_t i) { return sectorAt(i); });
    std::vector<std::uint32_t> miniFat;
    for (std::size_t i = 0; i + 4 <= miniFatBytes.size(); i += 4)
      miniFat.push_back(le32(miniFatBytes, i));
    const std::size_t miniSectors = mini.size() / 64;
    book_ = chain(miniFat, bookStart_, 64, bookSize_, [&](std::uint32_t i) {
      if (i >= miniSectors) bad_();
      return std::string_view(mini.data() + std::size_t{i} * 64, 64);
    });
  }

  std::string takeBook() { return std::move(book_); }

 private:
  // A whole sector; the file's last one may be cut short, and reads as what is there.
  std::string_view sectorAt(std::uint32_t i) {
    if (i >= sectors_) bad_();
    const std::size_t at = (std::size_t{i} + 1) * sector_;
    padded_.assign(sector_, '\0');
    std::memcpy(padded_.data(), file_.data() + at, std::min(sector_, file_.size() - at));
    return padded_;
  }

  // The bytes of a chain of sectors, each visited once; `size`, when known, must be covered.
  template <class SectorOf>
  std::string chain(const std::vector<std::uint32_t>& table, std::uint32_t start,
                    std::size_t sector, std::optional<std::uint32_t> size, SectorOf sectorOf) {
    std::string out;
    std::unordered_set<std::uint32_t> seen;
    for (std::uint32_t s = start; s != kEndOfChain; s = table[s]) {
      if (size && out.size() >= *size) break;
      if (s >= table.size() || !seen.insert(s).second) bad_();
      std::string_view bytes = sectorOf(s);
      out.append(bytes.data(), sector);
    }
    if (size) {
      if (out.size() < *size) bad_();
      out.resize(*size);
    }
    return out;
  }

  std::string_view file_;
  std::function<void()> bad_;
  std::size_t sector_ = 512, sectors_ = 0;
  std::vector<std::uint32_t> fat_;
  std::uint32_t rootStart_ = kEndOfChain, rootSize_ = 0;
  std::uint32_t bookStart_ = kFreeSector, bookSize_ = 0;
  std::string book_, padded_;
};

// The records of a workbook stream, one at a time, each inside the stream.
struct Record {
  std::uint16_t type = 0;
  std::string_view data;
};

class XlsReader : public WorkbookReader {
 public:
  XlsReader(const fs::path& path, const ReadLimits& limits) : path_(path), limits_(limits) {
    dbf::Io& io = dbf::systemIo();
    if (io.info(path).size > limits.bytes)
      throw Error::atPath(path, kTooLargeWords, Error::Kind::Malformed);
    {
      const std::string file = io.readAll(path);
      book_ = CompoundFile(file, [this] { bad(); }).takeBook();
    }
    std::size_t at = 0;
    Record r;
    if (!record(at, r) || r.type != 0x0809 || r.data.size() < 4) bad();
    const std::uint16_t version = le16(r.data, 0);
    if (version == 0x0600)
      biff8_ = true;
    else if (version != 0x0500)
      bad();
    if (le16(r.data, 2) != 0x0005) bad();  // the workbook globals come first
    // The globals: code page, the sheets, the shared strings (BIFF8).
    while (record(at, r)) {
      if (r.type == 0x000A) break;  // EOF of the globals
      if (r.type == 0x0042 && r.data.size() >= 2)
        codePage_ = le16(r.data, 0);
      else if (r.type == 0x0085)
        sheet(r.data);
      else if (r.type == 0x00FC && biff8_)
        sharedStrings(at, r);
    }
  }

  std::size_t sheetCount() const override { return sheets_.size(); }
  std::string sheetName(std::size_t sheet) const override { return sheets_.at(sheet).name; }

  void openSheet(std::size_t sheet) override {
    if (sheet >= sheets_.size()) bad();
    rows_.clear();
    std::size_t at = sheets_[sheet].offset;
    Record r;
    if (!record(at, r) || r.type != 0x0809 || r.data.size() < 4) bad();
    bool formulaText = false;  // a STRING record holds the text of the formula before it
    std::uint32_t formulaRow = 0;
    std::uint16_t formulaCol = 0;
    while (record(at, r)) {
      const std::string_view d = r.data;
      if (r.type == 0x000A) break;
      if (r.type == 0x0809) bad();  // a sheet inside a sheet
      switch (r.type) {
        case 0x0203:  // NUMBER
          need(d, 14);
          number(le16(d, 0), le16(d, 2), leDouble(d, 6));
          break;
        case 0x027E:  // RK
          need(d, 10);
          number(le16(d, 0), le16(d, 2), rk(le32(d, 6)));
          break;
        case 0x00BD: {  // MULRK
          need(d, 6);
          const std::size_t n = (d.size() - 6) / 6;
          if (d.size() != 6 + 6 * n) bad();
          for (std::size_t i = 0; i < n; ++i)
            number(le16(d, 0), static_cast<std::uint16_t>(le16(d, 2) + i),
                   rk(le32(d, 4 + 6 * i + 2)));
          break;
        }
        case 0x0204:    // LABEL
        case 0x00D6: {  // RSTRING
          need(d, 8);
          std::size_t pos = 6;
          text(le16(d, 0), le16(d, 2), longString(d, pos));
          break;
        }
        case 0x00FD: {  // LABELSST
          need(d, 10);
          const std::uint32_t k = le32(d, 6);
          if (k >= strings_.size()) bad();
          text(le16(d, 0), le16(d, 2), strings_[k]);
          break;
        }
        case 0x0205:  // BOOLERR: a truth value counts 1 or 0, an error value is no value
          need(d, 8);
          if (d[7] == 0) number(le16(d, 0), le16(d, 2), d[6] ? 1 : 0);
          break;
        case 0x0006: {  // FORMULA: its last result
          need(d, 20);
          const std::uint32_t row = le16(d, 0);
          const std::uint16_t col = le16(d, 2);
          if (le16(d, 12) != 0xFFFF)
            number(row, col, leDouble(d, 6));
          else if (d[6] == 0)
            formulaText = true, formulaRow = row, formulaCol = col;
          else if (d[6] == 1)
            number(row, col, d[8] ? 1 : 0);
          break;
        }
        case 0x0207:  // STRING
          if (formulaText) {
            std::size_t pos = 0;
            text(formulaRow, formulaCol, longString(d, pos));
          }
          break;
        default:
          break;
      }
      if (r.type != 0x0006 && r.type != 0x0207) formulaText = false;
    }
    next_ = rows_.begin();
  }

  bool nextRow(Row& row) override {
    while (next_ != rows_.end()) {
      row.index = next_->first;
      row.cells = std::move(next_->second);
      ++next_;
      while (!row.cells.empty() && row.cells.back().kind == Cell::Kind::Empty) row.cells.pop_back();
      if (!row.cells.empty()) return true;
    }
    return false;
  }

 private:
  [[noreturn]] void bad() const {
    throw Error::atPath(path_, " 不是可读的工作簿文件", Error::Kind::Malformed);
  }
  void need(std::string_view d, std::size_t n) const {
    if (d.size() < n) bad();
  }

  // The record at `at`; false at the stream's end. A record cut by the end refuses the file.
  bool record(std::size_t& at, Record& r) const {
    if (at >= book_.size()) return false;
    if (at + 4 > book_.size()) bad();
    r.type = le16(book_, at);
    const std::uint16_t len = le16(book_, at + 2);
    if (len > 8224 || at + 4 + len > book_.size()) bad();
    r.data = std::string_view(book_).substr(at + 4, len);
    at += 4 + len;
    return true;
  }

  static double rk(std::uint32_t v) {
    double d;
    if (v & 2) {
      d = static_cast<double>(static_cast<std::int32_t>(v) >> 2);
    } else {
      const std::uint64_t bits = static_cast<std::uint64_t>(v & 0xFFFFFFFC) << 32;
      std::memcpy(&d, &bits, sizeof d);
    }
    return (v & 1) ? d / 100 : d;
  }

  Cell& cell(std::uint32_t row, std::uint16_t col) {
    if (row >= kMaxSheetRows || col >= kMaxSheetColumns) bad();
    std::vector<Cell>& cells = rows_[row];
    if (cells.size() <= col) cells.resize(col + 1u);
    return cells[col];
  }
  void number(std::uint32_t row, std::uint16_t col, double v) {
    Cell& c = cell(row, col);
    c.kind = std::isfinite(v) ? Cell::Kind::Number : Cell::Kind::Invalid;
    c.number = std::isfinite(v) ? v : 0;
    c.text = numberText(v);
  }
  void text(std::uint32_t row, std::uint16_t col, std::string s) {
    Cell& c = cell(row, col);
    c.kind = s.empty() ? Cell::Kind::Empty : Cell::Kind::Text;
    c.text = std::move(s);
  }

  // Bytes of the workbook's 8-bit code page as UTF-8.
  std::string eightBit(std::string_view bytes) const {
    if (codePage_ == 936 || codePage_ == 0) return text::toUtf8(bytes);
    std::string out;
    for (char ch : bytes) appendUtf8(out, static_cast<unsigned char>(ch));
    return out;
  }

  // A text of a cell: BIFF8 a count of 2 bytes, flags and characters; BIFF5 a count and bytes.
  std::string longString(std::string_view d, std::size_t& pos) const {
    need(d, pos + 2);
    const std::uint16_t count = le16(d, pos);
    pos += 2;
    return biff8_ ? unicode(d, pos, count) : bytesOf(d, pos, count);
  }
  std::string bytesOf(std::string_view d, std::size_t& pos, std::size_t count) const {
    need(d, pos + count);
    std::string s = eightBit(d.substr(pos, count));
    pos += count;
    return s;
  }
  // A BIFF8 text inside one record: flags, then runs and extension counts, then characters.
  std::string unicode(std::string_view d, std::size_t& pos, std::size_t count) const {
    need(d, pos + 1);
    const unsigned char flags = static_cast<unsigned char>(d[pos++]);
    std::size_t runs = 0, ext = 0;
    if (flags & 0x08) need(d, pos + 2), runs = le16(d, pos), pos += 2;
    if (flags & 0x04) need(d, pos + 4), ext = le32(d, pos), pos += 4;
    const std::size_t unit = (flags & 0x01) ? 2 : 1;
    need(d, pos + count * unit);
    std::vector<std::uint16_t> units(count);
    for (std::size_t i = 0; i < count; ++i)
      units[i] = unit == 2 ? le16(d, pos + 2 * i) : static_cast<unsigned char>(d[pos + i]);
    pos += count * unit + 4 * runs + ext;
    std::string s;
    utf16ToUtf8(units, s);
    return s;
  }

  void sheet(std::string_view d) {
    need(d, 7);
    const std::uint32_t offset = le32(d, 0);
    const unsigned char type = static_cast<unsigned char>(d[5]);
    std::size_t pos = 7;
    std::string name = biff8_ ? unicode(d, pos, static_cast<unsigned char>(d[6]))
                              : bytesOf(d, pos, static_cast<unsigned char>(d[6]));
    if (offset >= book_.size()) bad();
    if (type == 0) sheets_.push_back({std::move(name), offset});
  }

  // The shared strings: one SST record and the CONTINUE records after it, a text free to run
  // on from one record into the next (its characters then start again with a flags byte).
  void sharedStrings(std::size_t& at, Record& r) {
    std::vector<std::string_view> parts{r.data};
    std::size_t after = at;
    Record c;
    while (after < book_.size()) {
      std::size_t probe = after;
      if (!record(probe, c) || c.type != 0x003C) break;
      parts.push_back(c.data);
      after = probe;
    }
    at = after;
    std::size_t part = 0, pos = 8;
    if (parts[0].size() < 8) bad();
    const std::uint32_t unique = le32(parts[0], 4);
    auto left = [&] { return parts[part].size() - pos; };
    auto nextPart = [&] {
      if (++part >= parts.size()) bad();
      pos = 0;
    };
    // n bytes, running on into the next records as needed.
    auto take = [&](std::size_t n, std::string* into) {
      while (n > 0) {
        if (left() == 0) nextPart();
        const std::size_t k = std::min(n, left());
        if (into) into->append(parts[part].data() + pos, k);
        pos += k;
        n -= k;
      }
    };
    std::uint64_t bytes = 0;
    for (std::uint32_t i = 0; i < unique; ++i) {
      std::string head;
      take(3, &head);
      std::size_t count = le16(head, 0);
      unsigned char flags = static_cast<unsigned char>(head[2]);
      std::size_t runs = 0, ext = 0;
      std::string extra;
      if (flags & 0x08) take(2, &extra), runs = le16(extra, 0);
      extra.clear();
      if (flags & 0x04) take(4, &extra), ext = le32(extra, 0);
      std::vector<std::uint16_t> units;
      while (units.size() < count) {
        if (left() == 0) {
          nextPart();
          if (left() == 0) bad();
          flags = static_cast<unsigned char>(parts[part][pos++]);
        }
        const std::size_t unit = (flags & 0x01) ? 2 : 1;
        const std::size_t k = std::min(count - units.size(), left() / unit);
        if (k == 0) bad();
        for (std::size_t j = 0; j < k; ++j)
          units.push_back(unit == 2 ? le16(parts[part], pos + 2 * j)
                                    : static_cast<unsigned char>(parts[part][pos + j]));
        pos += k * unit;
      }
      take(4 * runs + ext, nullptr);
      std::string s;
      utf16ToUtf8(units, s);
      bytes += s.size() + sizeof(std::string);
      if (bytes > limits_.bytes) throw Error::atPath(path_, kTooLargeWords, Error::Kind::Malformed);
      strings_.push_back(std::move(s));
    }
  }

  struct Sheet {
    std::string name;
    std::size_t offset;
  };

  fs::path path_;
  ReadLimits limits_;
  std::string book_;
  bool biff8_ = false;
  std::uint16_t codePage_ = 0;
  std::vector<Sheet> sheets_;
  std::vector<std::string> strings_;
  std::map<std::uint32_t, std::vector<Cell>> rows_;
  std::map<std::uint32_t, std::vector<Cell>>::iterator next_ = rows_.end();
};

}  // namespace

std::unique_ptr<WorkbookReader> openXls(const fs::path& path, const ReadLimits& limits) {
  return std::make_unique<XlsReader>(path, limits);
}

}  // namespace velm::spreadsheet
