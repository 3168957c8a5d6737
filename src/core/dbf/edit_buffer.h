#pragma once
// Buffered editing over a table: changes go into the table in memory and are journaled, so
// they can be committed as one atomic save or reverted as a whole.
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/dbf/table.h"

namespace velm::dbf {

class EditBuffer {
 public:
  explicit EditBuffer(Table& table);

  Table& table() { return *table_; }
  const Table& table() const { return *table_; }

  // Call before changing a row through table(): keeps its committed state to revert to.
  void touch(std::size_t row);

  void setText(std::size_t row, int field, std::string_view gbk);
  void setNumber(std::size_t row, int field, Decimal value);
  void setFromText(std::size_t row, int field, std::string_view gbk);
  void setLogical(std::size_t row, int field, bool value);
  void setDate(std::size_t row, int field, std::string_view d);
  void setMemo(std::size_t row, int field, std::string_view gbk);
  std::size_t appendBlank();
  void remove(std::size_t row);

  bool isNew(std::size_t row) const { return row >= baseCount_; }
  bool isChanged(std::size_t row) const;
  bool dirty() const { return !saved_.empty() || table_->size() > baseCount_; }
  // Rows changed or appended since the last commit, in stored order (deleted ones left out).
  std::vector<std::size_t> uncommitted() const;
  std::vector<std::size_t> appended() const;
  std::vector<std::size_t> changed() const;
  std::vector<std::size_t> deleted() const;

  // Saves the table atomically. On failure throws velm::Error and keeps every change, so the
  // user can try again or revert. Refused (nothing written) when the table's file was changed
  // by another writer since the table was loaded or last saved: its size, date or change
  // count differ, or its records do (a change in place whose date was put back).
  void commit();
  // Puts the table back as it was at the last commit.
  void revert();

 private:
  struct Saved {
    std::string record;
    std::vector<std::pair<int, Table::PendingMemo>> memos;
  };
  Table* table_;
  std::size_t baseCount_;
  // The fingerprint of the records of the table's file as loaded or last committed.
  std::uint64_t loaded_ = 0;
  std::map<std::size_t, Saved> saved_;
};

}  // namespace velm::dbf
