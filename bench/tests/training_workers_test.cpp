// The training edition's summary transcriptions at every level (over the school and over the
// county base tables) and the county generation write on many workers the tables and the report
// one worker writes, byte for byte.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/model/flags.h"
#include "core/model/report.h"
#include "core/model/run_context.h"
#include "core/model/structures.h"
#include "core/test_support.h"
#include "core/transcribe/county_run.h"
#include "core/transcribe/training_summary.h"
#include "country/bench_support.h"
#include "country/training.h"

namespace velm::bench {
namespace {

// The report and a digest of every table a run wrote.
std::vector<std::string> written(const model::Installation& inst,
                                 const std::vector<std::string>& tables) {
  std::vector<std::string> out = model::readReport(inst);
  std::vector<fs::path> files;
  for (const std::string& t : tables) files.push_back(model::tableFile(inst, t));
  out.push_back(std::to_string(recordDigest(files)));
  return out;
}

TEST(TrainingWorkers, ManyWorkersWriteWhatOneWrites) {
  test::TempDir dir;
  const fs::path root = dir / "country";
  // 1,300 institutions: zpxj21's 33,800 rows are classified in three blocks, cut inside
  // institutions and counties.
  writeTrainingInstallation(root, TrainingConfig{1, 1300});
  const model::Installation inst(root);
  auto transcription = [&] {
    model::RunContext ctx(inst);
    ctx.report().start("title", 1);
    transcribe::gglzpzAll(ctx);
    return written(inst, {"glzpz21", "glzpz31"});
  };
  auto countyTables = [&] {
    model::RunContext ctx(inst);
    ctx.report().start("title", 1);
    transcribe::generateCountyTables(ctx);
    return written(inst, {"zpfj11", "zpfj21", "zpfj31"});
  };
  for (const char* level : {"2", "3", "4"}) {
    SCOPED_TRACE(std::string("gllevel ") + level);
    model::writeFlags(inst, "flagzp1", {{"level1", "1"}, {"level2", "2"}, {"gllevel", level}});
    std::vector<std::string> one, many;
    {
      test::Workers w("1");
      one = transcription();
    }
    {
      test::Workers w("4");
      many = transcription();
    }
    EXPECT_GT(one.size(), 2u);  // lines of areas missing from the department table
    EXPECT_EQ(many, one);
  }
  std::vector<std::string> one, many;
  {
    test::Workers w("1");
    one = countyTables();
  }
  {
    test::Workers w("4");
    many = countyTables();
  }
  EXPECT_EQ(many, one);

  // Over the county tables just written (zpfj21: a unit's 26 rows, cut into ranges inside units,
  // and by county where the units change); then with a cell that holds no number, one below zero
  // (whose table is totalled in one pass at gllevel 2), and a unit's row stored again last
  // (its county's ranges then overlap and are not joined).
  ASSERT_GT(dbf::Table::open(model::tableFile(inst, "zpfj21")).size(), 8192u);
  auto countyTranscription = [&] {
    model::RunContext ctx(inst);
    ctx.report().start("title", 1);
    transcribe::gglzpzalAll(ctx);
    return written(inst, {"glzpz21", "glzpz31"});
  };
  for (const char* cell : {"", "1a2", "-5", "last"}) {
    if (std::string(cell) == "last") {
      dbf::Table t = dbf::Table::open(model::tableFile(inst, "zpfj21"));
      t.appendRecord(t.record(1));
      t.save();
    } else if (*cell) {
      dbf::Table t = dbf::Table::open(model::tableFile(inst, "zpfj21"));
      const dbf::Field& x1 = t.structure().field(t.field("x1"));
      std::string rec(t.record(5000));
      rec.replace(static_cast<std::size_t>(x1.offset), static_cast<std::size_t>(x1.width),
                  std::string(static_cast<std::size_t>(x1.width) - std::strlen(cell), ' ') + cell);
      t.setRecord(5000, rec);
      t.save();
    }
    for (const char* level : {"2", "3", "4"}) {
      if (*cell && std::string(level) == "2") continue;
      SCOPED_TRACE(std::string("gglzpzal at gllevel ") + level + ", cell " + cell);
      model::writeFlags(inst, "flagzp1", {{"level1", "1"}, {"level2", "1"}, {"gllevel", level}});
      {
        test::Workers w("1");
        one = countyTranscription();
      }
      {
        test::Workers w("4");
        many = countyTranscription();
      }
      EXPECT_EQ(many, one);
      const bool noNumber = std::any_of(one.begin(), one.end(), [](const std::string& l) {
        return l.find(text::fromUtf8("非数值")) != std::string::npos;
      });
      EXPECT_EQ(noNumber, std::string(cell) == "1a2");
    }
  }
}

}  // namespace
}  // namespace velm::bench
