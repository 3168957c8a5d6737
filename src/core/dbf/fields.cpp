// Field access: typed reads and writes of one field of one row.
#include <cstring>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/bytes.h"
#include "core/dbf/memo_format.h"
#include "core/dbf/table.h"

namespace velm::dbf {

using namespace detail;

namespace detail {

// The length test comes first so that the fixed indexes below stay inside the view. Month and day
// are each held to their own range.
bool validDate(std::string_view d) {
  if (d.size() != 8) return false;
  for (char c : d)
    if (c < '0' || c > '9') return false;
  int m = (d[4] - '0') * 10 + (d[5] - '0'), day = (d[6] - '0') * 10 + (d[7] - '0');
  return m >= 1 && m <= 12 && day >= 1 && day <= 31;
}

}  // namespace detail

void Table::checkRow(std::size_t row) const {
  if (row >= count_) throw Error("记录号超出范围");
}

// Returns a view of the record's own bytes, padding included, so a later write to the field shows
// through it.
std::string_view Table::raw(std::size_t row, int field) const {
  checkRow(row);
  const Field& f = structure_.field(field);
  return std::string_view(rec(row) + f.offset, static_cast<std::size_t>(f.width));
}

std::string_view Table::text(std::size_t row, int field) const {
  return text::trimRight(raw(row, field));
}

// A blank cell is zero, because tryParse takes blanks alone as zero. The message counts records
// from 1, so row 0 is reported as record 1.
Decimal Table::number(std::size_t row, int field) const {
  std::string_view s = raw(row, field);
  Decimal d;
  if (!Decimal::tryParse(s, d)) {
    // Stars mark a value another program could not fit; they read as zero there too.
    if (s.find('*') != std::string_view::npos) return Decimal();
    throw Error::atPath(path_,
                        " 第 " + std::to_string(row + 1) + " 条记录字段 " +
                            text::toUtf8(structure_.field(field).name) + " 不是数值",
                        Error::Kind::Malformed);
  }
  return d;
}

bool Table::logical(std::size_t row, int field) const {
  char c = raw(row, field)[0];
  return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

// A blank cell gives an empty view. Other content comes back at full width and unchecked, since
// validDate runs only on writing.
std::string_view Table::date(std::size_t row, int field) const {
  std::string_view s = raw(row, field);
  return text::trim(s).empty() ? std::string_view() : s;
}

bool Table::isBlank(std::size_t row, int field) const {
  return text::trim(raw(row, field)).empty();
}

// A pointer that does not parse, or block 0, means no memo and gives an empty string. Only a block
// that fptRead refuses throws.
std::string Table::storedMemo(std::size_t row, int field) const {
  std::uint32_t block = 0;
  std::string out;
  if (!parseBlockText(raw(row, field), block) || block == 0) return out;
  if (!fptRead(memoData_, memoBlockSize_, block, out))
    throw Error::atPath(path_, " 备注指针超出备注文件", Error::Kind::Malformed);
  return out;
}

// An unsaved memo wins over the stored one, even when it is empty.
std::string Table::memo(std::size_t row, int field) const {
  checkRow(row);
  auto it = pendingMemos_.find(memoKey(row, field));
  if (it != pendingMemos_.end()) return it->second;
  return storedMemo(row, field);
}

// `bytes` must supply the field's full width. detachRow has to run while the old bytes are still
// in the record and attachRow once the new ones are. The move tolerates overlap because setFrom
// may pass a view of this same table.
void Table::writeField(std::size_t row, int field, const char* bytes) {
  checkRow(row);
  touch();
  const Field& f = structure_.field(field);
  char* at = rec(row) + f.offset;
  if (std::memcmp(at, bytes, static_cast<std::size_t>(f.width)) == 0) return;
  detachRow(row, field);
  std::memmove(at, bytes, static_cast<std::size_t>(f.width));
  attachRow(row, field);
}

// `v` must not be longer than the field, or the padding length would wrap around; setText cuts it
// first.
void Table::writeText(std::size_t row, int field, std::string_view v) {
  checkRow(row);
  touch();
  const Field& f = structure_.field(field);
  const std::size_t w = static_cast<std::size_t>(f.width);
  char* at = rec(row) + f.offset;
  // Skips a write that would change nothing. With width 5 and "AB", a cell "AB   " matches to the
  // end and returns, while "ABC  " stops at the third byte and is rewritten.
  if (v.empty() || std::memcmp(at, v.data(), v.size()) == 0) {
    std::size_t i = v.size();
    while (i < w && at[i] == ' ') ++i;
    if (i == w) return;
  }
  detachRow(row, field);
  if (!v.empty())
    std::memmove(at, v.data(), v.size());  // the text may be a view of this same record
  // Padding follows the move: done first, it could blank bytes that `v` still views.
  std::memset(at + v.size(), ' ', w - v.size());
  attachRow(row, field);
}

void Table::setText(std::size_t row, int field, std::string_view gbk) {
  const Field& f = structure_.field(field);
  if (f.type == 'M') return setMemo(row, field, gbk);
  writeText(row, field, text::cut(gbk, static_cast<std::size_t>(f.width)));
}

void Table::setNumber(std::size_t row, int field, Decimal value) {
  const Field& f = structure_.field(field);
  if (f.type != 'N' && f.type != 'F') {
    setText(row, field, value.toString());
    return;
  }
  std::string cell;
  // Unlike text, a number is never cut to fit. At width 5 with 2 decimals, 12.5 is stored as
  // "12.50", but 123.456 needs "123.46" and throws before the record is touched.
  if (!value.format(f.width, f.decimals, cell))
    throw Error("数值 " + value.toString() + " 超出字段 " + text::toUtf8(f.name) + " 的宽度 (" +
                std::to_string(f.width) + "," + std::to_string(f.decimals) + ")");
  writeField(row, field, cell.data());
}

void Table::setLogical(std::size_t row, int field, bool value) {
  const char c = value ? 'T' : 'F';
  writeField(row, field, &c);
}

// Empty input is padded to eight blanks, which date() reads back as empty.
void Table::setDate(std::size_t row, int field, std::string_view d) {
  d = text::trim(d);
  if (!d.empty() && !validDate(d)) throw Error("日期格式错误: " + std::string(d));
  std::string v(d);
  v.resize(8, ' ');
  writeField(row, field, v.data());
}

// The record keeps its old block pointer; the text waits in pendingMemos_, where a later call for
// the same cell replaces it.
void Table::setMemo(std::size_t row, int field, std::string_view gbk) {
  checkRow(row);
  touch();
  pendingMemos_[memoKey(row, field)] = std::string(gbk);
}

void Table::setBlank(std::size_t row, int field) {
  const Field& f = structure_.field(field);
  if (f.type == 'M') {
    setMemo(row, field, {});
    return;
  }
  writeField(row, field, std::string(static_cast<std::size_t>(f.width), ' ').data());
}

void Table::setFromText(std::size_t row, int field, std::string_view gbk) {
  switch (structure_.field(field).type) {
    case 'N':
    case 'F':
      // Blank text is stored as zero here, not as a blank cell, and malformed text throws before
      // anything is written.
      setNumber(row, field, Decimal::parse(gbk));
      break;
    case 'L': {
      std::string_view t = text::trim(gbk);
      if (t.empty())
        setBlank(row, field);
      else
        setLogical(row, field, t[0] == 'T' || t[0] == 't' || t[0] == 'Y' || t[0] == 'y');
      break;
    }
    case 'D':
      setDate(row, field, gbk);
      break;
    default:
      setText(row, field, gbk);
  }
}

void Table::setFrom(std::size_t row, int field, const Table& src, std::size_t srcRow,
                    int srcField) {
  const Field& to = structure_.field(field);
  const Field& from = src.structure().field(srcField);
  // Memos go first because their raw bytes are a block pointer into the source's own memo data,
  // not text.
  if (to.type == 'M' || from.type == 'M') {
    setText(
        row, field,
        from.type == 'M' ? src.memo(srcRow, srcField) : std::string(src.text(srcRow, srcField)));
    return;
  }
  // Identical layouts copy byte for byte, so blanks and stars survive; the numeric conversion
  // below would turn both into zero.
  if (to.type == from.type && to.width == from.width && to.decimals == from.decimals) {
    writeField(row, field, src.raw(srcRow, srcField).data());
    return;
  }
  if ((to.type == 'N' || to.type == 'F') && (from.type == 'N' || from.type == 'F')) {
    setNumber(row, field, src.number(srcRow, srcField));
    return;
  }
  if (to.type == 'C') {
    // Character text keeps its leading blanks; other types lose their alignment, so "   12.50"
    // arrives as "12.50".
    std::string_view v =
        from.type == 'C' ? src.text(srcRow, srcField) : text::trim(src.raw(srcRow, srcField));
    setText(row, field, v);
    return;
  }
  setFromText(row, field, text::trim(src.raw(srcRow, srcField)));
}

}  // namespace velm::dbf
