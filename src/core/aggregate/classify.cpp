#include "aggregate/classify.h"

#include <map>

#include "base/text.h"
#include "dbf/decimal.h"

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

bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

int codeValue(std::string_view code) {
  std::size_t i = 0;
  while (i < code.size() && code[i] == ' ') ++i;
  int v = 0;
  for (; i < code.size() && code[i] >= '0' && code[i] <= '9'; ++i) v = v * 10 + (code[i] - '0');
  return v;
}

bool decodeUnits(std::string_view raw, int decimals, std::int64_t& out) {
  std::size_t i = 0, n = raw.size();
  while (i < n && raw[i] == ' ') ++i;
  // The common case: a whole number right-aligned in an integer field.
  if (decimals == 0 && i < n && n - i <= 18) {
    std::int64_t v = 0;
    std::size_t j = i;
    while (j < n && static_cast<unsigned char>(raw[j] - '0') < 10) v = v * 10 + (raw[j++] - '0');
    if (j == n) {
      out = v;
      return true;
    }
  }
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
  std::string_view rec = t_.record(row);
  auto view = [&](int idx, int off, int w) {
    return idx >= 0 ? rec.substr(static_cast<std::size_t>(off), static_cast<std::size_t>(w)) : std::string_view();
  };
  out.xxdm = view(xxdm_, offXxdm_, wXxdm_);
  out.bh = view(bh_, offBh_, wBh_);
  out.zydm = view(zydm_, offZydm_, wZydm_);
  out.bxlx = view(bxlx_, offBxlx_, wBxlx_);
  out.xxjbz = view(xxjbz_, offXxjbz_, wXxjbz_);
  out.bad = 0;
  std::uint32_t need = need_;
  while (need) {
    int x = __builtin_ctz(need);
    need &= need - 1;
    const auto ux = static_cast<std::size_t>(x);
    std::int64_t v;
    if (!decodeUnits(rec.substr(static_cast<std::size_t>(offset_[ux]), static_cast<std::size_t>(width_[ux])),
                     decimals_[ux], v)) {
      v = 0;
      out.bad |= 1u << x;
    }
    out.values[ux] = v;
    out.scales[ux] = decimals_[ux];
  }
}

// ---------------------------------------------------------------------------------------------

std::string_view rowField(const RowView& row, int field) {
  switch (field) {
    case 0: return row.xxdm;
    case 1: return row.bh;
    case 2: return row.zydm;
    case 3: return row.bxlx;
    default: return row.xxjbz;
  }
}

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
  for (std::size_t i = 0; i < n; ++i) buf[i] = i < v.size() ? v[i] : ' ';
  return std::string_view(buf.data(), n);
}
}  // namespace

Classifier::Classifier(const Definition& d, std::vector<int> outDecimals)
    : def_(d), outDecimals_(std::move(outDecimals)) {
  outDecimals_.resize(kMaxColumns + 1, 0);
  for (const Source& s : d.sources) filterField_.push_back(s.filter.field.empty() ? -1 : fieldCode(s.filter.field));
  for (const Dim& x : d.dims) dimField_.push_back(fieldCode(x.field));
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
  return "x" + std::to_string(__builtin_ctz(miss));
}

bool Classifier::passes(int source, const RowView& row) const {
  int f = filterField_[static_cast<std::size_t>(source)];
  if (f < 0) return true;
  std::string_view v = rowField(row, f);
  for (const std::string& want : def_.sources[static_cast<std::size_t>(source)].filter.values) {
    std::array<char, 16> buf{};
    if (want.size() <= 16 && head(v, want.size(), buf) == want) return true;
  }
  return false;
}

int Classifier::dimClass(const Dim& d, const RowView& row) const {
  std::string_view v = rowField(row, dimField_[static_cast<std::size_t>(&d - def_.dims.data())]);
  for (const DimClass& c : d.classes) {
    std::array<char, 16> buf{};
    std::string_view h = head(v, std::min<std::size_t>(c.a.size(), 16), buf);
    switch (c.kind) {
      case DimClass::Equal:
        if (h == c.a) return c.target;
        break;
      case DimClass::Below:
        if (h < std::string_view(c.a)) return c.target;
        break;
      case DimClass::Between:
        if (h >= std::string_view(c.a) && h <= std::string_view(c.b)) return c.target;
        break;
    }
  }
  return 0;
}

void Classifier::addInto(Buckets& b, int bucket, const Rule& r, const RowView& row) const {
  auto& dst = b.v[static_cast<std::size_t>(bucket)];
  for (const ColumnPair& c : r.columns) {
    const auto sx = static_cast<std::size_t>(c.source);
    std::int64_t v = row.values[sx];
    if (v == 0) continue;
    int shift = outDecimals_[static_cast<std::size_t>(c.bucket)] - row.scales[sx];
    if (shift > 0) {
      if (__builtin_mul_overflow(v, kPow10[shift], &v)) {
        b.overflow |= 1u << c.bucket;
        continue;
      }
    } else if (shift < 0) {
      std::int64_t p = kPow10[-shift], q = v / p, rem = v % p;
      if (2 * (rem < 0 ? -rem : rem) >= p) q += v < 0 ? -1 : 1;
      v = q;
    }
    if (__builtin_add_overflow(dst[static_cast<std::size_t>(c.bucket)], v, &dst[static_cast<std::size_t>(c.bucket)]))
      b.overflow |= 1u << c.bucket;
  }
}

