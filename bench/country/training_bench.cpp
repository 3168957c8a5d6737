/*
 * Times the work on a training country and sets each figure beside the plain read limits of the
 * files involved. measureTraining works on the given installation itself: loading, the checks,
 * lookups and openings for data entry, and the summaries. measureProcessing copies the
 * installation first, since its steps overwrite base and result tables, and runs the steps in a
 * fixed order on that one copy. Repeated work reports its fastest run, and both functions add
 * their results to a TrainingFigures.
 */
#include "country/training_bench.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>

#include "core/aggregate/generate.h"
#include "core/base/text.h"
#include "core/checks/engine.h"
#include "core/checks/programs.h"
#include "core/dbf/index.h"
#include "core/dbf/table.h"
#include "core/entry/choice.h"
#include "core/entry/entry_tables.h"
#include "core/entry/school_rows.h"
#include "core/history/listing.h"
#include "core/model/flags.h"
#include "core/model/form.h"
#include "core/model/report.h"
#include "core/model/run_context.h"
#include "core/model/structures.h"
#include "core/transcribe/base_run.h"
#include "core/transcribe/county_run.h"
#include "core/transcribe/training_summary.h"
#include "country/bench_support.h"
#include "country/training.h"

namespace velm::bench {
namespace {

// Runs f at least once, even for zero or negative repeats, so whatever f leaves in captured
// variables is set afterwards. f may run several times and must reset its own counters.
template <class F>
double best(int repeats, F&& f) {
  double b = 1e300;
  for (int i = 0; i < std::max(1, repeats); ++i) {
    auto t = Clock::now();
    f();
    b = std::min(b, since(t));
  }
  return b;
}

// Changes one byte of each file's first record, so that a step's group save finds every result
// changed and writes it (a table whose new bytes equal the old is kept, not written).
void spoilResults(const std::vector<fs::path>& files) {
  for (const fs::path& p : files) {
    std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char head[12];
    // A file that is missing or shorter than these twelve header bytes is passed over; the step
    // will create it anyway.
    if (!f.read(reinterpret_cast<char*>(head), sizeof head)) continue;
    // A DBF header keeps the record count in bytes 4 to 7 and the header length in bytes 8 and 9,
    // low byte first. Length bytes 97 and 1 mean 97 + 256 = 353, so the first record starts there
    // with its deletion flag and its first field is at 354.
    const std::uint32_t count =
        head[4] | head[5] << 8 | head[6] << 16 | std::uint32_t{head[7]} << 24;
    const std::streamoff at = (head[8] | head[9] << 8) + 1;  // the first record's first field
    char c = 0;
    if (count == 0 || !f.seekg(at) || !f.get(c)) continue;
    // Reading the byte moved the position past it, and a file stream needs a seek between reading
    // and writing.
    f.seekp(at);
    // The replacement differs from whatever was there, '~' included, so a second call also changes
    // the file.
    f.put(c == '~' ? '#' : '~');
  }
}

// The read limits of a step's source tables; their live rows are added to rows.
ReadLimits measureSources(const model::Installation& inst, const std::vector<std::string>& tables,
                          int repeats, std::size_t& rows) {
  // rows is added to, not set, so the caller must start it at zero.
  std::vector<fs::path> paths;
  for (const std::string& t : tables) {
    paths.push_back(model::tableFile(inst, t));
    rows += model::openTable(inst, t).liveCount();
  }
  return measureReadLimits(paths, repeats);
}

}  // namespace

const std::vector<std::string>& trainingChecks() {
  static const std::vector<std::string> v{"chkzpxj11", "chkzpxj21", "chkzpxj31",
                                          "chkzpfj11", "chkzpfj21", "chkzpfj31",
                                          "chkzpz11",  "chkzpz21",  "chkzpz31"};
  return v;
}

// The parts run one after another on the same installation. A table without any codes gets no
// entry figures, while the other parts are still measured.
TrainingFigures measureTraining(const model::Installation& inst, int repeats, int opens) {
  TrainingFigures f;
  std::vector<fs::path> files;
  for (const std::string& t : trainingTables()) files.push_back(model::tableFile(inst, t));

  const ReadLimits limits = measureReadLimits(files, repeats);
  f.stream = limits.stream;
  f.read = limits.raw;
  f.bytes = limits.bytes;

  std::size_t rows = 0;
  // Covers opening the tables and parsing each numeric cell of the live rows, not only reading the
  // bytes. The row count restarts with each repeat, so it ends as the count of a single pass;
  // cells that do not parse are left out of the sum.
  f.load = best(repeats, [&] {
    rows = 0;
    dbf::Decimal sum;
    for (const fs::path& p : files) {
      dbf::Table t = dbf::Table::open(p);
      std::vector<int> numeric;
      for (int c = 0; c < t.structure().fieldCount(); ++c)
        if (t.structure().field(c).type == 'N') numeric.push_back(c);
      t.forEachLive([&](std::size_t r) {
        for (int c : numeric) {
          dbf::Decimal d;
          if (dbf::Decimal::tryParse(t.raw(r, c), d)) sum += d.rescaled(0);
        }
        ++rows;
      });
    }
  });
  f.rows = rows;

  f.check = 1e300;
  // Each repeat gets a new context and a new check run, so nothing loaded by one repeat helps the
  // next. Saving the report is inside the total but outside the times of the single programs, so
  // those add up to less than the total.
  for (int i = 0; i < std::max(1, repeats); ++i) {
    std::vector<std::pair<std::string, double>> programs;
    auto t = Clock::now();
    model::RunContext ctx(inst);
    checks::CheckRun run(ctx);
    ctx.report().start(text::fromUtf8("[基表数据检测报告]"), 45);
    for (const std::string& p : trainingChecks()) {
      auto tp = Clock::now();
      checks::runCheck(p, run, false, true);
      programs.emplace_back(p, since(tp));
    }
    ctx.saveReport();
    // The program times are taken together with the total they belong to, not as the best of each
    // program across repeats.
    if (double s = since(t); s < f.check) {
      f.check = s;
      f.programs = std::move(programs);
    }
  }
  f.lines = model::readReport(inst).size() - 1;

  for (const char* table : {"zpxj21", "zpfj21"}) {
    const model::FormDescription& form = model::form(table);
    TrainingFigures::Entry e;
    e.table = table;
    dbf::Table keyed = model::openTable(inst, table);
    const int codeField = 0;  // the code is the first field of every training base table
    std::vector<std::string> codes;
    // Only neighbouring repeats are dropped, which is enough because the generator writes all rows
    // of a code together: the 26 rows of a unit leave one code.
    keyed.forEachLive([&](std::size_t r) {
      std::string c(keyed.text(r, codeField));
      if (codes.empty() || codes.back() != c) codes.push_back(std::move(c));
    });
    e.units = codes.size();
    // pick takes a remainder by the number of codes, so an empty table must stop here.
    if (codes.empty()) continue;
    // The fixed seed gives the same sequence of picks in each run, so the figures of two runs over
    // the same codes cover the same units.
    std::mt19937 rng(7);
    auto pick = [&] { return codes[rng() % codes.size()]; };

    const dbf::Index& tag = keyed.tag(table);
    // At least ten lookups are made even when opens is zero, so the division below is always
    // defined.
    const int lookups = 10 * std::max(1, opens);
    std::size_t found = 0;
    auto t0 = Clock::now();
    for (int i = 0; i < lookups; ++i) found += tag.seek(pick()) != dbf::Index::npos;
    e.lookup = since(t0) / lookups;
    // If no code was found the time describes nothing useful, and zero marks that.
    if (found == 0) e.lookup = 0;

    entry::EntryTables tables(inst);
    // Choosing the first unit stores a selection, which is read back as a complete header; the
    // openings below change only its code.
    entry::chooseUnit(tables, codes.front(), form);
    const entry::SchoolHeader base = entry::readSelection(inst, form);
    { entry::SchoolRows warm(tables, form, base); }  // loads the table once, as the chooser does
    t0 = Clock::now();
    // With opens at zero the loop is skipped, and the divisor of at least 1 keeps the average
    // defined.
    for (int i = 0; i < opens; ++i) {
      entry::SchoolHeader h = base;
      // The code is the header's first field. The remaining fields stay those of the first unit.
      h.fields.at(0).second = pick();
      entry::SchoolRows rows(tables, form, h);
      e.rowsSeen = rows.rows().size();
    }
    e.open = since(t0) / std::max(1, opens);
    f.entry.push_back(e);
  }

  const std::pair<const char*, std::vector<std::string>> lists[] = {
      {"training-school", {"zpxj21", "zpxj31"}},
      {"training-county", {"zpfj11", "zpfj21", "zpfj31"}}};
  for (const auto& [list, sources] : lists) {
    TrainingFigures::Summary s;
    s.list = list;
    const ReadLimits l = measureSources(inst, sources, repeats, s.rows);
    s.stream = l.stream;
    s.read = l.raw;
    s.run = best(repeats, [&] {
      model::RunContext ctx(inst);
      ctx.report().start(text::fromUtf8("[数据汇总报告]"), 30);
      aggregate::generateList(ctx, list);
    });
    s.lines = model::readReport(inst).size() - 1;
    f.summaries.push_back(s);
  }
  return f;
}

// only is a prefix of the step names, so an empty one runs them all and "base" runs both base
// steps. The figures are appended to f, which the caller may already have filled through
// measureTraining.
void measureProcessing(const model::Installation& inst, const fs::path& work, int repeats,
                       TrainingFigures& f, const std::string& only, const std::string& gllevel) {
  copyTree(inst.root(), work);
  const model::Installation w(work);
  fs::create_directories(w.resolve("上年数据"));
  // Last year's tables are copies of this year's, made before any step runs, because the county
  // generation rewrites zpfj21 and zpfj31.
  for (const char* t : {"zpfj21", "zpfj31"})
    fs::copy_file(model::tableFile(w, t), w.tablePath("上年数据", t),
                  fs::copy_options::overwrite_existing);
  auto tables = [&](std::initializer_list<const char*> names) {
    std::vector<fs::path> v;
    for (const char* t : names) v.push_back(model::tableFile(w, t));
    return v;
  };
  // sources serve for the row count and the read limits; results are the files that are spoiled,
  // digested and written again. A table missing from results could keep its bytes and skip its
  // write, making the step look faster.
  struct Step {
    const char* name;
    const char* level2;  // the kind of base tables the program runs over
    std::vector<fs::path> sources;
    std::vector<fs::path> results;
    std::function<void(model::RunContext&)> run;
  };
  using transcribe::BaseMode;
  // The returned function keeps only the pointer to the list name, which is valid because string
  // literals are passed.
  auto summaries = [](const char* list) {
    return [list](model::RunContext& c) { aggregate::generateList(c, list); };
  };
  // The comparison of the county units' head rows, this year's and last year's.
  std::vector<fs::path> bothYears;
  for (const char* t : {"zpfj21", "zpfj31"}) {
    bothYears.push_back(model::tableFile(w, t));
    bothYears.push_back(w.tablePath("上年数据", t));
  }
  const std::string byLevel = " at gllevel " + gllevel;
  // Step holds a bare pointer to its name, so these composed strings must live as long as the
  // steps do.
  const std::string transcriptions[] = {"gglzpz21/31" + byLevel, "gglzpzal" + byLevel};
  const Step steps[] = {
      {"school-base summaries", "2", tables({"zpxj21", "zpxj31"}),
       tables({"zpz11", "zpz21", "zpz31"}), summaries("training-school")},
      {"county-base summaries", "1", tables({"zpfj11", "zpfj21", "zpfj31"}),
       tables({"zpz11", "zpz21", "zpz31"}), summaries("training-county")},
      {transcriptions[0].c_str(), "2", tables({"zpxj21", "zpxj31"}), tables({"glzpz21", "glzpz31"}),
       [](model::RunContext& c) {
         transcribe::gglzpz(c, "zpz21", false, true);
         transcribe::gglzpz(c, "zpz31", false, true);
       }},
      {transcriptions[1].c_str(), "1", tables({"zpfj21", "zpfj31"}), tables({"glzpz21", "glzpz31"}),
       [](model::RunContext& c) { transcribe::gglzpzalAll(c); }},
      {"base transcription", "2", tables({"zpxj21", "zpxj31"}), tables({"glzpxj21", "glzpxj31"}),
       [](model::RunContext& c) { transcribe::gglzpxjalAll(c, BaseMode::Transcription); }},
      {"base overlay", "2", tables({"zpxj21", "zpxj31"}), tables({"glzpxj21", "glzpxj31"}),
       [](model::RunContext& c) { transcribe::gglzpxjalAll(c, BaseMode::Overlay); }},
      {"county generation", "2", tables({"zpxj21", "zpxj31"}),
       tables({"zpfj11", "zpfj21", "zpfj31"}),
       [](model::RunContext& c) { transcribe::generateCountyTables(c); }},
      {"comparison with last year", "2", bothYears, tables({"sndzzpf"}),
       [](model::RunContext& c) { history::writeListing(c, "training", "sndzzpf"); }},
  };
  // Steps share the working copy and their results overlap: both summary steps write zpz11, zpz21
  // and zpz31, and the comparison reads the tables the county generation has rewritten. Order
  // therefore matters, and each step's results must be gathered before the next one starts.
  for (const Step& st : steps) {
    if (std::string_view(st.name).substr(0, only.size()) != only) continue;
    // Written before the step's context is created, as each step has its own kind of base tables.
    model::writeFlags(w, "flagzp1", {{"level1", "1"}, {"level2", st.level2}, {"gllevel", gllevel}});
    TrainingFigures::Processing p;
    p.name = st.name;
    for (const fs::path& s : st.sources) p.rows += dbf::Table::open(s).liveCount();
    const ReadLimits limits = measureReadLimits(st.sources, repeats);
    p.stream = limits.stream;
    p.raw = limits.raw;
    // Every repeat writes its tables, as a run after a change of its sources does.
    p.run = 1e300;
    for (int i = 0; i < std::max(1, repeats); ++i) {
      // Done before the clock starts, and again for each repeat, because the previous repeat has
      // just put the right bytes back.
      spoilResults(st.results);
      const auto t = Clock::now();
      {
        // The context lives in a scope of its own, so tearing it down is part of the measured
        // time.
        model::RunContext ctx(w);
        ctx.report().start("bench", 0);
        st.run(ctx);
        ctx.saveReport();
      }
      p.run = std::min(p.run, since(t));
    }
    // Report lines; the listing's rows for the comparison, which writes no report.
    p.lines = st.results.front().filename() == "sndzzpf.dbf"
                  ? dbf::Table::open(st.results.front()).liveCount()
                  : model::readReport(w).size() - 1;
    // Taken from the last repeat's tables, while they still hold this step's results.
    p.digest = recordDigest(st.results);
    p.write = 1e300;
    // Times writing the step's result files by itself, into a separate folder, as a measure of how
    // much of the run is output.
    for (int i = 0; i < std::max(1, repeats); ++i)
      p.write = std::min(p.write, writeOnce(st.results, work / "temp" / "bench_write").seconds);
    f.processing.push_back(p);
  }
}

}  // namespace velm::bench
