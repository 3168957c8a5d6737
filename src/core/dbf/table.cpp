#include "dbf/table.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>

#include "dbf/index.h"
#include "base/error.h"
#include "base/text.h"

namespace velm::dbf {

namespace {

std::uint32_t le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t be32(const unsigned char* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
std::uint16_t be16(const unsigned char* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
void putLe32(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void putLe16(char* p, std::uint16_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>(v >> 8);
}
void putBe32(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * (3 - i))) & 0xFF);
}

constexpr std::uint8_t kCodePageGbk = 0x7A;
constexpr std::size_t kFptHeader = 512;
constexpr std::uint32_t kFptBlock = 64;

[[noreturn]] void malformed(const std::string& name, const std::string& fault) {
  throw Error(name + " 不是有效的数据表：" + fault);
}

// Date from a Julian day number (the T type of the desktop runtime).
std::string julianToDate(std::int64_t jdn) {
  if (jdn <= 0) return {};
  std::int64_t a = jdn + 32044, b = (4 * a + 3) / 146097, c = a - 146097 * b / 4;
  std::int64_t d = (4 * c + 3) / 1461, e = c - 1461 * d / 4, m = (5 * e + 2) / 153;
  std::int64_t day = e - (153 * m + 2) / 5 + 1, month = m + 3 - 12 * (m / 10);
  std::int64_t year = 100 * b + d - 4800 + m / 10;
  if (year < 1 || year > 9999) return {};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", static_cast<int>(year), static_cast<int>(month),
                static_cast<int>(day));
  return buf;
}

bool validDate(std::string_view d) {
  if (d.size() != 8) return false;
  for (char c : d)
    if (c < '0' || c > '9') return false;
  int m = (d[4] - '0') * 10 + (d[5] - '0'), day = (d[6] - '0') * 10 + (d[7] - '0');
  return m >= 1 && m <= 12 && day >= 1 && day <= 31;
}

// A memo block pointer as the 10-byte text FoxPro and dBASE write; blank is "no memo".
bool parseBlockText(std::string_view s, std::uint32_t& block) {
  std::uint64_t v = 0;
  bool any = false;
  for (char c : s) {
    if (c == ' ' || c == '\0') continue;
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > 0xFFFFFFFFull) return false;
    any = true;
  }
  block = any ? static_cast<std::uint32_t>(v) : 0;
  return true;
}

std::string blockText(std::uint32_t block) {
  if (block == 0) return std::string(10, ' ');
  std::string s = std::to_string(block);
  return std::string(10 - s.size(), ' ') + s;
}

// Reads a memo from FoxPro .fpt bytes; false when the pointer or length runs past the file.
bool fptRead(std::string_view fpt, std::uint32_t blockSize, std::uint32_t block, std::string& out) {
  std::uint64_t at = static_cast<std::uint64_t>(block) * blockSize;
  if (block == 0 || at + 8 > fpt.size()) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(fpt.data() + at);
  std::uint64_t len = be32(p + 4);
  if (at + 8 + len > fpt.size()) return false;
  out.assign(fpt.data() + at + 8, len);
  return true;
}

// dBASE III .dbt: 512-byte blocks, text ended by 0x1A. dBASE IV: a block header
// FF FF 08 00 then the length including that header.
bool dbtRead(std::string_view dbt, bool dbase4, std::uint32_t block, std::string& out) {
  std::uint32_t blockSize = 512;
  if (dbase4 && dbt.size() >= 22) {
    std::uint16_t bs = le16(reinterpret_cast<const unsigned char*>(dbt.data() + 20));
    if (bs >= 64) blockSize = bs;
  }
  std::uint64_t at = static_cast<std::uint64_t>(block) * blockSize;
  if (block == 0 || at >= dbt.size()) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(dbt.data() + at);
  if (dbase4 && at + 8 <= dbt.size() && p[0] == 0xFF && p[1] == 0xFF && p[2] == 0x08 &&
      p[3] == 0x00) {
    std::uint64_t len = le32(p + 4);
    if (len < 8 || at + len > dbt.size()) return false;
    out.assign(dbt.data() + at + 8, len - 8);
    return true;
  }
  std::size_t end = dbt.find('\x1A', at);
  if (end == std::string_view::npos) end = dbt.size();
  out.assign(dbt.data() + at, end - at);
  return true;
}

std::string fptHeader(std::uint32_t nextFree, std::uint32_t blockSize) {
  std::string h(kFptHeader, '\0');
  putBe32(h.data(), nextFree);
  h[6] = static_cast<char>((blockSize >> 8) & 0xFF);
  h[7] = static_cast<char>(blockSize & 0xFF);
  return h;
}

