// Transcribing a country's summaries by area, set against generating them:
//
//   bench_transcribe --root DIR [--seed S] [--schools N] [--part summary|base|all] [--grouping
//   1|2|3]
//                    [--batch transcription|filled|overlay]
//
// Makes the country once (bench_country's generator; a root holding the same seed and size is
// reused), warms the cache, then times one run each at country level: the generation of all
// summaries (as bench_aggregate runs it) and the 85-member transcription at transcription
// levels "4" (counties), "3" and "2" (files in, tables and report out). For each it prints the
// bytes of the tables written and the time to write those bytes once, and the peak memory.
// The base part times the three base-table batches (transcription, transcription with missing
// schools filled in, overlay) under each grouping code, each against reading the 17 base tables
// once plus writing its result tables' bytes once (the read streamed through one buffer, and
// by readRaw for continuity). Each batch prints a digest of its result tables' records, so two
// builds can be shown to write the same bytes; --grouping runs one grouping code only, --batch
// one of the three batches only.
#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/aggregate/generate.h"
#include "core/base/process_settings.h"
#include "core/base/text.h"
#include "core/model/flags.h"
#include "core/model/installer.h"
#include "core/model/report.h"
#include "core/model/run_context.h"
#include "core/model/structures.h"
#include "core/transcribe/base_run.h"
#include "core/transcribe/base_tables.h"
#include "core/transcribe/members.h"
#include "core/transcribe/transcribe.h"
#include "country/bench_support.h"

using namespace velm;
using namespace velm::bench;

