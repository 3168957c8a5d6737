// Entry benchmark: a specialty table zjj21 of 12,000 schools with 50 rows each (600,000 rows),
// and the same at 60,000 rows; then zjj35 (24 rows a school) and zjj91 (one row and a history
// a school). Prints one keyed lookup and, as ratios to it, opening one school's rows, leaving
// a school unchanged (the save step and the leave of F4) and a choice (the register lookup and
// the three hand-over records); then F7 with one changed cell (for zjj21 the commit that puts
// the school's rows at the end in code order) as a ratio to writing the table's files once.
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
#include "core/entry/choice.h"
#include "core/entry/entry_tables.h"
#include "core/entry/school_rows.h"
#include "core/model/flags.h"
#include "core/model/form.h"
#include "core/model/installer.h"
#include "core/model/structures.h"
#include "country/bench_support.h"

using namespace velm;
using Clock = velm::bench::Clock;
using velm::bench::readRaw;
using velm::bench::since;
using velm::bench::writeRaw;
namespace fs = std::filesystem;

namespace {

// Numbers schools from 1 behind the prefix 11: school 0 becomes 1100000001 and school 11999
// becomes 1100012000. Zero padding to eight digits makes the order of the texts the order of the
// numbers.
std::string code(std::size_t school) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "11%08zu", school + 1);
  return buf;
}

