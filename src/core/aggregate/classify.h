#pragma once
// The classification of the summary generators: every source row is routed into numbered
// buckets of exact sums by its definition's rules, and the buckets are composed into the output
// rows. Pure: no file work, so the generators, the one-pass batch and the transcriptions (which
// route each row to an area group as well) share it.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/aggregate/definition.h"
#include "core/dbf/decimal.h"
#include "core/dbf/table.h"

namespace velm::aggregate {

inline constexpr int kMaxSourceColumns = 31;  // x1 .. x30 of a source row

class SourceReader;

// One source row as the rules see it: the key fields as stored (padded), and the value
// columns as scaled integers at their own field's decimals. A column is decoded when a rule
// that takes the row first asks for it (need), so a row no rule takes costs no decoding; the
// decoded values are a cache of the record, hence mutable.
struct RowView {
  std::string_view xxdm, bh, zydm, bxlx, xxjbz;  // xxdm: the unit's distcode in a county table
  std::string_view record;  // the whole record, which a code bucket keeps of its first row
  mutable std::array<std::int64_t, kMaxSourceColumns> values{};
  mutable std::array<std::int8_t, kMaxSourceColumns> scales{};
  mutable std::uint32_t bad = 0;  // bit x: column x holds no number (once decoded)
  mutable std::uint32_t decoded =
      ~0u;  // bit x: values[x] holds column x; a view no reader filled holds zeros
  mutable bool negative = false;  // a value decoded through this view was below zero
  const SourceReader* reader = nullptr;

  // Makes values, scales and bad hold the columns of `columns` (bit x = column x).
  void need(std::uint32_t columns) const {
    if (const std::uint32_t more = columns & ~decoded) decode(more);
  }

 private:
  void decode(std::uint32_t columns) const;
};

// Decodes the rows of one loaded source table into RowViews. Only the value columns in `need`
// (bit x = column x) are ever decoded; the others read as zero.
class SourceReader {
 public:
  SourceReader(const dbf::Table& t, std::string name);
  const std::string& name() const { return name_; }
  const dbf::Table& table() const { return t_; }
  // Bit x set when the table has a numeric column xN.
  std::uint32_t numericColumns() const { return numeric_; }
  void setNeeded(std::uint32_t need) { need_ = need & numeric_; }
  // The width and decimals of column xN's field (0 where the table has no numeric xN).
  int width(int x) const { return width_[static_cast<std::size_t>(x)]; }
  int decimals(int x) const { return decimals_[static_cast<std::size_t>(x)]; }
  // Points `out` at the row: its key fields, and its values to be decoded on demand.
  void read(std::size_t row, RowView& out) const;

