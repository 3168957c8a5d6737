#include "core/dbf/write_set.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <optional>
#include <string_view>

#include "core/base/error.h"
#include "core/dbf/bytes.h"
#include "core/dbf/commit.h"
#include "core/dbf/group_commit.h"
#include "core/dbf/record_buffer.h"
#include "core/dbf/table.h"

namespace velm::dbf {

using namespace detail;

namespace {

// From this size on, a new file's fingerprint is taken beside its write: below, the thread
// costs more than it saves.
constexpr std::uint64_t kPrintBesideFrom = std::uint64_t{1} << 20;
// From this size on, a new file is flushed as soon as it is written, while its writer goes on
// with the next table; smaller ones, whose flush is mostly waiting for the disk, are flushed
// together with the marker at the commit, their bytes sent on to the disk as they are written.
constexpr std::uint64_t kFlushAtOnceFrom = std::uint64_t{1} << 20;
// A file being written is sent on to the disk each time this many more bytes are written.
constexpr std::uint64_t kSendEvery = std::uint64_t{1} << 20;
// At most this many new files wait for their flush (each holds a file open).
constexpr std::size_t kMostUnflushed = 64;

// A new file of the group, written beside `to` as "<to>.tmp" (`out` while it waits for its
// flush); or, with `remove`, a file that goes once the group is committed.
struct NewFile {
  fs::path to;
  bool remove = false;
  std::uint64_t size = 0, print = 0;
  std::unique_ptr<OutFile> out;
};

}  // namespace

struct WriteSet::Entry {
  fs::path path;
  Order order = Order::InTurn;
  std::unique_ptr<TableLock> lock;
  std::vector<NewFile> files;  // memo file first
  Table* kept = nullptr;
  std::optional<Table::MemoRewrite> memo;  // a kept table's memo state after the commit

  void dropTemps(Io& io) {
    for (NewFile& f : files)
      if (!f.remove) try {
          f.out.reset();
          io.remove(withSuffix(f.to, ".tmp"));
        } catch (...) {
        }
    files.clear();
  }
};

namespace {

// A file's bytes in parts laid end to end.
using Parts = std::vector<std::string_view>;

// Writes the parts beside `to` as "<to>.tmp"; returns its step, with the file still open when
// its flush waits for the commit.
NewFile writeBeside(Io& io, const fs::path& to, const Parts& parts) {
  NewFile f;
  f.to = to;
  for (std::string_view s : parts) f.size += s.size();
  auto fingerprint = [&parts] {
    Fingerprint print;
    for (std::string_view s : parts) print.add(s);
    return print.value();
  };
  // A large file's fingerprint is taken on a helper thread while its bytes are written.
  std::future<std::uint64_t> print;
  if (f.size >= kPrintBesideFrom) print = std::async(std::launch::async, fingerprint);
  const fs::path tmp = withSuffix(to, ".tmp");
  try {
    f.out = io.create(tmp);
    // A large file's bytes are sent on to the disk every MiB as they are written: its flush
    // then waits for the last of them only.
    std::uint64_t unsent = 0;
    for (std::string_view s : parts)
      while (!s.empty()) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(s.size(), kSendEvery - unsent));
        f.out->write(s.substr(0, n));
        s.remove_prefix(n);
        if ((unsent += n) == kSendEvery) {
          f.out->startFlush();
          unsent = 0;
        }
      }
    if (f.size >= kFlushAtOnceFrom) {
      f.out->flush();
      f.out.reset();
    } else {
      f.out->startFlush();  // its bytes go to the disk while the run goes on: the flush waits less
    }
  } catch (const Error& e) {
    // The user knows the table, not its new version beside it.
    if (e.hasPath() && e.path() == tmp) throw e.naming(to);
    throw;
  }
  f.print = print.valid() ? print.get() : fingerprint();
  return f;
}

// Whether the first n bytes of a file, at `old`, are those of the parts laid end to end, bytes
// 1 to 3 (the date of last update) aside.
bool sameStart(const char* old, std::size_t n, const Parts& parts) {
  std::size_t at = 0;
  for (std::string_view s : parts) {
    if (at >= n) break;
    const std::size_t end = std::min(n, at + s.size());
    auto differ = [&](std::size_t from, std::size_t to) {  // file positions inside the part
      return from < to && std::memcmp(old + from, s.data() + (from - at), to - from) != 0;
    };
    if (differ(at, std::min(end, std::max<std::size_t>(at, 1))) ||
        differ(std::max<std::size_t>(at, 4), end))
      return false;
    at += s.size();
  }
  return true;
}

// Whether the file at `p` holds these bytes, the date of its last update aside. Its start is
// read first, which tells most changed tables apart without reading them whole.
bool holds(Io& io, const fs::path& p, const Parts& parts) {
  std::uint64_t total = 0;
  for (std::string_view s : parts) total += s.size();
  if (!io.exists(p) || io.info(p).size != total) return false;
  RecordBuffer old;  // not filled before it is read into
  for (const std::size_t n :
       {std::min<std::size_t>(total, std::size_t{64} << 10), static_cast<std::size_t>(total)}) {
    old.resizeForOverwrite(n);
    if (io.readInto(p, old.data(), n) != n || !sameStart(old.data(), n, parts)) return false;
    if (n == total) break;
  }
  return io.info(p).size == total;  // and it did not grow meanwhile
}

}  // namespace

