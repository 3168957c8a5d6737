// Reading table files: the dBASE variants other programs write, checked before any record is
// taken, and the open protocol (a pending commit finished, stale temporary files removed).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "core/base/error.h"
#include "core/base/jobs.h"
#include "core/base/text.h"
#include "core/dbf/bytes.h"
#include "core/dbf/commit.h"
#include "core/dbf/group_commit.h"
#include "core/dbf/index.h"
#include "core/dbf/mapped_file.h"
#include "core/dbf/memo_format.h"
#include "core/dbf/reading.h"
#include "core/dbf/table.h"

namespace velm::dbf {

using namespace detail;

namespace {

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

// dBASE files address their bytes with 32-bit offsets and hold at most 2 GB: a larger file
// is refused before any of it is read.
constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 31;

void refuseOversized(const fs::path& path, std::uint64_t size) {
  if (size > kMaxFileBytes)
    throw Error::atPath(path, " 大于 2 GB，超出 dBASE 表的大小上限，不能读取",
                        Error::Kind::Malformed);
}

}  // namespace

class TableReader {
 public:
  // `stored`, when given, is set to whether the records are kept as the file stores them.
  // `workers` > 1 checks a large table's deletion flags on that many threads; `build` is the
  // tag built in that pass when the records are kept as stored (Table::openMapped).
  static Table parse(RecordBuffer bytes, std::string_view memo, const fs::path& name, char memoKind,
                     bool* stored = nullptr, int workers = 1,
                     const Table::OpenTag* build = nullptr);
  // The records of a table file read into one buffer, with its memo file's bytes.
  static void read(const fs::path& path, Io& io, std::uint64_t size, RecordBuffer& bytes,
                   std::string& memo, char& memoKind);
};

Table TableReader::parse(RecordBuffer bytes, std::string_view memo, const fs::path& name,
                         char memoKind, bool* stored, int workers, const Table::OpenTag* build) {
  const std::size_t size = bytes.size();
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  if (size < 32) malformed(name, "文件头不完整");
  const std::uint8_t ver = b[0];
  switch (ver) {
    case 0x02:
    case 0x03:
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x83:
    case 0x8B:
    case 0xCB:
    case 0xF5:
    case 0xFB:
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
    Src f{std::string(reinterpret_cast<const char*>(d), nlen),
          static_cast<char>(d[11]),
          d[16],
          d[17],
          (d[18] & 0x01) != 0,
          vfp && (d[18] & 0x02) != 0,
          sum};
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
      case 'N':
      case 'F':
        ok = f.len >= 1 && f.len <= 32 && f.dec <= f.len;
        break;
      case 'L':
        ok = f.len == 1;
        break;
      case 'D':
        ok = f.len == 8;
        break;
      case 'M':
        ok = f.len == 10 || (f.len == 4 && vfp);
        break;
      case 'I':
        ok = f.len == 4;
        break;
      case 'Y':
      case 'B':
      case 'T':
        ok = f.len == 8;
        break;
      case '0':
        ok = f.system || vfp;
        f.system = true;
        break;
      default: {
        // The type byte as a letter when it is one, else in hex: messages hold UTF-8 only.
        const auto c = static_cast<unsigned char>(d[11]);
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", c);
        malformed(name, "字段 " + text::toUtf8(f.name) + " 的类型 " +
                            (c > 0x20 && c < 0x7F ? "'" + std::string(1, f.type) + "'" : hex) +
                            " 不支持");
      }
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
      if (dot == std::string_view::npos)
        dot = s.size();
      else
        scale = std::max(scale, std::min(static_cast<int>(s.size() - dot - 1), 10));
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
      case 'I':
        d = {d.name, 'N', 11, 0};
        native = false;
        break;
      case 'Y':
        d = {d.name, 'N', 20, 4};
        native = false;
        break;
      case 'B':
        d = {d.name, 'N', 20, doubleScale(f)};
        native = false;
        break;
      case 'T':
        d = {d.name, 'D', 8, 0};
        native = false;
        break;
      case 'M':
        hasMemo = true;
        if (f.len != 10 || memoKind != 'F') native = false;
        d.width = 10;
        break;
      default:
        break;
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
    structure = Structure(decls, Structure::WideText::Kept);
  } catch (const Error& e) {
    malformed(name, e.what());
  }

  if (stored) *stored = native;
  Table t;
  t.structure_ = std::move(structure);
  t.sourceVersion_ = ver;
  t.count_ = count;

  // Every deletion flag is checked; a large table is cut into stretches checked side by side,
  // and the first bad record of all is the one refused.
  auto refuseFlag = [&](std::size_t bad) {
    if (b[headerLen + bad * recLen] == 0x1A)
      malformed(name, "第 " + std::to_string(bad + 1) + " 条记录处有文件结束符");
    malformed(name, "第 " + std::to_string(bad + 1) + " 条记录的删除标志不合法");
  };
  // Records kept as stored with no memo have their flags checked by the pass that builds the
  // tag asked for, once they are in place: nothing else can refuse the file after that check.
  bool buildsTag = build && native && !hasMemo;
  if (buildsTag)
    for (const std::string& f : build->fields) buildsTag = buildsTag && t.structure_.find(f) >= 0;
  if (!buildsTag) {
    constexpr std::uint32_t kLeastStretch = 32768;
    // A stretch is at least kLeastStretch rows or 1 MiB of records, whichever is less: the check
    // of a mapped table's flags faults its pages in, which the stretches then share.
    constexpr std::size_t kLeastBytes = std::size_t{1} << 20;
    const std::size_t stretches = std::clamp<std::size_t>(
        std::max<std::size_t>(count / kLeastStretch, std::size_t{count} * recLen / kLeastBytes), 1,
        static_cast<std::size_t>(std::max(workers, 1)));
    std::vector<std::uint32_t> firstBad(stretches, count);
    runJobs(stretches, stretches, [&](std::size_t k) {
      const auto from = static_cast<std::uint32_t>(std::uint64_t{count} * k / stretches);
      const auto to = static_cast<std::uint32_t>(std::uint64_t{count} * (k + 1) / stretches);
      for (std::uint32_t r = from; r < to; ++r) {
        const unsigned char flag = b[headerLen + static_cast<std::size_t>(r) * recLen];
        if (flag != ' ' && flag != '*') {
          firstBad[k] = r;
          return;
        }
      }
    });
    const std::uint32_t bad = *std::min_element(firstBad.begin(), firstBad.end());
    if (bad < count) refuseFlag(bad);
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
            const unsigned char* p =
                b + headerLen + static_cast<std::size_t>(r) * recLen + f.offset;
            readMemo(r, f, p, scratch);
          }
      t.memoData_.assign(memo);
      t.memoBlockSize_ = fptBlock;
      t.memoAppendable_ = true;
    }
    bytes.resize(headerLen + static_cast<std::size_t>(count) * recLen);
    t.data_ = std::move(bytes);
    t.dataOffset_ = headerLen;
    b = reinterpret_cast<const unsigned char*>(t.data_.data());
    if (buildsTag) {
      t.defineTag(build->name, build->fields);
      Table::TagDef& tag = t.tags_.find(text::asciiLower(build->name))->second;
      std::size_t bad = 0;
      tag.built = Index::checkingFlags(t, tag.fieldIdx, workers, bad);
      if (!tag.built) refuseFlag(bad);
    }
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
            std::int64_t u = static_cast<std::int64_t>(
                le32(p) | (static_cast<std::uint64_t>(le32(p + 4)) << 32));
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

void TableReader::read(const fs::path& path, Io& io, std::uint64_t size, RecordBuffer& bytes,
                       std::string& memo, char& memoKind) {
  // The header is checked against the file's size before the records are read, so a file
  // that claims more records than it holds costs nothing to refuse; bytes after the last
  // record are not read.
  const std::string head = io.readPrefix(path, 32);
  std::size_t want = head.size();
  if (head.size() == 32) {
    const auto* h = reinterpret_cast<const unsigned char*>(head.data());
    const std::uint64_t headerLen = le16(h + 8), recLen = le16(h + 10), count = le32(h + 4);
    const std::uint64_t need = headerLen + count * recLen;
    want = static_cast<std::size_t>(need <= size ? std::max<std::uint64_t>(need, 32)
                                                 : std::min<std::uint64_t>(headerLen, size));
  }
  // A large table gets room for a sixteenth more, so rows appended after the load (receiving
  // a set, merging schools) fit without copying the whole table.
  bytes.clear();
  bytes.reserve(want >= (std::size_t{1} << 16) ? want + want / 16 : want);
  bytes.resizeForOverwrite(want);
  bytes.resizeForOverwrite(io.readInto(path, bytes.data(), want));
  memoKind = 0;
  memo.clear();
  // Only tables with a memo field need the memo file; look for it when the header says so.
  // Visual FoxPro tables: also when the memo flag (byte 28) is unset, as some writers leave
  // it; the memo file is then only used if a field needs it.
  if (bytes.size() >= 1) {
    std::uint8_t ver = static_cast<std::uint8_t>(bytes.data()[0]);
    bool memoFlag = ver == 0x83 || ver == 0x8B || ver == 0xCB || ver == 0xF5 || ver == 0xFB ||
                    ver == 0x30 || ver == 0x31 || ver == 0x32;
    if (memoFlag) {
      bool dbt = ver == 0x83 || ver == 0x8B || ver == 0xCB;
      std::string stem = path.stem().string();
      std::string entry = findEntry(io, path.parent_path(), stem + (dbt ? ".dbt" : ".fpt"));
      if (!entry.empty()) {
        refuseOversized(path.parent_path() / entry, io.info(path.parent_path() / entry).size);
        memo = io.readAll(path.parent_path() / entry);
        memoKind = dbt ? 'D' : 'F';
      }
    }
  }
}

Table Table::parse(std::string bytes, std::string_view memoBytes, const fs::path& name,
                   char memoKind) {
  RecordBuffer b;
  b = bytes;
  return TableReader::parse(std::move(b), memoBytes, name, memoKind);
}

Table Table::open(const fs::path& path, TableLock lock, Io& io) {
  return openLocked(path, std::make_unique<TableLock>(std::move(lock)), io);
}

Table Table::openEmpty(const fs::path& path, TableLock lock, Io& io) {
  auto held = std::make_unique<TableLock>(std::move(lock));
  settleBeforeRead(io, path, true);
  const FileStamp stamp = stampOf(io, path);
  if (!stamp.info.exists) throw Error::atPath(path, " 不存在");
  std::string head = io.readPrefix(path, 32);
  if (head.size() == 32)
    head = io.readPrefix(path, le16(reinterpret_cast<const unsigned char*>(head.data() + 8)));
  bool stored = false;
  std::optional<Table> t;
  if (head.size() >= 32) {
    std::memset(head.data() + 4, 0, 4);  // the header alone, no records
    RecordBuffer b;
    b = head;
    t.emplace(TableReader::parse(std::move(b), {}, path, 0, &stored));
  }
  if (!stored) {
    // Read whole, as open() reads it: its structure may depend on its records or its memo file.
    Table whole = openLocked(path, std::move(held), io);
    whole.zap();
    return whole;
  }
  t->path_ = path;
  t->io_ = &io;
  t->lock_ = std::move(held);
  t->stamp_ = stamp;
  return std::move(*t);
}

Structure detail::storedLayout(std::string header, const fs::path& name, bool& stored) {
  if (header.size() >= 8) std::memset(header.data() + 4, 0, 4);  // the header alone, no records
  RecordBuffer b;
  b = header;
  return TableReader::parse(std::move(b), {}, name, 0, &stored).structure();
}

void detail::settleBeforeRead(Io& io, const fs::path& path, bool locked) {
  finishGroupCommits(io, path, locked);
  const bool pending = io.exists(markerPath(path));
  std::vector<fs::path> stale = staleTemps(io, path);
  if (pending || !stale.empty()) {
    std::unique_ptr<TableLock> temp;
    if (!locked && pending)
      temp = std::make_unique<TableLock>(path, io);
    else if (!locked)
      try {
        temp = std::make_unique<TableLock>(path, io);
      } catch (const Error&) {
      }
    if (locked || temp) {
      finishCommit(io, path);
      for (const fs::path& p : staleTemps(io, path)) try {
          io.remove(p);
        } catch (const Error&) {
        }
    }
  }
}

Structure Table::readStructure(const fs::path& path, Io& io) {
  // A group save left pending over the table may still have its new header to put in place.
  finishGroupCommits(io, path, false);
  if (!io.exists(path)) throw Error::atPath(path, " 不存在");
  std::string head = io.readPrefix(path, 32);
  if (head.size() < 32) malformed(path, "文件头不完整");
  std::size_t headerLen = le16(reinterpret_cast<const unsigned char*>(head.data() + 8));
  head = io.readPrefix(path, headerLen);
  if (head.size() < headerLen) malformed(path, "文件头长度超出文件");
  bool stored = false;
  return storedLayout(std::move(head), path, stored);
}

Table Table::open(const fs::path& path, OpenMode mode, Io& io) {
  std::unique_ptr<TableLock> lock;
  if (mode == OpenMode::Exclusive) lock = std::make_unique<TableLock>(path, io);
  return openLocked(path, std::move(lock), io);
}

Table Table::openLocked(const fs::path& path, std::unique_ptr<TableLock> lock, Io& io, bool mapped,
                        int workers, const OpenTag* build) {
  // A commit left pending by an interrupted save is finished before reading, and only under
  // the table's exclusive lock: a shared open takes it for that moment, and is refused when
  // another holder has it (that holder may be saving right now).
  // Temporary files a killed save left are removed under the lock too, when it can be had.
  // A group save left pending over this table is finished first, under its tables' locks.
  settleBeforeRead(io, path, lock != nullptr);
  // A file another program rewrites in place while it is read would give a mix of old and new
  // bytes: its size, time and identity are compared before and after, and a file that keeps
  // changing is refused. (Our own saves replace the file whole and are never seen half done.)
  FileStamp stamp;
  RecordBuffer bytes;
  char memoKind = 0;
  std::string memo;
  for (int attempt = 0;; ++attempt) {
    stamp = stampOf(io, path);
    if (!stamp.info.exists) throw Error::atPath(path, " 不存在");
    refuseOversized(path, stamp.info.size);
    if (!mapped || !mapFile(path, io, stamp.info.size, bytes))
      TableReader::read(path, io, stamp.info.size, bytes, memo, memoKind);
    if (io.info(path) == stamp.info) break;
    if (attempt == 2)
      throw Error::atPath(path, " 在读取时正被其他程序改动，请稍后再试", Error::Kind::Busy);
  }
  Table t;
  try {
    t = TableReader::parse(std::move(bytes), memo, path, memoKind, nullptr, workers, build);
  } catch (const Error& e) {
    if (memoKind == 0 && std::string_view(e.what()).find("备注") != std::string_view::npos)
      throw Error::atPath(memoPathFor(path), " 不存在");
    throw;
  }
  if (t.structure_.hasMemo() && memoKind == 0) {
    // A memo field without its memo file: readable only if no record points into it.
    for (std::size_t r = 0; r < t.count_; ++r)
      for (int f = 0; f < t.structure_.fieldCount(); ++f)
        if (t.structure_.field(f).type == 'M' && !t.isBlank(r, f) &&
            t.pendingMemos_.find(t.memoKey(r, f)) == t.pendingMemos_.end())
          throw Error::atPath(memoPathFor(path), " 不存在");
  }
  t.path_ = path;
  t.io_ = &io;
  t.lock_ = std::move(lock);
  t.stamp_ = stamp;
  return t;
}

}  // namespace velm::dbf