// Appends one memo as FoxPro text block(s) to `out`, which starts at block `firstBlock`.
std::uint32_t fptAppend(std::string& out, std::uint32_t& nextBlock, std::uint32_t blockSize,
                        std::string_view value) {
  std::uint32_t block = nextBlock;
  char head[8];
  putBe32(head, 1);
  putBe32(head + 4, static_cast<std::uint32_t>(value.size()));
  out.append(head, 8);
  out.append(value);
  std::size_t used = 8 + value.size();
  std::size_t blocks = (used + blockSize - 1) / blockSize;
  out.append(blocks * blockSize - used, '\0');
  nextBlock += static_cast<std::uint32_t>(blocks);
  return block;
}

fs::path withSuffix(const fs::path& p, const char* suffix) {
  fs::path r = p;
  r += suffix;
  return r;
}

void writeFile(Io& io, const fs::path& p, std::initializer_list<std::string_view> parts) {
  auto f = io.create(p);
  for (std::string_view s : parts) f->write(s);
  f->flush();
}

// A save that replaces both a table file and its memo file writes both beside the old ones,
// then a commit marker listing the renames; the next open finishes an interrupted commit.
fs::path markerPath(const fs::path& tablePath) { return withSuffix(tablePath, ".commit"); }

void finishCommit(Io& io, const fs::path& tablePath) {
  fs::path marker = markerPath(tablePath);
  if (!io.exists(marker)) return;
  std::string text = io.readAll(marker);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    fs::path from = line.substr(0, tab), to = line.substr(tab + 1);
    if (io.exists(from)) io.rename(from, to);
  }
  io.syncDir(tablePath.parent_path());
  io.remove(marker);
}

}  // namespace

fs::path memoPathFor(const fs::path& tablePath) {
  fs::path p = tablePath;
  std::string ext = p.extension().string();
  bool upper = !ext.empty() && ext[1] >= 'A' && ext[1] <= 'Z';
  p.replace_extension(upper ? ".FPT" : ".fpt");
  return p;
}

// ---------------------------------------------------------------------------------------------
// Reading

class TableReader {
 public:
  static Table parse(std::string bytes, std::string_view memo, const std::string& name,
                     char memoKind);
};

