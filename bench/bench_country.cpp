// Makes a synthetic country as a real installation folder, or one province, prefecture,
// county or school of it, or an area's report set:
//
//   bench_country --root DIR [--seed S] [--schools N] [--level 2|3|4|5 --area CODE] [--last-year]
//   bench_country --report-set DIR --area CODE [--seed S] [--schools N]
//
// --last-year also fills the installation's 上年数据\ with last year's copies of the compared
// tables (country/last_year.h). Prints what it wrote: schools, rows and bytes per table, seconds.
// Bad input gets one line and exit code 2, and nothing is written.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/base/error.h"
#include "core/base/process_settings.h"
#include "country/last_year.h"
#include "country/write.h"

using namespace velm::bench;

namespace {

// Returns exit code 2 as well as printing, so main can stop with `return usage(...)` from any
// check.
int usage(const std::string& why) {
  std::fprintf(stderr, "bench_country: %s\n", why.c_str());
  return 2;
}

// Accepts plain digits only: an empty text, a sign, a space or a decimal point is refused. The
// 19-digit cap keeps strtoull from overflowing, since 9999999999999999999 still fits in 64 bits; a
// 20-digit number is refused even if it would fit. On failure `out` is left as it was.
bool parseNumber(const std::string& s, unsigned long long& out) {
  if (s.empty() || s.size() > 19 || s.find_first_not_of("0123456789") != std::string::npos)
    return false;
  out = std::strtoull(s.c_str(), nullptr, 10);
  return true;
}

void print(const WriteStats& st, const std::string& where, double seconds) {
  std::printf("%s: %zu schools\n", where.c_str(), st.schools);
  std::size_t rows = 0, baseRows = 0;
  std::uintmax_t bytes = 0;
  for (const auto& t : st.tables) {
    std::printf("  %-7s %10zu rows %14ju bytes\n", t.name.c_str(), t.rows, t.bytes);
    rows += t.rows;
    // The register's rows count towards the total but not towards the base-table figure, so the
    // two sums differ by exactly zjj11's rows.
    if (t.name != "zjj11") baseRows += t.rows;
    bytes += t.bytes;
  }
  std::printf("  total   %10zu rows %14ju bytes (%zu base-table rows)\n", rows, bytes, baseRows);
  std::printf("  %.2f s\n", seconds);
}

}  // namespace

int main(int argc, char** argv) {
  velm::applyProcessSettings();
  std::string root, reportSet, area;
  CountryConfig cfg;
  int level = 0;
  bool lastYear = false;
  for (int i = 1; i < argc; ++i) {
    std::string opt = argv[i];
    // The one option without a value, so it is handled before the check that another argument
    // follows.
    if (opt == "--last-year") {
      lastYear = true;
      continue;
    }
    // This comes before the option's name is looked at, so an unknown option in last place is
    // reported as needing a value.
    if (i + 1 >= argc) return usage("option " + opt + " needs a value");
    std::string val = argv[++i];
    unsigned long long n = 0;
    if (opt == "--root") {
      root = val;
    } else if (opt == "--report-set") {
      reportSet = val;
    } else if (opt == "--area") {
      area = val;
    } else if (opt == "--seed") {
      if (!parseNumber(val, n)) return usage("--seed " + val + ": not a whole number");
      cfg.seed = n;
    } else if (opt == "--schools") {
      // The range is checked while n is still unsigned long long; at 200000 or less the cast to
      // int loses nothing.
      if (!parseNumber(val, n) || n < 31 || n > 200000)
        return usage("--schools " + val + ": 31 to 200000");
      cfg.schools = static_cast<int>(n);
    } else if (opt == "--level") {
      if (!parseNumber(val, n) || n < 1 || n > 5) return usage("--level " + val + ": 1 to 5");
      // Without --level the value stays 0, which the option itself cannot give, and resolveArea
      // receives that 0.
      level = static_cast<int>(n);
    } else {
      return usage("unknown option " + opt);
    }
  }
  // Both destinations may be given in one call; the same layout and area choice then serve the
  // installation first and the report set second.
  if (root.empty() && reportSet.empty()) return usage("--root DIR or --report-set DIR is needed");
  if (!reportSet.empty() && area.empty()) return usage("--report-set needs --area CODE");
  if (lastYear && root.empty()) return usage("--last-year needs --root DIR");
  try {
    // Started before the layout is built, so the first time printed also covers the layout,
    // resolving the area and the folder checks.
    auto t0 = std::chrono::steady_clock::now();
    CountryLayout layout(cfg);
    AreaChoice choice;
    std::string why = resolveArea(layout, level, area, choice);
    if (!why.empty()) return usage(why);
    // Both destinations are checked before either is written, so a refused report-set folder also
    // keeps the installation from being written.
    if (!root.empty()) {
      why = checkInstallationRoot(root, cfg);
      if (!why.empty()) return usage(why);
    }
    if (!reportSet.empty()) {
      why = checkReportSetFolder(reportSet);
      if (!why.empty()) return usage(why);
    }
    if (!root.empty()) {
      WriteStats st = writeInstallation(root, layout, choice);
      print(st,
            "installation " + root + " (level " + std::to_string(choice.level) + ", area " +
                choice.area + ")",
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      // The clock restarts after each printed step, so last year's tables and the report set are
      // timed without the installation before them.
      t0 = std::chrono::steady_clock::now();
      if (lastYear) {
        const LastYearStats ly = writeLastYear(root, cfg.seed);
        std::printf(
            "last year: %zu schools kept, %zu new this year, %zu closed, %zu retyped, %zu "
            "re-sponsored, "
            "%zu grown past half; %.2f s\n",
            ly.kept, ly.added, ly.closed, ly.retyped, ly.responsored, ly.grown,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        t0 = std::chrono::steady_clock::now();
      }
    }
    if (!reportSet.empty()) {
      WriteStats st = writeReportSet(reportSet, layout, choice);
      print(st, "report set " + reportSet + " (area " + choice.area + ")",
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
  } catch (const velm::Error& e) {
    std::fprintf(stderr, "bench_country: %s\n", e.what());
    // Exit code 1 marks an Error raised while working, apart from the 2 that refused input gives.
    return 1;
  }
  return 0;
}
