/*
 * Puts a decision point in front of the real file operations, so that a test can choose which one
 * fails. arm() sets the target and clears the tallies. The changing calls, and the writes and
 * flushes of a FaultFile, then pass through check(), which counts them and throws before the real
 * work is done. Reads skip check() and go on working after a simulated crash, so a test can look
 * at what is left.
 */
#include "core/fault_io.h"

#include "core/base/error.h"

namespace velm::test {

namespace {

// Holds a reference to the FaultIo that made it, so that object must outlive the file. The path is
// kept for the error text only.
class FaultFile : public dbf::OutFile {
 public:
  FaultFile(FaultIo& io, std::unique_ptr<dbf::OutFile> f, dbf::fs::path p)
      : io_(io), f_(std::move(f)), path_(std::move(p)) {}
  void write(std::string_view b) override {
    // For a 10-byte write that is chosen to fail, the lambda writes 5 bytes and check() throws, so
    // the full write below is not reached. A 1-byte write leaves nothing.
    io_.check(Op::Write, path_, [&] { f_->write(b.substr(0, b.size() / 2)); });
    f_->write(b);
  }
  void writeAt(std::uint64_t at, std::string_view b) override {
    io_.check(Op::WriteAt, path_, [&] { f_->writeAt(at, b.substr(0, b.size() / 2)); });
    f_->writeAt(at, b);
  }
  // Nothing is forced to the disk: what the tests read back comes from the page cache either
  // way, and thousands of rounds of real flushes would take minutes.
  void flush() override { io_.check(Op::Flush, path_); }
  std::uint64_t size() const override { return f_->size(); }

 private:
  FaultIo& io_;
  std::unique_ptr<dbf::OutFile> f_;
  dbf::fs::path path_;
};

}  // namespace

const char* opName(Op op) {
  // Indexed by the enum's value, so the order must stay that of Op.
  static const char* const names[] = {"create", "write",  "writeAt", "flush",
                                      "rename", "remove", "syncDir", "link"};
  return names[static_cast<int>(op)];
}

void FaultIo::arm(Op op, int n, bool crash) {
  op_ = op;
  n_ = n;
  crash_ = crash;
  armed_ = true;
  fired_ = crashed_ = committed_ = false;
  seen_ = 0;
  for (int& c : counts_) c = 0;
  renamedTo_.clear();
  syncs_.clear();
}

bool FaultIo::replaced(const dbf::fs::path& p) const {
  return std::find(renamedTo_.begin(), renamedTo_.end(), p) != renamedTo_.end();
}

// Leaves fired_, committed_ and the counts alone, so they can still be asked for afterwards.
void FaultIo::disarm() { armed_ = crashed_ = false; }

void FaultIo::check(Op op, const dbf::fs::path& p, const std::function<void()>& partial) {
  std::lock_guard<std::mutex> hold(mutex_);
  // Counted before the crash test, so calls refused after a crash are in calls() too.
  ++counts_[static_cast<int>(op)];
  if (crashed_) throw Error(std::string("injected: after crash, ") + opName(op));
  // seen_ grows only while armed and only for the chosen kind. With arm(Op::Write, 2, false) the
  // first write makes it 1 and passes, the second makes it 2 and fails, and a third passes because
  // armed_ is off by then.
  if (!armed_ || op != op_ || ++seen_ != n_) return;
  fired_ = true;
  armed_ = false;
  crashed_ = crash_;
  // Runs with mutex_ held, so `partial` must not call back into this FaultIo.
  if (partial) partial();
  throw Error::atPath(p, "：injected", Error::Kind::Io,
                      std::string("injected: ") + opName(op) + " ");
}

bool FaultIo::exists(const dbf::fs::path& p) { return real().exists(p); }
std::string FaultIo::readAll(const dbf::fs::path& p) {
  std::string b = real().readAll(p);
  countRead(b.size());
  return b;
}

std::string FaultIo::readPrefix(const dbf::fs::path& p, std::size_t n) {
  std::string b = real().readPrefix(p, n);
  countRead(b.size());
  return b;
}

std::size_t FaultIo::readInto(const dbf::fs::path& p, char* dst, std::size_t n) {
  std::size_t got = real().readInto(p, dst, n);
  countRead(got);
  if (afterRead) afterRead(p);
  return got;
}

std::size_t FaultIo::readAt(const dbf::fs::path& p, std::uint64_t offset, char* dst,
                            std::size_t n) {
  std::size_t got = real().readAt(p, offset, dst, n);
  countRead(got);
  if (afterRead) afterRead(p);
  return got;
}

std::unique_ptr<dbf::OutFile> FaultIo::create(const dbf::fs::path& p) {
  check(Op::Create, p);
  return std::make_unique<FaultFile>(*this, real().create(p), p);
}

std::unique_ptr<dbf::OutFile> FaultIo::openForUpdate(const dbf::fs::path& p) {
  // Opening is no Op of its own: it is neither counted nor chosen, but it is refused after a
  // crash.
  if (crashed_) throw Error("injected: after crash, open");
  return std::make_unique<FaultFile>(*this, real().openForUpdate(p), p);
}

void FaultIo::rename(const dbf::fs::path& from, const dbf::fs::path& to) {
  check(Op::Rename, from);
  real().rename(from, to);
  // Locked only now, as check() takes the same non-recursive mutex. A rename that failed is never
  // recorded.
  std::lock_guard<std::mutex> hold(mutex_);
  renamedTo_.push_back(to);
  if (to.extension() == ".commit") committed_ = true;
}

bool FaultIo::link(const dbf::fs::path& from, const dbf::fs::path& to) {
  check(Op::Link, from);
  return real().link(from, to);
}

void FaultIo::remove(const dbf::fs::path& p) {
  check(Op::Remove, p);
  real().remove(p);
}

void FaultIo::syncDir(const dbf::fs::path& dir) {
  check(Op::SyncDir, dir);
  std::lock_guard<std::mutex> hold(mutex_);
  ++syncs_[dir.lexically_normal()];
}

std::vector<std::string> FaultIo::list(const dbf::fs::path& dir) { return real().list(dir); }

std::unique_ptr<dbf::FileLock> FaultIo::tryLock(const dbf::fs::path& lockFile,
                                                std::string& whyNot) {
  switch (lockFault_) {
    case LockFault::Busy:
      // A null lock with an empty reason reads as held by someone else and worth a retry; a filled
      // reason tells the caller to give up.
      whyNot.clear();
      return nullptr;
    case LockFault::CannotCreate:
      whyNot = lockWhy_;
      return nullptr;
    case LockFault::None:
      break;
  }
  return real().tryLock(lockFile, whyNot);
}

dbf::FileInfo FaultIo::info(const dbf::fs::path& p) { return real().info(p); }

}  // namespace velm::test
