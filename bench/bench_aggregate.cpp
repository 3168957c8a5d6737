// Checking and summarising a country, set against reading its data once and against SQLite:
//
//   bench_aggregate --root DIR [--seed S] [--schools N] [--only checks|generation]
//
// Makes the country once (bench_country's generator; a root holding the same seed and size is
// reused), warms the cache, and prints, each step the best of three: reading the bytes of the
// eighteen base tables (and zjj91's memo) once, loading them through the engine, the full check
// run, the generation of all summaries, the same aggregation over the tables in memory, and
// SQLite's GROUP BY queries over the same rows in an in-memory database (its load printed, not
// counted). SQLite's results must equal the summary tables cell by cell, else exit code 1.
// With --only the one step runs alone (once, nothing else loaded), so GNU time's peak memory
// is that step's.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/aggregate/classify.h"
#include "core/aggregate/definition.h"
#include "core/aggregate/generate.h"
#include "core/aggregate/table_pass.h"
#include "core/base/error.h"
#include "core/base/process_settings.h"
#include "core/base/text.h"
#include "core/base/workers.h"
#include "core/checks/programs.h"
#include "core/dbf/table.h"
#include "core/model/report.h"
#include "core/model/run_context.h"
#include "core/model/structures.h"
#include "country/bench_support.h"
#include "country/sqlite_peer.h"
#include "country/write.h"

using namespace velm;
using namespace velm::bench;