 private:
  friend struct RowView;
  const dbf::Table& t_;
  std::string name_;
  int xxdm_ = -1, bh_ = -1, zydm_ = -1, bxlx_ = -1, xxjbz_ = -1;
  std::array<int, kMaxSourceColumns> col_{};
  std::array<int, kMaxSourceColumns> offset_{}, width_{};
  std::array<std::int8_t, kMaxSourceColumns> decimals_{};
  std::uint32_t numeric_ = 0, need_ = 0;
  int offXxdm_ = 0, wXxdm_ = 0, offBh_ = 0, wBh_ = 0, offZydm_ = 0, wZydm_ = 0, offBxlx_ = 0,
      wBxlx_ = 0, offXxjbz_ = 0, wXxjbz_ = 0;
};

inline std::string_view rowField(const RowView& row, int field) {
  switch (field) {
    case 0:
      return row.xxdm;
    case 1:
      return row.bh;
    case 2:
      return row.zydm;
    case 3:
      return row.bxlx;
    default:
      return row.xxjbz;
  }
}

// Decodes a numeric field's stored text into units of 10^-decimals. Blank gives 0 and true;
// text that is no number gives false.
bool decodeUnits(std::string_view raw, int decimals, std::int64_t& out);

// A bucket of a by-code rule: the row code as stored, a copy of the first row with that code
// and the sums.
struct CodeBucket {
  std::string code;
  std::string record;
  std::array<std::int64_t, kMaxColumns + 1> v{};
};

// The working storage of one run: buckets 1..30 of columns 1..20 (or, by code, one per code
// in order of first meeting), the primary source's first and last school code and whether it
// read any row.
struct Buckets {
  std::array<std::array<std::int64_t, kMaxColumns + 1>, kMaxBuckets + 1> v{};
  std::uint32_t overflow = 0;  // bit j: a sum of column j left the 64-bit range
  std::string lastCode = std::string(10, ' ');
  std::string firstCode = std::string(10, ' ');
  bool anyPrimaryRow = false;
  std::vector<CodeBucket> byCode;
  std::unordered_map<std::string, std::size_t> codeIndex;
};

// Adds the sums, codes and key codes of `part`, which classified the rows that follow those of
// `into`, so `into` ends as one run over both would leave it. Returns false when a sum left the
// 64-bit range (`into` is then to be discarded). Where every value added was at least zero and
// no sum left the range, the sums equal one run's, overflow marks included.
bool addBuckets(Buckets& into, Buckets&& part);
// Whether addBuckets(into, part) keeps every sum inside the range.
bool bucketsFit(const Buckets& into, const Buckets& part);

// The classification of one definition. The decimals of the output columns decide the scale
// of every bucket column.
class Classifier {
 public:
  Classifier(const Definition& d, std::vector<int> outDecimals);
  const Definition& definition() const { return def_; }
  // The code width of the definition's edition: 10 or 12.
  std::size_t codeWidth() const { return codeWidth_; }
  // Blank codes of that width, the start of a run's key codes.
  Buckets emptyBuckets() const;

  // The source columns (bit x) that source i reads.
  std::uint32_t columnsOf(int source) const;
  // Empty when the table of source i has every column the rules read; otherwise the first
  // missing column's name.
  std::string missingColumn(int source, std::uint32_t numericColumns) const;

  // Adds one row of source i (the filter is applied here). Warning lines (GBK) go to `lines`.
  // Returns whether the row passed the filter.
  bool add(Buckets& b, int source, const RowView& row, std::string_view tableName,
           std::vector<std::string>& lines) const {
    if (!passes(source, row)) return false;
    take(b, source, row, tableName, lines);
    return true;
  }
  // Adds a row that passed the filter; `numberLines` false leaves out the lines of cells that
  // hold no number.
  void addPassed(Buckets& b, int source, const RowView& row, std::string_view tableName,
                 std::vector<std::string>& lines, bool numberLines) const {
    take(b, source, row, tableName, lines, numberLines);
  }

  // Whether a row of source i passes the source's filter (inline: most rows of a family fail
  // all members' filters but one).
  bool passes(int source, const RowView& row) const {
    const FastFilter& f = filters_[static_cast<std::size_t>(source)];
    if (f.field < 0) return true;
    if (f.general) return passesGeneral(source, row);
    std::string_view v = rowField(row, f.field);
    // The field's first eight characters, blank-padded, as one little-endian word.
    std::uint64_t w = 0x2020202020202020ull;
    const std::size_t n = v.size() < 8 ? v.size() : 8;
    for (std::size_t i = 0; i < n; ++i)
      w = (w & ~(std::uint64_t{0xFF} << (8 * i))) |
          (std::uint64_t{static_cast<unsigned char>(v[i])} << (8 * i));
    for (const auto& [bytes, mask] : f.values)
      if ((w & mask) == bytes) return true;
    return false;
  }

  // The source's filter field (as rowField numbers them), or -1 when it has none.
  int filterField(int source) const { return filters_[static_cast<std::size_t>(source)].field; }

  // Derived columns, then the N output rows of K values (units at the output decimals).
  // Returns false when a sum left the 64-bit range (`badColumn` tells which column).
  bool compose(const Buckets& b, std::vector<std::array<std::int64_t, kMaxColumns + 1>>& rows,
               int& badColumn) const;