void WriteSet::finishPending(Io& io, const fs::path& markerDir) {
  finishGroupCommitIn(io, markerDir);
}

WriteSet::WriteSet(Io& io, fs::path markerDir, fs::path asideDir)
    : io_(io), markerDir_(std::move(markerDir)), asideDir_(std::move(asideDir)) {}

fs::path WriteSet::asideDir() const {
  return !asideDir_.empty() && io_.exists(asideDir_) ? asideDir_ : fs::path();
}

WriteSet::~WriteSet() { drop(); }

void WriteSet::drop() {
  retire_ = nullptr;
  broken_ = nullptr;
  for (auto& e : entries_) {
    e->dropTemps(io_);
    if (e->kept) try {
        e->kept->stamp_ = Table::stampOf(io_, e->path);
      } catch (const Error&) {
      }
  }
  entries_.clear();
}

void WriteSet::add(Table&& table, Order order) {
  Table t = std::move(table);
  write(t, order, false);
}

void WriteSet::add(Table&& table, const fs::path& path, Order order) {
  Table t = std::move(table);
  if (t.path_ != path) {
    t.lock_.reset();  // the lock of another file
    t.path_ = path;
  }
  write(t, order, false);
}

void WriteSet::add(std::vector<Table>&& parts, const fs::path& path, Order order) {
  std::vector<Table> held = std::move(parts);
  Table& t = held.front();
  if (t.path_ != path) {
    t.lock_.reset();  // the lock of another file
    t.path_ = path;
  }
  write(t, order, false, {held.begin() + 1, held.end()});
}

void WriteSet::keep(Table& table, Order order) { write(table, order, true); }

void WriteSet::write(Table& t, Order order, bool kept, std::span<const Table> more) {
  if (t.path_.empty()) throw Error("数据表没有文件名");
  failed_.clear();
  std::size_t unflushed = 0;
  for (const auto& other : entries_)
    for (const NewFile& f : other->files) unflushed += f.out != nullptr;
  if (unflushed >= kMostUnflushed) flushWaiting(nullptr);
  auto e = std::make_unique<Entry>();
  e->path = t.path_;
  e->order = order;
  // A table handed over again: its earlier version goes, its lock stays.
  for (auto it = entries_.begin(); it != entries_.end(); ++it)
    if ((*it)->path == e->path) {
      (*it)->dropTemps(io_);
      e->lock = std::move((*it)->lock);
      entries_.erase(it);
      break;
    }
  if (!e->lock) {
    if (t.lock_ && !kept)
      e->lock = std::move(t.lock_);
    else if (!t.lock_)
      e->lock = std::make_unique<TableLock>(e->path, io_);
  }
  t.io_ = &io_;
  try {
    finishCommit(io_, e->path);
    if (!t.structure_.hasMemo()) {
      std::string header = t.headerBytes(0x03);
      const std::size_t width = static_cast<std::size_t>(t.structure_.recordLength());
      Parts parts{header, std::string_view(t.data_.data() + t.dataOffset_, t.count_ * width)};
      std::size_t count = t.count_;
      for (const Table& p : more) {
        parts.emplace_back(p.data_.data() + p.dataOffset_, p.count_ * width);
        count += p.count_;
      }
      refuseOversizedSave(e->path, header.size() + 1 + static_cast<std::uint64_t>(count) * width);
      putLe32(header.data() + 4, static_cast<std::uint32_t>(count));
      parts.emplace_back("\x1A");
      if (!holds(io_, e->path, parts)) {
        t.bumpChangeCount(e->path);
        e->files.push_back(writeBeside(io_, e->path, parts));
      }
    } else {
      const fs::path dir = e->path.parent_path();
      const std::string entry = findEntry(io_, dir, e->path.stem().string() + ".fpt");
      const fs::path memoPath = entry.empty() ? memoPathFor(e->path) : dir / entry;
      refuseOversizedSave(e->path, t.fileBytes());
      Table::MemoRewrite m = t.memoRewrite();
      refuseOversizedSave(e->path, m.memo.size());
      t.bumpChangeCount(e->path);
      e->files.push_back(writeBeside(io_, memoPath, {m.memo}));
      e->files.push_back(writeBeside(io_, e->path, {t.headerBytes(0xF5), m.records, "\x1A"}));
      // A dBASE III memo file the table had is replaced by the FoxPro one.
      const std::string dbt = findEntry(io_, dir, e->path.stem().string() + ".dbt");
      if (!dbt.empty()) {
        NewFile gone;
        gone.to = dir / dbt;
        gone.remove = true;
        e->files.push_back(std::move(gone));
      }
      if (kept) e->memo = std::move(m);
    }
  } catch (...) {
    failed_ = e->path;
    e->dropTemps(io_);
    for (const fs::path& p : staleTemps(io_, e->path)) try {
        io_.remove(p);
      } catch (...) {
      }
    if (kept) try {
        t.stamp_ = Table::stampOf(io_, e->path);
      } catch (const Error&) {
      }
    throw;
  }
  if (kept) e->kept = &t;
  entries_.push_back(std::move(e));
}

