// Completeness and year-on-year measurement on a generated country with last year's copies
// (made once by the country generator, kept in the folder given): for each report, the time to
// load its tables once with the table engine (every value column of every record decoded) and
// the time of the report, with their ratio; then the export of the year-on-year listing. Each
// time is the best of --repeat runs (3 unless told), printed with the load average after them
// and a digest of what the report wrote, so two builds can be compared for equal outputs.
// --only NAME runs that report alone (format-one, format-two, completeness, count, basic-list), or
// the listing export alone (listing-export), for its peak memory.
//
//   bench_history [--root DIR] [--schools N] [--seed S] [--repeat N] [--only NAME]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <zip.h>

#include "core/base/process_settings.h"
#include "core/dbf/table.h"
#include "core/exchange/common.h"
#include "core/history/basic_list.h"
#include "core/history/completeness.h"
#include "core/history/listing.h"
#include "core/history/listing_export.h"
#include "core/history/school_count.h"
#include "core/history/threshold_report.h"
#include "core/model/flags.h"
#include "core/model/installer.h"
#include "core/model/report.h"
#include "core/model/run_context.h"
#include "core/model/structures.h"
#include "country/bench_support.h"
#include "country/last_year.h"
#include "country/quiet_host.h"

using namespace velm;
using velm::bench::Clock;
using velm::bench::QuietHost;
using velm::bench::since;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kCompared = {"zjj231", "zjj25",  "zjj31", "zjj36",
                                            "zjj411", "zjj412", "zjj42"};

// Loads each table once and decodes every numeric field of every live record.
double readOnce(const std::vector<fs::path>& files) {
  auto t = Clock::now();
  dbf::Decimal sum;
  for (const fs::path& p : files) {
    const dbf::Table table = dbf::Table::open(p);
    std::vector<int> numeric;
    for (int f = 0; f < table.structure().fieldCount(); ++f)
      if (table.structure().field(f).type == 'N') numeric.push_back(f);
    table.forEachLive([&](std::size_t r) {
      for (int f : numeric) {
        dbf::Decimal d;
        if (dbf::Decimal::tryParse(table.raw(r, f), d)) sum += d.rescaled(0);
      }
    });
  }
  if (sum == dbf::Decimal(1, 18)) std::printf(" ");
  return since(t);
}

std::vector<fs::path> files(const model::Installation& inst, const std::vector<std::string>& names,
                            bool lastYear) {
  std::vector<fs::path> out;
  for (const std::string& n : names) out.push_back(model::tableFile(inst, n));
  if (lastYear)
    for (const std::string& n : kCompared) out.push_back(inst.tablePath("上年数据", n));
  return out;
}

std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one;
  in >> one;
  return one.empty() ? "?" : one;
}

// FNV-1a over the contents of workbooks: every part of each, unpacked, in stored order, except
// the document properties (they carry the time of writing).
std::uint64_t workbookDigest(const std::vector<fs::path>& files) {
  std::uint64_t h = 1469598103934665603ull;
  for (const fs::path& p : files) {
    int err = 0;
    zip_t* z = zip_open(p.c_str(), ZIP_RDONLY, &err);
    if (!z) return 0;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
      const std::string name = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
      if (name == "docProps/core.xml") continue;
      for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
      zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
      if (!f) continue;
      char buf[65536];
      for (zip_int64_t got; (got = zip_fread(f, buf, sizeof buf)) > 0;)
        for (zip_int64_t k = 0; k < got; ++k)
          h = (h ^ static_cast<unsigned char>(buf[k])) * 1099511628211ull;
      zip_fclose(f);
    }
    zip_close(z);
  }
  return h;
}

int gRepeats = 3;
std::string gOnly;

// The best of the repeats of reading the tables once and of the report, their ratio, the load
// average after them and the digest of the table the report wrote.
void measure(const char* name, const char* what, const model::Installation& inst,
             const std::vector<fs::path>& tables, void (*program)(model::RunContext&), bool report,
             const char* written) {
  if (!gOnly.empty() && gOnly != name) return;
  double once = 1e300, s = 1e300;
  for (int i = 0; i < gRepeats; ++i) {
    once = std::min(once, readOnce(tables));
    auto t = Clock::now();
    {
      model::RunContext ctx(inst);
      program(ctx);
      if (report) ctx.saveReport();
    }
    s = std::min(s, since(t));
  }
  std::printf("  %-34s %8.3f s   tables once %7.3f s   %6.2f x   load %s", what, s, once, s / once,
              loadAverage().c_str());
  if (report) std::printf("   %zu report lines", model::readReport(inst).size());
  std::printf(
      "\n  %-34s %s digest %016llx\n", "", written,
      static_cast<unsigned long long>(bench::recordDigest({model::tableFile(inst, written)})));
}