Table TableReader::parse(std::string bytes, std::string_view memo, const std::string& name,
                         char memoKind) {
  const std::size_t size = bytes.size();
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  if (size < 32) malformed(name, "文件头不完整");
  const std::uint8_t ver = b[0];
  switch (ver) {
    case 0x02: case 0x03: case 0x30: case 0x31: case 0x32: case 0x83: case 0x8B: case 0xCB:
    case 0xF5: case 0xFB:
      break;
    default:
      malformed(name, "不支持的文件类型");
  }
  const bool vfp = ver == 0x30 || ver == 0x31 || ver == 0x32;
  const std::uint32_t count = le32(b + 4);
  const std::size_t headerLen = le16(b + 8);
  const std::size_t recLen = le16(b + 10);

  struct Src {
    std::string name;
    char type;
    int len;
    int dec;
    bool system;
    bool nullable;
    std::size_t offset;
  };
  std::vector<Src> src;
  std::size_t pos = 32, sum = 1;
  for (;;) {
    if (pos >= size) malformed(name, "字段表不完整");
    if (b[pos] == 0x0D) break;
    if (pos + 1 > headerLen || pos + 32 > headerLen) malformed(name, "字段表缺少结束符");
    if (pos + 32 > size) malformed(name, "字段表不完整");
    const unsigned char* d = b + pos;
    std::size_t nlen = 0;
    while (nlen < 11 && d[nlen] != 0) ++nlen;
    Src f{std::string(reinterpret_cast<const char*>(d), nlen), static_cast<char>(d[11]), d[16],
          d[17], (d[18] & 0x01) != 0, vfp && (d[18] & 0x02) != 0, sum};
    char t = f.type;
    if (t >= 'a' && t <= 'z') t = static_cast<char>(t - 'a' + 'A');
    f.type = t;
    bool ok = true;
    switch (t) {
      case 'C':
        if (!vfp && f.dec > 0) {  // widths past 255 keep their high byte in the decimals byte
          f.len |= f.dec << 8;
          f.dec = 0;
        }
        ok = f.len >= 1;
        break;
      case 'N': case 'F': ok = f.len >= 1 && f.len <= 32 && f.dec <= f.len; break;
      case 'L': ok = f.len == 1; break;
      case 'D': ok = f.len == 8; break;
      case 'M': ok = f.len == 10 || (f.len == 4 && vfp); break;
      case 'I': ok = f.len == 4; break;
      case 'Y': case 'B': case 'T': ok = f.len == 8; break;
      case '0': ok = f.system || vfp; f.system = true; break;
      default:
        malformed(name, "字段 " + text::toUtf8(f.name) + " 的类型 '" + std::string(1, f.type) +
                            "' 不支持");
    }
    if (!ok) malformed(name, "字段 " + text::toUtf8(f.name) + " 的长度不合法");
    if (f.name.empty() && !f.system) malformed(name, "字段名为空");
    sum += static_cast<std::size_t>(f.len);
    src.push_back(std::move(f));
    pos += 32;
    if (src.size() > 2048) malformed(name, "字段过多");
  }
  if (src.empty()) malformed(name, "没有字段");
  if (headerLen < pos + 1) malformed(name, "文件头长度不符");
  if (headerLen > size) malformed(name, "文件头长度超出文件");
  if (sum > recLen) malformed(name, "字段超出记录长度");
  if (sum < recLen) malformed(name, "记录长度不符");
  if (static_cast<std::uint64_t>(count) * recLen > size - headerLen)
    malformed(name, "记录数超过文件所含记录");

  // A double (B) field keeps the decimals its values need (their shortest exact text, at most
  // 10), and at least those of the header, which only say how the value is shown: a writer
  // that leaves them 0 still stores 2.25. The widest whole part must still fit.
  auto doubleScale = [&](const Src& f) {
    int scale = std::min(f.dec, 10), whole = 1;
    for (std::uint32_t r = 0; r < count; ++r) {
      double dv;
      std::memcpy(&dv, b + headerLen + static_cast<std::size_t>(r) * recLen + f.offset, 8);
      char buf[400];
      auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(dv), std::chars_format::fixed);
      if (!std::isfinite(dv) || res.ec != std::errc()) continue;
      std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
      std::size_t dot = s.find('.');
      if (dot == std::string_view::npos) dot = s.size();
      else scale = std::max(scale, std::min(static_cast<int>(s.size() - dot - 1), 10));
      whole = std::max(whole, static_cast<int>(dot));
    }
    return std::max(0, std::min(scale, 18 - whole));
  };

  // The structure in memory: foreign types become N and D; system fields are dropped.
  std::vector<FieldDecl> decls;
  bool native = true;
  bool hasMemo = false;
  for (const Src& f : src) {
    if (f.system) {
      native = false;
      continue;
    }
    FieldDecl d{text::asciiLower(f.name), f.type, f.len, f.dec};
    switch (f.type) {
      case 'I': d = {d.name, 'N', 11, 0}; native = false; break;
      case 'Y': d = {d.name, 'N', 20, 4}; native = false; break;
      case 'B': d = {d.name, 'N', 20, doubleScale(f)}; native = false; break;
      case 'T': d = {d.name, 'D', 8, 0}; native = false; break;
      case 'M':
        hasMemo = true;
        if (f.len != 10 || memoKind != 'F') native = false;
        d.width = 10;
        break;
      default: break;
    }
    if (f.nullable) native = false;
    // Duplicate names in foreign files get a numbered name, so every field stays reachable.
    for (int k = 2; std::any_of(decls.begin(), decls.end(),
                                [&](const FieldDecl& o) { return o.name == d.name; });
         ++k)
      d.name = text::asciiLower(f.name).substr(0, 8) + "_" + std::to_string(k);
    decls.push_back(std::move(d));
  }
  if (decls.empty()) malformed(name, "没有字段");
  Structure structure;
  try {
    structure = Structure(decls);
  } catch (const Error& e) {
    malformed(name, e.what());
  }

  Table t;
  t.structure_ = std::move(structure);
  t.sourceVersion_ = ver;
  t.count_ = count;

  for (std::uint32_t r = 0; r < count; ++r) {
    unsigned char flag = b[headerLen + static_cast<std::size_t>(r) * recLen];
    if (flag == 0x1A) malformed(name, "第 " + std::to_string(r + 1) + " 条记录处有文件结束符");
    if (flag != ' ' && flag != '*')
      malformed(name, "第 " + std::to_string(r + 1) + " 条记录的删除标志不合法");
  }

  // FoxPro memo file: kept to read from and to append to.
  std::uint32_t fptBlock = 0;
  if (hasMemo && memoKind == 'F') {
    const auto* m = reinterpret_cast<const unsigned char*>(memo.data());
    if (memo.size() < kFptHeader) malformed(name, "备注文件不完整");
    fptBlock = be16(m + 6);
    if (fptBlock == 0) malformed(name, "备注文件块大小不合法");
  }
  auto readMemo = [&](std::size_t row, const Src& f, const unsigned char* p, std::string& out) {
    std::uint32_t block = 0;
    if (f.len == 4) {
      block = le32(p);
    } else if (!parseBlockText(std::string_view(reinterpret_cast<const char*>(p), 10), block)) {
      malformed(name, "第 " + std::to_string(row + 1) + " 条记录的备注指针不合法");
    }
    if (block == 0) return false;
    bool ok = memoKind == 'F'   ? fptRead(memo, fptBlock, block, out)
              : memoKind == 'D' ? dbtRead(memo, ver == 0x8B || ver == 0xCB, block, out)
                                : false;
    if (!ok) malformed(name, "第 " + std::to_string(row + 1) + " 条记录的备注指针超出备注文件");
    return true;
  };

  if (native) {
    // Same layout as in memory: keep the file's bytes and read records in place.
    if (hasMemo) {
      std::string scratch;
      for (std::uint32_t r = 0; r < count; ++r)
        for (const Src& f : src)
          if (f.type == 'M') {
            const unsigned char* p = b + headerLen + static_cast<std::size_t>(r) * recLen + f.offset;
            readMemo(r, f, p, scratch);
          }
      t.memoData_.assign(memo);
      t.memoBlockSize_ = fptBlock;
      t.memoAppendable_ = true;
    }
    bytes.resize(headerLen + static_cast<std::size_t>(count) * recLen);
    t.data_ = std::move(bytes);
    t.dataOffset_ = headerLen;
    return t;
  }

  // Convert record by record into the layout in memory.
  const std::size_t outLen = static_cast<std::size_t>(t.structure_.recordLength());
  t.data_.assign(static_cast<std::size_t>(count) * outLen, ' ');
  t.dataOffset_ = 0;
  const Src* nullFlags = nullptr;
  for (const Src& f : src)
    if (f.system && f.type == '0') nullFlags = &f;
  if (memoKind == 'F' && hasMemo) {
    t.memoData_.assign(memo);
    t.memoBlockSize_ = fptBlock;
    t.memoAppendable_ = true;
  }
  for (std::uint32_t r = 0; r < count; ++r) {
    const unsigned char* in = b + headerLen + static_cast<std::size_t>(r) * recLen;
    char* out = t.data_.data() + static_cast<std::size_t>(r) * outLen;
    out[0] = static_cast<char>(in[0]);
    int nullBit = 0;
    int fi = 0;
    for (const Src& f : src) {
      if (f.system) continue;
      const Field& of = t.structure_.field(fi);
      char* o = out + of.offset;
      const unsigned char* p = in + f.offset;
      bool isNull = false;
      if (f.nullable) {
        if (nullFlags) {
          int byte = nullBit / 8, bit = nullBit % 8;
          if (byte < nullFlags->len && (in[nullFlags->offset + byte] >> bit) & 1) isNull = true;
        }
        ++nullBit;
      }
      std::string v;
      if (!isNull) switch (f.type) {
          case 'I': {
            v = std::to_string(static_cast<std::int32_t>(le32(p)));
            break;
          }
          case 'Y': {
            std::int64_t u = static_cast<std::int64_t>(le32(p) | (static_cast<std::uint64_t>(le32(p + 4)) << 32));
            v = Decimal(u, 4).toString(4);
            break;
          }
          case 'B': {
            double dv;
            std::memcpy(&dv, p, 8);
            try {
              v = Decimal::fromDouble(dv, of.decimals).toString(of.decimals);
            } catch (const Error&) {
              malformed(name, "第 " + std::to_string(r + 1) + " 条记录的数值超出范围");
            }
            break;
          }
          case 'T':
            v = julianToDate(static_cast<std::int32_t>(le32(p)));
            break;
          case 'M': {
            std::string m;
            if (readMemo(r, f, p, m)) {
              if (memoKind == 'F' && f.len == 10) {
                std::memcpy(o, p, 10);
              } else if (memoKind == 'F') {
                std::uint32_t block = le32(p);
                std::memcpy(o, blockText(block).data(), 10);
              } else {
                t.pendingMemos_[t.memoKey(r, fi)] = std::move(m);
              }
            }
            ++fi;
            continue;
          }
          default:
            std::memcpy(o, p, static_cast<std::size_t>(f.len));
            ++fi;
            continue;
        }
      if (!isNull && !v.empty()) {
        if (of.type == 'N') {
          std::string cell;
          if (!Decimal::parse(v).format(of.width, of.decimals, cell))
            malformed(name, "第 " + std::to_string(r + 1) + " 条记录的数值超出范围");
          std::memcpy(o, cell.data(), cell.size());
        } else {
          std::memcpy(o, v.data(), std::min(v.size(), static_cast<std::size_t>(of.width)));
        }
      }
      ++fi;
    }
  }
  return t;
}

