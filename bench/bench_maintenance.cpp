// Data maintenance on a generated country: each run set against loading and saving once, with
// the table engine, the tables it rewrites (the register and the eighteen base tables; for the
// redundant-code detection, loading them only), measured on the same state just before it.
//
//   bench_maintenance [--root DIR] [--schools N] [--seed S]
//
// The country is made once in DIR/country (reused when it holds the same seed and size) and
// copied to DIR/work (not timed) before the runs that change it.
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/base/process_settings.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/maintenance/deletion.h"
#include "core/maintenance/redundant.h"
#include "core/maintenance/replace.h"
#include "core/model/flags.h"
#include "core/model/run_context.h"
#include "core/model/structures.h"
#include "country/bench_support.h"

using namespace velm;
using namespace velm::bench;

namespace {

int usage(const std::string& why) { return bench::usage("bench_maintenance", why); }

std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

// Loads each of the set's tables once and, unless `readOnly`, saves it; a read-only pass looks
// at every field of every live record, as a detection does.
double baseline(const model::Installation& inst, bool readOnly) {
  auto t = Clock::now();
  std::size_t bytes = 0;
  for (const std::string& name : setTables()) {
    dbf::Table table = dbf::Table::open(
        model::tableFile(inst, name), readOnly ? dbf::OpenMode::Shared : dbf::OpenMode::Exclusive);
    if (!readOnly) {
      table.save();
      continue;
    }
    const int fields = table.structure().fieldCount();
    table.forEachLive([&](std::size_t r) {
      for (int f = 0; f < fields; ++f) bytes += text::trim(table.raw(r, f)).size();
    });
  }
  if (bytes == 1) std::printf(" ");
  return since(t);
}

std::size_t rows(const model::Installation& inst) {
  std::size_t n = 0;
  for (const std::string& name : setTables()) n += model::openTable(inst, name).liveCount();
  return n;
}

// Times one run against the baseline on the same state; prints both and their ratio.
void measure(const char* what, const model::Installation& inst, bool readOnly,
             const std::function<std::string(model::RunContext&)>& program) {
  const std::size_t before = rows(inst);
  const double base = baseline(inst, readOnly);
  auto t = Clock::now();
  std::string refused;
  {
    model::RunContext ctx(inst);
    refused = program(ctx);
  }
  const double s = since(t);
  std::printf("  %-44s %8.3f s   %s %7.3f s   %6.2f x   rows %zu -> %zu\n", what, s,
              readOnly ? "load once     " : "load+save once", base, base > 0 ? s / base : 0.0,
              before, rows(inst));
  if (!refused.empty()) std::printf("    refused: %s\n", refused.c_str());
}

std::string shown(const std::optional<maintenance::Refusal>& r) {
  return r ? r->message : std::string();
}
std::string shown(const std::optional<std::string>& r) { return r ? *r : std::string(); }

}  // namespace

int main(int argc, char** argv) {
  velm::applyProcessSettings();
  CountryConfig cfg;
  std::string rootText = (fs::temp_directory_path() / "velm-bench-maintenance").string();
  if (argc > 1)
    if (std::string why = parseCountryOptions(argc, argv, rootText, cfg); !why.empty())
      return usage(why);
  try {
    const fs::path root(rootText), country = root / "country", work = root / "work";
    if (std::string why = ensureCountry(country, cfg); !why.empty()) return usage(why);
    CountryLayout layout(cfg);
    const std::vector<std::string>& codes = layout.schoolCodes();
    if (codes.size() < 2) return usage("the country has too few schools");
    // A school in the middle, a code of its county that no school has, and the prefecture
    // with the most schools moved to a prefix no prefecture of its province uses.
    const std::string school = codes[codes.size() / 2];
    std::string fresh = school.substr(0, 6) + "9999";
    const Division* prefecture = nullptr;
    for (const Division& d : layout.divisions())
      if (d.level == 3 && (!prefecture || layout.schoolsIn(d.code.substr(0, 4)) >
                                              layout.schoolsIn(prefecture->code.substr(0, 4))))
        prefecture = &d;
    if (!prefecture) return usage("the country has no prefecture");
    const std::string oldPrefix = prefecture->code.substr(0, 4),
                      newPrefix = oldPrefix.substr(0, 2) + "99";
    const std::string province = school.substr(0, 2) + "00000000";

    std::printf("%d schools; load average at start %s\n", cfg.schools, loadAverage().c_str());
    std::printf(
        "school %s -> %s; prefecture %s (%zu schools) -> %s; province kept %s (%zu schools)\n",
        school.c_str(), fresh.c_str(), oldPrefix.c_str(), layout.schoolsIn(oldPrefix),
        newPrefix.c_str(), province.substr(0, 2).c_str(), layout.schoolsIn(province.substr(0, 2)));
    copyTree(country, work);
    const model::Installation inst(work);
    model::writeFlags(inst, "flag1", {{"level1", "2"}, {"dist1", province}});
    const auto notice = [](const std::string&) {};
    const auto remove = [](const fs::path& p) {
      fs::remove(p);
      return true;
    };

    measure("redundant-code detection (chkzzddm)", inst, true, [](model::RunContext& run) {
      maintenance::detectRedundantCodes(run);
      return std::string();
    });
    measure("one school's code replacement (repx10)", inst, false, [&](model::RunContext& run) {
      return shown(
          maintenance::replaceCode(run, maintenance::codeReplacement("repx10"), school, fresh));
    });
    measure("a prefecture's prefix replacement (repx10pl)", inst, false,
            [&](model::RunContext& run) {
              return shown(
                  maintenance::replacePrefix(run, 4, oldPrefix, newPrefix, std::nullopt, notice));
            });
    measure("one school's deletion, register too (delx)", inst, false, [&](model::RunContext& run) {
      maintenance::deleteSchoolRows(run, maintenance::deletionFamily("delx"), 2, fresh);
      return std::string();
    });
    measure("all but one province deleted (delbswda)", inst, false, [](model::RunContext& run) {
      return shown(maintenance::deleteOutsideProvince(run, "delbswda", model::Edition::School));
    });
    copyTree(country, work);
    measure("clearing, register too (delall scope 2)", inst, false, [&](model::RunContext& run) {
      maintenance::clearScope(run, maintenance::deletionFamily("delx"), 2, remove);
      return std::string();
    });
    std::printf("load average at the end %s\n", loadAverage().c_str());
    removeTree(work);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_maintenance: %s\n", e.what());
    return 1;
  }
  return 0;
}
