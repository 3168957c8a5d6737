#pragma once
// Every file access of the table engine goes through this interface, so tests can make any
// read, write, flush or rename fail and check that nothing was lost.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velm::dbf {

namespace fs = std::filesystem;

class OutFile {
 public:
  virtual ~OutFile() = default;
  virtual void write(std::string_view bytes) = 0;
  // Write at an absolute offset (memo header updates).
  virtual void writeAt(std::uint64_t offset, std::string_view bytes) = 0;
  // Flush to stable storage.
  virtual void flush() = 0;
  // Starts writing what was written so far to the disk without waiting for it, so that a
  // flush() later waits less. Never fails: flush() reports what went wrong.
  virtual void startFlush() {}
  virtual std::uint64_t size() const = 0;
};

// An advisory lock held on a file until destroyed.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

struct FileInfo {
  bool exists = false;
  std::uint64_t size = 0;
  std::int64_t mtimeNs = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileInfo&) const = default;
};

class Io {
 public:
  virtual ~Io() = default;
  virtual bool exists(const fs::path& p) = 0;
  virtual std::string readAll(const fs::path& p) = 0;
  // The first n bytes (fewer when the file is shorter).
  virtual std::string readPrefix(const fs::path& p, std::size_t n) {
    return readAll(p).substr(0, n);
  }
  // Reads the first n bytes (fewer when the file is shorter) into dst and returns how many it
  // read: a table's records go straight into their buffer, which is not filled first.
  virtual std::size_t readInto(const fs::path& p, char* dst, std::size_t n) {
    const std::string bytes = readPrefix(p, n);
    std::copy(bytes.begin(), bytes.end(), dst);
    return bytes.size();
  }
  // Reads up to n bytes from `offset` into dst and returns how many it read (fewer at the end of
  // the file): a table streamed through one reused buffer.
  virtual std::size_t readAt(const fs::path& p, std::uint64_t offset, char* dst, std::size_t n) {
    const std::string bytes = readPrefix(p, static_cast<std::size_t>(offset) + n);
    if (bytes.size() <= offset) return 0;
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.end(), dst);
    return bytes.size() - static_cast<std::size_t>(offset);
  }
  // Create or truncate.
  virtual std::unique_ptr<OutFile> create(const fs::path& p) = 0;
  // Open an existing file for appending and in-place header writes.
  virtual std::unique_ptr<OutFile> openForUpdate(const fs::path& p) = 0;
  virtual void rename(const fs::path& from, const fs::path& to) = 0;
  // Gives the file at `from` the second name `to` (an existing `to` is replaced), so that a
  // rename over `from` frees nothing: the old bytes stay under `to` until it is removed, off the
  // caller's path. False where the file system keeps one name a file (the caller renames over).
  virtual bool link(const fs::path& /*from*/, const fs::path& /*to*/) { return false; }
  virtual void remove(const fs::path& p) = 0;
  // Removes a file nothing needs any more (a replaced table's old version) where it costs the
  // caller least: the real file system removes it on a helper thread, which the process waits
  // for before it exits, so freeing a large file's space stays off the caller's path. A file
  // that cannot be removed stays for the next clean-up of its table.
  virtual void removeLater(const fs::path& p) {
    try {
      remove(p);
    } catch (...) {
    }
  }
  // Flushes files to stable storage, as flush() on each in turn would; the real file system
  // flushes them side by side, so a group of small files waits for about one flush.
  virtual void flushAll(const std::vector<OutFile*>& files) {
    for (OutFile* f : files) f->flush();
  }
  // Flush a directory so renames in it are durable.
  virtual void syncDir(const fs::path& dir) = 0;
  // Names of the entries of a folder (empty when it does not exist).
  virtual std::vector<std::string> list(const fs::path& dir) = 0;
  // Takes the exclusive advisory lock of `lockFile` (created when missing) without waiting.
  // Returns null when it cannot be taken: `whyNot` is then empty when another holder has it,
  // else the reason (the lock file cannot be made).
  virtual std::unique_ptr<FileLock> tryLock(const fs::path& lockFile, std::string& whyNot) = 0;
  // Size, modification time and identity of a file, without reading it.
  virtual FileInfo info(const fs::path& p) = 0;
};

// A system error number as a short Chinese text for messages ("磁盘已满").
std::string systemErrorText(int err);

// The real file system.
Io& systemIo();

// The existing entry of `dir` whose name equals `name` without regard to ASCII letter case
// (an exact match first); empty when there is none.
std::string findEntry(Io& io, const fs::path& dir, std::string_view name);

}  // namespace velm::dbf