// The export of the listing on the workers and on one worker (libxlsxwriter writing the same
// cells on one thread: the peer), each the best of the repeats into an empty folder, against its
// floor (the listing table streamed once plus the workbooks' bytes written once); the peak
// memory of the process (the export's own when run with --only listing-export); a digest of the
// workbooks' contents, equal for both runs.
void measureListingExport(const model::Installation& inst, const fs::path& root) {
  QuietHost host;
  auto run = [&](const fs::path& out, int workers) {
    double best = 1e300;
    for (int i = 0; i < gRepeats; ++i) {
      bench::removeTree(out);
      fs::create_directories(out);
      auto t = Clock::now();
      history::exportListing(
          inst, out, host, [](const std::string&) {}, "sndzzz", "中职与上年数据对照", workers);
      best = std::min(best, since(t));
    }
    return best;
  };
  const std::size_t rows = model::openTable(inst, "sndzzz").liveCount();
  const fs::path all = root / "xls", one = root / "xls-one";
  const double spread = run(all, 0), single = run(one, 1);
  const std::vector<fs::path> files = history::listingExportFiles(all, rows),
                              ones = history::listingExportFiles(one, rows);
  const auto t = Clock::now();
  bench::streamFiles({model::tableFile(inst, "sndzzz")});
  const double floor = since(t) + bench::writeOnce(files, root / "xls-floor").seconds;
  std::uintmax_t bytes = 0;
  for (const fs::path& f : files) bytes += fs::file_size(f);
  std::printf("  %-34s %8.3f s   floor %7.3f s   %6.2f x   %zu files, %.1f MB   load %s\n",
              "listing export", spread, floor, spread / floor, files.size(),
              static_cast<double>(bytes) / 1e6, loadAverage().c_str());
  std::printf("  %-34s %8.3f s   %6.2f x the export\n", "listing export on one worker (peer)",
              single, single / spread);
  const std::uint64_t digest = workbookDigest(files);
  std::printf("  %-34s workbooks digest %016llx%s   peak %.0f MB\n", "",
              static_cast<unsigned long long>(digest),
              digest == workbookDigest(ones) ? "" : " (one worker differs!)", bench::peakMb());
  bench::removeTree(one);
}

}  // namespace

int main(int argc, char** argv) {
  velm::applyProcessSettings();
  bench::CountryConfig cfg;
  std::string root = (fs::temp_directory_path() / "velm-bench-history").string();
  // --repeat and --only are ours; the rest are the country's options.
  std::vector<char*> args{argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string opt = argv[i];
    if (opt == "--repeat" && i + 1 < argc)
      gRepeats = std::max(1, std::atoi(argv[++i]));
    else if (opt == "--only" && i + 1 < argc)
      gOnly = argv[++i];
    else
      args.push_back(argv[i]);
  }
  if (args.size() > 1) {
    if (std::string why =
            bench::parseCountryOptions(static_cast<int>(args.size()), args.data(), root, cfg);
        !why.empty()) {
      std::fprintf(stderr, "bench_history: %s\n", why.c_str());
      return 2;
    }
  }
  try {
    if (std::string why = bench::ensureCountry(root, cfg); !why.empty()) {
      std::fprintf(stderr, "bench_history: %s\n", why.c_str());
      return 2;
    }
    const model::Installation inst{fs::path(root)};
    model::install(inst);  // a country made before the listing tables were shipped gets them now
    if (!fs::exists(inst.tablePath("上年数据", "zjj231"))) {
      auto t = Clock::now();
      const bench::LastYearStats st = bench::writeLastYear(root, cfg.seed);
      std::printf(
          "last year: %zu kept, %zu new, %zu closed, %zu retyped, %zu re-sponsored, %zu grown; "
          "%.1f s\n",
          st.kept, st.added, st.closed, st.retyped, st.responsored, st.grown, since(t));
    }
    model::writeFlags(inst, "flag1", {{"level3", "1"}});
    std::printf("%d schools\n", cfg.schools);
    measure(
        "format-one", "format one (listing sndzzz)", inst, files(inst, kCompared, true),
        [](model::RunContext& c) { history::writeListing(c); }, false, "sndzzz");
    if (gOnly.empty() || gOnly == "format-one")
      std::printf("  %-34s %zu rows\n", "", model::openTable(inst, "sndzzz").liveCount());
    measure(
        "format-two", "format two (threshold report)", inst, files(inst, kCompared, true),
        [](model::RunContext& c) { history::writeThresholdReport(c); }, true, "xxerr1");
    measure(
        "completeness", "completeness check", inst,
        files(inst,
              {"zjj21", "zjj22", "zjj231", "zjj232", "zjj24", "zjj25", "zjj26", "zjj31", "zjj32",
               "zjj33", "zjj34", "zjj35", "zjj36", "zjj37", "zjj411", "zjj412", "zjj42"},
              false),
        history::checkCompleteness, true, "xxerr1");
    measure("count", "school count", inst,
            files(inst, {"zjj231", "zjj25", "zjj31", "zjj36", "zjj42"}, false),
            history::countSchools, true, "xxerr1");
    measure("basic-list", "basic list (by sponsor)", inst,
            files(inst,
                  {"zjj21", "zjj231", "zjj25", "zjj31", "zjj36", "zjj411", "zjj42", "zjj11",
                   "zjj32", "zjj33", "zjj35", "zjj412"},
                  false),
            history::buildBasicList, true, "jbqk");
    if (!gOnly.empty() && gOnly != "listing-export") return 0;
    if (gOnly.empty())
      std::printf("  %-34s %zu rows\n", "", model::openTable(inst, "jbqk").liveCount());
    if (model::openTable(inst, "sndzzz").liveCount() == 0) {
      model::RunContext ctx(inst);
      history::writeListing(ctx);
    }
    measureListingExport(inst, fs::path(root));
  } catch (const Error& e) {
    std::fprintf(stderr, "bench_history: %s\n", e.what());
    return 1;
  }
  return 0;
}
