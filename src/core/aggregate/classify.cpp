#include "core/aggregate/classify.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <map>
#include <optional>

#include "core/base/jobs.h"
#include "core/base/text.h"
#include "core/base/workers.h"
#include "core/dbf/decimal.h"

namespace velm::aggregate {
namespace {

using dbf::kPow10;

// "x12" -> 12; 0 when the name is no value column.
int valueColumn(std::string_view name) {
  if (name.size() < 2 || name.size() > 3 || (name[0] != 'x' && name[0] != 'X')) return 0;
  int v = 0;
  for (std::size_t i = 1; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    v = v * 10 + (name[i] - '0');
  }
  return v > 0 && v < kMaxSourceColumns ? v : 0;
}

const std::string& gbk(const char* utf8) {
  // The few fixed texts of the lines, converted once.
  static thread_local std::map<const char*, std::string> cache;
  auto it = cache.find(utf8);
  if (it == cache.end()) it = cache.emplace(utf8, text::fromUtf8(utf8)).first;
  return it->second;
}

}  // namespace

int codeValue(std::string_view code) {
  std::size_t i = 0;
  while (i < code.size() && code[i] == ' ') ++i;
  int v = 0;
  for (; i < code.size() && code[i] >= '0' && code[i] <= '9'; ++i) v = v * 10 + (code[i] - '0');
  return v;
}

namespace {

// Whether the first n bytes of p are all blanks, eight at a time; `avail` bytes from p may be
// read (a short prefix of a field of eight or more bytes is one masked word).
inline bool allBlank(const char* p, std::size_t n, std::size_t avail) {
  constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
  if constexpr (std::endian::native == std::endian::little) {
    if (n < 8 && avail >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      const std::uint64_t mask = (std::uint64_t{1} << (8 * n)) - 1;
      return ((w ^ kBlanks) & mask) == 0;
    }
  }
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (w != kBlanks) return false;
  }
  for (; i < n; ++i)
    if (p[i] != ' ') return false;
  return true;
}

// The digits that end at p[e-1] (e >= 8), right-aligned behind blanks from p[0]: one to seven
// of them, read as one word. False for anything else (the caller reads it byte by byte).
inline bool wordTail(const char* p, std::size_t e, std::int64_t& v) {
  if constexpr (std::endian::native != std::endian::little) return false;
  std::uint64_t w;
  std::memcpy(&w, p + e - 8, 8);
  // Most cells hold one digit behind blanks.
  if ((w & 0x00FFFFFFFFFFFFFFull) == 0x0020202020202020ull) {
    const std::uint64_t c = (w >> 56) - '0';
    if (c < 10) {
      if (!allBlank(p, e - 8, e)) return false;
      v = static_cast<std::int64_t>(c);
      return true;
    }
  }
  const std::uint64_t lo = w & 0x0F0F0F0F0F0F0F0Full;
  // A byte is a digit when its high nibble is 3 and its low one at most 9 (no carry between
  // bytes: each low nibble plus 6 stays below 0x20).
  const std::uint64_t bad = ((w & 0xF0F0F0F0F0F0F0F0ull) ^ 0x3030303030303030ull) |
                            ((lo + 0x0606060606060606ull) & 0x1010101010101010ull);
  const int d = bad ? __builtin_clzll(bad) / 8 : 8;  // digits at the end (the high bytes)
  if (d == 0 || d == 8) return false;
  const int rest = 8 - d;
  if (((w ^ 0x2020202020202020ull) & ((std::uint64_t{1} << (8 * rest)) - 1)) != 0) return false;
  if (!allBlank(p, e - 8, e)) return false;
  // Eight digit values, most significant first (a blank's low nibble is 0), combined pairwise.
  std::uint64_t x = lo;
  x = (x * 2561) >> 8;
  x = ((x & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
  v = static_cast<std::uint32_t>(((x & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32);
  return true;
}

// The forms a table writes, right-aligned behind blanks: up to seven whole digits, or (with
// decimals) up to seven digits, a full stop and exactly the field's decimals. Kept inline for
// the row reader; anything else takes decodeUnits' general path.
inline bool decodeWritten(const char* p, std::size_t len, int decimals, std::int64_t& out) {
  if (decimals == 0 && len >= 8) return wordTail(p, len, out);
  if (decimals > 0 && decimals <= 10 && len >= static_cast<std::size_t>(decimals) + 9 &&
      p[len - static_cast<std::size_t>(decimals) - 1] == '.') {
    std::int64_t frac = 0;
    bool digits = true;
    for (std::size_t k = len - static_cast<std::size_t>(decimals); k < len && digits; ++k) {
      digits = static_cast<unsigned char>(p[k] - '0') < 10;
      frac = frac * 10 + (p[k] - '0');
    }
    std::int64_t whole;
    if (digits && wordTail(p, len - static_cast<std::size_t>(decimals) - 1, whole)) {
      out = whole * kPow10[decimals] + frac;
      return true;
    }
  }
  return false;
}

}  // namespace

bool decodeUnits(std::string_view raw, int decimals, std::int64_t& out) {
  const char* p = raw.data();
  if (decodeWritten(p, raw.size(), decimals, out)) return true;
  // Longer numbers read from the right the same way, byte by byte; anything else (signs,
  // other decimals, blanks behind) goes to the general reading below.
  if (decimals >= 0 && decimals <= 18) {
    std::size_t j = raw.size();
    int taken = 0;
    std::int64_t v = 0;
    auto digits = [&] {
      while (j > 0 && taken < 18 && static_cast<unsigned char>(p[j - 1] - '0') < 10) {
        v += (p[j - 1] - '0') * kPow10[taken++];
        --j;
      }
    };
    digits();
    if (decimals > 0 && taken == decimals && j > 0 && p[j - 1] == '.') {
      --j;
      digits();
      if (allBlank(p, j, raw.size())) {
        out = v;
        return true;
      }
    } else if (taken > 0 && taken + decimals <= 18 && allBlank(p, j, raw.size())) {
      out = v * kPow10[decimals];
      return true;
    }
  }
  std::size_t i = 0, n = raw.size();
  while (i < n && raw[i] == ' ') ++i;
  while (n > i && raw[n - 1] == ' ') --n;
  out = 0;
  if (i == n) return true;
  bool neg = false;
  if (raw[i] == '-' || raw[i] == '+') {
    neg = raw[i] == '-';
    ++i;
  }
  std::int64_t v = 0;
  int digits = 0, frac = 0;
  bool point = false, roundUp = false, dropped = false;
  for (; i < n; ++i) {
    char c = raw[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return false;
    ++digits;
    if (point && frac == decimals) {  // more decimals than the field keeps: round half up
      if (!dropped) roundUp = c >= '5';
      dropped = true;
      continue;
    }
    if (point) ++frac;
    if (v > (INT64_MAX - 9) / 10) return false;
    v = v * 10 + (c - '0');
  }
  if (digits == 0 || decimals < 0 || decimals > 18) return false;
  if (v > INT64_MAX / kPow10[decimals - frac]) return false;
  v *= kPow10[decimals - frac];
  if (roundUp) ++v;
  out = neg ? -v : v;
  return true;
}

// ---------------------------------------------------------------------------------------------

SourceReader::SourceReader(const dbf::Table& t, std::string name) : t_(t), name_(std::move(name)) {
  const dbf::Structure& s = t.structure();
  col_.fill(-1);
  auto key = [&](const char* f, int& idx, int& off, int& w) {
    idx = s.find(f);
    if (idx >= 0) {
      off = s.field(idx).offset;
      w = s.field(idx).width;
    }
  };
  key("xxdm", xxdm_, offXxdm_, wXxdm_);
  if (xxdm_ < 0) key("distcode", xxdm_, offXxdm_, wXxdm_);  // a county unit's table
  key("bh", bh_, offBh_, wBh_);
  key("zydm", zydm_, offZydm_, wZydm_);
  key("bxlx", bxlx_, offBxlx_, wBxlx_);
  key("xxjbz", xxjbz_, offXxjbz_, wXxjbz_);
  for (int i = 0; i < s.fieldCount(); ++i) {
    const dbf::Field& f = s.field(i);
    int x = valueColumn(f.name);
    if (!x || (f.type != 'N' && f.type != 'F') || f.decimals > 18) continue;
    col_[static_cast<std::size_t>(x)] = i;
    offset_[static_cast<std::size_t>(x)] = f.offset;
    width_[static_cast<std::size_t>(x)] = f.width;
    decimals_[static_cast<std::size_t>(x)] = static_cast<std::int8_t>(f.decimals);
    numeric_ |= 1u << x;
  }
}

void SourceReader::read(std::size_t row, RowView& out) const {
  // The offsets and widths come from the table's own structure, so they lie inside the record.
  const char* rec = t_.record(row).data();
  auto view = [&](int idx, int off, int w) {
    return idx >= 0 ? std::string_view(rec + off, static_cast<std::size_t>(w)) : std::string_view();
  };
  out.record = t_.record(row);
  out.xxdm = view(xxdm_, offXxdm_, wXxdm_);
  out.bh = view(bh_, offBh_, wBh_);
  out.zydm = view(zydm_, offZydm_, wZydm_);
  out.bxlx = view(bxlx_, offBxlx_, wBxlx_);
  out.xxjbz = view(xxjbz_, offXxjbz_, wXxjbz_);
  out.bad = 0;
  out.decoded = 0;
  out.reader = this;
}

void RowView::decode(std::uint32_t columns) const {
  const SourceReader& s = *reader;
  const char* rec = record.data();
  decoded |= columns;
  // Columns the reader was not asked for (or the table lacks) read as zero.
  std::uint32_t zero = columns & ~s.need_;
  while (zero) {
    const auto ux = static_cast<std::size_t>(__builtin_ctz(zero));
    zero &= zero - 1;
    values[ux] = 0;
    scales[ux] = 0;
  }
  columns &= s.need_;
  while (columns) {
    int x = __builtin_ctz(columns);
    columns &= columns - 1;
    const auto ux = static_cast<std::size_t>(x);
    std::int64_t v;
    const char* f = rec + s.offset_[ux];
    const auto w = static_cast<std::size_t>(s.width_[ux]);
    if (!decodeWritten(f, w, s.decimals_[ux], v) &&
        !decodeUnits(std::string_view(f, w), s.decimals_[ux], v)) {
      v = 0;
      bad |= 1u << x;
    }
    negative = negative || v < 0;
    values[ux] = v;
    scales[ux] = s.decimals_[ux];
  }
}

// ---------------------------------------------------------------------------------------------

namespace {
int fieldCode(const std::string& name) {
  if (name == "xxdm") return 0;
  if (name == "bh") return 1;
  if (name == "zydm") return 2;
  if (name == "bxlx") return 3;
  if (name == "xxjbz") return 4;
  return -1;
}

// The first n characters of a field, blank-padded when the field is shorter or absent.
std::string_view head(std::string_view v, std::size_t n, std::array<char, 16>& buf) {
  if (v.size() >= n) return v.substr(0, n);
  if (n > buf.size()) return v;  // no code is that wide; never past the buffer
  std::copy(v.begin(), v.end(), buf.begin());
  std::fill(buf.begin() + static_cast<std::ptrdiff_t>(v.size()),
            buf.begin() + static_cast<std::ptrdiff_t>(n), ' ');
  return std::string_view(buf.data(), n);
}

// Byte i of a field read blank-padded.
inline unsigned char at(std::string_view v, std::size_t i) {
  return static_cast<unsigned char>(i < v.size() ? v[i] : ' ');
}

// head(v, n) compared with s as text, without copying: the rules compare short codes on every
// row, so this stays inline instead of a library compare.
inline int comparePadded(std::string_view v, std::size_t n, std::string_view s) {
  const std::size_t k = n < s.size() ? n : s.size();
  if (v.size() >= k) {
    for (std::size_t i = 0; i < k; ++i) {
      const unsigned char a = static_cast<unsigned char>(v[i]),
                          b = static_cast<unsigned char>(s[i]);
      if (a != b) return a < b ? -1 : 1;
    }
  } else {
    for (std::size_t i = 0; i < k; ++i) {
      const unsigned char a = at(v, i), b = static_cast<unsigned char>(s[i]);
      if (a != b) return a < b ? -1 : 1;
    }
  }
  return n < s.size() ? -1 : n > s.size() ? 1 : 0;
}

// Whether the ten bytes at a and b are equal (two overlapping eight-byte words).
inline bool equal10(const char* a, const char* b) {
  std::uint64_t x, y, u, w;
  std::memcpy(&x, a, 8);
  std::memcpy(&y, b, 8);
  std::memcpy(&u, a + 2, 8);
  std::memcpy(&w, b + 2, 8);
  return x == y && u == w;
}

inline bool headIs(std::string_view v, std::string_view s) {
  return comparePadded(v, s.size(), s) == 0;
}

// Whether bytes from..to-1 of the blank-padded field are blanks.
inline bool blankPadded(std::string_view v, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to && i < v.size(); ++i)
    if (v[i] != ' ') return false;
  return true;
}
}  // namespace

Classifier::Classifier(const Definition& d, std::vector<int> outDecimals)
    : def_(d), outDecimals_(std::move(outDecimals)) {
  codeWidth_ = model::codeScheme(d.stamp.edition).codeWidth;
  outDecimals_.resize(kMaxColumns + 1, 0);
  for (const Source& s : d.sources)
    filterField_.push_back(s.filter.field.empty() ? -1 : fieldCode(s.filter.field));
  for (const Dim& x : d.dims) dimField_.push_back(fieldCode(x.field));
  for (const Source& s : d.sources) {
    FastFilter& f = filters_.emplace_back();
    f.field = s.filter.field.empty() ? -1 : fieldCode(s.filter.field);
    for (const std::string& want : s.filter.values) {
      if (want.size() > 16) continue;  // never equal to a head of at most 16 characters
      if (want.size() > 8) {
        f.general = true;
        continue;
      }
      std::uint64_t bytes = 0, mask = 0;
      for (std::size_t i = 0; i < want.size(); ++i) {
        bytes |= std::uint64_t{static_cast<unsigned char>(want[i])} << (8 * i);
        mask |= std::uint64_t{0xFF} << (8 * i);
      }
      f.values.push_back({bytes, mask});
    }
    std::vector<std::uint32_t>& masks = ruleColumns_.emplace_back();
    for (const Rule& r : s.rules) {
      std::uint32_t m = 0;
      for (const ColumnPair& c : r.columns)
        if (c.source < kMaxSourceColumns) m |= 1u << c.source;
      masks.push_back(m);
    }
  }
}

std::uint32_t Classifier::columnsOf(int source) const {
  std::uint32_t m = 0;
  for (const Rule& r : def_.sources[static_cast<std::size_t>(source)].rules)
    for (const ColumnPair& c : r.columns)
      if (c.source < kMaxSourceColumns) m |= 1u << c.source;
  return m;
}

std::string Classifier::missingColumn(int source, std::uint32_t numericColumns) const {
  std::uint32_t miss = columnsOf(source) & ~numericColumns;
  if (!miss) return {};
  std::string name = "x";
  name += std::to_string(__builtin_ctz(miss));
  return name;
}

bool Classifier::passesGeneral(int source, const RowView& row) const {
  int f = filterField_[static_cast<std::size_t>(source)];
  if (f < 0) return true;
  std::string_view v = rowField(row, f);
  for (const std::string& want : def_.sources[static_cast<std::size_t>(source)].filter.values)
    if (want.size() <= 16 && headIs(v, want)) return true;
  return false;
}

int Classifier::dimClass(const Dim& d, const RowView& row) const {
  std::string_view v = rowField(row, dimField_[static_cast<std::size_t>(&d - def_.dims.data())]);
  for (const DimClass& c : d.classes) {
    const std::size_t n = std::min<std::size_t>(c.a.size(), 16);
    switch (c.kind) {
      case DimClass::Equal:
        if (comparePadded(v, n, c.a) == 0) return c.target;
        break;
      case DimClass::Below:
        if (comparePadded(v, n, c.a) < 0) return c.target;
        break;
      case DimClass::Between:
        if (comparePadded(v, n, c.a) >= 0 && comparePadded(v, n, c.b) <= 0) return c.target;
        break;
    }
  }
  return 0;
}

Buckets Classifier::emptyBuckets() const {
  Buckets b;
  b.lastCode.assign(codeWidth_, ' ');
  b.firstCode.assign(codeWidth_, ' ');
  return b;
}

void Classifier::addInto(Buckets& b, int bucket, const Rule& r, const RowView& row) const {
  addInto(b.v[static_cast<std::size_t>(bucket)], b.overflow, r, row);
}

void Classifier::addInto(std::array<std::int64_t, kMaxColumns + 1>& dst, std::uint32_t& overflow,
                         const Rule& r, const RowView& row) const {
  for (const ColumnPair& c : r.columns) {
    const auto sx = static_cast<std::size_t>(c.source);
    std::int64_t v = row.values[sx];
    if (v == 0) continue;
    int shift = outDecimals_[static_cast<std::size_t>(c.bucket)] - row.scales[sx];
    if (shift > 0) {
      if (__builtin_mul_overflow(v, kPow10[shift], &v)) {
        overflow |= 1u << c.bucket;
        continue;
      }
    } else if (shift < 0) {
      std::int64_t p = kPow10[-shift], q = v / p, rem = v % p;
      if (2 * (rem < 0 ? -rem : rem) >= p) q += v < 0 ? -1 : 1;
      v = q;
    }
    if (__builtin_add_overflow(dst[static_cast<std::size_t>(c.bucket)], v,
                               &dst[static_cast<std::size_t>(c.bucket)]))
      overflow |= 1u << c.bucket;
  }
}

void Classifier::take(Buckets& b, int source, const RowView& row, std::string_view tableName,
                      std::vector<std::string>& lines, bool numberLines) const {
  if (source == 0) {
    // Consecutive rows mostly share the school: compare before copying.
    const std::size_t w = codeWidth_;
    const bool same = w == 10 && row.xxdm.size() >= 10 && b.lastCode.size() == 10
                          ? equal10(row.xxdm.data(), b.lastCode.data())
                          : comparePadded(row.xxdm, w, b.lastCode) == 0;
    if (!same) {
      std::array<char, 16> buf{};
      b.lastCode.assign(head(row.xxdm, w, buf));
    }
    if (!b.anyPrimaryRow) b.firstCode = b.lastCode;
    b.anyPrimaryRow = true;
  }
  // The dims are tested on every row read, whether or not a rule takes it.
  int dimA = 0, dimB = 0;
  bool refused = false;
  auto dimLine = [&](const Dim& d) {
    std::string l = text::fromUtf8(d.line);
    std::array<char, 16> buf{};
    std::string code(head(row.xxdm, codeWidth_, buf));
    for (std::size_t p; (p = l.find("<t>")) != std::string::npos;) l.replace(p, 3, tableName);
    for (std::size_t p; (p = l.find("<x>")) != std::string::npos;) l.replace(p, 3, code);
    lines.push_back(std::move(l));
  };
  if (!def_.dims.empty()) {
    dimA = dimClass(def_.dims[0], row);
    if (!dimA) {
      dimLine(def_.dims[0]);
      refused = true;
    }
    if (def_.dims.size() > 1 && (def_.dimsBoth || !refused)) {
      dimB = dimClass(def_.dims[1], row);
      if (!dimB) {
        dimLine(def_.dims[1]);
        refused = true;
      }
    }
  }
  const std::vector<Rule>& rules = def_.sources[static_cast<std::size_t>(source)].rules;
  const std::vector<std::uint32_t>& ruleColumns = ruleColumns_[static_cast<std::size_t>(source)];
  for (std::size_t ri = 0; ri < rules.size(); ++ri) {
    const Rule& r = rules[ri];
    int bucket = 0;
    switch (r.select) {
      case Select::Range: {
        if (comparePadded(row.bh, 2, r.lo) < 0 || comparePadded(row.bh, 2, r.hi) > 0) continue;
        // The code's numeric value: leading blanks skipped, then its digits.
        const unsigned char c0 = at(row.bh, 0), c1 = at(row.bh, 1);
        auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
        if (c0 == ' ')
          bucket = digit(c1) ? c1 - '0' : 0;
        else if (!digit(c0))
          bucket = 0;
        else
          bucket = digit(c1) ? (c0 - '0') * 10 + (c1 - '0') : c0 - '0';
        if (bucket < 1 || bucket > kMaxBuckets) continue;
        break;
      }
      case Select::BhIn: {
        bool hit = false;
        for (const std::string& k : r.codes) hit = hit || comparePadded(row.bh, 2, k) == 0;
        if (!hit) continue;
        break;
      }
      case Select::BhMap: {
        for (const auto& [k, to] : r.map)
          if (comparePadded(row.bh, 2, k) == 0) bucket = to;
        if (!bucket) continue;
        break;
      }
      case Select::ZydmKind: {
        bool hit = false;
        for (const std::string& k : r.codes) hit = hit || comparePadded(row.zydm, 2, k) == 0;
        if (!hit || blankPadded(row.zydm, 2, 8) == r.specialtyFilled) continue;
        break;
      }
      case Select::Subject: {
        if (blankPadded(row.zydm, 2, 8)) continue;
        // Characters 3-4 one of "01".."19": two digits, so that "1 " or "0A" is no class.
        const unsigned char s0 = at(row.zydm, 2), s1 = at(row.zydm, 3);
        if (s0 < '0' || s0 > '9' || s1 < '0' || s1 > '9') continue;
        bucket = (s0 - '0') * 10 + (s1 - '0');
        if (bucket < 1 || bucket > 19) continue;
        break;
      }
      case Select::All:
        break;
    }
    switch (r.bucket) {
      case BucketKind::Fixed:
        if (r.ifDims && refused) continue;
        bucket = r.fixed;
        break;
      case BucketKind::FirstChar: {
        char c = row.zydm.empty() ? ' ' : row.zydm[0];
        bucket = c >= '0' && c <= '9' ? r.firstChar[static_cast<std::size_t>(c - '0')] : 0;
        if (!bucket) continue;
        break;
      }
      case BucketKind::Value:
      case BucketKind::Subject:
      case BucketKind::Map:
        break;
      case BucketKind::Dims:
        bucket = -1;
        break;
      case BucketKind::Code:
        bucket = -2;
        break;
    }
    if (bucket == -1 && !dimA) continue;  // refused by its type: adds nowhere
    row.need(ruleColumns[ri]);
    // A value column that holds no number counts 0, with a line.
    std::uint32_t badUsed = numberLines ? row.bad & ruleColumns[ri] : 0;
    while (badUsed) {
      int x = __builtin_ctz(badUsed);
      badUsed &= badUsed - 1;
      std::array<char, 16> kb{};
      std::string l(tableName);
      l += gbk("->学校(");
      l += head(row.xxdm, codeWidth_, kb);
      if (row.bh.empty() && !row.zydm.empty()) {
        l += gbk(")->专业(");
        l += row.zydm;
      } else {
        l += gbk(")->编号(");
        l += row.bh;
      }
      l += gbk(")->列[") + std::to_string(x) + gbk("]==>非数值,按0汇总");
      lines.push_back(std::move(l));
    }
    if (r.count) {
      if (refused || !dimA || !dimB) continue;
      auto& cell = b.v[static_cast<std::size_t>(dimA)][static_cast<std::size_t>(dimB)];
      cell += kPow10[outDecimals_[static_cast<std::size_t>(dimB)]];
      continue;
    }
    if (bucket == -2) {
      // The row code as stored: a code met for the first time opens its bucket with this row.
      std::string code(row.bh);
      auto [it, fresh] = b.codeIndex.try_emplace(code, b.byCode.size());
      if (fresh) b.byCode.push_back({code, std::string(row.record), {}});
      addInto(b.byCode[it->second].v, b.overflow, r, row);
    } else if (bucket == -1) {
      if (dimA) addInto(b, dimA, r, row);
      if (dimB && !refused) addInto(b, dimB, r, row);
    } else {
      addInto(b, bucket, r, row);
    }
  }
}

bool addBuckets(Buckets& into, Buckets&& part) {
  bool fits = true;
  auto add = [&](std::int64_t& to, std::int64_t v) {
    fits = !__builtin_add_overflow(to, v, &to) && fits;
  };
  for (std::size_t k = 0; k < into.v.size(); ++k)
    for (std::size_t j = 0; j < into.v[k].size(); ++j) add(into.v[k][j], part.v[k][j]);
  into.overflow |= part.overflow;
  for (CodeBucket& c : part.byCode) {
    auto [it, fresh] = into.codeIndex.try_emplace(c.code, into.byCode.size());
    if (fresh) {
      into.byCode.push_back(std::move(c));
      continue;
    }
    CodeBucket& to = into.byCode[it->second];
    for (std::size_t j = 0; j < to.v.size(); ++j) add(to.v[j], c.v[j]);
  }
  if (part.anyPrimaryRow) {
    if (!into.anyPrimaryRow) into.firstCode = part.firstCode;
    into.lastCode = std::move(part.lastCode);
    into.anyPrimaryRow = true;
  }
  return fits;
}

bool bucketsFit(const Buckets& into, const Buckets& part) {
  std::int64_t sum;
  for (std::size_t k = 0; k < into.v.size(); ++k)
    for (std::size_t j = 0; j < into.v[k].size(); ++j)
      if (__builtin_add_overflow(into.v[k][j], part.v[k][j], &sum)) return false;
  for (const CodeBucket& c : part.byCode) {
    auto it = into.codeIndex.find(c.code);
    if (it == into.codeIndex.end()) continue;
    const CodeBucket& to = into.byCode[it->second];
    for (std::size_t j = 0; j < to.v.size(); ++j)
      if (__builtin_add_overflow(to.v[j], c.v[j], &sum)) return false;
  }
  return true;
}

bool Classifier::compose(const Buckets& in,
                         std::vector<std::array<std::int64_t, kMaxColumns + 1>>& rows,
                         int& badColumn) const {
  badColumn = 0;
  // The derived columns work on a copy; most definitions have none and read the buckets as
  // they are (a transcription composes each of thousands of areas).
  std::optional<Buckets> derived;
  if (!def_.derived.empty()) derived.emplace(in);
  const Buckets& b = derived ? *derived : in;
  std::uint32_t overflow = b.overflow;
  for (int k = 1; k <= kMaxBuckets && derived; ++k)
    for (const Derived& x : def_.derived) {
      std::int64_t s = 0;
      for (int c : x.sumOf)
        if (__builtin_add_overflow(
                s, derived->v[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)], &s))
          overflow |= 1u << x.column;
      derived->v[static_cast<std::size_t>(k)][static_cast<std::size_t>(x.column)] = s;
    }
  rows.assign(def_.rows.size(), {});
  for (std::size_t i = 0; i < def_.rows.size(); ++i) {
    const OutputRule& r = def_.rows[i];
    for (int k = r.first; k <= r.last; k += r.step)
      for (int j = 1; j <= def_.k; ++j)
        if (__builtin_add_overflow(rows[i][static_cast<std::size_t>(j)],
                                   b.v[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)],
                                   &rows[i][static_cast<std::size_t>(j)]))
          overflow |= 1u << j;
  }
  for (int j = 1; j <= def_.k; ++j)
    if (overflow & (1u << j)) {
      badColumn = j;
      return false;
    }
  return true;
}

int GroupIndex::of(std::string_view xxdm) {
  // Rows of one school mostly follow each other.
  if (last_ >= 0 && xxdm == lastCode_) return last_;
  lastCode_.assign(xxdm);
  std::string key(10, '0');
  for (std::size_t i = 0; i < prefix_ && i < 10; ++i) key[i] = i < xxdm.size() ? xxdm[i] : ' ';
  auto [it, fresh] = index_.try_emplace(std::move(key), static_cast<int>(keys_.size()));
  if (fresh) keys_.push_back(it->first);
  last_ = it->second;
  return last_;
}

int GroupIndex::find(const std::string& key) const {
  auto it = index_.find(key);
  return it == index_.end() ? -1 : it->second;
}

GroupedClassification::GroupedClassification(const Classifier& c, bool filtered)
    : classifier(c), keyRowsFiltered(filtered) {
  total.lines.resize(c.definition().sources.size());
}

void GroupedClassification::add(int source, int groupIndex, const RowView& row,
                                std::string_view tableName) {
  const bool passed = classifier.passes(source, row);
  if (!passed && (source != 0 || keyRowsFiltered)) return;
  const auto gi = static_cast<std::size_t>(groupIndex);
  if (gi >= groups.size()) groups.resize(gi + 1);
  std::unique_ptr<Group>& g = groups[gi];
  if (!g) {
    g = std::make_unique<Group>();
    g->lines.resize(classifier.definition().sources.size());
  }
  if (source == 0) g->keyRow = true;
  if (!passed) return;
  const auto si = static_cast<std::size_t>(source);
  classifier.addPassed(g->buckets, source, row, tableName, g->lines[si], false);
  classifier.addPassed(total.buckets, source, row, tableName, total.lines[si], true);
}

namespace {

// Sets met[g] (when given), grown as needed.
void markMet(std::vector<char>* met, int g) {
  if (!met) return;
  const auto i = static_cast<std::size_t>(g);
  if (i >= met->size()) met->resize(i + 1, 0);
  (*met)[i] = 1;
}

// The live rows from..to-1 of the table, each into its group and the total of every feed; each
// row's group marked met. Returns whether a value read was below zero.
bool groupRows(const SourceReader& reader, std::string_view tableName,
               const std::vector<GroupFeed>& feeds, GroupIndex& groups, std::size_t from,
               std::size_t to, std::vector<char>* met = nullptr) {
  const dbf::Table& t = reader.table();
  RowView row;
  for (std::size_t r = from; r < to; ++r) {
    if (t.isDeleted(r)) continue;
    reader.read(r, row);
    const int g = groups.of(row.xxdm);
    markMet(met, g);
    for (const GroupFeed& f : feeds) f.run->add(f.source, g, row, tableName);
  }
  return row.negative;
}

using Group = GroupedClassification::Group;

// Where a block's rows of one run went when they were taken into their groups only: the block's
// groups holding its first and last key rows (-1: none), and whether any row wrote a line.
struct GroupOnly {
  int firstKeyGroup = -1, lastKeyGroup = -1;
  bool lines = false;
};

// The live rows from..to-1 of the table, each into its group of every feed but not the total,
// which is the sum of the groups where no row writes a line (`marks` tells, one per feed's run
// as `runOf` numbers them). Returns whether a value read was below zero.
bool groupRowsOnly(const SourceReader& reader, std::string_view tableName,
                   const std::vector<GroupFeed>& feeds, const std::vector<std::size_t>& runOf,
                   std::vector<GroupOnly>& marks, GroupIndex& groups, std::size_t from,
                   std::size_t to) {
  const dbf::Table& t = reader.table();
  RowView row;
  std::vector<std::string> lines;
  for (std::size_t r = from; r < to; ++r) {
    if (t.isDeleted(r)) continue;
    reader.read(r, row);
    const int gi = groups.of(row.xxdm);
    for (std::size_t k = 0; k < feeds.size(); ++k) {
      GroupedClassification& run = *feeds[k].run;
      const int source = feeds[k].source;
      const bool passed = run.classifier.passes(source, row);
      if (!passed && (source != 0 || run.keyRowsFiltered)) continue;
      const auto g = static_cast<std::size_t>(gi);
      if (g >= run.groups.size()) run.groups.resize(g + 1);
      std::unique_ptr<Group>& group = run.groups[g];
      if (!group) {
        group = std::make_unique<Group>();
        group->lines.resize(run.classifier.definition().sources.size());
      }
      if (source == 0) group->keyRow = true;
      if (!passed) continue;
      GroupOnly& mark = marks[runOf[k]];
      if (source == 0) {
        if (mark.firstKeyGroup < 0) mark.firstKeyGroup = gi;
        mark.lastKeyGroup = gi;
      }
      run.classifier.addPassed(group->buckets, source, row, tableName, lines, true);
      if (!lines.empty()) {
        mark.lines = true;
        lines.clear();
      }
    }
  }
  return row.negative;
}

// Whether a definition keeps buckets by row code, in the order its rows meet them: the sum of
// its groups would meet them in another order.
bool keepsCodes(const Definition& d) {
  for (const auto& s : d.sources)
    for (const Rule& r : s.rules)
      if (r.bucket == BucketKind::Code) return true;
  return false;
}

// Adds `part`, which took the rows after those of `into`, to `into`. False when a sum left
// the 64-bit range.
bool addGroup(Group& into, Group&& part) {
  into.keyRow = into.keyRow || part.keyRow;
  for (std::size_t s = 0; s < part.lines.size() && s < into.lines.size(); ++s)
    for (std::string& l : part.lines[s]) into.lines[s].push_back(std::move(l));
  return addBuckets(into.buckets, std::move(part.buckets));
}

// Adds the groups and total of `part` to `into`; part's group i is into's group at[i] (group i
// where `at` is empty).
bool addGroups(GroupedClassification& into, GroupedClassification& part,
               const std::vector<int>& at = {}) {
  bool fits = true;
  for (std::size_t i = 0; i < part.groups.size(); ++i) {
    std::unique_ptr<Group>& from = part.groups[i];
    if (!from) continue;
    const auto g = at.empty() ? i : static_cast<std::size_t>(at[i]);
    if (g >= into.groups.size()) into.groups.resize(g + 1);
    if (!into.groups[g])
      into.groups[g] = std::move(from);
    else
      fits = addGroup(*into.groups[g], std::move(*from)) && fits;
  }
  return addGroup(into.total, std::move(part.total)) && fits;
}

// Whether adding `part` to `into` keeps every sum inside the range.
bool groupsFit(const GroupedClassification& into, const GroupedClassification& part) {
  for (std::size_t g = 0; g < part.groups.size(); ++g)
    if (part.groups[g] && g < into.groups.size() && into.groups[g] &&
        !bucketsFit(into.groups[g]->buckets, part.groups[g]->buckets))
      return false;
  return bucketsFit(into.total.buckets, part.total.buckets);
}

// Adds the sums of `part` (no buckets by code) to `into`, every sum of both at least zero; false
// when one left the range. Two such sums add without wrapping as unsigned numbers and left the
// range exactly where the top bit is set, so the loop has no branch.
bool addSums(Buckets& into, const Buckets& part) {
  std::uint64_t high = 0;
  for (std::size_t k = 0; k < into.v.size(); ++k)
    for (std::size_t j = 0; j < into.v[k].size(); ++j) {
      const std::uint64_t s =
          static_cast<std::uint64_t>(into.v[k][j]) + static_cast<std::uint64_t>(part.v[k][j]);
      high |= s;
      into.v[k][j] = static_cast<std::int64_t>(s);
    }
  return (high >> 63) == 0;
}

bool anyOverflow(const GroupedClassification& c) {
  for (const auto& g : c.groups)
    if (g && g->buckets.overflow) return true;
  return c.total.buckets.overflow != 0;
}

}  // namespace

void classifyByGroup(const dbf::Table& t, std::string_view tableName,
                     const std::vector<GroupFeed>& feeds, GroupIndex& groups, std::size_t workers,
                     std::size_t blockRows, std::vector<char>* met) {
  SourceReader reader(t, std::string(tableName));
  std::uint32_t need = 0;
  for (const GroupFeed& f : feeds) need |= f.run->classifier.columnsOf(f.source);
  reader.setNeeded(need);
  const std::size_t rows = t.size();
  workers = static_cast<std::size_t>(workerCount(static_cast<int>(workers)));
  // About four blocks a worker, taken as workers come free.
  blockRows = std::max<std::size_t>({blockRows, 1, rows / (4 * workers) + 1});
  const std::size_t blocks = workers <= 1 ? 1 : (rows + blockRows - 1) / blockRows;
  if (blocks <= 1) {
    groupRows(reader, tableName, feeds, groups, 0, rows, met);
    return;
  }
  // Each block classifies its rows into groups and runs of its own (one per distinct run of
  // the feeds); the blocks are added in stored order on this thread into runs numbered by the
  // pass's groups, and those into the feeds' runs once every block fits.
  std::vector<GroupedClassification*> runs;
  std::vector<std::size_t> runOf;
  for (const GroupFeed& f : feeds) {
    const auto it = std::find(runs.begin(), runs.end(), f.run);
    runOf.push_back(static_cast<std::size_t>(it - runs.begin()));
    if (it == runs.end()) runs.push_back(f.run);
  }
  // Each row is taken into its group only and the total is summed from the groups, unless a
  // run keeps buckets by row code or a block's rows write lines (the total keeps those in row
  // order): such a block takes each row into its group and the total.
  bool groupsOnly = true;
  for (const GroupedClassification* r : runs)
    groupsOnly = groupsOnly && !keepsCodes(r->classifier.definition());
  struct Block {
    explicit Block(std::size_t prefix) : groups(prefix) {}
    GroupIndex groups;
    std::vector<std::unique_ptr<GroupedClassification>> runs;
    std::vector<GroupOnly> marks;  // per run; empty: the rows went into the totals as well
    bool negative = false;
    std::exception_ptr error;
  };
  auto fresh = [&] {
    std::vector<std::unique_ptr<GroupedClassification>> v;
    for (const GroupedClassification* r : runs)
      v.push_back(std::make_unique<GroupedClassification>(r->classifier, r->keyRowsFiltered));
    return v;
  };
  std::vector<std::unique_ptr<Block>> part(blocks);
  std::vector<std::unique_ptr<GroupedClassification>> all = fresh();
  bool exact = true;
  runInOrder(
      blocks, workers, 2 * workers,
      [&](std::size_t b) {
        auto p = std::make_unique<Block>(groups.prefix());
        try {
          p->runs = fresh();
          std::vector<GroupFeed> mine;
          for (std::size_t k = 0; k < feeds.size(); ++k)
            mine.push_back({p->runs[runOf[k]].get(), feeds[k].source});
          const std::size_t from = b * blockRows, to = std::min(rows, (b + 1) * blockRows);
          if (groupsOnly) {
            p->marks.assign(runs.size(), GroupOnly{});
            p->negative =
                groupRowsOnly(reader, tableName, mine, runOf, p->marks, p->groups, from, to);
            if (std::any_of(p->marks.begin(), p->marks.end(),
                            [](const GroupOnly& m) { return m.lines; })) {
              // Lines: taken again into groups and totals, the lines in row order.
              *p = Block(groups.prefix());
              p->runs = fresh();
              mine.clear();
              for (std::size_t k = 0; k < feeds.size(); ++k)
                mine.push_back({p->runs[runOf[k]].get(), feeds[k].source});
            }
          }
          if (p->marks.empty())
            p->negative = groupRows(reader, tableName, mine, p->groups, from, to);
        } catch (...) {
          p->error = std::current_exception();
        }
        part[b] = std::move(p);
      },
      [&](std::size_t b) {
        const std::unique_ptr<Block> p = std::move(part[b]);
        if (p->error) std::rethrow_exception(p->error);
        // The block's groups in the order it met them: the pass meets them in that order too.
        std::vector<int> at(p->groups.size());
        for (std::size_t i = 0; i < at.size(); ++i)
          markMet(met, at[i] = groups.of(p->groups.key(static_cast<int>(i))));
        exact = exact && !p->negative;
        if (!exact) return;  // the rows are classified again in one run
        for (std::size_t r = 0; r < runs.size(); ++r) {
          if (groupsOnly) {
            // The total's key codes and lines so far; its sums are the groups'.
            GroupedClassification& run = *p->runs[r];
            const Buckets* first = nullptr;
            const Buckets* last = nullptr;
            if (!p->marks.empty()) {
              const GroupOnly& m = p->marks[r];
              if (m.firstKeyGroup >= 0)
                first = &run.groups[static_cast<std::size_t>(m.firstKeyGroup)]->buckets;
              if (m.lastKeyGroup >= 0)
                last = &run.groups[static_cast<std::size_t>(m.lastKeyGroup)]->buckets;
            } else if (run.total.buckets.anyPrimaryRow) {
              first = last = &run.total.buckets;
            }
            Buckets& total = all[r]->total.buckets;
            if (first && !total.anyPrimaryRow) total.firstCode = first->firstCode;
            if (last) total.lastCode = last->lastCode;
            total.anyPrimaryRow = total.anyPrimaryRow || last;
            for (std::size_t i = 0; i < run.total.lines.size(); ++i)
              for (std::string& l : run.total.lines[i])
                all[r]->total.lines[i].push_back(std::move(l));
            run.total = Group{};
          }
          exact = addGroups(*all[r], *p->runs[r], at) && exact;
        }
      });
  // Sums in 64 bits may leave the range by one order of adding and not by another: the blocks
  // are taken only where no value was below zero and no sum left the range; otherwise the rows
  // are classified again in one run. So a total summed from its groups leaves the range exactly
  // where one run's would.
  for (std::size_t r = 0; r < runs.size() && exact && groupsOnly; ++r)
    for (const std::unique_ptr<Group>& g : all[r]->groups)
      if (g) exact = addSums(all[r]->total.buckets, g->buckets) && exact;
  for (std::size_t r = 0; r < runs.size() && exact; ++r)
    exact = !anyOverflow(*all[r]) && groupsFit(*runs[r], *all[r]);
  if (!exact) {
    groupRows(reader, tableName, feeds, groups, 0, rows);
    return;
  }
  for (std::size_t r = 0; r < runs.size(); ++r) addGroups(*runs[r], *all[r]);
}

}  // namespace velm::aggregate
