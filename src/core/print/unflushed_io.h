#pragma once
// A file interface that passes every call on to another but never flushes: for the print work
// tables, which are rebuilt before every print, so a crash loses nothing kept and waiting for
// the disk buys nothing. Renames stay atomic, so a reader sees the old table or the new one.
#include "core/dbf/io.h"

namespace velm::print {

class UnflushedIo : public dbf::Io {
 public:
  explicit UnflushedIo(dbf::Io& to) : to_(to) {}

  bool exists(const dbf::fs::path& p) override { return to_.exists(p); }
  std::string readAll(const dbf::fs::path& p) override { return to_.readAll(p); }
  std::string readPrefix(const dbf::fs::path& p, std::size_t n) override {
    return to_.readPrefix(p, n);
  }
  std::size_t readInto(const dbf::fs::path& p, char* dst, std::size_t n) override {
    return to_.readInto(p, dst, n);
  }
  std::size_t readAt(const dbf::fs::path& p, std::uint64_t offset, char* dst,
                     std::size_t n) override {
    return to_.readAt(p, offset, dst, n);
  }
  std::unique_ptr<dbf::OutFile> create(const dbf::fs::path& p) override;
  std::unique_ptr<dbf::OutFile> openForUpdate(const dbf::fs::path& p) override;
  void rename(const dbf::fs::path& from, const dbf::fs::path& to) override { to_.rename(from, to); }
  void remove(const dbf::fs::path& p) override { to_.remove(p); }
  void removeLater(const dbf::fs::path& p) override { to_.removeLater(p); }
  void syncDir(const dbf::fs::path&) override {}
  std::vector<std::string> list(const dbf::fs::path& dir) override { return to_.list(dir); }
  std::unique_ptr<dbf::FileLock> tryLock(const dbf::fs::path& lockFile,
                                         std::string& whyNot) override {
    return to_.tryLock(lockFile, whyNot);
  }
  dbf::FileInfo info(const dbf::fs::path& p) override { return to_.info(p); }

 private:
  dbf::Io& to_;
};

}  // namespace velm::print
