#include "core/dbf/edit_buffer.h"

#include "core/base/error.h"

namespace velm::dbf {

// The file's records are read back once here: what the reader keeps in memory need not be the
// file's bytes (other programs' variants), and the commit compares file with file.
EditBuffer::EditBuffer(Table& table) : table_(&table), baseCount_(table.size()) {
  try {
    loaded_ = table.storedRecordsPrint();
  } catch (const Error&) {
    loaded_ = 0;  // unreadable now: the commit's own checks say why
  }
}

void EditBuffer::touch(std::size_t row) {
  if (row >= baseCount_ || saved_.count(row)) return;
  Saved s{std::string(table_->record(row)), {}};
  const Structure& st = table_->structure();
  for (int f = 0; f < st.fieldCount(); ++f)
    if (st.field(f).type == 'M') s.memos.push_back({f, table_->pendingMemo(row, f)});
  saved_.emplace(row, std::move(s));
}

void EditBuffer::setText(std::size_t row, int field, std::string_view gbk) {
  touch(row);
  table_->setText(row, field, gbk);
}
void EditBuffer::setNumber(std::size_t row, int field, Decimal value) {
  touch(row);
  table_->setNumber(row, field, value);
}
void EditBuffer::setFromText(std::size_t row, int field, std::string_view gbk) {
  touch(row);
  table_->setFromText(row, field, gbk);
}
void EditBuffer::setLogical(std::size_t row, int field, bool value) {
  touch(row);
  table_->setLogical(row, field, value);
}
void EditBuffer::setDate(std::size_t row, int field, std::string_view d) {
  touch(row);
  table_->setDate(row, field, d);
}
void EditBuffer::setMemo(std::size_t row, int field, std::string_view gbk) {
  touch(row);
  table_->setMemo(row, field, gbk);
}
std::size_t EditBuffer::appendBlank() { return table_->appendBlank(); }
void EditBuffer::remove(std::size_t row) {
  touch(row);
  table_->setDeleted(row, true);
}

bool EditBuffer::isChanged(std::size_t row) const {
  auto it = saved_.find(row);
  return it != saved_.end() && it->second.record != table_->record(row);
}

std::vector<std::size_t> EditBuffer::uncommitted() const {
  std::vector<std::size_t> out;
  for (const auto& [row, s] : saved_)
    if (!table_->isDeleted(row)) out.push_back(row);
  for (std::size_t r = baseCount_; r < table_->size(); ++r)
    if (!table_->isDeleted(r)) out.push_back(r);
  return out;
}

std::vector<std::size_t> EditBuffer::appended() const {
  std::vector<std::size_t> out;
  for (std::size_t r = baseCount_; r < table_->size(); ++r)
    if (!table_->isDeleted(r)) out.push_back(r);
  return out;
}

std::vector<std::size_t> EditBuffer::changed() const {
  std::vector<std::size_t> out;
  for (const auto& [row, s] : saved_)
    if (!table_->isDeleted(row)) out.push_back(row);
  return out;
}

std::vector<std::size_t> EditBuffer::deleted() const {
  std::vector<std::size_t> out;
  for (const auto& [row, s] : saved_)
    if (table_->isDeleted(row) && s.record[0] != '*') out.push_back(row);
  return out;
}

void EditBuffer::commit() {
  // A table loaded from a file is saved only over that same file: a row another writer saved
  // meanwhile is never erased without a word.
  if (table_->path().empty()) throw Error("数据表没有文件名");
  table_->saveIfUnchanged(&loaded_);
  saved_.clear();
  baseCount_ = table_->size();
}

void EditBuffer::revert() {
  table_->truncate(baseCount_);
  for (const auto& [row, s] : saved_) {
    table_->setRecord(row, s.record);
    for (const auto& [field, memo] : s.memos) table_->restorePendingMemo(row, field, memo);
  }
  saved_.clear();
}

}  // namespace velm::dbf