// ---------------------------------------------------------------------------------------------

Table::Table() = default;
Table::Table(Structure s) : structure_(std::move(s)) {}
Table::Table(Table&& o) noexcept { *this = std::move(o); }

Table& Table::operator=(Table&& o) noexcept {
  if (this == &o) return *this;
  structure_ = std::move(o.structure_);
  path_ = std::move(o.path_);
  io_ = o.io_;
  lock_ = std::move(o.lock_);
  data_ = std::move(o.data_);
  dataOffset_ = o.dataOffset_;
  count_ = o.count_;
  sourceVersion_ = o.sourceVersion_;
  memoData_ = std::move(o.memoData_);
  memoBlockSize_ = o.memoBlockSize_;
  memoAppendable_ = o.memoAppendable_;
  pendingMemos_ = std::move(o.pendingMemos_);
  version_ = o.version_;
  tags_ = std::move(o.tags_);
  // Built indexes point at the table they order: they move with it.
  repointIndexes();
  o.tags_.clear();
  o.count_ = 0;
  o.data_.clear();
  o.dataOffset_ = 0;
  return *this;
}

Table::~Table() = default;

void Table::repointIndexes() {
  for (auto& [name, t] : tags_)
    if (t.built) t.built->retarget(*this);
}

Table Table::parse(std::string bytes, std::string_view memoBytes, const std::string& name,
                   char memoKind) {
  return TableReader::parse(std::move(bytes), memoBytes, name, memoKind);
}

