#pragma once
// The real file system with faults made to order, for tests of what a failed or interrupted
// file operation leaves behind: the n-th call of one kind fails (a write first writes half its
// bytes, as a full disk does); in crash mode every changing call after it fails too, so no
// clean-up runs, as when the process dies. Locks can be made to fail as well.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/dbf/io.h"

namespace velm::test {

enum class Op { Create, Write, WriteAt, Flush, Rename, Remove, SyncDir, Link };
inline constexpr Op kOps[] = {Op::Create, Op::Write,  Op::WriteAt, Op::Flush,
                              Op::Rename, Op::Remove, Op::SyncDir, Op::Link};
const char* opName(Op op);

class FaultIo : public dbf::Io {
 public:
  enum class LockFault { None, Busy, CannotCreate };

  // Makes the n-th call (from 1) of kind `op` fail; with `crash`, every changing call after it.
  void arm(Op op, int n, bool crash);
  void disarm();
  bool fired() const { return fired_; }
  // A commit marker was renamed into place before the fault.
  bool committed() const { return committed_; }
  // A file was renamed onto `p` since the last arm().
  bool replaced(const dbf::fs::path& p) const;
  // How the next tryLock calls fail (None: they go to the real file system); a lock file that
  // cannot be made gives `why` as its reason.
  void failLocks(LockFault f, std::string why = "没有访问权限") {
    lockFault_ = f;
    lockWhy_ = std::move(why);
  }
  // Bytes read through this Io so far.
  std::uint64_t bytesRead() const { return bytesRead_; }
  // Calls made of one kind since the last arm() (or since construction).
  int calls(Op op) const { return counts_[static_cast<int>(op)]; }
  // Flushes of each folder since the last arm() (or since construction).
  const std::map<dbf::fs::path, int>& folderFlushes() const { return syncs_; }

  bool exists(const dbf::fs::path& p) override;
  std::string readAll(const dbf::fs::path& p) override;
  std::string readPrefix(const dbf::fs::path& p, std::size_t n) override;
  std::size_t readInto(const dbf::fs::path& p, char* dst, std::size_t n) override;
  std::size_t readAt(const dbf::fs::path& p, std::uint64_t offset, char* dst,
                     std::size_t n) override;
  // Runs after every readInto and readAt (another program changing the file while it is read).
  std::function<void(const dbf::fs::path&)> afterRead;
  std::unique_ptr<dbf::OutFile> create(const dbf::fs::path& p) override;
  std::unique_ptr<dbf::OutFile> openForUpdate(const dbf::fs::path& p) override;
  void rename(const dbf::fs::path& from, const dbf::fs::path& to) override;
  bool link(const dbf::fs::path& from, const dbf::fs::path& to) override;
  void remove(const dbf::fs::path& p) override;
  void syncDir(const dbf::fs::path& dir) override;
  std::vector<std::string> list(const dbf::fs::path& dir) override;
  std::unique_ptr<dbf::FileLock> tryLock(const dbf::fs::path& lockFile,
                                         std::string& whyNot) override;
  dbf::FileInfo info(const dbf::fs::path& p) override;

  // Throws when this call is the chosen one or the process has "died"; the chosen write first
  // runs `partial`.
  void check(Op op, const dbf::fs::path& p, const std::function<void()>& partial = {});

 private:
  static dbf::Io& real() { return dbf::systemIo(); }
  void countRead(std::uint64_t n) {
    std::lock_guard<std::mutex> hold(mutex_);
    bytesRead_ += n;
  }

  // Calls may come from several threads at once (fills run side by side).
  std::mutex mutex_;
  Op op_ = Op::Create;
  int n_ = 0, seen_ = 0;
  int counts_[8] = {};
  bool crash_ = false, armed_ = false, fired_ = false, crashed_ = false, committed_ = false;
  LockFault lockFault_ = LockFault::None;
  std::string lockWhy_;
  std::vector<dbf::fs::path> renamedTo_;
  std::map<dbf::fs::path, int> syncs_;
  std::uint64_t bytesRead_ = 0;
};

}  // namespace velm::test
