// Every file call of the county generation batch, and of the transcription of the county base
// tables, made to fail in turn: their tables are then all old or all new.
#include <gtest/gtest.h>

#include "core/base/error.h"
#include "core/dbf/table.h"
#include "core/fault_io.h"
#include "core/model/flags.h"
#include "core/model/installer.h"
#include "core/model/structures.h"
#include "core/test_support.h"
#include "core/transcribe/county_run.h"
#include "core/transcribe/fault_rounds.h"
#include "core/transcribe/training_summary.h"

namespace velm::transcribe {
namespace {

// Each call appends one more row with bh "01" and x3 = 1 and saves at once, so earlier rows stay
// and a later call changes the sources.
void addRow(const model::Installation& inst, const char* table, const char* xxdm) {
  dbf::Table t = model::openTable(inst, table);
  std::size_t r = t.appendBlank();
  t.setText(r, t.field("xxdm"), xxdm);
  t.setText(r, t.field("bh"), "01");
  t.setNumber(r, t.field("x3"), dbf::Decimal::fromInt(1));
  t.save();
}

// Works only on the installation passed in, because the helper runs it on a counting copy as well
// as on the one whose calls fail.
void generate(const model::Installation& inst) {
  model::RunContext ctx(inst);
  generateCountyTables(ctx);
}

TEST(CountyGenerationSaveFaults, TheThreeTablesAreAllOldOrAllNew) {
  test::TempDir dir;
  // Declared before the installation, which uses it for its file calls, so that it is destroyed
  // after it.
  test::FaultIo io;
  model::Installation inst(dir.path(), io);
  model::install(inst);
  model::writeFlags(inst, "flagzp1", {{"level1", "4"}, {"level2", "2"}});
  for (const char* t : {"zpxj21", "zpxj31"}) addRow(inst, t, "110101000001");
  // The empty last argument skips the report check; a round need only leave the three tables all
  // old or all new.
  testing::expectAllOldOrAllNew(
      inst, io, {"zpfj11", "zpfj21", "zpfj31"}, generate,
      [&] {
        // The second code starts with 110102, not 110101; the helper asserts that each result
        // table, zpfj11 included, differs after this change.
        for (const char* t : {"zpxj21", "zpxj31"}) addRow(inst, t, "110102000001");
      },
      "");
}

TEST(CountyTranscriptionSaveFaults, BothTablesAreAllOldOrAllNewAndOldOnesAreNamed) {
  test::TempDir dir;
  test::FaultIo io;
  model::Installation inst(dir.path(), io);
  model::install(inst);
  // The transcription refuses to run with level2 "2" or an empty gllevel, and then no table would
  // change.
  model::writeFlags(inst, "flagzp1", {{"level1", "4"}, {"level2", "1"}, {"gllevel", "4"}});
  auto addUnit = [&](const char* code) {
    for (const char* table : {"zpfj21", "zpfj31"}) {
      dbf::Table t = model::openTable(inst, table);
      const std::size_t r = t.appendBlank();
      t.setText(r, t.field("distcode"), code);
      t.setText(r, t.field("bh"), "01");
      t.setNumber(r, t.field("x3"), dbf::Decimal::fromInt(1));
      t.save();
    }
  };
  addUnit("110101000000");
  // A round that keeps both tables old without throwing, once its fault has fired, must leave a
  // report line containing the last argument.
  testing::expectAllOldOrAllNew(
      inst, io, {"glzpz21", "glzpz31"},
      [](const model::Installation& in) {
        model::RunContext ctx(in);
        gglzpzalAll(ctx);
      },
      [&] { addUnit("110102000000"); }, "过录表未生成!.");
}

}  // namespace
}  // namespace velm::transcribe
