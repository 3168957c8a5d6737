#include "core/dbf/ops.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <unordered_set>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/cells.h"
#include "core/dbf/index.h"

namespace velm::dbf {
namespace {

std::vector<std::size_t> rowsOf(const Table& src, const RowFilter& filter) {
  std::vector<std::size_t> rows;
  rows.reserve(src.size());
  src.forEachLive([&](std::size_t r) {
    if (!filter || filter(src, r)) rows.push_back(r);
  });
  return rows;
}

std::vector<int> fieldsOf(const Table& t, const std::vector<std::string>& names) {
  std::vector<int> out;
  for (const std::string& n : names) out.push_back(t.field(n));
  return out;
}

void sortRows(const Table& src, std::vector<std::size_t>& rows, const std::vector<int>& key) {
  std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
    for (int f : key) {
      int c = src.raw(a, f).compare(src.raw(b, f));
      if (c != 0) return c < 0;
    }
    return false;
  });
}

bool isNumeric(char type) { return type == 'N' || type == 'F'; }

// A numeric cell of the common form, read without Decimal's general parser: blanks, an
// optional '-', digits, optionally a full stop and digits, nothing after; at most 18 digits.
// Gives the value exactly as Decimal::tryParse does. False for any other form, which the
// caller reads through Decimal. With Check, `formatted` tells whether the bytes are what
// formatting the value at `decimals` decimals gives (digits right-aligned without leading zeros,
// exactly those decimals, a sign only before a value other than zero); false wherever this
// returns false.
template <bool Check>
bool plainNumber(const char* p, std::size_t n, int decimals, std::int64_t& units, int& scale,
                 bool& formatted) {
  if constexpr (Check) formatted = false;
  std::size_t i = leadingBlanks(p, n);
  if (i == n) {
    units = 0, scale = 0;
    return true;
  }
  const bool negative = p[i] == '-';
  if (negative) ++i;
  const std::size_t first = i;
  std::uint64_t v = 0;
  for (unsigned d; i < n && (d = static_cast<unsigned char>(p[i]) - unsigned{'0'}) <= 9; ++i)
    v = v * 10 + d;
  const std::size_t whole = i - first;
  std::size_t places = 0;
  const bool point = i < n && p[i] == '.';
  if (point) {
    const std::size_t from = ++i;
    for (unsigned d; i < n && (d = static_cast<unsigned char>(p[i]) - unsigned{'0'}) <= 9; ++i)
      v = v * 10 + d;
    places = i - from;
  }
  // 18 digits never overflow (the count is checked before the value is used).
  if (i != n || whole + places == 0 || whole + places > 18) return false;
  units = negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
  scale = static_cast<int>(places);
  if constexpr (Check)
    formatted = whole > 0 && (whole == 1 || p[first] != '0') &&
                (point ? decimals > 0 && scale == decimals : decimals == 0) &&
                (!negative || v != 0);
  return true;
}

// The totals' numbers by their keys: open addressing over a power of two of slots, kept at most
// half full, with each key's hash kept to tell keys apart and to grow without hashing again.
// Many keys (a total per unit) cost no allocation each, as a node-based map's do.
class KeyIndex {
 public:
  // The number of the total whose key is `k`, or totals.size() when there is none: the caller
  // then appends it, and it is found from then on.
  std::size_t numberOf(std::string_view k, const std::vector<KeyTotal>& totals) {
    const std::size_t h = std::hash<std::string_view>()(k);
    std::size_t at = h & mask_;
    for (std::uint32_t t; (t = slots_[at]) != kEmpty; at = (at + 1) & mask_)
      if (hashes_[t] == h && totals[t].key == k) return t;
    const std::size_t fresh = totals.size();
    slots_[at] = static_cast<std::uint32_t>(fresh);
    hashes_.push_back(h);
    if (2 * hashes_.size() > slots_.size()) grow();
    return fresh;
  }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
  void grow() {
    slots_.assign(2 * slots_.size(), kEmpty);
    mask_ = slots_.size() - 1;
    for (std::size_t t = 0; t < hashes_.size(); ++t) {
      std::size_t at = hashes_[t] & mask_;
      while (slots_[at] != kEmpty) at = (at + 1) & mask_;
      slots_[at] = static_cast<std::uint32_t>(t);
    }
  }
  std::vector<std::uint32_t> slots_ = std::vector<std::uint32_t>(64, kEmpty);
  std::size_t mask_ = 63;
  std::vector<std::size_t> hashes_;  // by total number
};

