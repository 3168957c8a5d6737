#pragma once
// Table operations written once for every subsystem: filtered and sorted copies, append by
// field name, total by key and select into a result set. Deleted rows never take part.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/dbf/table.h"

namespace velm::dbf {

using RowFilter = std::function<bool(const Table&, std::size_t row)>;

// A table in memory with the same structure holding the live rows that pass the filter (all
// when it is empty), in stored order, memos included.
Table copyWhere(const Table& src, const RowFilter& filter = {});

// Like copyWhere, ordered by the key fields (stored bytes compared, ties in stored order).
Table sortedCopy(const Table& src, const std::vector<std::string>& keyFields,
                 const RowFilter& filter = {});

// Appends the live rows of src that pass the filter to dst, matching fields by name (letter
// case ignored). Fields dst has and src lacks stay blank; text is cut at dst's widths without
// splitting a double-byte character; a number that does not fit is refused with velm::Error
// before anything is appended. Returns the number of rows appended.
std::size_t appendFrom(Table& dst, const Table& src, const RowFilter& filter = {});

// One row per distinct key, in key order: numeric fields summed exactly, the other fields
// taken from the key's first row in stored order. A sum that does not fit its field is
// refused with velm::Error.
Table totalByKey(const Table& src, const std::vector<std::string>& keyFields,
                 const RowFilter& filter = {});

// Total by a computed key: the key function is called once per live row that passes the
// filter; one total per distinct key, in ascending byte order of the keys, with the exact sum
// of every numeric field of src (in field order, see numericFields) and the key's first row in
// stored order, whose other fields a caller takes. A numeric cell holding no number counts as
// 0 and is passed to `bad`; without `bad` it is refused with velm::Error.
using RowKey = std::function<std::string(const Table&, std::size_t row)>;
using BadNumber = std::function<void(std::size_t row, int field)>;
struct KeyTotal {
  std::string key;
  std::size_t first = 0;
  std::vector<Decimal> sums;
};
std::vector<KeyTotal> totalByKey(const Table& src, const RowKey& key, const RowFilter& filter = {},
                                 const BadNumber& bad = {});
// The same summing only the given numeric fields of src (sums in the order given): the cells of
// other fields are not read, so their contents never count.
std::vector<KeyTotal> totalByKey(const Table& src, const RowKey& key,
                                 const std::vector<int>& fields, const RowFilter& filter = {},
                                 const BadNumber& bad = {});
// The numeric (N, F) fields of a structure, in field order.
std::vector<int> numericFields(const Structure& s);

// The totals by key taken one record at a time, for a run that streams its records instead of
// holding the table: what totalByKey does over a table's live rows, the same sums and order.
class KeyTotals {
 public:
  // Sums the given numeric fields of records of structure `s` (in the order given).
  KeyTotals(const Structure& s, const std::vector<int>& fields);
  KeyTotals(KeyTotals&&) noexcept;
  KeyTotals& operator=(KeyTotals&&) noexcept;
  ~KeyTotals();

  // Adds a record (its bytes, deletion flag first) of row `row` under `key`; returns the number
  // of its total, counted in the order the keys are first met. A cell holding no number counts
  // as 0 and is passed to `bad` (its position in the fields) as it is met, which may throw.
  // `formatted`, when given, is set to whether every summed cell of the record is a number
  // stored as formatting its value at its field's decimals gives (right-aligned, no leading
  // zeros, those decimals, a sign only before a value other than zero): such a cell can be
  // copied into a wider field as it stands without being read again.
  using BadCell = std::function<void(int position)>;
  std::size_t add(std::string_view key, std::size_t row, const char* record, const BadCell& bad,
                  bool* formatted = nullptr);
  // Adds a record under total number t (as add() returned it), as add() with its key does.
  void addTo(std::size_t t, const char* record, const BadCell& bad, bool* formatted = nullptr);
  std::size_t size() const;
  // The key of total number t.
  const std::string& key(std::size_t t) const;
  // The totals in ascending byte order of the keys, `first` the row of each key's first record.
  std::vector<KeyTotal> take();

  // Adds the totals of `later`, taken over the records that follow this one's, as if its
  // records had been added here in turn: its keys new here are numbered after this one's in
  // their order, their first rows given by firstOf(later's first row). Only where that is
  // certain to give the same sums: false, with this left unusable, when either summed a cell
  // below zero or one that was not a plain number at its field's decimals, or a sum overflows.
  // Both must sum the same fields; neither may have been taken.
  bool absorb(const KeyTotals& later, const std::function<std::size_t(std::size_t first)>& firstOf);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A select into a result set: the named fields (all when empty) of the live rows that pass
// the filter, ordered by the given fields, optionally without repeated rows.
struct Select {
  std::vector<std::string> fields;
  RowFilter where;
  std::vector<std::string> orderBy;
  bool distinct = false;
};
Table select(const Table& src, const Select& q);

}  // namespace velm::dbf