void WriteSet::flushWaiting(OutFile* marker) {
  std::vector<OutFile*> outs;
  std::vector<std::pair<const Entry*, NewFile*>> whose;
  for (const auto& e : entries_)
    for (NewFile& f : e->files)
      if (f.out) {
        outs.push_back(f.out.get());
        whose.emplace_back(e.get(), &f);
      }
  if (marker) outs.push_back(marker);
  try {
    if (!outs.empty()) io_.flushAll(outs);
  } catch (const Error& e) {
    Error named = e;
    for (const auto& [entry, f] : whose)
      if (const fs::path tmp = withSuffix(f->to, ".tmp"); e.hasPath() && e.path() == tmp) {
        failed_ = entry->path;
        named = e.naming(f->to);
      }
    // A file whose flush failed can never be trusted again: the group is not committed.
    broken_ = std::make_exception_ptr(named);
    throw named;
  }
  for (const auto& [entry, f] : whose) f->out.reset();
}

// A group of one new file needs no marker: its rename is the commit.
void WriteSet::commitOne(Entry& e) {
  const fs::path to = e.files.front().to;
  try {
    flushWaiting(nullptr);
    replaceFile(io_, withSuffix(to, ".tmp"), to, asideDir());
  } catch (...) {
    drop();
    throw;
  }
  e.files.clear();
  try {
    io_.syncDir(to.parent_path());
  } catch (const Error&) {
    // Renamed: the table is the new one now; a folder that cannot be flushed keeps the old one
    // at worst, never a mix.
  }
  drop();
}

void WriteSet::commit() {
  if (broken_) {
    const std::exception_ptr why = broken_;
    drop();
    std::rethrow_exception(why);
  }
  std::vector<Entry*> order;
  for (Order o : {Order::InTurn, Order::Last})
    for (auto& e : entries_)
      if (e->order == o && !e->files.empty()) order.push_back(e.get());
  if (order.empty()) {
    drop();
    return;
  }
  if (order.size() == 1 && order.front()->files.size() == 1 &&
      !order.front()->files.front().remove && !retire_) {
    commitOne(*order.front());
    return;
  }
  std::vector<fs::path> files;
  for (Entry* e : order)
    for (const NewFile& f : e->files) files.push_back(f.to);
  const fs::path dir = groupMarkerDir(markerDir_, files);
  if (dir.empty()) throw Error("一次保存的数据表不在同一文件夹中，无法一起保存");
  std::vector<GroupStep> steps;
  for (Entry* e : order)
    for (const NewFile& f : e->files)
      steps.push_back({groupRelative(dir, f.to), f.remove, f.size, f.print});
  const fs::path marker = dir / kGroupMarker, tmpMarker = withSuffix(marker, ".tmp");
  CommitInFlight inFlight(marker);
  bool placed = false;
  try {
    // The marker is flushed with the new files that wait for their flush, and put in place
    // once all of them are on the disk.
    std::unique_ptr<OutFile> out = io_.create(tmpMarker);
    out->write(groupMarkerText(steps));
    flushWaiting(out.get());
    out.reset();
    io_.rename(tmpMarker, marker);
    placed = true;
    io_.syncDir(dir);
  } catch (...) {
    // Not committed: the marker goes first, then the new files.
    try {
      io_.remove(placed ? marker : tmpMarker);
    } catch (...) {
    }
    drop();
    throw;
  }
  // Committed: from here the new files are the tables; a rename or folder flush that fails is
  // finished by the next open, which finds the marker still there.
  bool finished = true;
  const fs::path aside = asideDir();
  std::vector<fs::path> folders;
  try {
    for (Entry* e : order)
      for (const NewFile& f : e->files) {
        if (f.remove) continue;
        if (retire_ && io_.exists(f.to)) try {
            retire_(f.to);
          } catch (...) {
          }
        replaceFile(io_, withSuffix(f.to, ".tmp"), f.to, aside);
        if (std::find(folders.begin(), folders.end(), f.to.parent_path()) == folders.end())
          folders.push_back(f.to.parent_path());
      }
    for (const fs::path& d : folders) io_.syncDir(d);
    for (Entry* e : order)
      for (const NewFile& f : e->files)
        if (f.remove && io_.exists(f.to)) io_.remove(f.to);
  } catch (const Error&) {
    finished = false;
  }
  // The marker is renamed out of the way and removed later: removing it here would wait for
  // the system to free its space.
  if (finished) try {
      const fs::path done = aside.empty() ? withSuffix(marker, ".done")
                                          : aside / (std::string(kGroupMarker) + ".done");
      io_.rename(marker, done);
      io_.removeLater(done);
    } catch (const Error&) {
    }
  for (auto& e : entries_) {
    e->files.clear();
    if (e->kept && e->memo) e->kept->adoptMemoRewrite(std::move(*e->memo));
  }
  drop();
}

}  // namespace velm::dbf
