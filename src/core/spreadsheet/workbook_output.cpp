#include "core/spreadsheet/workbook_output.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "core/base/error.h"

namespace velm::spreadsheet {

namespace {

// A new file whose flush is left to the output's finish().
class DeferredFile : public dbf::OutFile {
 public:
  explicit DeferredFile(std::unique_ptr<dbf::OutFile> f) : f_(std::move(f)) {}
  void write(std::string_view bytes) override { f_->write(bytes); }
  void writeAt(std::uint64_t offset, std::string_view bytes) override { f_->writeAt(offset, bytes); }
  void flush() override {}
  std::uint64_t size() const override { return f_->size(); }

 private:
  std::unique_ptr<dbf::OutFile> f_;
};

// At most this many flushes wait on the disk at once.
constexpr std::size_t kFlushers = 16;

}  // namespace

// The output's file seam: the real one, but flushes of new files and of folders wait.
class WorkbookOutput::DeferredIo : public dbf::Io {
 public:
  explicit DeferredIo(dbf::Io& io) : io_(io) {}
  bool exists(const fs::path& p) override { return io_.exists(p); }
  std::string readAll(const fs::path& p) override { return io_.readAll(p); }
  std::string readPrefix(const fs::path& p, std::size_t n) override { return io_.readPrefix(p, n); }
  std::size_t readInto(const fs::path& p, char* dst, std::size_t n) override { return io_.readInto(p, dst, n); }
  std::unique_ptr<dbf::OutFile> create(const fs::path& p) override {
    return std::make_unique<DeferredFile>(io_.create(p));
  }
  std::unique_ptr<dbf::OutFile> openForUpdate(const fs::path& p) override {
    return std::make_unique<DeferredFile>(io_.openForUpdate(p));
  }
  void rename(const fs::path& from, const fs::path& to) override { io_.rename(from, to); }
  void remove(const fs::path& p) override { io_.remove(p); }
  void syncDir(const fs::path&) override {}
  std::vector<std::string> list(const fs::path& dir) override { return io_.list(dir); }
  std::unique_ptr<dbf::FileLock> tryLock(const fs::path& lockFile, std::string& whyNot) override {
    return io_.tryLock(lockFile, whyNot);
  }
  dbf::FileInfo info(const fs::path& p) override { return io_.info(p); }

 private:
  dbf::Io& io_;
};

WorkbookOutput::WorkbookOutput(const model::Installation& inst, const fs::path& folder, exchange::Host& host)
    : io_(inst.io()),
      deferred_(std::make_unique<DeferredIo>(inst.io())),
      folder_(folder),
      host_(host),
      removable_(exchange::onRemovableMedium(inst, folder)) {}

WorkbookOutput::~WorkbookOutput() {
  for (const fs::path& target : pending_) drop(target);
}

dbf::Io& WorkbookOutput::io() { return *deferred_; }

void WorkbookOutput::discard(const fs::path& p) {
  if (removable_ || !host_.moveToTrash(p)) io_.remove(p);
}

fs::path WorkbookOutput::fresh(const fs::path& target) {
  fs::path p = target;
  p += ".new";
  return p;
}

void WorkbookOutput::replace(const fs::path& target) { pending_.push_back(target); }

void WorkbookOutput::drop(const fs::path& target) {
  try {
    if (io_.exists(fresh(target))) io_.remove(fresh(target));
  } catch (const Error&) {
  }
}

std::vector<fs::path> WorkbookOutput::finish() {
  const std::vector<fs::path> pending = std::move(pending_);
  pending_.clear();
  // Every new workbook reaches the disk before any rename; the flushes run side by side, so
  // the file system commits them together instead of once a workbook.
  std::vector<char> flushed(pending.size(), 0);
  std::atomic<std::size_t> next{0};
  auto flushSome = [&] {
    for (std::size_t i = next++; i < pending.size(); i = next++) {
      try {
        io_.openForUpdate(fresh(pending[i]))->flush();
        flushed[i] = 1;
      } catch (const Error&) {
      }
    }
  };
  std::vector<std::thread> flushers;
  const std::size_t helpers = std::min(kFlushers, pending.size()) - (pending.empty() ? 0 : 1);
  for (std::size_t h = 0; h < helpers; ++h) flushers.emplace_back(flushSome);
  flushSome();
  for (std::thread& t : flushers) t.join();

  std::vector<fs::path> failed;
  for (std::size_t i = 0; i < pending.size(); ++i) {
    const fs::path& target = pending[i];
    try {
      if (!flushed[i]) throw Error(target.string() + " 写入失败");
      // Where the old workbook cannot go to the trash, the rename replaces it in one step, so
      // a failed rename leaves it in place.
      if (!removable_ && io_.exists(target)) host_.moveToTrash(target);
      io_.rename(fresh(target), target);
    } catch (const Error&) {
      drop(target);
      failed.push_back(target);
    }
  }
  io_.syncDir(folder_);
  return failed;
}

}  // namespace velm::spreadsheet