Table Table::open(const fs::path& path, TableLock lock, Io& io) {
  return openLocked(path, std::make_unique<TableLock>(std::move(lock)), io);
}

Structure Table::readStructure(const fs::path& path, Io& io) {
  if (!io.exists(path)) throw Error(path.string() + " 不存在");
  std::string head = io.readPrefix(path, 32);
  if (head.size() < 32) malformed(path.string(), "文件头不完整");
  std::size_t headerLen = le16(reinterpret_cast<const unsigned char*>(head.data() + 8));
  head = io.readPrefix(path, headerLen);
  if (head.size() < headerLen) malformed(path.string(), "文件头长度超出文件");
  // The header alone, read as a table without records.
  std::memset(head.data() + 4, 0, 4);
  return TableReader::parse(std::move(head), {}, path.string(), 0).structure();
}

Table Table::open(const fs::path& path, OpenMode mode, Io& io) {
  std::unique_ptr<TableLock> lock;
  if (mode == OpenMode::Exclusive) lock = std::make_unique<TableLock>(path, io);
  return openLocked(path, std::move(lock), io);
}

Table Table::openLocked(const fs::path& path, std::unique_ptr<TableLock> lock, Io& io) {
  // A commit left pending by an interrupted save is finished before reading, and only under
  // the table's exclusive lock: a shared open takes it for that moment, and is refused when
  // another holder has it (that holder may be saving right now).
  if (io.exists(markerPath(path))) {
    std::unique_ptr<TableLock> temp;
    if (!lock) temp = std::make_unique<TableLock>(path, io);
    finishCommit(io, path);
  }
  if (!io.exists(path)) throw Error(path.string() + " 不存在");
  std::string bytes = io.readAll(path);
  char memoKind = 0;
  std::string memo;
  // Only tables with a memo field need the memo file; look for it when the header says so.
  // Visual FoxPro tables: also when the memo flag (byte 28) is unset, as some writers leave
  // it; the memo file is then only used if a field needs it.
  if (bytes.size() >= 1) {
    std::uint8_t ver = static_cast<std::uint8_t>(bytes[0]);
    bool memoFlag = ver == 0x83 || ver == 0x8B || ver == 0xCB || ver == 0xF5 || ver == 0xFB ||
                    ver == 0x30 || ver == 0x31 || ver == 0x32;
    if (memoFlag) {
      bool dbt = ver == 0x83 || ver == 0x8B || ver == 0xCB;
      std::string stem = path.stem().string();
      std::string entry = findEntry(io, path.parent_path(), stem + (dbt ? ".dbt" : ".fpt"));
      if (!entry.empty()) {
        memo = io.readAll(path.parent_path() / entry);
        memoKind = dbt ? 'D' : 'F';
      }
    }
  }
  Table t;
  try {
    t = TableReader::parse(std::move(bytes), memo, path.string(), memoKind);
  } catch (const Error& e) {
    if (memoKind == 0 && std::string_view(e.what()).find("备注") != std::string_view::npos)
      throw Error(memoPathFor(path).string() + " 不存在");
    throw;
  }
  if (t.structure_.hasMemo() && memoKind == 0) {
    // A memo field without its memo file: readable only if no record points into it.
    for (std::size_t r = 0; r < t.count_; ++r)
      for (int f = 0; f < t.structure_.fieldCount(); ++f)
        if (t.structure_.field(f).type == 'M' && !t.isBlank(r, f) &&
            t.pendingMemos_.find(t.memoKey(r, f)) == t.pendingMemos_.end())
          throw Error(memoPathFor(path).string() + " 不存在");
  }
  t.path_ = path;
  t.io_ = &io;
  t.lock_ = std::move(lock);
  return t;
}

void Table::create(const fs::path& path, const Structure& s, Io& io) {
  Table t(s);
  t.io_ = &io;
  t.save(path);
}

void Table::close() { lock_.reset(); }

// ---------------------------------------------------------------------------------------------
// Field access

void Table::checkRow(std::size_t row) const {
  if (row >= count_) throw Error("记录号超出范围");
}

std::string_view Table::raw(std::size_t row, int field) const {
  checkRow(row);
  const Field& f = structure_.field(field);
  return std::string_view(rec(row) + f.offset, static_cast<std::size_t>(f.width));
}

std::string_view Table::text(std::size_t row, int field) const { return text::trimRight(raw(row, field)); }

Decimal Table::number(std::size_t row, int field) const {
  std::string_view s = raw(row, field);
  Decimal d;
  if (!Decimal::tryParse(s, d)) {
    // Stars mark a value another program could not fit; they read as zero there too.
    if (s.find('*') != std::string_view::npos) return Decimal();
    throw Error(path_.string() + " 第 " + std::to_string(row + 1) + " 条记录字段 " +
                structure_.field(field).name + " 不是数值");
  }
  return d;
}