bool Classifier::add(Buckets& b, int source, const RowView& row, std::string_view tableName,
                     std::vector<std::string>& lines) const {
  if (!passes(source, row)) return false;
  if (source == 0) {
    std::array<char, 16> buf{};
    b.lastCode.assign(head(row.xxdm, 10, buf));
    b.anyPrimaryRow = true;
  }
  // The dims are tested on every row read, whether or not a rule takes it.
  int dimA = 0, dimB = 0;
  bool refused = false;
  auto dimLine = [&](const Dim& d) {
    std::string l = text::fromUtf8(d.line);
    std::array<char, 16> buf{};
    std::string code(head(row.xxdm, 10, buf));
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
  for (const Rule& r : def_.sources[static_cast<std::size_t>(source)].rules) {
    int bucket = 0;
    std::array<char, 16> buf{};
    switch (r.select) {
      case Select::Range: {
        std::string_view c = head(row.bh, 2, buf);
        if (c < std::string_view(r.lo) || c > std::string_view(r.hi)) continue;
        bucket = codeValue(c);
        if (bucket < 1 || bucket > kMaxBuckets) continue;
        break;
      }
      case Select::BhIn: {
        std::string_view c = head(row.bh, 2, buf);
        bool hit = false;
        for (const std::string& k : r.codes) hit = hit || c == k;
        if (!hit) continue;
        break;
      }
      case Select::BhMap: {
        std::string_view c = head(row.bh, 2, buf);
        for (const auto& [k, to] : r.map)
          if (c == k) bucket = to;
        if (!bucket) continue;
        break;
      }
      case Select::ZydmKind: {
        std::array<char, 16> zb{};
        std::string_view z = head(row.zydm, 8, zb);
        bool hit = false;
        for (const std::string& k : r.codes) hit = hit || z.substr(0, 2) == k;
        if (!hit || blank(z.substr(2, 6)) == r.specialtyFilled) continue;
        break;
      }
      case Select::Subject: {
        std::array<char, 16> zb{};
        std::string_view z = head(row.zydm, 8, zb);
        if (blank(z.substr(2, 6))) continue;
        std::string_view s = z.substr(2, 2);
        if (s < "01" || s > "19") continue;
        bucket = (s[0] - '0') * 10 + (s[1] - '0');
        break;
      }
      case Select::All: break;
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
      case BucketKind::Map: break;
      case BucketKind::Dims: bucket = -1; break;
    }
    if (bucket == -1 && !dimA) continue;  // refused by its type: adds nowhere
    // A value column that holds no number counts 0, with a line.
    std::uint32_t badUsed = 0;
    for (const ColumnPair& c : r.columns)
      if (row.bad & (1u << c.source)) badUsed |= 1u << c.source;
    while (badUsed) {
      int x = __builtin_ctz(badUsed);
      badUsed &= badUsed - 1;
      std::array<char, 16> kb{};
      std::string l(tableName);
      l += gbk("->学校(");
      l += head(row.xxdm, 10, kb);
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
    if (bucket == -1) {
      if (dimA) addInto(b, dimA, r, row);
      if (dimB && !refused) addInto(b, dimB, r, row);
    } else {
      addInto(b, bucket, r, row);
    }
  }
  return true;
}

bool Classifier::compose(const Buckets& in, std::vector<std::array<std::int64_t, kMaxColumns + 1>>& rows,
                         int& badColumn) const {
  badColumn = 0;
  Buckets b = in;
  std::uint32_t overflow = b.overflow;
  for (int k = 1; k <= kMaxBuckets; ++k)
    for (const Derived& x : def_.derived) {
      std::int64_t s = 0;
      for (int c : x.sumOf)
        if (__builtin_add_overflow(s, b.v[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)], &s))
          overflow |= 1u << x.column;
      b.v[static_cast<std::size_t>(k)][static_cast<std::size_t>(x.column)] = s;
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

std::map<std::string, GroupResult> classifyByGroup(const Classifier& c,
                                                   const std::vector<const dbf::Table*>& sources,
                                                   const GroupOf& groupOf) {
  std::map<std::string, GroupResult> out;
  const Definition& d = c.definition();
  RowView row;
  for (std::size_t i = 0; i < sources.size() && i < d.sources.size(); ++i) {
    SourceReader reader(*sources[i], d.sources[i].table);
    reader.setNeeded(c.columnsOf(static_cast<int>(i)));
    // Consecutive rows of one school share the group: look it up once per run of rows.
    std::string lastKey;
    GroupResult* g = nullptr;
    sources[i]->forEachLive([&](std::size_t r) {
      reader.read(r, row);
      if (!g || row.xxdm != lastKey) {
        lastKey.assign(row.xxdm);
        g = &out[groupOf(row.xxdm)];
      }
      c.add(g->buckets, static_cast<int>(i), row, reader.name(), g->lines);
    });
  }
  return out;
}

}  // namespace velm::aggregate
