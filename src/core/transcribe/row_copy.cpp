/*
 * Forms result records from source bytes, converting a number only when its bytes can't be moved
 * as they stand. The constructor pairs fields by name and sorts them by result type; append() then
 * fills one reused record, adds it to the table and sets the remaining fields through the table's
 * setters. formattedNumber decides which numbers may take the short way.
 */
#include "core/transcribe/row_copy.h"

#include <algorithm>
#include <cstring>

#include "core/base/text.h"
#include "core/dbf/cells.h"

namespace velm::transcribe {

bool formattedNumber(std::string_view s, int decimals) {
  const std::size_t n = s.size();
  std::size_t i = dbf::leadingBlanks(s.data(), n);
  if (i == n) return false;  // blank reads as 0, written "0"
  const bool negative = s[i] == '-';
  if (negative) ++i;
  const std::size_t first = i;
  while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
  const std::size_t whole = i - first;
  // "0" passes, while "007" and ".5" go to the full conversion.
  if (whole == 0 || (whole > 1 && s[first] == '0')) return false;
  std::size_t digits = whole;
  if (decimals > 0) {
    // At two decimals "12.50" passes and "12.5" does not. At none, a point is left over and fails
    // the end test below, as trailing blanks do.
    if (i == n || s[i] != '.') return false;
    ++i;
    const std::size_t from = i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
    if (i - from != static_cast<std::size_t>(decimals)) return false;
    digits += i - from;
  }
  if (i != n || digits > 18) return false;
  // Rejects a signed zero such as "-0.00", which formatting would write without the sign.
  if (negative && s.find_first_of("123456789", first) == std::string_view::npos) return false;
  return true;
}

// Both references are kept, so the structure and the source must outlive this object, and tables
// given to append() must have this same structure because the offsets are fixed here.
RowCopy::RowCopy(const dbf::Structure& out, const dbf::Table& src, const std::vector<int>& own)
    : out_(out), src_(src), record_(static_cast<std::size_t>(out.recordLength()), ' ') {
  for (int f = 0; f < out.fieldCount(); ++f) {
    const int sf = src.findField(out.field(f).name);
    // A skipped field gets no copy entry and keeps the blanks record_ starts with.
    if (sf < 0 || std::find(own.begin(), own.end(), f) != own.end()) continue;
    const dbf::Field &o = out.field(f), &s = src.structure().field(sf);
    const Copy c{f,
                 sf,
                 static_cast<std::size_t>(o.offset),
                 static_cast<std::size_t>(o.width),
                 static_cast<std::size_t>(s.offset),
                 static_cast<std::size_t>(s.width),
                 o.decimals,
                 s.type == 'N' || s.type == 'F',
                 s.decimals};
    if (o.type == 'N' || o.type == 'F')
      numbers_.push_back(c);
    else if (o.type == 'C')
      texts_.push_back(c);
    else
      others_.push_back(c);
  }
}

void RowCopy::knownFormatted(const std::vector<int>& srcFields) {
  // Equal decimals are required because a cell formatted at one decimal is not what a two-decimal
  // field would hold.
  for (Copy& c : numbers_)
    c.known = c.srcNumeric && c.srcDecimals == c.decimals &&
              std::find(srcFields.begin(), srcFields.end(), c.src) != srcFields.end();
}

void putText(std::string& record, const dbf::Field& f, std::string_view gbk) {
  const std::string_view v = text::cut(gbk, static_cast<std::size_t>(f.width));
  char* at = record.data() + f.offset;
  if (!v.empty()) std::memcpy(at, v.data(), v.size());
  std::memset(at + v.size(), ' ', static_cast<std::size_t>(f.width) - v.size());
}

bool wholeNumber(std::int64_t units, char* cell, std::size_t width) {
  char digits[24];
  char* const end = digits + sizeof digits;
  char* p = end;
  // Negating in unsigned arithmetic also covers the smallest int64, whose magnitude a signed value
  // can't hold.
  std::uint64_t mag =
      units < 0 ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
  // The body runs at least once, so zero gives "0" and not an empty cell.
  do {
    *--p = static_cast<char>('0' + mag % 10);
    mag /= 10;
  } while (mag);
  if (units < 0) *--p = '-';
  const auto len = static_cast<std::size_t>(end - p);
  if (len > width) return false;
  std::memcpy(cell + (width - len), p, len);
  return true;
}

std::optional<std::size_t> RowCopy::append(dbf::Table& out, std::size_t row, Numbers numbers,
                                           std::initializer_list<Text> texts, bool formatted) {
  // Every field of the record is written whole for each row: those the source lacks stay blank
  // from the start, those set through the table afterwards are overwritten there.
  const char* from = src_.record(row).data();
  slow_.clear();
  for (const Copy& c : texts_) {
    const std::string_view v =
        text::cut(std::string_view(from + c.srcOffset, c.srcWidth), c.outWidth);
    char* at = record_.data() + c.outOffset;
    std::memcpy(at, v.data(), v.size());
    std::memset(at + v.size(), ' ', c.outWidth - v.size());
  }
  for (const Copy& c : numbers_) {
    const std::string_view v(from + c.srcOffset, c.srcWidth);
    char* at = record_.data() + c.outOffset;
    if (numbers == Numbers::Left) {
      std::memset(at, ' ', c.outWidth);
    } else if (numbers == Numbers::Summed && !c.srcNumeric) {
      dbf::Decimal().format(static_cast<int>(c.outWidth), c.decimals, cell_);
      std::memcpy(at, cell_.data(), c.outWidth);
    } else if (c.srcWidth <= c.outWidth &&
               ((formatted && c.known) || formattedNumber(v, c.decimals))) {
      std::memset(at, ' ', c.outWidth - c.srcWidth);
      std::memcpy(at + (c.outWidth - c.srcWidth), v.data(), c.srcWidth);
    } else {
      dbf::Decimal d;
      if (!dbf::Decimal::tryParse(v, d)) d = dbf::Decimal();
      if (d.format(static_cast<int>(c.outWidth), c.decimals, cell_)) {
        std::memcpy(at, cell_.data(), c.outWidth);
      } else if (numbers == Numbers::Summed) {
        unfit_ = c.out;
        // Returns before appendRecord, so the result table has gained no row.
        return std::nullopt;
      } else {
        slow_.push_back({c.out, d});  // refused by the table with its own words
      }
    }
  }
  // record_ is not cleared between rows: a field of the caller's that is given for one row and
  // omitted for the next would keep the earlier text.
  for (const Text& t : texts) putText(record_, out_.field(t.field), t.gbk);
  const std::size_t o = out.appendRecord(record_);
  // These cells still hold the previous row's bytes in the appended record, so each must be set
  // here.
  for (const auto& [field, value] : slow_) out.setNumber(o, field, value);
  for (const Copy& c : others_) out.setFrom(o, c.out, src_, row, c.src);
  return o;
}

}  // namespace velm::transcribe
