// The generation of every summary on many workers writes the tables and the report of one
// worker, byte for byte: over a generated country clean and with faults planted in every table.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/aggregate/definition.h"
#include "core/aggregate/generate.h"
#include "core/base/text.h"
#include "core/model/installation.h"
#include "core/model/report.h"
#include "core/model/run_context.h"
#include "core/model/structures.h"
#include "core/test_support.h"
#include "country/write.h"
#include "planted_faults.h"

namespace velm::bench {
namespace {

// The report lines and every summary table's records after generating on `workers`; tables
// are cut into blocks of a few rows from a few rows on, so the small country takes the
// many-worker path and its blocks end inside schools.
std::vector<std::string> generated(const model::Installation& inst, int workers) {
  {
    model::RunContext ctx(inst);
    ctx.report().start("title", 1);
    aggregate::generateAll(ctx, aggregate::Workers{workers, 16, 7});
  }
  std::vector<std::string> out = model::readReport(inst);
  for (const aggregate::Definition& d : aggregate::definitions()) {
    const dbf::Table t = model::openTable(inst, d.code);
    std::string records;
    for (std::size_t r = 0; r < t.size(); ++r) records.append(t.record(r));
    out.push_back(d.code + ": " + records);
  }
  return out;
}

TEST(GenerationWorkers, ManyWorkersWriteWhatOneWrites) {
  test::TempDir dir;
  const fs::path root = dir / "country";
  writeInstallation(root, CountryLayout(CountryConfig{3, 40}), AreaChoice{});
  model::Installation inst(root);
  std::vector<std::string> bases;
  for (const std::string& t : setTables())
    if (t != "zjj11") bases.push_back(t);
  for (bool faulty : {false, true}) {
    SCOPED_TRACE(faulty ? "faulty" : "clean");
    if (faulty) plantFaults(inst, bases, 5, 20);
    const std::vector<std::string> one = generated(inst, 1);
    if (faulty) {
      EXPECT_GT(one.size(), aggregate::definitions().size() + 10);  // lines of the faults
    }
    for (int workers : {3, 4}) {
      const std::vector<std::string> many = generated(inst, workers);
      ASSERT_EQ(many.size(), one.size()) << workers << " workers";
      for (std::size_t i = 0; i < one.size(); ++i)
        ASSERT_TRUE(many[i] == one[i])
            << workers << " workers, line " << i << ": " << text::toUtf8(one[i].substr(0, 80));
    }
  }
}

}  // namespace
}  // namespace velm::bench
