#include "dbf/io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/error.h"

namespace velm::dbf {
namespace {

[[noreturn]] void fail(const char* what, const fs::path& p) {
  throw Error(std::string(what) + " " + p.string() + ": " + std::strerror(errno));
}

class PosixOutFile : public OutFile {
 public:
  PosixOutFile(int fd, fs::path p) : fd_(fd), path_(std::move(p)) {
    struct stat st{};
    if (::fstat(fd_, &st) == 0) size_ = static_cast<std::uint64_t>(st.st_size);
  }
  ~PosixOutFile() override { ::close(fd_); }
  void write(std::string_view bytes) override {
    writeAt(size_, bytes);
  }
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
  std::uint64_t size() const override { return size_; }

 private:
  int fd_;
  fs::path path_;
  std::uint64_t size_ = 0;
};

class PosixIo : public Io {
 public:
  bool exists(const fs::path& p) override {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0;
  }
  std::string readAll(const fs::path& p) override {
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("无法打开文件", p);
    struct stat st{};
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
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("无法打开文件", p);
    std::string out(n, '\0');
    std::size_t got = 0;
    while (got < n) {
      ssize_t r = ::read(fd, out.data() + got, n - got);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += static_cast<std::size_t>(r);
    }
    ::close(fd);
    out.resize(got);
    return out;
  }
  std::unique_ptr<OutFile> create(const fs::path& p) override {
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("无法创建文件", p);
    return std::make_unique<PosixOutFile>(fd, p);
  }
  std::unique_ptr<OutFile> openForUpdate(const fs::path& p) override {
    int fd = ::open(p.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) fail("无法打开文件", p);
    return std::make_unique<PosixOutFile>(fd, p);
  }
  void rename(const fs::path& from, const fs::path& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) fail("无法改名文件", from);
  }
  void remove(const fs::path& p) override {
    if (::unlink(p.c_str()) != 0 && errno != ENOENT) fail("无法删除文件", p);
  }
  void syncDir(const fs::path& dir) override {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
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
