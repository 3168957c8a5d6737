// Saving: a new file beside the old, flushed and renamed over it; a table with a memo keeps
// its two files consistent through the commit protocol (dbf/commit.h).
#include <algorithm>
#include <charconv>
#include <cstring>
#include <ctime>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/bytes.h"
#include "core/dbf/commit.h"
#include "core/dbf/group_commit.h"
#include "core/dbf/memo_format.h"
#include "core/dbf/table.h"
#include "core/dbf/write_set.h"

namespace velm::dbf {

using namespace detail;

namespace {

// Dead memo bytes past which, once they outweigh the live ones, a save rewrites the memo file.
constexpr std::uint64_t kDeadMemoRewrite = 64 * 1024;

// A failure on the hidden lock file is told as one on its table, the file the user knows.
Error namingTable(const Error& e, const fs::path& lock, const fs::path& table) {
  return e.hasPath() && e.path() == lock ? e.naming(table) : e;
}

}  // namespace

void refuseOversizedSave(const fs::path& table, std::uint64_t bytes) {
  if (bytes > kMaxTableFileBytes)
    throw Error::atPath(table, " 保存后将大于 2 GB，超出 dBASE 表的大小上限，没有保存");
}

std::uint64_t Table::liveMemoBytes(std::uint64_t& pending) const {
  pending = 0;
  std::uint64_t live = kFptHeader;
  const std::uint64_t bs = memoBlockSize_ ? memoBlockSize_ : kFptBlock;
  auto blocks = [&](std::uint64_t bytes) { return (8 + bytes + bs - 1) / bs * bs; };
  for (std::size_t r = 0; r < count_; ++r)
    for (int f = 0; f < structure_.fieldCount(); ++f) {
      if (structure_.field(f).type != 'M') continue;
      auto it = pendingMemos_.find(memoKey(r, f));
      if (it != pendingMemos_.end()) {
        if (!it->second.empty()) pending += blocks(it->second.size());
        continue;
      }
      std::uint32_t block = 0;
      if (!parseBlockText(raw(r, f), block) || block == 0) continue;
      const std::uint64_t at = static_cast<std::uint64_t>(block) * bs;
      if (at + 8 > memoData_.size()) continue;
      live += blocks(be32(reinterpret_cast<const unsigned char*>(memoData_.data() + at + 4)));
    }
  return live + pending;
}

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

// The change count lives in the table's lock file, written only under the lock: it tells a
// new file from an old one where modification times are coarse (removable media).
Table::FileStamp Table::stampOf(Io& io, const fs::path& path) {
  FileStamp st;
  st.info = io.info(path);
  const fs::path lock = TableLock::lockFileFor(path);
  try {
    if (io.exists(lock)) {
      std::string text = io.readPrefix(lock, 32);
      std::from_chars(text.data(), text.data() + text.size(), st.changes);
    }
  } catch (const Error& e) {
    throw namingTable(e, lock, path);
  }
  return st;
}

void Table::bumpChangeCount(const fs::path& path) {
  const fs::path lock = TableLock::lockFileFor(path);
  std::uint64_t n = stampOf(*io_, path).changes + 1;
  std::string text = std::to_string(n);
  text.resize(20, ' ');
  try {
    io_->openForUpdate(lock)->writeAt(0, text);
  } catch (const Error& e) {
    throw namingTable(e, lock, path);
  }
}

bool Table::fileUnchanged() const {
  if (path_.empty() || !io_) return false;
  return stampOf(*io_, path_) == stamp_;
}

void Table::saveIfUnchanged(std::uint64_t* records) {
  if (path_.empty()) throw Error("数据表没有文件名");
  saveImpl(path_, true, records);
}

namespace {

std::uint64_t printOf(std::string_view records) {
  Fingerprint print;
  print.add(records);
  return print.value();
}

// The fingerprint of a table file's records: from its header length on, as many as its header
// counts (fewer when the file is cut short), read through one small buffer.
std::uint64_t storedPrint(Io& io, const fs::path& path) {
  std::string head = io.readPrefix(path, 32);
  if (head.size() < 32) return printOf(head);
  const auto* h = reinterpret_cast<const unsigned char*>(head.data());
  std::uint64_t at = le16(h + 8), left = std::uint64_t{le32(h + 4)} * le16(h + 10);
  Fingerprint print;
  std::string buf(std::size_t{1} << 20, '\0');
  while (left > 0) {
    const std::size_t n = io.readAt(
        path, at, buf.data(), static_cast<std::size_t>(std::min<std::uint64_t>(left, buf.size())));
    if (n == 0) break;
    print.add(std::string_view(buf.data(), n));
    at += n;
    left -= n;
  }
  return print.value();
}

}  // namespace

std::uint64_t Table::storedRecordsPrint() const {
  if (path_.empty()) return 0;
  return storedPrint(io_ ? *io_ : systemIo(), path_);
}

std::uint64_t Table::recordsPrint() const {
  return printOf(
      {data_.data() + dataOffset_, count_ * static_cast<std::size_t>(structure_.recordLength())});
}

void Table::save() {
  if (path_.empty()) throw Error("数据表没有文件名");
  saveImpl(path_);
}

void Table::save(const fs::path& path) { saveImpl(path); }

void Table::save(const fs::path& path, Io& io) {
  Io* const own = io_;
  io_ = &io;
  try {
    saveImpl(path);
  } catch (...) {
    io_ = own;
    throw;
  }
  io_ = own;
}

void Table::saveImpl(const fs::path& path, bool onlyIfUnchanged, std::uint64_t* records) {
  if (!io_) io_ = &systemIo();
  // Hold the lock while writing, unless this table already holds it.
  std::unique_ptr<TableLock> temp;
  if (!lock_ || path != path_) temp = std::make_unique<TableLock>(path, *io_);
  finishCommit(*io_, path);
  if (onlyIfUnchanged &&
      (stampOf(*io_, path) != stamp_ || (records && storedPrint(*io_, path) != *records)))
    throw Error::atPath(path, " 在打开以后已被其他程序修改，这次保存没有进行，请重新打开后再改",
                        Error::Kind::Busy);
  // From here, under the lock, the file is this table's whether or not the save gets through
  // (the old one, or the new one when the fault came after its rename).
  // The records' fingerprint follows: those in memory once saved, else those of the file.
  struct Restamp {
    Table& t;
    const fs::path& path;
    std::uint64_t* records;
    bool saved = false;
    ~Restamp() {
      if (t.path_ != path) return;
      try {
        t.stamp_ = stampOf(*t.io_, path);
        if (records) *records = saved ? t.recordsPrint() : storedPrint(*t.io_, path);
      } catch (const Error&) {
      }
    }
  } restamp{*this, path, onlyIfUnchanged ? records : nullptr};
  refuseOversizedSave(path, fileBytes());
  if (structure_.hasMemo() && memoData_.size() > kMaxTableFileBytes / 2) {
    // Only a large memo file is worth the walk over its blocks: appended blocks go at its end.
    std::uint64_t pending = 0;
    liveMemoBytes(pending);
    refuseOversizedSave(path, memoData_.size() + pending);
  }
  bumpChangeCount(path);
  if (!structure_.hasMemo()) {
    fs::path tmp = withSuffix(path, ".tmp");
    std::string_view records(data_.data() + dataOffset_,
                             count_ * static_cast<std::size_t>(structure_.recordLength()));
    try {
      writeFile(*io_, tmp, {headerBytes(0x03), records, "\x1A"});
      io_->rename(tmp, path);
    } catch (...) {
      try {
        io_->remove(tmp);
      } catch (...) {
      }
      throw;
    }
    io_->syncDir(path.parent_path());
  } else {
    std::string entry = findEntry(*io_, path.parent_path(), path.stem().string() + ".fpt");
    fs::path memoPath = entry.empty() ? memoPathFor(path) : path.parent_path() / entry;
    bool append = memoAppendable_ && path == path_ && !entry.empty() &&
                  io_->info(memoPath).size == memoData_.size();
    // A memo file that appended saves have left mostly dead is rewritten instead.
    if (append) {
      std::uint64_t added = 0;
      const std::uint64_t live = liveMemoBytes(added);
      const std::uint64_t size = memoData_.size() + added;
      const std::uint64_t dead = size > live ? size - live : 0;
      if (dead > live && dead >= kDeadMemoRewrite) append = false;
    }
    if (append)
      saveAppendMemo(path, memoPath);
    else
      saveRewrite(path, memoPath);
  }
  path_ = path;
  restamp.saved = true;
}

void Table::saveGroup(const std::vector<Table*>& tables) {
  if (tables.empty()) return;
  Io& io = tables.front()->io_ ? *tables.front()->io_ : systemIo();
  // The marker beside the tables when they share a folder, else in the folder above them.
  fs::path dir = tables.front()->path_.parent_path();
  for (const Table* t : tables)
    if (t->path_.parent_path() != dir) {
      dir = dir.parent_path();
      break;
    }
  WriteSet set(io, dir);
  for (Table* t : tables) set.keep(*t);
  set.commit();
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
    try {
      io_->remove(tmp);
    } catch (...) {
    }
    throw;
  }
  io_->syncDir(path.parent_path());
}

