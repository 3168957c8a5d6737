// Summary-generation measurement on a generated country: the whole country's installation
// (made once by the country generator, kept in the folder given), then, in one run, the time to
// read the eighteen base tables once (load every file and decode every value column of every
// record, as the generators must) and the time of the all-tables batch (86 generators), with
// their ratio.
//
//   bench_summary_fixture [--root DIR] [--schools N] [--seed S] [--repeat R]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/aggregate/classify.h"
#include "core/aggregate/generate.h"
#include "core/base/process_settings.h"
#include "core/dbf/table.h"
#include "core/model/flags.h"
#include "core/model/report.h"
#include "core/model/run_context.h"
#include "core/model/structures.h"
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

const char* kBaseTables[] = {"zjj21", "zjj22", "zjj231", "zjj232", "zjj24", "zjj25",
                             "zjj26", "zjj31", "zjj32",  "zjj33",  "zjj34", "zjj35",
                             "zjj36", "zjj37", "zjj411", "zjj412", "zjj42", "zjj91"};

// Loads each base table once and decodes every value column of every live record.
std::int64_t readOnce(const model::Installation& inst, std::size_t& rows) {
  std::int64_t sum = 0;
  rows = 0;
  for (const char* name : kBaseTables) {
    dbf::Table t = dbf::Table::open(model::tableFile(inst, name));
    aggregate::SourceReader reader(t, name);
    reader.setNeeded(reader.numericColumns());
    aggregate::RowView row;
    t.forEachLive([&](std::size_t r) {
      reader.read(r, row);
      for (std::int64_t v : row.values) sum += v;
      ++rows;
    });
  }
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  velm::applyProcessSettings();
  bench::CountryConfig cfg;
  fs::path root = fs::temp_directory_path() / "velm-bench-summary";
  int repeat = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string opt = argv[i], val = argv[i + 1];
    if (opt == "--root")
      root = val;
    else if (opt == "--schools")
      cfg.schools = std::atoi(val.c_str());
    else if (opt == "--seed")
      cfg.seed = std::strtoull(val.c_str(), nullptr, 10);
    else if (opt == "--repeat")
      repeat = std::atoi(val.c_str());
  }
  if (std::string why = bench::ensureCountry(root, cfg); !why.empty()) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  model::Installation inst(root);
  model::writeFlags(inst, "flag1", {{"level1", "1"}});
  for (int r = 0; r < repeat; ++r) {
    std::size_t rows = 0;
    auto t0 = Clock::now();
    std::int64_t sum = readOnce(inst, rows);
    double read = since(t0);
    model::startReport(inst, "[summary]", 45);
    auto t1 = Clock::now();
    model::RunContext ctx(inst);
    aggregate::generateAll(ctx);
    double gen = since(t1);
    std::size_t lines = model::readReport(inst).size() - 1;
    std::printf(
        "run %d: %zu base rows; read once %.3f s; all 86 summaries %.3f s; ratio %.2f; %zu report "
        "lines "
        "(checksum %lld)\n",
        r + 1, rows, read, gen, gen / read, lines, static_cast<long long>(sum));
  }
  return 0;
}