 private:
  // The source's filter as words to compare.
  struct FastFilter {
    int field = -1;        // -1: no filter
    bool general = false;  // a value longer than a word: tested by passesGeneral
    std::vector<std::pair<std::uint64_t, std::uint64_t>>
        values;  // (bytes, mask) of the first characters
  };
  bool passesGeneral(int source, const RowView& row) const;
  void take(Buckets& b, int source, const RowView& row, std::string_view tableName,
            std::vector<std::string>& lines, bool numberLines = true) const;
  int dimClass(const Dim& d, const RowView& row) const;
  void addInto(Buckets& b, int bucket, const Rule& r, const RowView& row) const;
  void addInto(std::array<std::int64_t, kMaxColumns + 1>& dst, std::uint32_t& overflow,
               const Rule& r, const RowView& row) const;

  const Definition& def_;
  std::size_t codeWidth_ = 10;
  std::vector<int> outDecimals_;
  enum Field { FXxdm, FBh, FZydm, FBxlx, FXxjbz };
  std::vector<int> filterField_;
  std::vector<FastFilter> filters_;
  std::vector<int> dimField_;
  std::vector<std::vector<std::uint32_t>>
      ruleColumns_;  // per source, per rule: its columns (bit x)
};

// The groups of a grouped pass: a school code's group is its first `prefix` characters padded
// with zeros to ten (its province, prefecture or county code). Each group gets an index when
// first met, so a row's group costs one hash lookup, and one per run of rows of a school.
class GroupIndex {
 public:
  explicit GroupIndex(std::size_t prefix) : prefix_(prefix) {}
  std::size_t prefix() const { return prefix_; }
  int of(std::string_view xxdm);
  // -1 when no row of the group was met.
  int find(const std::string& key) const;
  const std::string& key(int index) const { return keys_[static_cast<std::size_t>(index)]; }
  std::size_t size() const { return keys_.size(); }

 private:
  std::size_t prefix_;
  std::unordered_map<std::string, int> index_;
  std::vector<std::string> keys_;
  std::string lastCode_;
  int last_ = -1;
};

// One definition classified by group: each group's buckets over the rows of its schools and
// the total over every row, as one run of the definition over all rows would take them. The
// warning lines are kept per group and per source; a group leaves out the lines of cells that
// hold no number, which the total writes once.
struct GroupedClassification {
  struct Group {
    Buckets buckets;
    std::vector<std::vector<std::string>> lines;  // per source, GBK
    bool keyRow = false;  // a row of the primary source (one passing its filter, when filtered)
  };
  GroupedClassification(const Classifier& c, bool keyRowsFiltered);
  const Classifier& classifier;
  bool keyRowsFiltered;
  std::vector<std::unique_ptr<Group>> groups;  // by group index; null: no row of the group met
  Group total;

  const Group* group(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < groups.size()
               ? groups[static_cast<std::size_t>(index)].get()
               : nullptr;
  }
  void add(int source, int group, const RowView& row, std::string_view tableName);
};

// What a grouped pass feeds: source `source` of a grouped definition.
struct GroupFeed {
  GroupedClassification* run;
  int source;
};

// One pass over a loaded source table for every definition reading it: each row's group is
// found once and the row goes into that group and into the total of every feed. The rows are
// cut into blocks of at least `blockRows`, classified on `workers` side by side (0: as
// workerCount decides; 1: on the calling thread) and added in stored order, so the runs and
// the groups' numbers end as one pass over the rows leaves them. With `met`, met[g] is set for
// every group a live row of the table lies in (the vector grown as needed).
void classifyByGroup(const dbf::Table& t, std::string_view tableName,
                     const std::vector<GroupFeed>& feeds, GroupIndex& groups,
                     std::size_t workers = 0, std::size_t blockRows = 16384,
                     std::vector<char>* met = nullptr);

// The numeric value of a row code as the system reads it: leading blanks skipped, then the
// leading digits ("1 " is 1, "0a" is 0).
int codeValue(std::string_view code);

}  // namespace velm::aggregate