Table::MemoRewrite Table::memoRewrite() const {
  const std::size_t rl = static_cast<std::size_t>(structure_.recordLength());
  MemoRewrite m;
  m.records.assign(data_.data() + dataOffset_, count_ * rl);
  std::uint32_t next = static_cast<std::uint32_t>(kFptHeader / kFptBlock);
  std::string blocks;
  for (std::size_t r = 0; r < count_; ++r)
    for (int f = 0; f < structure_.fieldCount(); ++f) {
      if (structure_.field(f).type != 'M') continue;
      std::string v = this->memo(r, f);
      std::uint32_t block = v.empty() ? 0 : fptAppend(blocks, next, kFptBlock, v);
      std::memcpy(m.records.data() + r * rl + structure_.field(f).offset, blockText(block).data(),
                  10);
    }
  m.memo = fptHeader(next, kFptBlock) + blocks;
  return m;
}

void Table::adoptMemoRewrite(MemoRewrite&& m) {
  data_ = std::move(m.records);
  dataOffset_ = 0;
  dropIndexes(true);  // only memo pointers changed
  memoData_ = std::move(m.memo);
  memoBlockSize_ = kFptBlock;
  memoAppendable_ = true;
  pendingMemos_.clear();
  touch();
}

// Writes a new table file and a new memo file beside the old ones, commits both renames
// through a marker file, and finishes the renames.
void Table::saveRewrite(const fs::path& path, const fs::path& memoPath) {
  MemoRewrite m = memoRewrite();
  fs::path tmpTable = withSuffix(path, ".tmp"), tmpMemo = withSuffix(memoPath, ".tmp");
  fs::path marker = markerPath(path), tmpMarker = withSuffix(marker, ".tmp");
  const std::string header = headerBytes(0xF5);
  std::string tableBytes = header + m.records + "\x1A";
  std::vector<CommitStep> steps{{tmpMemo, memoPath, m.memo}, {tmpTable, path, tableBytes}};
  // A dBASE III memo file the table had is replaced by the FoxPro one: removed once committed.
  std::string dbt = findEntry(*io_, path.parent_path(), path.stem().string() + ".dbt");
  if (!dbt.empty()) steps.push_back({{}, path.parent_path() / dbt, {}});
  try {
    writeFile(*io_, tmpMemo, {m.memo});
    writeFile(*io_, tmpTable, {tableBytes});
    writeFile(*io_, tmpMarker, {markerText(steps)});
    io_->rename(tmpMarker, marker);
  } catch (...) {
    for (const fs::path& p : {tmpTable, tmpMemo, tmpMarker}) try {
        io_->remove(p);
      } catch (...) {
      }
    throw;
  }
  // Committed: from here the new files are the table, even if a rename below fails (the next
  // open finishes it).
  adoptMemoRewrite(std::move(m));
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