bool Table::logical(std::size_t row, int field) const {
  char c = raw(row, field)[0];
  return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

std::string_view Table::date(std::size_t row, int field) const {
  std::string_view s = raw(row, field);
  return text::trim(s).empty() ? std::string_view() : s;
}

bool Table::isBlank(std::size_t row, int field) const {
  return text::trim(raw(row, field)).empty();
}

std::string Table::storedMemo(std::size_t row, int field) const {
  std::uint32_t block = 0;
  std::string out;
  if (!parseBlockText(raw(row, field), block) || block == 0) return out;
  if (!fptRead(memoData_, memoBlockSize_, block, out))
    throw Error(path_.string() + " 备注指针超出备注文件");
  return out;
}

std::string Table::memo(std::size_t row, int field) const {
  checkRow(row);
  auto it = pendingMemos_.find(memoKey(row, field));
  if (it != pendingMemos_.end()) return it->second;
  return storedMemo(row, field);
}

void Table::detachRow(std::size_t row, int field) {
  if (rec(row)[0] == '*') return;
  for (auto& [name, t] : tags_)
    if (t.built && (field < 0 || t.built->covers(field))) t.built->removeRow(row);
}

void Table::attachRow(std::size_t row, int field) {
  if (rec(row)[0] == '*') return;
  for (auto& [name, t] : tags_)
    if (t.built && (field < 0 || t.built->covers(field))) t.built->insertRow(row);
}

void Table::dropIndexes(bool memoOnly) {
  for (auto& [name, t] : tags_) {
    if (!t.built) continue;
    bool memo = false;
    for (int f : t.fieldIdx) memo = memo || structure_.field(f).type == 'M';
    if (!memoOnly || memo) t.built.reset();
  }
}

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

void Table::setText(std::size_t row, int field, std::string_view gbk) {
  const Field& f = structure_.field(field);
  if (f.type == 'M') return setMemo(row, field, gbk);
  std::string v = text::padRight(gbk, static_cast<std::size_t>(f.width));
  writeField(row, field, v.data());
}

void Table::setNumber(std::size_t row, int field, Decimal value) {
  const Field& f = structure_.field(field);
  if (f.type != 'N' && f.type != 'F') {
    setText(row, field, value.toString());
    return;
  }
  std::string cell;
  if (!value.format(f.width, f.decimals, cell))
    throw Error("数值 " + value.toString() + " 超出字段 " + f.name + " 的宽度 (" +
                std::to_string(f.width) + "," + std::to_string(f.decimals) + ")");
  writeField(row, field, cell.data());
}

void Table::setLogical(std::size_t row, int field, bool value) {
  const char c = value ? 'T' : 'F';
  writeField(row, field, &c);
}

void Table::setDate(std::size_t row, int field, std::string_view d) {
  d = text::trim(d);
  if (!d.empty() && !validDate(d)) throw Error("日期格式错误: " + std::string(d));
  std::string v(d);
  v.resize(8, ' ');
  writeField(row, field, v.data());
}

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
      setNumber(row, field, Decimal::parse(gbk));
      break;
    case 'L': {
      std::string_view t = text::trim(gbk);
      if (t.empty()) setBlank(row, field);
      else setLogical(row, field, t[0] == 'T' || t[0] == 't' || t[0] == 'Y' || t[0] == 'y');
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
  if (to.type == 'M' || from.type == 'M') {
    setText(row, field, from.type == 'M' ? src.memo(srcRow, srcField) : std::string(src.text(srcRow, srcField)));
    return;
  }
  if (to.type == from.type && to.width == from.width && to.decimals == from.decimals) {
    writeField(row, field, src.raw(srcRow, srcField).data());
    return;
  }
  if ((to.type == 'N' || to.type == 'F') && (from.type == 'N' || from.type == 'F')) {
    setNumber(row, field, src.number(srcRow, srcField));
    return;
  }
  if (to.type == 'C') {
    std::string_view v = from.type == 'C' ? src.text(srcRow, srcField)
                                          : text::trim(src.raw(srcRow, srcField));
    setText(row, field, v);
    return;
  }
  setFromText(row, field, text::trim(src.raw(srcRow, srcField)));
}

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
  detachRow(row, -1);
  rec(row)[0] = flag;
  attachRow(row, -1);
}

std::size_t Table::appendBlank() {
  touch();
  data_.resize(data_.size() + static_cast<std::size_t>(structure_.recordLength()), ' ');
  attachRow(count_, -1);
  return count_++;
}

std::size_t Table::appendCopy(const Table& src, std::size_t srcRow) {
  std::size_t r = appendBlank();
  if (src.structure() == structure_) {
    detachRow(r, -1);
    std::memcpy(rec(r), src.rec(srcRow), static_cast<std::size_t>(structure_.recordLength()));
    rec(r)[0] = ' ';
    attachRow(r, -1);
    for (int f = 0; f < structure_.fieldCount(); ++f)
      if (structure_.field(f).type == 'M') {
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
          std::string m = this->memo(r, f);
          if (!m.empty()) memos[memoKey(to, f)] = std::move(m);
          std::memset(rec(r) + structure_.field(f).offset, ' ', 10);
        }
    if (to != r) std::memmove(rec(to), rec(r), rl);
    ++to;
  }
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
  data_.resize(dataOffset_);
  pendingMemos_.clear();
  if (structure_.hasMemo()) memoAppendable_ = false;
  touch();
}

