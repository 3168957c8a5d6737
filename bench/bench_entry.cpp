// Entry benchmark: a specialty table zjj21 of 12,000 schools with 50 rows each (600,000 rows),
// and the same at 60,000 rows. Prints one keyed lookup on the loaded table and, as ratios to
// it, opening one school's rows, leaving a school unchanged (the save step and the leave of
// F4) and a choice (the register lookup and the three hand-over records); then F7 with one
// changed cell (the commit that puts the school's rows at the end in code order) as a ratio
// to writing the table file once.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "base/text.h"
#include "dbf/index.h"
#include "dbf/table.h"
#include "entry/choice.h"
#include "entry/entry_tables.h"
#include "entry/school_rows.h"
#include "model/flags.h"
#include "model/form.h"
#include "model/installer.h"
#include "model/structures.h"

using namespace velm;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

std::string code(std::size_t school) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "11%08zu", school + 1);
  return buf;
}

void writeRaw(const fs::path& p, const std::string& bytes) {
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::fsync(fd);
  ::close(fd);
}

void run(std::size_t schools, std::size_t perSchool) {
  fs::path dir = fs::temp_directory_path() / ("velm-bench-entry-" + std::to_string(schools));
  fs::remove_all(dir);
  fs::create_directories(dir);
  model::Installation inst(dir);
  model::install(inst);
  {
    dbf::Table reg = model::openTable(inst, "zjj11", dbf::OpenMode::Exclusive);
    dbf::Table t = model::openTable(inst, "zjj21", dbf::OpenMode::Exclusive);
    const int rx = reg.field("xxdm"), rn = reg.field("xxmc");
    const int x = t.field("xxdm"), n = t.field("xxmc"), z = t.field("zydm"), v = t.field("x1");
    const std::string name = text::fromUtf8("某某职业技术学校");
    for (std::size_t s = 0; s < schools; ++s) {
      std::size_t r = reg.appendBlank();
      reg.setText(r, rx, code(s));
      reg.setText(r, rn, name);
      for (std::size_t k = 0; k < perSchool; ++k) {
        std::size_t w = t.appendBlank();
        t.setText(w, x, code(s));
        t.setText(w, n, name);
        char zy[16];
        std::snprintf(zy, sizeof zy, "12%04zu00", 100 + k);
        t.setText(w, z, zy);
        t.setNumber(w, v, dbf::Decimal::fromInt(static_cast<std::int64_t>(k)));
      }
    }
    reg.save();
    t.save();
  }
  const model::FormDescription& form = model::form("zjj21");
  entry::EntryTables tables(inst);
  entry::LoadedTable& lt = tables.get("zjj21", "zydm");
  std::mt19937 rng(7);
  auto pick = [&] { return code(rng() % schools); };

  // One keyed lookup on the table's tag (a copy of its own: the entry screens find a school's
  // rows through the loaded table's school index).
  dbf::Table keyed = model::openTable(inst, "zjj21");
  const dbf::Index& tag = keyed.tag("zjj21");
  const int lookups = 20000;
  std::size_t found = 0;
  auto t0 = Clock::now();
  for (int i = 0; i < lookups; ++i) found += tag.seek(pick()) != dbf::Index::npos;
  const double lookup = since(t0) / lookups;

  entry::chooseSchool(tables, code(0), "zjj21", "zydm");
  const entry::SchoolHeader base = entry::readSelection(inst);
  auto header = [&](const std::string& c) {
    entry::SchoolHeader h = base;
    h.xxdm = c;
    h.xxmc = text::fromUtf8("某某职业技术学校");
    return h;
  };

  const int opens = 2000;
  t0 = Clock::now();
  for (int i = 0; i < opens; ++i) entry::SchoolRows rows(tables, form, header(pick()));
  const double open = since(t0) / opens;

  t0 = Clock::now();
  for (int i = 0; i < opens; ++i) {
    entry::SchoolRows rows(tables, form, header(pick()));
    rows.save(rows.header().xxmc);
    rows.leave();
  }
  const double leave = since(t0) / opens - open;

  const int choices = 200;
  t0 = Clock::now();
  for (int i = 0; i < choices; ++i) entry::chooseSchool(tables, pick(), "zjj21", "zydm");
  const double choice = since(t0) / choices;

  const fs::path file = model::tableFile(inst, "zjj21");
  std::string bytes;
  {
    int fd = ::open(file.c_str(), O_RDONLY);
    bytes.resize(fs::file_size(file));
    std::size_t got = 0;
    while (got < bytes.size()) {
      ssize_t k = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (k <= 0) break;
      got += static_cast<std::size_t>(k);
    }
    ::close(fd);
  }
  const int writes = 5;
  t0 = Clock::now();
  for (int i = 0; i < writes; ++i) writeRaw(dir / "raw.dbf", bytes);
  const double writeOnce = since(t0) / writes;

  t0 = Clock::now();
  for (int i = 0; i < writes; ++i) {
    entry::SchoolRows rows(tables, form, header(pick()));
    dbf::Table& w = rows.rows();
    w.setNumber(0, w.field("x2"), dbf::Decimal::fromInt(i + 1));
    rows.save(rows.header().xxmc, true);
  }
  const double f7 = since(t0) / writes;

  std::printf("zjj21 of %zu schools, %zu rows (%.1f MB)%s\n", schools, lt.table().size(),
              static_cast<double>(bytes.size()) / 1e6, found ? "" : " (no lookup found a row)");
  std::printf("  keyed lookup          %10.2f us\n", lookup * 1e6);
  std::printf("  open a school's rows  %10.2f us   %8.1f x lookup\n", open * 1e6, open / lookup);
  std::printf("  leave unchanged       %10.2f us   %8.1f x lookup\n", leave * 1e6, leave / lookup);
  std::printf("  choice                %10.2f us   %8.1f x lookup\n", choice * 1e6, choice / lookup);
  std::printf("  write the file once   %10.2f ms\n", writeOnce * 1e3);
  std::printf("  F7, one cell changed  %10.2f ms   %8.2f x writing the file\n", f7 * 1e3, f7 / writeOnce);
  fs::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t schools = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 12000;
  std::size_t perSchool = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 50;
  run(schools, perSchool);
  run(schools / 10, perSchool);
  return 0;
}
