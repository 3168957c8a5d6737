// Base-table check measurement on a generated country: the whole country's installation (made
// once by the country generator, kept in the folder given), then, in one run, the time to load
// the register and the eighteen base tables once with the table engine (every value column of
// every record decoded), the time of the all-tables check, their ratio and the report's line
// count; then again with a school-type mismatch in the register entry of 1,000 schools, so that
// every row of those schools draws a register line. Last, the check-message export of more lines
// than a sheet holds, read back: the rows of each sheet.
//
//   bench_checks [--root DIR] [--schools N] [--seed S] [--faulty N] [--repeat N] [--interpret yes]
//                [--workers N] [--export no]
//
// With --repeat N the load and each check run N times in turn and the best of each is given
// beside the first (on a loaded machine the best of several is the steadier figure; the first
// load may read the files cold), and the reads are measured again after the checks: the ratios
// at the end take the best of every read of the run. With --interpret yes the rules run through
// the expression tree instead of their compiled form; --workers N sets the check run's workers
// (default: one per core); --export no leaves the export out, so GNU time's peak memory is the
// checks' (the load before them holds one table at a time).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/process_settings.h"
#include "core/checks/engine.h"
#include "core/checks/programs.h"
#include "core/dbf/table.h"
#include "core/model/flags.h"
#include "core/model/report.h"
#include "core/model/run_context.h"
#include "core/model/structures.h"
#include "core/spreadsheet/xlsx_writer.h"
#include "country/bench_support.h"
#include "country/country.h"
#include "country/write.h"

using namespace velm;
using Clock = velm::bench::Clock;
using velm::bench::readRaw;
using velm::bench::since;
using velm::bench::writeRaw;
namespace fs = std::filesystem;

namespace {

const char* kTables[] = {"zjj11", "zjj21",  "zjj22",  "zjj231", "zjj232", "zjj24", "zjj25",
                         "zjj26", "zjj31",  "zjj32",  "zjj33",  "zjj34",  "zjj35", "zjj36",
                         "zjj37", "zjj411", "zjj412", "zjj42",  "zjj91"};

// Loads each table once and decodes every numeric field of every live record.
std::size_t readOnce(const model::Installation& inst, dbf::Decimal& sum) {
  std::size_t rows = 0;
  for (const char* name : kTables) {
    dbf::Table t = dbf::Table::open(model::tableFile(inst, name));
    std::vector<int> numeric;
    for (int f = 0; f < t.structure().fieldCount(); ++f)
      if (t.structure().field(f).type == 'N') numeric.push_back(f);
    t.forEachLive([&](std::size_t r) {
      for (int f : numeric) {
        dbf::Decimal d;
        if (dbf::Decimal::tryParse(t.raw(r, f), d)) sum += d.rescaled(0);
      }
      ++rows;
    });
  }
  return rows;
}

struct Timing {
  double seconds;
  std::size_t lines;
  std::uint64_t digest;  // of every report line, so two builds can be shown to write the same
};

// FNV-1a over the report's lines, each ended by a newline.
std::uint64_t digestOf(const std::vector<std::string>& lines) {
  std::uint64_t h = 14695981039346656037ull;
  for (const std::string& l : lines) {
    for (unsigned char c : l) h = (h ^ c) * 1099511628211ull;
    h = (h ^ '\n') * 1099511628211ull;
  }
  return h;
}

// Through the expression tree instead of the compiled rules (--interpret), for comparison.
bool interpret = false;
// The check run's workers (--workers N; 0: one per core).
int workers = 0;

Timing checkAll(const model::Installation& inst) {
  auto t = Clock::now();
  model::RunContext ctx(inst);
  checks::CheckRun run(ctx);
  run.interpret = interpret;
  run.workers = workers;
  checks::checkAllTables(run, true);
  ctx.saveReport();
  double s = since(t);
  const std::vector<std::string> lines = model::readReport(inst);
  return {s, lines.size() - 1, digestOf(lines)};
}

// Gives the first n schools of the register another school type than their rows carry.
void plantTypeMismatch(const model::Installation& inst, std::size_t n) {
  dbf::Table reg = model::openTable(inst, "zjj11");
  int f = reg.field("bxlx");
  std::size_t done = 0;
  reg.forEachLive([&](std::size_t r) {
    if (done++ >= n) return;
    reg.setText(r, f, reg.text(r, f) == "79" ? "70" : "79");
  });
  reg.save();
}

// The rows of one sheet of a workbook, counted in its XML as unzip streams it.
std::size_t sheetRows(const fs::path& book, int sheet) {
  std::string cmd = "unzip -p '" + book.string() + "' xl/worksheets/sheet" + std::to_string(sheet) +
                    ".xml 2>/dev/null";
  std::size_t rows = 0;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    std::string carry;
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) {
      carry.append(buf, n);
      for (std::size_t at = 0; (at = carry.find("<row ", at)) != std::string::npos; at += 5) ++rows;
      carry.erase(0, carry.size() > 4 ? carry.size() - 4 : 0);
    }
    ::pclose(p);
  }
  return rows;
}