namespace {

int usage(const std::string& why) { return bench::usage("bench_transcribe", why); }

void line(const char* what, double s) { std::printf("  %-60s %9.3f s\n", what, s); }
void ratio(const char* what, double a, double b) {
  std::printf("  %-60s %9.2f\n", what, b > 0 ? a / b : 0.0);
}

// The bytes of the tables, and the time to write them once to a scratch folder.
Written writeOnce(const model::Installation& inst, const std::vector<std::string>& tables,
                  const fs::path& scratch) {
  std::vector<fs::path> files;
  for (const std::string& t : tables) files.push_back(model::tableFile(inst, t));
  return bench::writeOnce(files, scratch);
}

std::uint64_t digestOf(const model::Installation& inst, const std::vector<std::string>& tables) {
  std::vector<fs::path> files;
  for (const std::string& t : tables) files.push_back(model::tableFile(inst, t));
  return recordDigest(files);
}

std::size_t recordsOf(const model::Installation& inst, const std::vector<std::string>& tables) {
  std::size_t records = 0;
  for (const std::string& tb : tables) records += model::openTable(inst, tb).size();
  return records;
}

// Generation, then the 85-member transcription at levels 4, 3 and 2.
void summaryPart(const model::Installation& inst, const std::string& root) {
  std::vector<std::string> summaries, transcriptions;
  for (const transcribe::Member& m : transcribe::members()) {
    summaries.push_back(m.code);
    transcriptions.push_back(m.table());
  }
  auto t = Clock::now();
  {
    model::RunContext ctx(inst);
    ctx.report().start(text::fromUtf8("[数据汇总报告]"), 45);
    aggregate::generateAll(ctx);
  }
  const double tGen = since(t);
  line("generation of all summaries (files in, tables and report out)", tGen);
  Written wg = writeOnce(inst, summaries, fs::path(root) / "temp" / "bench_write");
  std::printf("  %-60s %9.1f MB, %.3f s to write once\n", "  summary tables",
              static_cast<double>(wg.bytes) / 1e6, wg.seconds);

  double tCounties = 0;
  for (const char* level : {"4", "3", "2"}) {
    model::writeFlags(inst, "flag1", {{"gllevel", level}});
    t = Clock::now();
    {
      model::RunContext ctx(inst);
      ctx.report().start(text::fromUtf8("[综表过录表生成报告]"), 45);
      transcribe::transcribeAll(ctx);
    }
    const double tT = since(t);
    if (std::string(level) == "4") tCounties = tT;
    std::string what = std::string("transcription of the 85 members at gllevel ") + level;
    line(what.c_str(), tT);
    Written w = writeOnce(inst, transcriptions, fs::path(root) / "temp" / "bench_write");
    std::printf("  %-60s %9.1f MB, %zu records, %.3f s to write once\n", "  transcription tables",
                static_cast<double>(w.bytes) / 1e6, recordsOf(inst, transcriptions), w.seconds);
    std::printf("  %-60s %9zu\n", "  report lines after the title",
                model::readReport(inst).size() - 1);
  }
  std::printf("ratios\n");
  ratio("transcription at gllevel 4 / generation", tCounties, tGen);
}

// The three base-table batches under each grouping code.
void basePart(const model::Installation& inst, const std::string& root, const std::string& only,
              const std::string& onlyBatch) {
  std::vector<std::string> results;
  std::vector<fs::path> sources;
  for (const transcribe::BaseTable& b : transcribe::baseTables()) {
    results.push_back(b.table());
    sources.push_back(model::tableFile(inst, b.code));
  }
  const ReadLimits read = measureReadLimits(sources);
  std::printf("base tables\n");
  printLimits(read);
  const struct {
    const char* name;
    const char* option;
    bool fill;
    transcribe::BaseMode mode;
  } batches[] = {{"transcription", "transcription", false, transcribe::BaseMode::Transcription},
                 {"transcription, missing schools filled in", "filled", true,
                  transcribe::BaseMode::Transcription},
                 {"overlay", "overlay", false, transcribe::BaseMode::Overlay}};
  for (const char* grouping : {"1", "2", "3"}) {
    if (!only.empty() && only != grouping) continue;
    model::writeFlags(inst, "flag1", {{"djgllevel", grouping}});
    for (const auto& b : batches) {
      if (!onlyBatch.empty() && onlyBatch != b.option) continue;
      auto t = Clock::now();
      {
        model::RunContext ctx(inst);
        if (b.fill)
          transcribe::gglzjjalbdmAll(ctx, b.mode);
        else
          transcribe::gglzjjalAll(ctx, b.mode);
      }
      const double tB = since(t);
      const std::string what = std::string(b.name) + ", djgllevel " + grouping;
      line(what.c_str(), tB);
      // Before the write below reads the results whole: the first batch's figure is its own.
      std::printf("  %-60s %9.0f MB\n", "  peak memory of the process so far", peakMb());
      Written w = writeOnce(inst, results, fs::path(root) / "temp" / "bench_write");
      std::printf("  %-60s %9.1f MB, %zu records, %.3f s to write once\n", "  result tables",
                  static_cast<double>(w.bytes) / 1e6, recordsOf(inst, results), w.seconds);
      std::printf("  %-60s %9zu\n", "  report lines after the title",
                  model::readReport(inst).size() - 1);
      std::printf("  %-60s %016llx\n", "  digest of the result records",
                  static_cast<unsigned long long>(digestOf(inst, results)));
      ratio("  / (streaming the base tables once + writing the results once)", tB,
            read.stream + w.seconds);
      ratio("  / (reading the base tables once by readRaw + writing the results once)", tB,
            read.raw + w.seconds);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  velm::applyProcessSettings();
  std::string root;
  CountryConfig cfg;
  // --part, --grouping and --batch are ours; the rest are the country's options.
  std::string part = "all", grouping, batch;
  std::vector<char*> args{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--part" && i + 1 < argc)
      part = argv[++i];
    else if (std::string(argv[i]) == "--grouping" && i + 1 < argc)
      grouping = argv[++i];
    else if (std::string(argv[i]) == "--batch" && i + 1 < argc)
      batch = argv[++i];
    else
      args.push_back(argv[i]);
  }
  if (part != "all" && part != "summary" && part != "base")
    return usage("bad option --part " + part);
  if (!grouping.empty() && grouping != "1" && grouping != "2" && grouping != "3")
    return usage("bad option --grouping " + grouping);
  if (!batch.empty() && batch != "transcription" && batch != "filled" && batch != "overlay")
    return usage("bad option --batch " + batch);
  if (std::string why = parseCountryOptions(static_cast<int>(args.size()), args.data(), root, cfg);
      !why.empty())
    return usage(why);
  try {
    if (std::string why = ensureCountry(root, cfg); !why.empty()) return usage(why);
    model::Installation inst(root);
    model::install(inst);  // a country made before a naming table was shipped gets it now
    for (const std::string& t : setTables()) readRaw(model::tableFile(inst, t));  // warm the cache
    // The current school decides the department areas at levels 3 and 4: the first school.
    dbf::Table schools = model::openTable(inst, "zjj231");
    const std::string school(schools.text(0, schools.field("xxdm")));
    model::writeFlags(inst, "flag1", {{"level1", "1"}, {"xxdm", school}});
    std::printf("country: seed %llu, %d schools, current school %s\n",
                static_cast<unsigned long long>(cfg.seed), cfg.schools, school.c_str());

    if (part != "base") summaryPart(inst, root);
    if (part != "summary") basePart(inst, root, grouping, batch);
    std::printf("  %-60s %9.0f MB\n", "peak memory of the process", peakMb());
  } catch (const Error& e) {
    std::fprintf(stderr, "bench_transcribe: %s\n", e.what());
    return 1;
  }
  return 0;
}
