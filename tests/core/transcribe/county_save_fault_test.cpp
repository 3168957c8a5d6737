// Every file call of the county generation batch made to fail in turn: its three tables are
// then all old or all new.
#include <gtest/gtest.h>

#include "base/error.h"
#include "core/fault_io.h"
#include "core/test_support.h"
#include "dbf/table.h"
#include "model/flags.h"
#include "model/installer.h"
#include "model/structures.h"
#include "core/transcribe/fault_rounds.h"
#include "transcribe/training_summary.h"

namespace velm::transcribe {
namespace {

using testing::records;

const char* kTargets[] = {"zpfj11", "zpfj21", "zpfj31"};

void addRow(const model::Installation& inst, const char* table, const char* xxdm) {
  dbf::Table t = model::openTable(inst, table);
  std::size_t r = t.appendBlank();
  t.setText(r, t.field("xxdm"), xxdm);
  t.setText(r, t.field("bh"), "01");
  t.setNumber(r, t.field("x3"), dbf::Decimal::fromInt(1));
  t.save();
}

void generate(const model::Installation& inst) {
  model::RunContext ctx(inst);
  generateCountyTables(ctx);
}

TEST(CountyGenerationSaveFaults, TheThreeTablesAreAllOldOrAllNew) {
  test::TempDir dir;
  test::FaultIo io;
  model::Installation inst(dir.path(), io);
  model::install(inst);
  model::writeFlags(inst, "flagzp1", {{"level1", "4"}, {"level2", "2"}});
  for (const char* t : {"zpxj21", "zpxj31"}) addRow(inst, t, "110101000001");
  generate(inst);
  std::map<std::string, std::string> before;
  for (const char* c : kTargets) before[c] = records(inst, c);
  for (const char* t : {"zpxj21", "zpxj31"}) addRow(inst, t, "110102000001");
  test::TempDir copyDir;
  std::filesystem::copy(dir.path(), copyDir.path(), std::filesystem::copy_options::recursive);
  test::FaultIo counter;
  model::Installation copy(copyDir.path(), counter);
  generate(copy);
  std::map<std::string, std::string> after;
  for (const char* c : kTargets) {
    after[c] = records(copy, c);
    ASSERT_NE(after[c], before[c]) << c;
  }

  int keptOld = 0;
  testing::eachFault(inst, io, counter, before, [&] { generate(inst); }, [&](bool) {
    int old = 0;
    for (const char* c : kTargets) {
      std::string now = records(inst, c);
      EXPECT_TRUE(now == before[c] || now == after[c]) << c;
      old += now == before[c];
    }
    EXPECT_TRUE(old == 0 || old == 3) << old;
    keptOld += old;
  });
  EXPECT_GT(keptOld, 0);
}

}  // namespace
}  // namespace velm::transcribe