// Builds a fresh installation with one filled table, times each entry step on it, prints the
// figures and deletes the folder. With `history` set, each row also gets a memo text, and the memo
// file joins the raw write and the F7 step.
void run(const std::string& table, std::size_t schools, std::size_t perSchool, bool history) {
  fs::path dir =
      fs::temp_directory_path() / ("velm-bench-entry-" + table + "-" + std::to_string(schools));
  // Clears what an interrupted run may have left. The folder's name carries table and school
  // count, so the two zjj21 sizes do not share one.
  fs::remove_all(dir);
  fs::create_directories(dir);
  model::Installation inst(dir);
  model::install(inst);
  {
    // The exclusively opened tables live only in this block: they are saved and destroyed at its
    // end, before EntryTables and the keyed copy open the same files.
    dbf::Table reg = model::openTable(inst, "zjj11", dbf::OpenMode::Exclusive);
    dbf::Table t = model::openTable(inst, table, dbf::OpenMode::Exclusive);
    const model::FormDescription& f = model::form(table);
    const int rx = reg.field("xxdm"), rn = reg.field("xxmc");
    const int x = t.field("xxdm"), n = t.field("xxmc"), z = t.field(f.keyField), v = t.field("x1");
    const int memo = history ? t.field("x10") : -1;
    const std::string story =
        text::fromUtf8("学校创办于一九五八年，一九八五年改为职业学校，二〇一〇年扩建新校区。");
    const std::string name = text::fromUtf8("某某职业技术学校");
    for (std::size_t s = 0; s < schools; ++s) {
      std::size_t r = reg.appendBlank();
      reg.setText(r, rx, code(s));
      reg.setText(r, rn, name);
      for (std::size_t k = 0; k < perSchool; ++k) {
        std::size_t w = t.appendBlank();
        t.setText(w, x, code(s));
        t.setText(w, n, name);
        char zy[32];
        // Free-model rows get eight-digit codes, k = 0 giving 12010000 and k = 49 giving 12014900;
        // other tables get two-digit row numbers from 01, up to 24 for zjj35.
        if (f.rowModel == model::RowModel::Free)
          std::snprintf(zy, sizeof zy, "12%04zu00", 100 + k);
        else
          std::snprintf(zy, sizeof zy, "%02zu", k + 1);
        t.setText(w, z, zy);
        if (memo >= 0) t.setMemo(w, memo, story);
        t.setNumber(w, v, dbf::Decimal::fromInt(static_cast<std::int64_t>(k)));
      }
    }
    reg.save();
    t.save();
  }
  const model::FormDescription& form = model::form(table);
  entry::EntryTables tables(inst);
  // Fetched before the first timer starts, so this call is in none of the measured times.
  entry::LoadedTable& lt = tables.get(table, form.keyField);
  // A fixed seed gives the same sequence of schools on each run. The steps share the generator, so
  // each draws on from where the last stopped; `schools` must be at least 1 for the modulus.
  std::mt19937 rng(7);
  auto pick = [&] { return code(rng() % schools); };

  // One keyed lookup on the table's tag (a copy of its own: the entry screens find a school's
  // rows through the loaded table's school index).
  dbf::Table keyed = model::openTable(inst, table);
  const dbf::Index& tag = keyed.tag(table);
  const int lookups = 20000;
  std::size_t found = 0;
  auto t0 = Clock::now();
  // Summing the hits keeps the seek results in use and lets the printout say when no lookup found
  // a row. The time includes making the code in pick().
  for (int i = 0; i < lookups; ++i) found += tag.seek(pick()) != dbf::Index::npos;
  const double lookup = since(t0) / lookups;

  // A first, untimed choice, so that readSelection has a selection to read. The header it returns
  // is the pattern for all later ones.
  entry::chooseSchool(tables, code(0), table, form.keyField);
  const entry::SchoolHeader base = entry::readSelection(inst);
  auto header = [&](const std::string& c) {
    entry::SchoolHeader h = base;
    // The first field of the selection is replaced by the school's code. The name can be constant
    // because the setup gave every school the same one.
    h.fields.at(0).second = c;
    h.setName(text::fromUtf8("某某职业技术学校"));
    return h;
  };

  const int opens = 2000;
  t0 = Clock::now();
  for (int i = 0; i < opens; ++i) entry::SchoolRows rows(tables, form, header(pick()));
  const double open = since(t0) / opens;

  t0 = Clock::now();
  for (int i = 0; i < opens; ++i) {
    entry::SchoolRows rows(tables, form, header(pick()));
    rows.save(rows.header().name());
    rows.leave();
  }
  // Each pass had to open the rows before it could leave them, so the opening time measured above
  // is taken off: 30 us a pass with 20 us for opening would leave 10 us.
  const double leave = since(t0) / opens - open;

  const int choices = 200;
  t0 = Clock::now();
  for (int i = 0; i < choices; ++i) entry::chooseSchool(tables, pick(), table, form.keyField);
  const double choice = since(t0) / choices;

  const fs::path file = model::tableFile(inst, table);
  std::string bytes;
  {
    // The raw write below needs the table's own bytes in memory, so that it writes exactly as much
    // as the file holds. A read may return less than asked, hence the loop until all is in or read
    // gives 0 or an error.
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
  std::string memoBytes;
  const fs::path memoFile = dbf::memoPathFor(file);
  if (history) {
    int fd = ::open(memoFile.c_str(), O_RDONLY);
    memoBytes.resize(fs::file_size(memoFile));
    std::size_t got = 0;
    while (got < memoBytes.size()) {
      ssize_t k = ::read(fd, memoBytes.data() + got, memoBytes.size() - got);
      if (k <= 0) break;
      got += static_cast<std::size_t>(k);
    }
    ::close(fd);
  }
  const int writes = 5;
  t0 = Clock::now();
  for (int i = 0; i < writes; ++i) {
    // Written beside the table, in the same folder, so both writes go to the same place on disk.
    // With a history, one pass writes both files, and writeOnce is the time for the pair.
    writeRaw(dir / "raw.dbf", bytes);
    if (history) writeRaw(dir / "raw.fpt", memoBytes);
  }
  const double writeOnce = since(t0) / writes;

  t0 = Clock::now();
  for (int i = 0; i < writes; ++i) {
    entry::SchoolRows rows(tables, form, header(pick()));
    dbf::Table& w = rows.rows();
    // The setup leaves x2 unfilled and i + 1 runs from 1 to 5, so the cell really changes even
    // when pick() draws the same school twice.
    w.setNumber(0, w.field("x2"), dbf::Decimal::fromInt(i + 1));
    if (history) w.setMemo(0, w.field("x10"), w.memo(0, w.field("x10")) + text::fromUtf8("又及。"));
    // The second argument is true only for the Free row model, the case in which the commit also
    // reorders the school's rows.
    rows.save(rows.header().name(), form.rowModel == model::RowModel::Free);
  }
  // Unlike the figure for leaving, this one keeps the cost of opening the school's rows.
  const double f7 = since(t0) / writes;

  std::printf("%s of %zu schools, %zu rows (%.1f MB%s)%s\n", table.c_str(), schools,
              lt.table().size(), static_cast<double>(bytes.size() + memoBytes.size()) / 1e6,
              history ? " with the memo file" : "", found ? "" : " (no lookup found a row)");
  std::printf("  keyed lookup          %10.2f us\n", lookup * 1e6);
  std::printf("  open a school's rows  %10.2f us   %8.1f x lookup\n", open * 1e6, open / lookup);
  std::printf("  leave unchanged       %10.2f us   %8.1f x lookup\n", leave * 1e6, leave / lookup);
  std::printf("  choice                %10.2f us   %8.1f x lookup\n", choice * 1e6,
              choice / lookup);
  std::printf("  %-21s %10.2f ms\n", history ? "write the files once" : "write the file once",
              writeOnce * 1e3);
  std::printf("  F7, one cell changed  %10.2f ms   %8.2f x writing the file\n", f7 * 1e3,
              f7 / writeOnce);
  fs::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
  velm::applyProcessSettings();
  std::size_t schools = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 12000;
  std::size_t perSchool = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 50;
  run("zjj21", schools, perSchool, false);
  // A tenth of the schools, 1,200 by default, gives the 60,000-row table, to show how each step
  // grows with the table's size.
  run("zjj21", schools / 10, perSchool, false);
  // The second argument applies to zjj21 alone; here the rows per school are fixed, so 12,000
  // schools make 288,000 rows.
  run("zjj35", schools, 24, false);
  run("zjj91", schools, 1, true);
  return 0;
}
