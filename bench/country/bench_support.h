#pragma once
// What every benchmark program shares: a clock, raw reads and writes to compare the engine
// against, and the generated country made once and reused.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/error.h"
#include "country/country.h"
#include "country/write.h"

namespace velm::bench {

using Clock = std::chrono::steady_clock;

inline double since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// The file's bytes through plain read(2): the limit the engine's load is measured against.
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
inline std::string parseCountryOptions(int argc, char** argv, std::string& root, CountryConfig& cfg) {
  for (int i = 1; i < argc; ++i) {
    std::string opt = argv[i];
    if (i + 1 >= argc) return "option " + opt + " needs a value";
    std::string val = argv[++i];
    char* end = nullptr;
    unsigned long long n = std::strtoull(val.c_str(), &end, 10);
    bool num = !val.empty() && *end == '\0' && val.find_first_not_of("0123456789") == std::string::npos;
    if (opt == "--root") root = val;
    else if (opt == "--seed" && num) cfg.seed = n;
    else if (opt == "--schools" && num && n >= 31 && n <= 200000) cfg.schools = static_cast<int>(n);
    else return "bad option " + opt + " " + val;
  }
  if (root.empty()) return "--root DIR is needed";
  return {};
}

}  // namespace velm::bench