// Where a summed field's cells lie in a record, and the field's decimals.
struct SumCell {
  std::size_t offset, width;
  int decimals;
};

// An exact sum of cells, kept as an integer count of units of the field's decimals while every
// cell fits that scale (the common case: no Decimal arithmetic per cell). It gives the value
// and the scale (the largest of its cells') that adding the cells as Decimals in turn gives;
// once a cell does not fit, it goes on as that Decimal sum.
struct Sum {
  std::int64_t units = 0;  // at the field's decimals
  int scale = 0;           // the largest scale of a cell so far
  bool exact = false;      // carried on in `decimal`
  Decimal decimal;

  // False when the cell must be added as a Decimal.
  bool add(std::int64_t u, int s, int decimals) {
    std::int64_t scaled = u;
    // A cell at the field's own decimals (the common case) needs no scaling.
    if (exact || s > decimals ||
        (s != decimals && __builtin_mul_overflow(u, kPow10[decimals - s], &scaled)) ||
        __builtin_add_overflow(units, scaled, &scaled))
      return false;
    units = scaled;
    scale = std::max(scale, s);
    return true;
  }
  void addExact(Decimal v, int decimals) {
    if (!exact) decimal = value(decimals), exact = true;
    decimal += v;
  }
  Decimal value(int decimals) const {
    return exact ? decimal : Decimal(units / kPow10[decimals - scale], scale);
  }
};

Table copyRows(const Table& src, const std::vector<std::size_t>& rows) {
  Table out(src.structure());
  for (std::size_t r : rows) out.appendCopy(src, r);
  return out;
}

}  // namespace

Table copyWhere(const Table& src, const RowFilter& filter) {
  return copyRows(src, rowsOf(src, filter));
}

Table sortedCopy(const Table& src, const std::vector<std::string>& keyFields,
                 const RowFilter& filter) {
  std::vector<std::size_t> rows = rowsOf(src, filter);
  sortRows(src, rows, fieldsOf(src, keyFields));
  return copyRows(src, rows);
}

std::size_t appendFrom(Table& dst, const Table& src, const RowFilter& filter) {
  std::vector<std::size_t> rows = rowsOf(src, filter);
  const Structure& ds = dst.structure();
  std::vector<std::pair<int, int>> map;  // dst field, src field
  for (int f = 0; f < ds.fieldCount(); ++f) {
    int sf = src.findField(ds.field(f).name);
    if (sf >= 0) map.push_back({f, sf});
  }
  // Check every number first, so a refusal leaves dst as it was.
  for (auto [f, sf] : map) {
    const Field& to = ds.field(f);
    if (!isNumeric(to.type)) continue;
    char st = src.structure().field(sf).type;
    std::string cell;
    for (std::size_t r : rows) {
      Decimal v = isNumeric(st) ? src.number(r, sf) : Decimal::parse(src.text(r, sf));
      if (!v.format(to.width, to.decimals, cell))
        throw Error("数值 " + v.toString() + " 超出字段 " + text::toUtf8(to.name) + " 的宽度");
    }
  }
  for (std::size_t r : rows) {
    std::size_t d = dst.appendBlank();
    for (auto [f, sf] : map) dst.setFrom(d, f, src, r, sf);
  }
  return rows.size();
}

std::vector<int> numericFields(const Structure& s) {
  std::vector<int> nums;
  for (int f = 0; f < s.fieldCount(); ++f)
    if (isNumeric(s.field(f).type)) nums.push_back(f);
  return nums;
}

std::vector<KeyTotal> totalByKey(const Table& src, const RowKey& key, const RowFilter& filter,
                                 const BadNumber& bad) {
  return totalByKey(src, key, numericFields(src.structure()), filter, bad);
}

