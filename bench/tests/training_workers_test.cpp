// The training edition's summary transcription at every level and the county generation write
// on many workers the tables and the report one worker writes, byte for byte.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/flags.h"
#include "core/model/report.h"
#include "core/model/run_context.h"
#include "core/model/structures.h"
#include "core/test_support.h"
#include "core/transcribe/training_summary.h"
#include "country/bench_support.h"
#include "country/training.h"

namespace velm::bench {
namespace {

// VELM_WORKERS while it lives.
class Workers {
 public:
  explicit Workers(const char* n) {
    if (const char* was = std::getenv("VELM_WORKERS")) old_ = was;
    ::setenv("VELM_WORKERS", n, 1);
  }
  ~Workers() {
    if (old_) ::setenv("VELM_WORKERS", old_->c_str(), 1);
    else ::unsetenv("VELM_WORKERS");
  }

 private:
  std::optional<std::string> old_;
};

// The report and a digest of every table a run wrote.
std::vector<std::string> written(const model::Installation& inst, const std::vector<std::string>& tables) {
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
      Workers w("1");
      one = transcription();
    }
    {
      Workers w("4");
      many = transcription();
    }
    EXPECT_GT(one.size(), 2u);  // lines of areas missing from the department table
    EXPECT_EQ(many, one);
  }
  std::vector<std::string> one, many;
  {
    Workers w("1");
    one = countyTables();
  }
  {
    Workers w("4");
    many = countyTables();
  }
  EXPECT_EQ(many, one);
}

}  // namespace
}  // namespace velm::bench
