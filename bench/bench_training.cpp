// Training benchmark on a synthetic training country: about 30,000 institutions with their
// register and two base tables, every county's unit with their totals and the country's
// summary (made once in the folder given, reused when it holds the same seed and size). In one
// run it prints reading the nine tables once, loading them through the engine, the check of
// every table with the edition's programs (the report must hold its title only) and their
// ratios; then, in the entry editor, opening one institution's and one unit's rows as a ratio
// to one keyed lookup; the summaries of both variants against reading their sources once; last,
// in a copy of the installation (<root>-work), the summaries of both variants again, the summary
// transcriptions of both variants, the base transcription and overlay, the county generation and
// the comparison with last year, each against reading its sources once plus writing its tables
// once.
//
//   bench_training [--root DIR] [--seed S] [--institutions N] [--repeats R]
//                  [--processing [--only STEP] [--gllevel 2|3|4]]
//
// --processing times the processing steps alone (the copy, the summaries, the transcriptions,
// the county generation and the comparison); --only the steps whose name starts with STEP;
// --gllevel the level the summary transcriptions list (4, the counties, unless given).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/base/process_settings.h"
#include "core/model/installation.h"
#include "country/bench_support.h"
#include "country/training.h"
#include "country/training_bench.h"

using namespace velm;
namespace fs = std::filesystem;

namespace {

// A step against reading its sources once (streamed, and by readRaw) plus writing its output once.
void printProcessing(const bench::TrainingFigures::Processing& p) {
  auto x = [&](double read) { return read + p.write > 0 ? p.run / (read + p.write) : 0.0; };
  std::printf(
      "%-28s %9zu source rows %8.3f s   %.2f x (stream + write)   %.2f x (readRaw + write)   (%zu "
      "lines; "
      "stream %.3f s, readRaw %.3f s, write %.3f s; digest %016llx)\n",
      p.name.c_str(), p.rows, p.run, x(p.stream), x(p.raw), p.lines, p.stream, p.raw, p.write,
      static_cast<unsigned long long>(p.digest));
}

}  // namespace

int main(int argc, char** argv) {
  velm::applyProcessSettings();
  bench::TrainingConfig cfg;
  fs::path root = fs::temp_directory_path() / "velm-bench-training";
  int repeats = 3;
  bool processingOnly = false;
  std::string only, gllevel = "4";
  for (int i = 1; i < argc; i += 2) {
    std::string opt = argv[i];
    if (opt == "--processing") {
      processingOnly = true;
      --i;
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "option %s needs a value\n", opt.c_str());
      return 2;
    }
    std::string val = argv[i + 1];
    char* end = nullptr;
    unsigned long long n = std::strtoull(val.c_str(), &end, 10);
    bool num =
        !val.empty() && *end == '\0' && val.find_first_not_of("0123456789") == std::string::npos;
    if (opt == "--root")
      root = val;
    else if (opt == "--only")
      only = val;
    else if (opt == "--gllevel" && (val == "2" || val == "3" || val == "4"))
      gllevel = val;
    else if (opt == "--seed" && num)
      cfg.seed = n;
    else if (opt == "--institutions" && num && n >= 31 && n <= 200000)
      cfg.institutions = static_cast<int>(n);
    else if (opt == "--repeats" && num && n >= 1 && n <= 20)
      repeats = static_cast<int>(n);
    else {
      std::fprintf(stderr, "bad option %s %s\n", opt.c_str(), val.c_str());
      return 2;
    }
  }
  try {
    if (bench::holdsTrainingCountry(root, cfg)) {
      std::printf("reusing the training country in %s\n", root.c_str());
    } else {
      if (std::string why = bench::checkTrainingRoot(root); !why.empty()) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 2;
      }
      auto t = bench::Clock::now();
      bench::WriteStats st = bench::writeTrainingInstallation(root, cfg);
      std::printf("generated %zu institutions in %.1f s\n", st.schools, bench::since(t));
      for (const bench::TableStat& s : st.tables)
        std::printf("  %-7s %9zu rows %12ju bytes\n", s.name.c_str(), s.rows, s.bytes);
    }
    model::Installation inst(root);
    bench::TrainingFigures f;
    if (processingOnly) {
      bench::measureProcessing(inst, root.string() + "-work", repeats, f, only, gllevel);
      for (const auto& p : f.processing) printProcessing(p);
      return 0;
    }
    f = bench::measureTraining(inst, repeats, 2000);
    std::printf("nine training tables: %zu rows, %.1f MB (best of %d)\n", f.rows,
                static_cast<double>(f.bytes) / 1e6, repeats);
    std::printf("  read the bytes once, streamed%8.3f s   (the limit)\n", f.stream);
    std::printf("  read the bytes once, readRaw %8.3f s\n", f.read);
    std::printf("  load through the engine      %8.3f s\n", f.load);
    std::printf("  check every table            %8.3f s   %zu report lines\n", f.check, f.lines);
    for (const auto& [name, s] : f.programs)
      std::printf("    %-12s               %8.3f s\n", name.c_str(), s);
    std::printf("  checks / stream              %8.2f\n", f.stream > 0 ? f.check / f.stream : 0.0);
    std::printf("  checks / readRaw             %8.2f\n", f.check / f.read);
    std::printf("  load / stream                %8.2f\n", f.stream > 0 ? f.load / f.stream : 0.0);
    std::printf("  checks / load                %8.2f\n", f.check / f.load);
    for (const auto& e : f.entry) {
      std::printf("%s, %zu codes: rows of one code in the editor (%zu rows)\n", e.table.c_str(),
                  e.units, e.rowsSeen);
      std::printf("  keyed lookup                 %8.2f us\n", e.lookup * 1e6);
      std::printf("  open one code's rows         %8.2f us   %.1f x lookup\n", e.open * 1e6,
                  e.open / e.lookup);
    }
    for (const auto& s : f.summaries) {
      std::printf("%s summaries, %zu source rows, %zu report lines\n", s.list.c_str(), s.rows,
                  s.lines);
      std::printf("  read the sources once, streamed %8.3f s\n", s.stream);
      std::printf("  read the sources once, readRaw  %8.3f s\n", s.read);
      std::printf("  the three generators            %8.3f s   %.2f x stream, %.2f x readRaw\n",
                  s.run, s.stream > 0 ? s.run / s.stream : 0.0, s.read > 0 ? s.run / s.read : 0.0);
    }
    bench::measureProcessing(inst, root.string() + "-work", repeats, f);
    for (const auto& p : f.processing) printProcessing(p);
    return f.lines == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