void Table::truncate(std::size_t n) {
  if (n >= count_) return;
  dropIndexes();
  for (auto it = pendingMemos_.begin(); it != pendingMemos_.end();)
    it = (it->first / 256u >= n) ? pendingMemos_.erase(it) : std::next(it);
  count_ = n;
  data_.resize(dataOffset_ + count_ * static_cast<std::size_t>(structure_.recordLength()));
  touch();
}

Table::PendingMemo Table::pendingMemo(std::size_t row, int field) const {
  auto it = pendingMemos_.find(memoKey(row, field));
  if (it == pendingMemos_.end()) return {};
  return {true, it->second};
}

void Table::restorePendingMemo(std::size_t row, int field, const PendingMemo& m) {
  if (m.present) pendingMemos_[memoKey(row, field)] = m.value;
  else pendingMemos_.erase(memoKey(row, field));
  touch();
}

// ---------------------------------------------------------------------------------------------
// Indexes

void Table::defineTag(const std::string& name, std::vector<std::string> fields) {
  std::vector<int> idx;
  for (const std::string& f : fields) idx.push_back(structure_.require(f));
  tags_[text::asciiLower(name)] = TagDef{std::move(fields), std::move(idx), nullptr};
}

bool Table::hasTag(std::string_view name) const {
  return tags_.find(text::asciiLower(name)) != tags_.end();
}

const Index& Table::tag(std::string_view name) const {
  auto it = tags_.find(text::asciiLower(name));
  if (it == tags_.end()) throw Error(path_.string() + " 没有索引 " + std::string(name));
  const TagDef& t = it->second;
  if (!t.built) t.built = std::make_unique<Index>(*this, t.fieldIdx);
  return *t.built;
}

Index Table::index(const std::vector<std::string>& fields) const {
  std::vector<int> idx;
  for (const std::string& f : fields) idx.push_back(structure_.require(f));
  return Index(*this, std::move(idx));
}

// ---------------------------------------------------------------------------------------------
// Saving

std::string Table::headerBytes(std::uint8_t version) const {
  const int n = structure_.fieldCount();
  const std::size_t hl = 32 + 32 * static_cast<std::size_t>(n) + 1;
  std::string h(hl, '\0');
  h[0] = static_cast<char>(version);
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  h[1] = static_cast<char>(tm.tm_year);  // years since 1900, as dBASE counts them
  h[2] = static_cast<char>(tm.tm_mon + 1);
  h[3] = static_cast<char>(tm.tm_mday);
  putLe32(h.data() + 4, static_cast<std::uint32_t>(count_));
  putLe16(h.data() + 8, static_cast<std::uint16_t>(hl));
  putLe16(h.data() + 10, static_cast<std::uint16_t>(structure_.recordLength()));
  h[29] = static_cast<char>(kCodePageGbk);
  for (int i = 0; i < n; ++i) {
    const Field& f = structure_.field(i);
    char* d = h.data() + 32 + 32 * i;
    std::string up = text::asciiUpper(f.name);
    std::memcpy(d, up.data(), std::min<std::size_t>(up.size(), 10));
    d[11] = f.type;
    putLe32(d + 12, static_cast<std::uint32_t>(f.offset));
    if (f.type == 'C' && f.width > 255) {
      d[16] = static_cast<char>(f.width & 0xFF);
      d[17] = static_cast<char>(f.width >> 8);
    } else {
      d[16] = static_cast<char>(f.width);
      d[17] = static_cast<char>(f.decimals);
    }
  }
  h[hl - 1] = 0x0D;
  return h;
}

void Table::save() {
  if (path_.empty()) throw Error("数据表没有文件名");
  saveImpl(path_);
}

void Table::save(const fs::path& path) { saveImpl(path); }

void Table::saveImpl(const fs::path& path) {
  if (!io_) io_ = &systemIo();
  // Hold the lock while writing, unless this table already holds it.
  std::unique_ptr<TableLock> temp;
  if (!lock_ || path != path_) temp = std::make_unique<TableLock>(path, *io_);
  finishCommit(*io_, path);
  if (!structure_.hasMemo()) {
    fs::path tmp = withSuffix(path, ".tmp");
    std::string_view records(data_.data() + dataOffset_,
                             count_ * static_cast<std::size_t>(structure_.recordLength()));
    try {
      writeFile(*io_, tmp, {headerBytes(0x03), records, "\x1A"});
      io_->rename(tmp, path);
    } catch (...) {
      try { io_->remove(tmp); } catch (...) {}
      throw;
    }
    io_->syncDir(path.parent_path());
  } else {
    std::string entry = findEntry(*io_, path.parent_path(), path.stem().string() + ".fpt");
    fs::path memoPath = entry.empty() ? memoPathFor(path) : path.parent_path() / entry;
    bool append = memoAppendable_ && path == path_ && !entry.empty() &&
                  io_->readAll(memoPath).size() == memoData_.size();
    if (append) saveAppendMemo(path, memoPath);
    else saveRewrite(path, memoPath);
  }
  path_ = path;
}

