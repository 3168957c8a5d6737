#pragma once
// An in-memory index over a table: the live rows ordered by a key of one or more fields,
// ties in stored order. The key is the concatenation of the fields' stored bytes, so text
// keys compare as bytes and a partial key matches the rows whose key begins with it.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velm::dbf {

class Table;

class Index {
 public:
  // `workers` > 1 spreads the one pass that gathers the live rows and tells whether they are
  // in key order already over that many threads, for a large table; the order is the same.
  Index(const Table& table, std::vector<int> fields, int workers = 1);
  // The same built by the pass that also checks every deletion flag, for a table just read:
  // nothing when a flag is neither blank nor '*', and `firstBad` is then the first such row.
  static std::unique_ptr<Index> checkingFlags(const Table& table, std::vector<int> fields,
                                              int workers, std::size_t& firstBad);

  // Rows in key order.
  const std::vector<std::size_t>& rows() const { return order_; }
  std::size_t size() const { return order_.size(); }

  // First row (in key order) whose key begins with `key`; npos when there is none.
  // Trailing blanks of `key` count, as in the stored key.
  std::size_t seek(std::string_view key) const;
  // All rows whose key begins with `key`, in key order.
  std::vector<std::size_t> seekAll(std::string_view key) const;
  // Range [first, last) of positions in rows() whose key begins with `key`.
  std::pair<std::size_t, std::size_t> range(std::string_view key) const;
  // First row whose whole key equals `key` once both have their trailing blanks removed.
  std::size_t find(std::string_view key) const;

  // The key of a row as stored.
  std::string keyOf(std::size_t row) const;
  std::uint64_t builtAt() const { return version_; }

  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

 private:
  friend class Table;
  struct Unbuilt {};
  Index(const Table& table, std::vector<int> fields, Unbuilt);
  // Gathers the live rows (and whether they are in key order) in stretches side by side and
  // joins them; with `flags`, a stretch stops at its first record whose deletion flag is bad
  // and the first such row of all is returned (npos when there is none, as without `flags`).
  std::size_t build(int workers, bool flags);
  // Compares the row's key with `key` over at most key.size() bytes: <0, 0, >0.
  int comparePrefix(std::size_t row, std::string_view key) const;
  // The order of rows: by key, ties in stored order.
  bool before(std::size_t a, std::size_t b) const;
  bool covers(int field) const;
  // Kept up to date by the table: a live row leaves before its key changes and comes back after.
  void removeRow(std::size_t row);
  void insertRow(std::size_t row);
  void retarget(const Table& t) { table_ = &t; }

  const Table* table_;
  std::vector<int> fields_;
  std::vector<std::size_t> order_;
  std::size_t keyWidth_ = 0;
  std::uint64_t version_ = 0;
};

}  // namespace velm::dbf