// Writes the header and a sheet's rows plus ten lines, and reads back how the rows fell.
void exportPastOneSheet(const fs::path& root) {
  const std::size_t n = spreadsheet::XlsxWriter::kMaxRow + 1 + 10;
  std::vector<std::string> lines;
  lines.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    lines.push_back("     zjj21->学校(1101050001)->专业(" + std::to_string(i) + ")");
  fs::path book = root / "xls" / "export-bench.xlsx";
  auto t = Clock::now();
  spreadsheet::writeLines(book, "xx", lines);
  double s = since(t);
  std::printf("export of %zu lines: %.3f s; sheet 1 %zu rows, sheet 2 %zu rows, sheet 3 %zu rows\n",
              n, s, sheetRows(book, 1), sheetRows(book, 2), sheetRows(book, 3));
  fs::remove(book);
}

}  // namespace

int main(int argc, char** argv) {
  velm::applyProcessSettings();
  bench::CountryConfig cfg;
  fs::path root = fs::temp_directory_path() / "velm-bench-checks";
  std::size_t faulty = 1000;
  int repeat = 1;
  bool exportLines = true;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string opt = argv[i], val = argv[i + 1];
    if (opt == "--root")
      root = val;
    else if (opt == "--schools")
      cfg.schools = std::atoi(val.c_str());
    else if (opt == "--seed")
      cfg.seed = std::strtoull(val.c_str(), nullptr, 10);
    else if (opt == "--faulty")
      faulty = static_cast<std::size_t>(std::atoll(val.c_str()));
    else if (opt == "--repeat")
      repeat = std::max(1, std::atoi(val.c_str()));
    else if (opt == "--interpret")
      interpret = val == "yes";
    else if (opt == "--workers")
      workers = std::atoi(val.c_str());
    else if (opt == "--export")
      exportLines = val != "no";
  }
  if (std::string why = bench::ensureCountry(root, cfg); !why.empty()) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  model::Installation inst(root);
  model::writeFlags(inst, "flag1", {{"level1", "1"}});
  // The register is changed below; a copy puts it back for the next run.
  fs::path reg = model::tableFile(inst, "zjj11"), saved = reg;
  saved += ".bench";
  if (fs::exists(saved))
    fs::copy_file(saved, reg, fs::copy_options::overwrite_existing);
  else
    fs::copy_file(reg, saved);

  // The files the check run reads: the register, the eighteen base tables and zjj91's memo.
  std::vector<fs::path> files;
  for (const char* name : kTables) files.push_back(model::tableFile(inst, name));
  fs::path memo = files.back();
  memo.replace_extension(".fpt");
  if (fs::exists(memo)) files.push_back(memo);
  std::printf("load average %s\n", bench::loadAverages().c_str());
  bench::ReadLimits limits = bench::measureReadLimits(files);
  bench::printLimits(limits);

  dbf::Decimal sum;
  auto t0 = Clock::now();
  std::size_t rows = readOnce(inst, sum);
  double read = since(t0);
  Timing clean = checkAll(inst);
  std::printf(
      "register + 18 base tables: %zu rows; load once %.3f s; all-tables check %.3f s; ratio %.2f; "
      "%zu report lines (checksum %s, report digest %016llx)\n",
      rows, read, clean.seconds, clean.seconds / read, clean.lines, sum.toString(0).c_str(),
      static_cast<unsigned long long>(clean.digest));
  bench::printRatio("all-tables check", clean.seconds, limits);
  bench::printRatio("load once, every number decoded", read, limits);
  double bestClean = clean.seconds;
  if (repeat > 1) {
    double bestRead = read, bestCheck = clean.seconds;
    for (int i = 1; i < repeat; ++i) {
      dbf::Decimal again;
      auto t = Clock::now();
      readOnce(inst, again);
      bestRead = std::min(bestRead, since(t));
      bestCheck = std::min(bestCheck, checkAll(inst).seconds);
    }
    bestClean = bestCheck;
    std::printf("best of %d: load once %.3f s; all-tables check %.3f s; ratio %.2f\n", repeat,
                bestRead, bestCheck, bestCheck / bestRead);
    bench::printRatio("all-tables check, best", bestCheck, limits);
    bench::printRatio("load once, best", bestRead, limits);
  }

  plantTypeMismatch(inst, faulty);
  Timing bad = checkAll(inst);
  std::printf(
      "with a school-type mismatch in %zu schools: all-tables check %.3f s; ratio %.2f; %zu report "
      "lines "
      "(digest %016llx)\n",
      faulty, bad.seconds, bad.seconds / read, bad.lines,
      static_cast<unsigned long long>(bad.digest));
  bench::printRatio("all-tables check with the mismatch", bad.seconds, limits);
  double bestBad = bad.seconds;
  for (int i = 1; i < repeat; ++i) bestBad = std::min(bestBad, checkAll(inst).seconds);
  fs::copy_file(saved, reg, fs::copy_options::overwrite_existing);
  if (repeat > 1) {
    // The reads measured again after the checks: on a loaded machine the limit itself swings, and
    // the best of all its runs is the honest one.
    const bench::ReadLimits after = bench::measureReadLimits(files, repeat);
    limits.stream = std::min(limits.stream, after.stream);
    limits.raw = std::min(limits.raw, after.raw);
    std::printf("best of %d with the mismatch: all-tables check %.3f s\n", repeat, bestBad);
    std::printf("best over the run (load average %s):\n", bench::loadAverages().c_str());
    bench::printLimits(limits);
    bench::printRatio("all-tables check, best", bestClean, limits);
    bench::printRatio("all-tables check with the mismatch, best", bestBad, limits);
  }
  if (exportLines) exportPastOneSheet(root);
  return 0;
}