struct KeyTotals::State {
  std::vector<SumCell> cells;
  std::vector<KeyTotal> out;  // sums filled by take()
  std::vector<Sum> sums;      // cells.size() per total
  KeyIndex at;
  std::int64_t signs = 0;  // the plain cells' units or'ed: below zero when one was
  bool anyExact = false;   // a cell was added as a Decimal
};

KeyTotals::KeyTotals(const Structure& s, const std::vector<int>& fields)
    : state_(std::make_unique<State>()) {
  for (int f : fields) {
    const Field& fd = s.field(f);
    state_->cells.push_back({static_cast<std::size_t>(fd.offset),
                             static_cast<std::size_t>(fd.width),
                             std::clamp(fd.decimals, 0, Decimal::kMaxScale)});
  }
}
KeyTotals::KeyTotals(KeyTotals&&) noexcept = default;
KeyTotals& KeyTotals::operator=(KeyTotals&&) noexcept = default;
KeyTotals::~KeyTotals() = default;

std::size_t KeyTotals::size() const { return state_->out.size(); }
const std::string& KeyTotals::key(std::size_t t) const { return state_->out[t].key; }

std::size_t KeyTotals::add(std::string_view key, std::size_t r, const char* rec, const BadCell& bad,
                           bool* formatted) {
  State& st = *state_;
  const std::size_t t = st.at.numberOf(key, st.out);
  if (t == st.out.size()) {
    st.out.push_back({std::string(key), r, {}});
    st.sums.resize(st.sums.size() + st.cells.size());
  }
  addTo(t, rec, bad, formatted);
  return t;
}

void KeyTotals::addTo(std::size_t t, const char* rec, const BadCell& bad, bool* formatted) {
  State& st = *state_;
  const std::size_t n = st.cells.size();
  Sum* row = st.sums.data() + t * n;
  // The cells summed; with `check` true, also whether each is formatted (only callers that ask
  // pay for it).
  auto cells = [&](auto check) {
    constexpr bool kCheck = decltype(check)::value;
    bool all = true;
    std::int64_t signs = 0;  // or'ed locally, so the loop keeps it in a register
    for (std::size_t i = 0; i < n; ++i) {
      const SumCell& c = st.cells[i];
      std::int64_t units;
      int scale;
      bool cellFormatted = false;
      const bool plain =
          plainNumber<kCheck>(rec + c.offset, c.width, c.decimals, units, scale, cellFormatted);
      if constexpr (kCheck) all = all && cellFormatted;
      if (plain && row[i].add(units, scale, c.decimals)) {
        signs |= units;
        continue;
      }
      st.signs |= signs;
      st.anyExact = true;
      Decimal v;
      if (!Decimal::tryParse(std::string_view(rec + c.offset, c.width), v))
        bad(static_cast<int>(i)), v = Decimal();
      row[i].addExact(v, c.decimals);
    }
    st.signs |= signs;
    return all;
  };
  if (formatted)
    *formatted = cells(std::true_type{});
  else
    cells(std::false_type{});
}

bool KeyTotals::absorb(const KeyTotals& later,
                       const std::function<std::size_t(std::size_t first)>& firstOf) {
  State& st = *state_;
  const State& o = *later.state_;
  // With every cell a plain number of at most the field's decimals and none below zero, each
  // running sum of the one pass lies below the final sum: if that fits, no cell would have
  // been added as a Decimal, and the units and scale are those of the one pass.
  if (st.anyExact || o.anyExact || st.signs < 0 || o.signs < 0) return false;
  const std::size_t n = st.cells.size();
  for (std::size_t t = 0; t < o.out.size(); ++t) {
    const std::size_t m = st.at.numberOf(o.out[t].key, st.out);
    if (m == st.out.size()) {
      st.out.push_back({o.out[t].key, firstOf(o.out[t].first), {}});
      st.sums.resize(st.sums.size() + n);
    }
    Sum* to = st.sums.data() + m * n;
    const Sum* from = o.sums.data() + t * n;
    for (std::size_t i = 0; i < n; ++i) {
      if (__builtin_add_overflow(to[i].units, from[i].units, &to[i].units)) return false;
      to[i].scale = std::max(to[i].scale, from[i].scale);
    }
  }
  return true;
}

