/*
 * Adds, changes and removes whole rows of a table held as fixed-length records in one buffer, and
 * keeps its built tags in step. A change to one row takes it out of the built tags, alters its
 * bytes and puts it back; operations that renumber or drop rows discard the built indexes instead,
 * and tag() builds them again on demand. Memo texts not yet saved wait in pendingMemos_ under a
 * key made of row and field, so they must follow their rows.
 */
#include "core/dbf/table.h"

#include <cstring>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/bytes.h"
#include "core/dbf/index.h"

namespace velm::dbf {

using namespace detail;

fs::path memoPathFor(const fs::path& tablePath) {
  fs::path p = tablePath;
  std::string ext = p.extension().string();
  // The first letter of the extension decides: A.DBF gives A.FPT, a.dbf gives a.fpt, and a name
  // without extension gets .fpt.
  bool upper = !ext.empty() && ext[1] >= 'A' && ext[1] <= 'Z';
  p.replace_extension(upper ? ".FPT" : ".fpt");
  return p;
}

Table::Table() = default;
Table::Table(Structure s) { structure_ = std::move(s); }
// The base constructor takes only the TableState part of o, so o.tags_ is still whole when tags_
// is moved from it.
Table::Table(Table&& o) noexcept : TableState(std::move(o)), tags_(std::move(o.tags_)) {
  // Built indexes point at the table they order: they move with it.
  repointIndexes();
  o.tags_.clear();
  o.clearMoved();
}

Table& Table::operator=(Table&& o) noexcept {
  // Without this test a self-move would end by clearing the table's own tags and rows.
  if (this == &o) return *this;
  TableState::operator=(std::move(o));
  tags_ = std::move(o.tags_);
  repointIndexes();
  o.tags_.clear();
  o.clearMoved();
  return *this;
}

Table::~Table() = default;

// A move only copies plain numbers, so count_ would otherwise still promise rows whose bytes have
// gone.
void Table::clearMoved() {
  data_.clear();
  dataOffset_ = count_ = 0;
}

void Table::repointIndexes() {
  for (auto& [name, t] : tags_)
    if (t.built) t.built->retarget(*this);
}

void Table::create(const fs::path& path, const Structure& s, Io& io) {
  Table t(s);
  t.io_ = &io;
  t.save(path);
}

void Table::close() { lock_.reset(); }

// ---------------------------------------------------------------------------------------------
// ---------------------------------------------------------------------------------------------
// Rows

std::vector<std::size_t> Table::live() const {
  std::vector<std::size_t> out;
  out.reserve(count_);
  forEachLive([&](std::size_t r) { out.push_back(r); });
  return out;
}

std::size_t Table::liveCount() const {
  std::size_t n = 0;
  forEachLive([&](std::size_t) { ++n; });
  return n;
}

void Table::setDeleted(std::size_t row, bool deleted) {
  checkRow(row);
  touch();
  const char flag = deleted ? '*' : ' ';
  if (rec(row)[0] == flag) return;
  // Both calls look at the flag byte, so its change must stand between them. On deletion the row
  // is detached while still live and attachRow then skips it; on recall detachRow skips it and
  // attachRow inserts it.
  detachRow(row, -1);
  rec(row)[0] = flag;
  attachRow(row, -1);
}

std::size_t Table::appendBlank() {
  touch();
  // The blank fill also sets the deletion flag to ' ', so the new row is live. Its number is the
  // old count_, which is why the tags get it before the increment.
  data_.resize(data_.size() + static_cast<std::size_t>(structure_.recordLength()), ' ');
  attachRow(count_, -1);
  return count_++;
}

std::size_t Table::appendRecord(std::string_view bytes) {
  const std::size_t rl = static_cast<std::size_t>(structure_.recordLength());
  if (bytes.size() != rl) throw Error("记录长度不符");
  touch();
  const std::size_t at = data_.size();
  // Bytes of this very table would move with a grown buffer: their place is found again.
  const char* base = data_.data();
  const bool own = base && bytes.data() >= base && bytes.data() < base + at;
  const std::size_t from = own ? static_cast<std::size_t>(bytes.data() - base) : 0;
  data_.resizeForOverwrite(at + rl);
  std::memcpy(data_.data() + at, own ? data_.data() + from : bytes.data(), rl);
  // A record that arrives flagged '*' is stored but enters no tag.
  attachRow(count_, -1);
  return count_++;
}

void Table::reserve(std::size_t rows) {
  data_.reserve(data_.size() + rows * static_cast<std::size_t>(structure_.recordLength()));
}

// With equal structures the bytes are copied whole; otherwise fields are matched by name and those
// src lacks stay blank. src may be this table, since its record is located only after appendBlank
// has grown the buffer.
std::size_t Table::appendCopy(const Table& src, std::size_t srcRow) {
  std::size_t r = appendBlank();
  if (src.structure() == structure_) {
    detachRow(r, -1);
    std::memcpy(rec(r), src.rec(srcRow), static_cast<std::size_t>(structure_.recordLength()));
    // The copy is live even when the source row is marked deleted.
    rec(r)[0] = ' ';
    attachRow(r, -1);
    for (int f = 0; f < structure_.fieldCount(); ++f)
      if (structure_.field(f).type == 'M') {
        // The copied bytes of a memo field refer to the memo file of src, so they are blanked and
        // the text itself is set.
        setBlank(r, f);
        std::string m = src.memo(srcRow, f);
        if (!m.empty()) setMemo(r, f, m);
      }
  } else {
    for (int f = 0; f < structure_.fieldCount(); ++f) {
      int sf = src.structure().find(structure_.field(f).name);
      if (sf >= 0) setFrom(r, f, src, srcRow, sf);
    }
  }
  return r;
}

void Table::setRecord(std::size_t row, std::string_view bytes) {
  checkRow(row);
  if (bytes.size() != static_cast<std::size_t>(structure_.recordLength()))
    throw Error("记录长度不符");
  touch();
  // The new bytes may carry another deletion flag, so the row can enter or leave the tags here.
  // Pending memos of the row are not touched.
  detachRow(row, -1);
  std::memcpy(rec(row), bytes.data(), bytes.size());
  attachRow(row, -1);
}

void Table::pack() {
  const std::size_t rl = static_cast<std::size_t>(structure_.recordLength());
  std::size_t to = 0;
  std::unordered_map<std::uint64_t, std::string> memos;
  // Stored memos of kept rows move with them as pending values, so the memo file is rewritten.
  const bool memo = structure_.hasMemo();
  for (std::size_t r = 0; r < count_; ++r) {
    if (rec(r)[0] == '*') continue;
    if (memo)
      for (int f = 0; f < structure_.fieldCount(); ++f)
        if (structure_.field(f).type == 'M') {
          // Read under the old number r and filed under the new one: with row 1 of 0 to 2 deleted,
          // the memo of row 2 is filed under row 1. pendingMemos_ stays as it was until the loop
          // ends, so later rows still find their texts.
          std::string m = this->memo(r, f);
          if (!m.empty()) memos[memoKey(to, f)] = std::move(m);
          std::memset(rec(r) + structure_.field(f).offset, ' ', 10);
        }
    // to never passes r, so no row is overwritten before it has been read.
    if (to != r) std::memmove(rec(to), rec(r), rl);
    ++to;
  }
  // With memo fields the work goes on even if no row was deleted: their bytes were blanked above
  // and the texts now exist only in memos.
  if (to == count_ && !memo) return;
  dropIndexes();
  count_ = to;
  data_.resize(dataOffset_ + count_ * rl);
  if (memo) {
    pendingMemos_ = std::move(memos);
    memoAppendable_ = false;  // the next save rewrites the memo file without the dropped memos
  }
  touch();
}

void Table::zap() {
  dropIndexes();
  count_ = 0;
  // The bytes before dataOffset_ stay, as rec() counts rows from there.
  data_.resize(dataOffset_);
  pendingMemos_.clear();
  if (structure_.hasMemo()) memoAppendable_ = false;
  touch();
}

void Table::truncate(std::size_t n) {
  if (n >= count_) return;
  dropIndexes();
  // The key is row * 256 + field, and a structure has at most 255 fields, so the division gives
  // back the row: row 3, field 2 is 770, and 770 / 256 is 3.
  for (auto it = pendingMemos_.begin(); it != pendingMemos_.end();)
    it = (it->first / 256u >= n) ? pendingMemos_.erase(it) : std::next(it);
  count_ = n;
  data_.resize(dataOffset_ + count_ * static_cast<std::size_t>(structure_.recordLength()));
  touch();
}

// present tells a pending empty text from no pending value at all.
Table::PendingMemo Table::pendingMemo(std::size_t row, int field) const {
  auto it = pendingMemos_.find(memoKey(row, field));
  if (it == pendingMemos_.end()) return {};
  return {true, it->second};
}

void Table::restorePendingMemo(std::size_t row, int field, const PendingMemo& m) {
  if (m.present)
    pendingMemos_[memoKey(row, field)] = m.value;
  else
    pendingMemos_.erase(memoKey(row, field));
  touch();
}

// ---------------------------------------------------------------------------------------------
// Indexes

void Table::detachRow(std::size_t row, int field) {
  // Deleted rows are in no built index, so there is nothing to take out.
  if (rec(row)[0] == '*') return;
  for (auto& [name, t] : tags_)
    if (t.built && (field < 0 || t.built->covers(field))) t.built->removeRow(row);
}

void Table::attachRow(std::size_t row, int field) {
  if (rec(row)[0] == '*') return;
  for (auto& [name, t] : tags_)
    if (t.built && (field < 0 || t.built->covers(field))) t.built->insertRow(row);
}

// Only the built index goes; the definition stays, and the next tag() call builds it anew.
void Table::dropIndexes(bool memoOnly) {
  for (auto& [name, t] : tags_) {
    if (!t.built) continue;
    bool memo = false;
    for (int f : t.fieldIdx) memo = memo || structure_.field(f).type == 'M';
    if (!memoOnly || memo) t.built.reset();
  }
}

void Table::defineTag(const std::string& name, std::vector<std::string> fields) {
  std::vector<int> idx;
  // An unknown field throws here, before tags_ is changed. Redefining a name discards its built
  // index, which ends references tag() gave out for it.
  for (const std::string& f : fields) idx.push_back(structure_.require(f));
  tags_[text::asciiLower(name)] = TagDef{std::move(fields), std::move(idx), nullptr};
}

bool Table::hasTag(std::string_view name) const {
  return tags_.find(text::asciiLower(name)) != tags_.end();
}

const Index& Table::tag(std::string_view name, int workers) const {
  auto it = tags_.find(text::asciiLower(name));
  if (it == tags_.end()) throw Error::atPath(path_, " 没有索引 " + std::string(name));
  const TagDef& t = it->second;
  // built is mutable so that a const table can build on first use; workers has no effect once the
  // index exists.
  if (!t.built) t.built = std::make_unique<Index>(*this, t.fieldIdx, workers);
  return *t.built;
}

Index Table::index(const std::vector<std::string>& fields) const {
  std::vector<int> idx;
  for (const std::string& f : fields) idx.push_back(structure_.require(f));
  return Index(*this, std::move(idx));
}

}  // namespace velm::dbf