namespace {

const std::vector<std::string>& baseTables() {
  static const std::vector<std::string> v(setTables().begin() + 1, setTables().end());
  return v;
}

// The best of three runs of f, in seconds.
double best3(const std::function<void()>& f) {
  double best = 1e300;
  for (int i = 0; i < 3; ++i) {
    auto t = Clock::now();
    f();
    best = std::min(best, since(t));
  }
  return best;
}

int usage(const std::string& why) { return bench::usage("bench_aggregate", why); }

// A digest of the summary tables' records and the report's, so two builds can be shown to
// generate the same bytes.
void generationDigest(const model::Installation& inst) {
  std::vector<fs::path> files;
  for (const aggregate::Definition& d : aggregate::definitions())
    files.push_back(model::tableFile(inst, d.code));
  files.push_back(model::tableFile(inst, "xxerr1"));
  std::printf("  %-60s %016llx\n", "  digest of the summary tables and the report",
              static_cast<unsigned long long>(recordDigest(files)));
}

void line(const char* what, double s) { std::printf("  %-60s %9.3f s\n", what, s); }
void ratio(const char* what, double a, double b) {
  std::printf("  %-60s %9.2f\n", what, b > 0 ? a / b : 0.0);
}

// The eighteen base tables' files and zjj91's memo.
std::vector<fs::path> baseFiles(const model::Installation& inst) {
  std::vector<fs::path> files;
  for (const std::string& t : baseTables()) files.push_back(model::tableFile(inst, t));
  fs::path memo = files.back();
  memo.replace_extension(".fpt");
  files.push_back(memo);
  return files;
}

// The check run or the generation alone, timed once: nothing else is loaded, so the process's
// peak memory is the step's. The generation is set against the files streamed once through one
// buffer (best of three, which holds no more memory than the buffer), with the load average.
int runOnly(const model::Installation& inst, const std::string& step) {
  ReadLimits limits;
  if (step == "generation") {
    const std::vector<fs::path> files = baseFiles(inst);
    limits.bytes = streamFiles(files);
    limits.stream = 1e300;
    for (int i = 0; i < 3; ++i) {
      auto t = Clock::now();
      streamFiles(files);
      limits.stream = std::min(limits.stream, since(t));
    }
  }
  auto t = Clock::now();
  {
    model::RunContext ctx(inst);
    if (step == "checks") {
      checks::CheckRun run(ctx);
      checks::checkAllTables(run, true);
      ctx.saveReport();
    } else {
      ctx.report().start(text::fromUtf8("[数据汇总报告]"), 45);
      aggregate::generateAll(ctx);
    }
  }
  const double s = since(t);
  std::printf("  %-60s %9.3f s\n", step == "checks" ? "check run alone" : "generation alone", s);
  std::printf("  %-60s %9zu\n", "  report lines after the title",
              model::readReport(inst).size() - 1);
  if (step == "generation") {
    generationDigest(inst);
    std::printf("  %-60s %9.3f s\n", "read the bytes once, streamed through one buffer (the limit)",
                limits.stream);
    std::printf("  %-60s %9.2f\n", "generation / streamed read",
                limits.stream > 0 ? s / limits.stream : 0.0);
    std::printf("  %-60s %s\n", "load average (1, 5, 15 minutes)", loadAverages().c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  velm::applyProcessSettings();
  std::string root, only;
  CountryConfig cfg;
  std::vector<char*> args{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--only" && i + 1 < argc)
      only = argv[++i];
    else
      args.push_back(argv[i]);
  }
  if (!only.empty() && only != "checks" && only != "generation")
    return usage("--only takes checks or generation");
  if (std::string why = parseCountryOptions(static_cast<int>(args.size()), args.data(), root, cfg);
      !why.empty())
    return usage(why);
  try {
    CountryLayout layout(cfg);
    if (std::string why = ensureCountry(root, cfg); !why.empty()) return usage(why);
    model::Installation inst(root);
    if (!only.empty()) return runOnly(inst, only);
    const std::vector<fs::path> files = baseFiles(inst);

    std::size_t rows = 0;
    std::uintmax_t bytes = 0;
    std::map<std::string, dbf::Table> loaded;
    for (const std::string& t : baseTables())
      loaded.emplace(t, dbf::Table::open(model::tableFile(inst, t)));
    for (auto& [n, t] : loaded) rows += t.liveCount();
    for (const fs::path& p : files) bytes += fs::file_size(p);
    for (const fs::path& p : files) readRaw(p);  // warm the cache

    std::printf("country: seed %llu, %d schools, %zu base-table rows, %.1f MB in %zu files\n",
                static_cast<unsigned long long>(cfg.seed), cfg.schools, rows,
                static_cast<double>(bytes) / 1e6, files.size());
    std::size_t sink = 0;
    const ReadLimits limits = measureReadLimits(files);
    double tLoad = best3([&] {
      for (const std::string& t : baseTables())
        sink += dbf::Table::open(model::tableFile(inst, t)).size();
    });
    printLimits(limits);
    line("load them through the engine", tLoad);
    double tCheck = -1, tGen = -1, tMem = -1, tSql = -1;
    std::size_t checkLines = 0;
    tCheck = best3([&] {
      model::RunContext ctx(inst);
      checks::CheckRun run(ctx);
      checks::checkAllTables(run, true);
      ctx.saveReport();
      checkLines = model::readReport(inst).size();
    });
    line("check run (chkzjj11 and the eighteen base-table checks)", tCheck);
    std::printf("  %-60s %9zu\n", "  report lines after the title", checkLines - 1);
    std::size_t genLines = 0, wrong = 0;
    // The batch saves its tables and its report; the report's lines are counted after timing.
    tGen = best3([&] {
      model::RunContext ctx(inst);
      ctx.report().start(text::fromUtf8("[数据汇总报告]"), 45);
      aggregate::generateAll(ctx);
    });
    genLines = model::readReport(inst).size();
    line("generation of all summaries (files in, tables and report out)", tGen);
    std::printf("  %-60s %9zu\n", "  report lines after the title", genLines - 1);
    generationDigest(inst);

    // The same aggregation over the tables in memory: classification and composition.
    std::vector<const aggregate::Definition*> defs;
    for (const auto& d : aggregate::definitions())
      if (d.kind == aggregate::DefKind::Engine) defs.push_back(&d);
    std::map<std::string, const dbf::Table*> tables;
    for (auto& [n, t] : loaded) tables[n] = &t;
    std::vector<aggregate::Classifier> classifiers;
    for (const auto* d : defs) classifiers.emplace_back(*d, summaryDecimals(d->code, d->k));
    // One pass over each base table feeds every definition that reads it, as the batch does.
    struct Job {
      const aggregate::Classifier* c;
      int source;
      aggregate::Buckets* b;
    };
    std::map<std::string, std::vector<Job>> jobsByTable;
    std::vector<aggregate::Buckets> buckets(classifiers.size());
    std::size_t memDefs = 0;
    for (std::size_t i = 0; i < classifiers.size(); ++i) {
      const auto& srcs = classifiers[i].definition().sources;
      bool ok = std::all_of(srcs.begin(), srcs.end(),
                            [&](const auto& s) { return tables.count(s.table) > 0; });
      if (!ok) continue;  // the school list (zjz12) is built by the generator itself
      ++memDefs;
      for (std::size_t k = 0; k < srcs.size(); ++k)
        jobsByTable[srcs[k].table].push_back({&classifiers[i], static_cast<int>(k), &buckets[i]});
    }
    // On the generation's workers (blocks of rows side by side).
    const auto workers = static_cast<std::size_t>(workerCount(0));
    tMem = best3([&] {
      for (auto& b : buckets) b = aggregate::Buckets{};
      std::vector<std::string> lines;
      // Sources in the order the definitions name them, so the primary source's last code is
      // the one a run of each definition alone would note.
      for (auto& [name, jobs] : jobsByTable) {
        const dbf::Table& t = *tables.at(name);
        aggregate::SourceReader reader(t, name);
        std::uint32_t need = 0;
        std::vector<aggregate::TableFeed> feeds;
        for (const Job& j : jobs) {
          need |= j.c->columnsOf(j.source);
          feeds.push_back({j.c, j.source, j.b, &lines});
        }
        reader.setNeeded(need);
        aggregate::feedTable(reader, name, feeds,
                             t.size() < aggregate::Workers{}.fewestRows ? 1 : workers);
      }
      for (std::size_t i = 0; i < classifiers.size(); ++i) {
        std::vector<std::array<std::int64_t, aggregate::kMaxColumns + 1>> out;
        int bad = 0;
        classifiers[i].compose(buckets[i], out, bad);
        sink += out.size();
      }
    });
    line("the same aggregation over the tables in memory", tMem);
    std::printf("  %-60s %9zu\n", "  definitions aggregated in memory", memDefs);
    std::printf("  %-60s %9zu\n", "  workers", workers);

    // SQLite over the same live rows.
    SqlitePeer peer;
    auto tl = Clock::now();
    peer.load(tables);
    line("SQLite: load the rows into memory (not counted)", since(tl));
    peer.prepare();
    tSql = best3([&] { peer.run(); });
    line("SQLite: one GROUP BY query per summary definition", tSql);
    std::printf("  %-60s %9zu\n", "  queries", peer.queries());
    SqlitePeer::Comparison cmp = peer.compare(inst);
    wrong = cmp.wrong;
    for (const std::string& f : cmp.faults) std::printf("  %s\n", f.c_str());
    std::printf("  %-60s %9zu cells, %zu differ\n", "SQLite against the summary tables", cmp.cells,
                cmp.wrong);
    std::printf("  %-60s %s\n", "load average (1, 5, 15 minutes)", loadAverages().c_str());
    std::printf("ratios against reading the bytes once\n");
    printRatio("generation", tGen, limits);
    printRatio("checks", tCheck, limits);
    printRatio("load through the engine", tLoad, limits);
    printRatio("aggregation in memory", tMem, limits);
    std::printf("ratios against SQLite\n");
    if (tSql >= 0 && tMem > 0) ratio("SQLite / in-memory aggregation", tSql, tMem);
    if (tSql >= 0 && tGen > 0) ratio("SQLite / whole generation", tSql, tGen);
    if (sink == 42) std::printf("\n");
    if (wrong) {
      std::fprintf(stderr, "bench_aggregate: SQLite's results differ from the summary tables\n");
      return 1;
    }
  } catch (const Error& e) {
    std::fprintf(stderr, "bench_aggregate: %s\n", e.what());
    return 1;
  }
  return 0;
}