std::vector<KeyTotal> KeyTotals::take() {
  State& st = *state_;
  std::vector<KeyTotal>& out = st.out;
  const std::size_t n = st.cells.size();
  for (std::size_t t = 0; t < out.size(); ++t) {
    out[t].sums.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
      out[t].sums.push_back(st.sums[t * n + i].value(st.cells[i].decimals));
  }
  // Ascending by key: an order of the totals' numbers, so the totals move once.
  // Each key's first eight bytes as one number decide most comparisons.
  std::vector<std::size_t> order(out.size());
  std::vector<std::uint64_t> head(out.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
    for (std::size_t b = 0; b < 8; ++b)
      head[i] =
          head[i] << 8 | (b < out[i].key.size() ? static_cast<unsigned char>(out[i].key[b]) : 0u);
  }
  auto byKey = [&](std::size_t a, std::size_t b) {
    return head[a] != head[b] ? head[a] < head[b] : out[a].key < out[b].key;
  };
  std::vector<KeyTotal> sorted;
  if (std::is_sorted(order.begin(), order.end(), byKey)) {
    sorted = std::move(out);
  } else {
    std::sort(order.begin(), order.end(), byKey);
    sorted.reserve(out.size());
    for (std::size_t i : order) sorted.push_back(std::move(out[i]));
  }
  *state_ = State{st.cells, {}, {}, {}};
  return sorted;
}

std::vector<KeyTotal> totalByKey(const Table& src, const RowKey& key,
                                 const std::vector<int>& fields, const RowFilter& filter,
                                 const BadNumber& bad) {
  KeyTotals totals(src.structure(), fields);
  std::size_t row = 0;
  // Without `bad` the table refuses the cell in its own words (stars read as 0).
  const KeyTotals::BadCell onBad = [&](int i) {
    if (!bad)
      (void)src.number(row, fields[static_cast<std::size_t>(i)]);
    else
      bad(row, fields[static_cast<std::size_t>(i)]);
  };
  src.forEachLive([&](std::size_t r) {
    if (filter && !filter(src, r)) return;
    row = r;
    totals.add(key(src, r), r, src.record(r).data(), onBad);
  });
  return totals.take();
}

Table totalByKey(const Table& src, const std::vector<std::string>& keyFields,
                 const RowFilter& filter) {
  const std::vector<int> key = fieldsOf(src, keyFields);
  const std::vector<int> nums = numericFields(src.structure());
  Table out(src.structure());
  for (const KeyTotal& t : totalByKey(
           src,
           [&](const Table&s, std::size_t r) {
             std::string k;
             for (int f : key) k.append(s.raw(r, f));
             return k;
           },
           filter)) {
    const std::size_t o = out.appendCopy(src, t.first);
    for (std::size_t i = 0; i < nums.size(); ++i) out.setNumber(o, nums[i], t.sums[i]);
  }
  return out;
}

Table select(const Table& src, const Select& q) {
  std::vector<std::size_t> rows = rowsOf(src, q.where);
  if (!q.orderBy.empty()) sortRows(src, rows, fieldsOf(src, q.orderBy));
  std::vector<int> fields;
  if (q.fields.empty()) {
    for (int f = 0; f < src.structure().fieldCount(); ++f) fields.push_back(f);
  } else {
    fields = fieldsOf(src, q.fields);
  }
  std::vector<FieldDecl> decls;
  for (int f : fields) {
    const Field& fd = src.structure().field(f);
    decls.push_back({fd.name, fd.type, fd.width, fd.decimals});
  }
  Table out{Structure(decls, Structure::WideText::Kept)};
  std::unordered_set<std::string> seen;
  for (std::size_t r : rows) {
    if (q.distinct) {
      std::string key;
      for (int f : fields) key.append(src.raw(r, f));
      if (!seen.insert(std::move(key)).second) continue;
    }
    std::size_t o = out.appendBlank();
    for (std::size_t i = 0; i < fields.size(); ++i)
      out.setFrom(o, static_cast<int>(i), src, r, fields[i]);
  }
  return out;
}

}  // namespace velm::dbf
