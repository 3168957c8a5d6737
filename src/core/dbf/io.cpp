#include "core/dbf/io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "core/base/error.h"
#include "core/base/jobs.h"

namespace velm::dbf {
namespace {

[[noreturn]] void fail(const char* what, const fs::path& p) {
  throw Error::atPath(p, "：" + systemErrorText(errno), Error::Kind::Io, std::string(what) + " ");
}

// Opens a file only when it is a regular file: without blocking, so that a named pipe or a
// device in its place is refused instead of waiting for a writer that never comes.
int openRegular(const fs::path& p, int flags, const char* what, mode_t mode = 0) {
  int fd = ::open(p.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) fail(what, p);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    errno = err;
    fail(what, p);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw Error::atPath(p,
                        S_ISDIR(st.st_mode) ? " 是文件夹，不是文件" : " 不是普通的文件，不能使用",
                        Error::Kind::Io);
  }
  // Back to blocking reads and writes (a regular file never waits, but the flag stays tidy).
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

class PosixFileLock : public FileLock {
 public:
  explicit PosixFileLock(int fd) : fd_(fd) {}
  ~PosixFileLock() override { ::close(fd_); }

 private:
  int fd_;
};

class PosixOutFile : public OutFile {
 public:
  PosixOutFile(int fd, fs::path p) : fd_(fd), path_(std::move(p)) {
    struct stat st {};
    if (::fstat(fd_, &st) == 0) size_ = static_cast<std::uint64_t>(st.st_size);
  }
  ~PosixOutFile() override { ::close(fd_); }
  void write(std::string_view bytes) override { writeAt(size_, bytes); }
  void writeAt(std::uint64_t offset, std::string_view bytes) override {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    off_t at = static_cast<off_t>(offset);
    while (left > 0) {
      ssize_t n = ::pwrite(fd_, p, left, at);
      if (n < 0) {
        if (errno == EINTR) continue;
        fail("无法写入文件", path_);
      }
      p += n;
      left -= static_cast<std::size_t>(n);
      at += n;
    }
    if (offset + bytes.size() > size_) size_ = offset + bytes.size();
  }
  void flush() override {
    if (::fsync(fd_) != 0) fail("无法写入文件", path_);
  }
  void startFlush() override {
#ifdef __linux__
    ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
  }
  std::uint64_t size() const override { return size_; }

 private:
  int fd_;
  fs::path path_;
  std::uint64_t size_ = 0;
};

// Files removed on one helper thread, in the order handed over. Unlinking a large file frees
// its blocks and cached pages inside the call; here that happens beside the program's work.
// The process waits for the rest when it exits; a crash leaves them to their tables' clean-up.
class LaterRemovals {
 public:
  ~LaterRemovals() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    if (worker_.joinable()) worker_.join();
  }
  void add(const fs::path& p) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
    queue_.push_back(p);
    wake_.notify_one();
  }

