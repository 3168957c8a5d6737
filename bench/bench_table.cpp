// Table engine benchmark: a table of 1,000,000 records of about 200 bytes (a ten-digit code,
// a 40-byte Chinese name, twelve numeric fields). Prints, in one run, the time to read the
// file's bytes once (the limit), to load it, to scan summing one numeric column, to do 10,000
// keyed lookups, 10,000 rounds of a keyed lookup followed by an update of a field outside the
// key (the loop of seeding, merging and receiving), to save it atomically and to write the
// bytes once.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "core/base/process_settings.h"
#include "core/base/text.h"
#include "core/dbf/index.h"
#include "core/dbf/table.h"
#include "country/bench_support.h"

using namespace velm::dbf;
using Clock = velm::bench::Clock;
using velm::bench::readRaw;
using velm::bench::since;
using velm::bench::writeRaw;

namespace {}  // namespace

int main(int argc, char** argv) {
  velm::applyProcessSettings();
  std::size_t rows = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  fs::path dir = fs::temp_directory_path() / "velm-bench";
  fs::create_directories(dir);
  fs::path path = dir / "bench.dbf";

  std::vector<FieldDecl> decls{{"xxdm", 'C', 10, 0}, {"xxmc", 'C', 40, 0}};
  for (int i = 1; i <= 12; ++i)
    decls.push_back({std::string("x").append(std::to_string(i)), 'N', 12, i == 12 ? 2 : 0});
  Structure s(decls);
  {
    Table t(s);
    std::string name = velm::text::fromUtf8("北京市第一职业技术学校");
    std::mt19937 rng(42);
    for (std::size_t r = 0; r < rows; ++r) {
      std::size_t row = t.appendBlank();
      char code[16];
      std::snprintf(code, sizeof code, "%010llu",
                    static_cast<unsigned long long>((r * 7919) % 10000000000ULL));
      t.setText(row, 0, code);
      t.setText(row, 1, name);
      for (int f = 2; f < 14; ++f)
        t.setNumber(row, f, Decimal(static_cast<std::int64_t>(rng() % 100000), f == 13 ? 2 : 0));
    }
    t.save(path);
  }
  double size = static_cast<double>(fs::file_size(path));
  std::printf("table: %zu records, %d bytes each, %.1f MB\n", rows, s.recordLength(), size / 1e6);

  auto t0 = Clock::now();
  std::string raw = readRaw(path);
  double rawRead = since(t0);

  t0 = Clock::now();
  Table t = Table::open(path);
  double load = since(t0);

  t0 = Clock::now();
  Decimal sum;
  int col = t.field("x12");
  t.forEachLive([&](std::size_t r) { sum += t.number(r, col); });
  double scan = since(t0);

  t0 = Clock::now();
  t.defineTag("code", {"xxdm"});
  const Index& idx = t.tag("code");
  double build = since(t0);
  t0 = Clock::now();
  std::size_t found = 0;
  for (std::size_t i = 0; i < 10000; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "%010llu",
                  static_cast<unsigned long long>(((i * 97) % rows * 7919) % 10000000000ULL));
    if (idx.seek(code) != Index::npos) ++found;
  }
  double lookups = since(t0);

  // Seek, then update a field outside the key: the index must stay as it is.
  t0 = Clock::now();
  std::size_t updated = 0;
  int x1 = t.field("x1");
  for (std::size_t i = 0; i < 10000; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "%010llu",
                  static_cast<unsigned long long>(((i * 97) % rows * 7919) % 10000000000ULL));
    std::size_t r = t.tag("code").seek(code);
    if (r == Index::npos) continue;
    t.setNumber(r, x1, Decimal(static_cast<std::int64_t>(i), 0));
    ++updated;
  }
  double seekUpdate = since(t0);

  t0 = Clock::now();
  t.save();
  double save = since(t0);

  t0 = Clock::now();
  writeRaw(dir / "raw.bin", raw);
  double rawWrite = since(t0);

  std::printf("read bytes once      %8.3f s\n", rawRead);
  std::printf("load                 %8.3f s\n", load);
  std::printf("scan sum x12         %8.3f s  (sum %s)\n", scan, sum.toString().c_str());
  std::printf("load + scan          %8.3f s  = %.2f x raw read\n", load + scan,
              (load + scan) / rawRead);
  std::printf("index build          %8.3f s\n", build);
  std::printf("10,000 lookups       %8.3f s  (%zu found)\n", lookups, found);
  std::printf("10,000 seek+update   %8.3f s  = %.2f x 10,000 lookups  (%zu updated)\n", seekUpdate,
              seekUpdate / lookups, updated);
  std::printf("atomic save          %8.3f s  = %.2f x raw write\n", save, save / rawWrite);
  std::printf("write bytes once     %8.3f s\n", rawWrite);
  fs::remove_all(dir);
  return 0;
}
