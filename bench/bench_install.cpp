// The first start on a fresh folder: the installer writes every folder, table and shipped file.
//
//   bench_install [--root DIR] [--runs N]
//
// Installs into DIR/fresh (a temporary folder by default) N times (default 5), each time into an
// empty folder, through a file interface that counts the flushes: prints the files written, the
// flushes of files and of folders, and the best and the median time of a start.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/dbf/io.h"
#include "core/model/installer.h"
#include "country/bench_support.h"

using namespace velm;
namespace fs = std::filesystem;

namespace {

// The real file system, its flushes counted.
class CountingIo : public dbf::Io {
 public:
  // Both counts start at zero with each object, and main makes a new one for each run, so they
  // cover a single start. They are atomic so that flushes from several threads would not lose
  // increments.
  std::atomic<int> fileFlushes{0}, folderFlushes{0};

  // Owns the real file and passes the work on to it. It keeps only a reference to the CountingIo
  // that made it, so that object must outlive the file.
  class File : public dbf::OutFile {
   public:
    File(std::unique_ptr<dbf::OutFile> f, CountingIo& io) : f_(std::move(f)), io_(io) {}
    void write(std::string_view b) override { f_->write(b); }
    void writeAt(std::uint64_t at, std::string_view b) override { f_->writeAt(at, b); }
    // Counted before the call, so a flush that throws is still in the total.
    void flush() override {
      ++io_.fileFlushes;
      f_->flush();
    }
    // Passed on without counting: only flush and flushAll add to fileFlushes.
    void startFlush() override { f_->startFlush(); }
    std::uint64_t size() const override { return f_->size(); }
    dbf::OutFile& inner() { return *f_; }

   private:
    std::unique_ptr<dbf::OutFile> f_;
    CountingIo& io_;
  };

  bool exists(const fs::path& p) override { return real().exists(p); }
  std::string readAll(const fs::path& p) override { return real().readAll(p); }
  std::string readPrefix(const fs::path& p, std::size_t n) override {
    return real().readPrefix(p, n);
  }
  std::size_t readInto(const fs::path& p, char* dst, std::size_t n) override {
    return real().readInto(p, dst, n);
  }
  std::size_t readAt(const fs::path& p, std::uint64_t at, char* dst, std::size_t n) override {
    return real().readAt(p, at, dst, n);
  }
  std::unique_ptr<dbf::OutFile> create(const fs::path& p) override {
    return std::make_unique<File>(real().create(p), *this);
  }
  std::unique_ptr<dbf::OutFile> openForUpdate(const fs::path& p) override {
    return std::make_unique<File>(real().openForUpdate(p), *this);
  }
  void rename(const fs::path& from, const fs::path& to) override { real().rename(from, to); }
  bool link(const fs::path& from, const fs::path& to) override { return real().link(from, to); }
  void remove(const fs::path& p) override { real().remove(p); }
  void removeLater(const fs::path& p) override { real().removeLater(p); }
  // The real file system must get its own file objects, so each wrapper is taken off first. The
  // cast is unchecked: every pointer must be a File made by create or openForUpdate here. A batch
  // counts one flush per file, so 40 files add 40 and an empty batch adds none.
  void flushAll(const std::vector<dbf::OutFile*>& files) override {
    std::vector<dbf::OutFile*> inner;
    for (dbf::OutFile* f : files) inner.push_back(&static_cast<File*>(f)->inner());
    fileFlushes += static_cast<int>(files.size());
    real().flushAll(inner);
  }
  void syncDir(const fs::path& dir) override {
    ++folderFlushes;
    real().syncDir(dir);
  }
  std::vector<std::string> list(const fs::path& dir) override { return real().list(dir); }
  std::unique_ptr<dbf::FileLock> tryLock(const fs::path& lockFile, std::string& whyNot) override {
    return real().tryLock(lockFile, whyNot);
  }
  dbf::FileInfo info(const fs::path& p) override { return real().info(p); }

 private:
  static dbf::Io& real() { return dbf::systemIo(); }
};

}  // namespace

int main(int argc, char** argv) {
  fs::path root;
  int runs = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option given last without its value fails this test and ends as an unknown option. For
    // --runs, atoi turns text that is not a number into 0 and max raises that to 1, so times is
    // never empty when it is read below.
    if (a == "--root" && i + 1 < argc)
      root = argv[++i];
    else if (a == "--runs" && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else
      return bench::usage(argv[0], "unknown option " + a);
  }
  if (root.empty()) root = fs::temp_directory_path() / "velm-bench-install";
  std::printf("load average %s\n", bench::loadAverages().c_str());
  std::vector<double> times;
  for (int r = 0; r < runs; ++r) {
    const fs::path dir = root / "fresh";
    // Clearing the last run's tree and making the root happen before the clock starts. Only the
    // root is created here, so fresh itself is left to the installer.
    bench::removeTree(dir);
    fs::create_directories(root);
    // Declared before inst, which is built with it, and so destroyed after it.
    CountingIo io;
    model::Installation inst(dir, io);
    const bench::Clock::time_point t = bench::Clock::now();
    const model::InstallReport rep = model::install(inst);
    times.push_back(bench::since(t));
    if (r == 0)
      std::printf(
          "fresh start: %zu folders, %zu files written; flushes: %d of files, %d of folders, %d in "
          "all\n",
          rep.createdFolders.size(), rep.createdFiles.size(), io.fileFlushes.load(),
          io.folderFlushes.load(), io.fileFlushes.load() + io.folderFlushes.load());
  }
  bench::removeTree(root / "fresh");
  // Sorting puts the best time first and the median at index size / 2: the third of 5 runs, or the
  // slower of the middle two when the number is even, such as index 2 of 4.
  std::sort(times.begin(), times.end());
  std::printf("fresh start: best %.3f s, median %.3f s of %d\n", times.front(),
              times[times.size() / 2], runs);
  return 0;
}