 private:
  void run() {
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
      wake_.wait(hold, [this] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) return;
      const fs::path p = std::move(queue_.front());
      queue_.pop_front();
      hold.unlock();
      ::unlink(p.c_str());  // gone already, or not removable: its table's clean-up tries again
      hold.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<fs::path> queue_;
  bool stop_ = false;
  std::thread worker_;
};

LaterRemovals& laterRemovals() {
  static LaterRemovals removals;
  return removals;
}

class PosixIo : public Io {
 public:
  bool exists(const fs::path& p) override {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0;
  }
  std::string readAll(const fs::path& p) override {
    int fd = openRegular(p, O_RDONLY, "无法打开文件");
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      ::close(fd);
      fail("无法读取文件", p);
    }
    std::string out;
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < out.size()) {
      ssize_t n = ::read(fd, out.data() + got, out.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ::close(fd);
        fail("无法读取文件", p);
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    ::close(fd);
    return out;
  }
  std::string readPrefix(const fs::path& p, std::size_t n) override {
    std::string out(n, '\0');
    out.resize(readInto(p, out.data(), n));
    return out;
  }
  std::size_t readInto(const fs::path& p, char* dst, std::size_t n) override {
    return readAt(p, 0, dst, n);
  }
  std::size_t readAt(const fs::path& p, std::uint64_t offset, char* dst, std::size_t n) override {
    int fd = openRegular(p, O_RDONLY, "无法打开文件");
    std::size_t got = 0;
    while (got < n) {
      ssize_t r = ::pread(fd, dst + got, n - got, static_cast<off_t>(offset + got));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) {
        int err = errno;
        ::close(fd);
        errno = err;
        fail("无法读取文件", p);
      }
      if (r == 0) break;
      got += static_cast<std::size_t>(r);
    }
    ::close(fd);
    return got;
  }
  std::unique_ptr<OutFile> create(const fs::path& p) override {
    int fd = openRegular(p, O_WRONLY | O_CREAT | O_TRUNC, "无法创建文件", 0644);
    return std::make_unique<PosixOutFile>(fd, p);
  }
  std::unique_ptr<OutFile> openForUpdate(const fs::path& p) override {
    int fd = openRegular(p, O_WRONLY, "无法打开文件");
    return std::make_unique<PosixOutFile>(fd, p);
  }
  void rename(const fs::path& from, const fs::path& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) fail("无法改名文件", from);
  }
  void remove(const fs::path& p) override {
    if (::unlink(p.c_str()) != 0 && errno != ENOENT) fail("无法删除文件", p);
  }
  bool link(const fs::path& from, const fs::path& to) override {
    if (::link(from.c_str(), to.c_str()) == 0) return true;
    // A name left by an interrupted save goes first.
    return errno == EEXIST && ::unlink(to.c_str()) == 0 && ::link(from.c_str(), to.c_str()) == 0;
  }
  void flushAll(const std::vector<OutFile*>& files) override {
    // Each flush mostly waits for the disk, which takes a few at once: up to eight threads, the
    // first error rethrown.
    runJobs(files.size(), std::min<std::size_t>(files.size(), 8),
            [&](std::size_t i) { files[i]->flush(); });
  }
  void removeLater(const fs::path& p) override { laterRemovals().add(p); }
  void syncDir(const fs::path& dir) override {
    const fs::path d = dir.empty() ? fs::path(".") : dir;
    int fd = ::open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail("无法写入文件夹", d);
    // File systems that cannot flush a folder say so with EINVAL; their renames are as durable
    // as they get.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) {
      int err = errno;
      ::close(fd);
      errno = err;
      fail("无法写入文件夹", d);
    }
    ::close(fd);
  }
  std::vector<std::string> list(const fs::path& dir) override {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end;
         it.increment(ec))
      out.push_back(it->path().filename().string());
    return out;
  }
  std::unique_ptr<FileLock> tryLock(const fs::path& lockFile, std::string& whyNot) override {
    whyNot.clear();
    // A lock file may be removed by its holder (see removeOwnLockFiles): the lock counts only
    // when the name still leads to the file locked, else the new file is taken.
    for (int attempt = 0; attempt < 100; ++attempt) {
      int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
      if (fd < 0) {
        whyNot = systemErrorText(errno);
        return nullptr;
      }
      while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        int err = errno;
        ::close(fd);
        if (err != EWOULDBLOCK) whyNot = systemErrorText(err);
        return nullptr;
      }
      struct stat held {
      }, named{};
      if (::fstat(fd, &held) == 0 && ::stat(lockFile.c_str(), &named) == 0 &&
          held.st_ino == named.st_ino && held.st_dev == named.st_dev)
        return std::make_unique<PosixFileLock>(fd);
      ::close(fd);
    }
    return nullptr;  // the file keeps being replaced: as good as held by another
  }
  FileInfo info(const fs::path& p) override {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return {};
      fail("无法读取文件", p);
    }
    return {true, static_cast<std::uint64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            static_cast<std::uint64_t>(st.st_ino)};
  }
};

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::string systemErrorText(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return "文件或文件夹不存在";
    case EACCES:
    case EPERM:
      return "没有访问权限";
    case ENOSPC:
    case EDQUOT:
      return "磁盘已满";
    case EFBIG:
      return "文件太大";
    case EROFS:
      return "磁盘只读，不能写入";
    case EEXIST:
      return "文件已存在";
    case EISDIR:
      return "这是一个文件夹";
    case EIO:
      return "磁盘读写错误";
    case EMFILE:
    case ENFILE:
      return "打开的文件过多";
    case ENAMETOOLONG:
      return "文件名太长";
    case EBUSY:
    case ETXTBSY:
      return "文件正被使用";
    case ENXIO:
      return "不是普通的文件";
    default:
      return "系统错误 " + std::to_string(err) + "（" + std::strerror(err) + "）";
  }
}

Io& systemIo() {
  static PosixIo io;
  return io;
}

std::string findEntry(Io& io, const fs::path& dir, std::string_view name) {
  if (io.exists(dir / std::string(name))) return std::string(name);
  for (const std::string& e : io.list(dir))
    if (sameIgnoringCase(e, name)) return e;
  return {};
}

}  // namespace velm::dbf
