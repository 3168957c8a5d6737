#pragma once
// What every benchmark program shares: a clock, the limits of reading the bytes once and raw
// writes to compare the engine against, and the generated country made once and reused.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "country/country.h"
#include "country/write.h"

namespace velm::bench {

using Clock = std::chrono::steady_clock;

// A benchmark's refusal of its options: the reason on stderr, exit status 2.
inline int usage(const char* program, const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", program, why.c_str());
  return 2;
}

// The process's peak resident memory so far, in MB.
inline double peakMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// The machine's load averages over 1, 5 and 15 minutes, as /proc/loadavg gives them.
inline std::string loadAverages() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// Removes a tree the program wrote into. Its saves remove old files on a helper thread after
// they return, so a file can vanish while the tree is removed here: the removal is tried again.
inline void removeTree(const std::filesystem::path& p) {
  for (int attempt = 0;; ++attempt) {
    std::error_code ec;
    std::filesystem::remove_all(p, ec);
    if (!ec || !std::filesystem::exists(p)) return;
    if (attempt == 50) throw std::filesystem::filesystem_error("cannot remove the tree", p, ec);
  }
}

// Copies a tree over another, which is removed first.
inline void copyTree(const std::filesystem::path& from, const std::filesystem::path& to) {
  removeTree(to);
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
}

inline double since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// The files' bytes streamed once through one small reused buffer: the honest limit of reading
// them (no fresh memory to fault in, no copy kept). Returns the bytes read. The buffer is
// page-aligned: on some processors the kernel copies into a buffer 16 bytes off a 32-byte line
// (where malloc puts a large block) up to six times slower, so the limit would depend on the
// allocator's state in each program.
inline std::uintmax_t streamFiles(const std::vector<std::filesystem::path>& files) {
  constexpr std::size_t kBytes = std::size_t{256} << 10;
  static char* const buf = static_cast<char*>(std::aligned_alloc(4096, kBytes));
  std::uintmax_t total = 0;
  unsigned char seen = 0;
  for (const std::filesystem::path& p : files) {
    int fd = ::open(p.c_str(), O_RDONLY);
    if (fd < 0) throw Error("cannot read " + p.string());
    for (;;) {
      ssize_t n = ::read(fd, buf, kBytes);
      if (n <= 0) break;
      seen ^= static_cast<unsigned char>(buf[static_cast<std::size_t>(n) - 1]);
      total += static_cast<std::uintmax_t>(n);
    }
    ::close(fd);
  }
  // Keeps the reads from being optimised away.
  if (seen == 0x5A && total == 1) std::printf(" ");
  return total;
}

// The file's bytes through plain read(2) into a new zero-filled buffer: the limit the
// benchmarks used first, kept so that their figures stay comparable.
inline std::string readRaw(const std::filesystem::path& p) {
  int fd = ::open(p.c_str(), O_RDONLY);
  if (fd < 0) throw Error("cannot read " + p.string());
  std::string buf(std::filesystem::file_size(p), '\0');
  std::size_t got = 0;
  while (got < buf.size()) {
    ssize_t n = ::read(fd, buf.data() + got, buf.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return buf;
}

inline std::uintmax_t readRawFiles(const std::vector<std::filesystem::path>& files) {
  std::uintmax_t total = 0;
  for (const std::filesystem::path& p : files) total += readRaw(p).size();
  return total;
}

// The two limits of reading a set of files once, each the best of `repeats` after one warming
// read: streamed through a reused buffer, and read whole by readRaw.
struct ReadLimits {
  std::uintmax_t bytes = 0;
  double stream = 0;  // seconds
  double raw = 0;     // seconds
};

inline ReadLimits measureReadLimits(const std::vector<std::filesystem::path>& files,
                                    int repeats = 3) {
  ReadLimits l;
  l.bytes = streamFiles(files);
  l.stream = l.raw = 1e300;
  for (int i = 0; i < std::max(1, repeats); ++i) {
    auto t = Clock::now();
    streamFiles(files);
    l.stream = std::min(l.stream, since(t));
    t = Clock::now();
    readRawFiles(files);
    l.raw = std::min(l.raw, since(t));
  }
  return l;
}

// "  <what>  <a / stream>  <a / readRaw>": a ratio against both limits.
inline void printRatio(const char* what, double seconds, const ReadLimits& l) {
  std::printf("  %-52s %8.2f x stream %8.2f x readRaw\n", what,
              l.stream > 0 ? seconds / l.stream : 0.0, l.raw > 0 ? seconds / l.raw : 0.0);
}

inline void printLimits(const ReadLimits& l) {
  std::printf("  %-60s %9.3f s\n", "read the bytes once, streamed through one buffer (the limit)",
              l.stream);
  std::printf("  %-60s %9.3f s\n", "read the bytes once into new buffers (readRaw)", l.raw);
  std::printf("  %-60s %9.1f MB\n", "  bytes", static_cast<double>(l.bytes) / 1e6);
}

// Writes and flushes the bytes: the limit an engine save is measured against.
inline void writeRaw(const std::filesystem::path& p, const std::string& bytes) {
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw Error("cannot write " + p.string());
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::fsync(fd);
  ::close(fd);
}

// The bytes of files and the time to write them once (written and flushed) to a scratch folder,
// which is removed after: the limit a run's output is measured against.
struct Written {
  std::uintmax_t bytes = 0;
  double seconds = 0;
};
inline Written writeOnce(const std::vector<std::filesystem::path>& files,
                         const std::filesystem::path& scratch) {
  Written w;
  std::vector<std::string> contents;
  for (const std::filesystem::path& f : files) contents.push_back(readRaw(f));
  for (const std::string& c : contents) w.bytes += c.size();
  std::filesystem::create_directories(scratch);
  auto t = Clock::now();
  for (std::size_t i = 0; i < contents.size(); ++i)
    writeRaw(scratch / files[i].filename(), contents[i]);
  w.seconds = since(t);
  std::filesystem::remove_all(scratch);
  return w;
}

// FNV-1a over the records of table files (each header, with its date of last update, left
// out), so two builds can be shown to write the same bytes.
inline std::uint64_t recordDigest(const std::vector<std::filesystem::path>& files) {
  std::uint64_t h = 1469598103934665603ull;
  for (const std::filesystem::path& p : files) {
    const std::string bytes = readRaw(p);
    const std::size_t header = bytes.size() < 10 ? bytes.size()
                                                 : static_cast<unsigned char>(bytes[8]) |
                                                       static_cast<unsigned char>(bytes[9]) << 8;
    for (std::size_t i = std::min(header, bytes.size()); i < bytes.size(); ++i)
      h = (h ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
  }
  return h;
}

// Makes the country in `root` unless it holds this seed and size already. Returns "" or why
// the root cannot be used.
inline std::string ensureCountry(const std::filesystem::path& root, const CountryConfig& cfg) {
  if (holdsCountry(root, cfg)) {
    std::printf("reusing the country in %s\n", root.c_str());
    return {};
  }
  std::string why = checkInstallationRoot(root, cfg);
  if (!why.empty()) return why;
  auto t = Clock::now();
  CountryLayout layout(cfg);
  writeInstallation(root, layout, AreaChoice{});
  std::printf("generated %d schools in %.1f s\n", cfg.schools, since(t));
  return {};
}

// The options every benchmark on a generated country takes: --root DIR, --seed S, --schools N.
// Returns "" or what is wrong with them.
inline std::string parseCountryOptions(int argc, char** argv, std::string& root,
                                       CountryConfig& cfg) {
  for (int i = 1; i < argc; ++i) {
    std::string opt = argv[i];
    if (i + 1 >= argc) return "option " + opt + " needs a value";
    std::string val = argv[++i];
    char* end = nullptr;
    unsigned long long n = std::strtoull(val.c_str(), &end, 10);
    bool num =
        !val.empty() && *end == '\0' && val.find_first_not_of("0123456789") == std::string::npos;
    if (opt == "--root")
      root = val;
    else if (opt == "--seed" && num)
      cfg.seed = n;
    else if (opt == "--schools" && num && n >= 31 && n <= 200000)
      cfg.schools = static_cast<int>(n);
    else
      return "bad option " + opt + " " + val;
  }
  if (root.empty()) return "--root DIR is needed";
  return {};
}

}  // namespace velm::bench