// The memo file gets new blocks appended after the blocks the old table file points to; then
// the table file is replaced. A crash leaves the old table with its memos intact.
void Table::saveAppendMemo(const fs::path& path, const fs::path& memoPath) {
  const auto* m = reinterpret_cast<const unsigned char*>(memoData_.data());
  std::uint32_t nextFree = be32(m);
  std::uint64_t end = (memoData_.size() + memoBlockSize_ - 1) / memoBlockSize_;
  if (nextFree < end) nextFree = static_cast<std::uint32_t>(end);
  std::uint32_t next = nextFree;
  std::string blocks;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> placed;
  for (const auto& [key, value] : pendingMemos_) {
    if (key / 256u >= count_) continue;
    placed.push_back({key, value.empty() ? 0 : fptAppend(blocks, next, memoBlockSize_, value)});
  }
  if (!blocks.empty()) {
    auto f = io_->openForUpdate(memoPath);
    std::uint64_t at = static_cast<std::uint64_t>(nextFree) * memoBlockSize_;
    f->writeAt(at, blocks);
    char head[4];
    putBe32(head, next);
    f->flush();
    f->writeAt(0, std::string_view(head, 4));
    f->flush();
    memoData_.resize(at, '\0');
    memoData_ += blocks;
    std::memcpy(memoData_.data(), head, 4);
  }
  for (const auto& [key, block] : placed)
    writeField(key / 256u, static_cast<int>(key % 256u), blockText(block).data());
  pendingMemos_.clear();
  touch();
  fs::path tmp = withSuffix(path, ".tmp");
  std::string_view records(data_.data() + dataOffset_,
                           count_ * static_cast<std::size_t>(structure_.recordLength()));
  try {
    writeFile(*io_, tmp, {headerBytes(0xF5), records, "\x1A"});
    io_->rename(tmp, path);
  } catch (...) {
    try { io_->remove(tmp); } catch (...) {}
    throw;
  }
  io_->syncDir(path.parent_path());
}

// Writes a new table file and a new memo file beside the old ones, commits both renames
// through a marker file, and finishes the renames.
void Table::saveRewrite(const fs::path& path, const fs::path& memoPath) {
  const std::size_t rl = static_cast<std::size_t>(structure_.recordLength());
  std::string records(data_.data() + dataOffset_, count_ * rl);
  std::string memo;
  std::uint32_t next = static_cast<std::uint32_t>(kFptHeader / kFptBlock);
  std::string blocks;
  for (std::size_t r = 0; r < count_; ++r)
    for (int f = 0; f < structure_.fieldCount(); ++f) {
      if (structure_.field(f).type != 'M') continue;
      std::string v = this->memo(r, f);
      std::uint32_t block = v.empty() ? 0 : fptAppend(blocks, next, kFptBlock, v);
      std::memcpy(records.data() + r * rl + structure_.field(f).offset, blockText(block).data(), 10);
    }
  memo = fptHeader(next, kFptBlock) + blocks;
  fs::path tmpTable = withSuffix(path, ".tmp"), tmpMemo = withSuffix(memoPath, ".tmp");
  fs::path marker = markerPath(path), tmpMarker = withSuffix(marker, ".tmp");
  try {
    writeFile(*io_, tmpMemo, {memo});
    writeFile(*io_, tmpTable, {headerBytes(0xF5), records, "\x1A"});
    std::string list = tmpMemo.string() + "\t" + memoPath.string() + "\n" + tmpTable.string() +
                       "\t" + path.string() + "\n";
    writeFile(*io_, tmpMarker, {list});
    io_->rename(tmpMarker, marker);
  } catch (...) {
    for (const fs::path& p : {tmpTable, tmpMemo, tmpMarker}) try { io_->remove(p); } catch (...) {}
    throw;
  }
  // Committed: from here the new files are the table, even if a rename below fails (the next
  // open finishes it).
  data_ = std::move(records);
  dataOffset_ = 0;
  dropIndexes(true);  // only memo pointers changed
  memoData_ = std::move(memo);
  memoBlockSize_ = kFptBlock;
  memoAppendable_ = true;
  pendingMemos_.clear();
  touch();
  path_ = path;
  // The marker must be durable before the save counts as done: a failed folder flush is an
  // error of the save (the next open finishes the commit either way). The renames after it
  // are finished by the next open or save when one fails here.
  io_->syncDir(path.parent_path());
  try {
    finishCommit(*io_, path);
  } catch (const Error&) {
  }
}

}  // namespace velm::dbf
