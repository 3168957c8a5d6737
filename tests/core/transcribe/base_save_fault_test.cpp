// Every file call of a base-table batch made to fail in turn: its result tables are then all old
// or all new, and a batch that kept them old says so in the report.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/fault_io.h"
#include "core/model/flags.h"
#include "core/model/installer.h"
#include "core/model/report.h"
#include "core/model/structures.h"
#include "core/test_support.h"
#include "core/transcribe/base_run.h"
#include "core/transcribe/fault_rounds.h"

namespace velm::transcribe {
namespace {

const char* kSources[] = {"zjj22", "zjj31", "zjj42"};

void addRow(const model::Installation& inst, const char* table, const char* xxdm, int x1) {
  dbf::Table t = model::openTable(inst, table);
  std::size_t r = t.appendBlank();
  t.setText(r, t.field("xxdm"), xxdm);
  t.setText(r, t.field("bh"), "01");
  t.setNumber(r, t.field("x1"), dbf::Decimal::fromInt(x1));
  t.save();
}

void fillBatch(const model::Installation& inst) {
  model::RunContext ctx(inst);
  gglzjjalbdmAll(ctx, BaseMode::Transcription);
}

// A fresh county installation whose row catalogue holds one row of zjj22, and one row of the
// first school in each of zjj22, zjj31 and zjj42.
void installBatch(const model::Installation& inst) {
  model::install(inst);
  model::writeFlags(inst, "flag1", {{"level1", "4"}, {"djgllevel", "1"}});
  // One catalogue row, so that one table gets zero lines and the other fourteen stay empty.
  for (const char* c : {"bhzjj", "bhzydm2"}) {
    dbf::Table t = model::openTable(inst, c);
    t.zap();
    if (std::string(c) == "bhzjj") {
      const std::size_t r = t.appendBlank();
      t.setText(r, t.field("tabcode"), "zjj22");
      t.setText(r, t.field("bh"), "02");
    }
    t.save();
  }
  for (const char* t : kSources) addRow(inst, t, "1101010001", 1);
}

TEST(BaseTranscriptionSaveFaults, TheTablesOfABatchAreAllOldOrAllNewAndOldOnesAreNamed) {
  test::TempDir dir;
  test::FaultIo io;
  model::Installation inst(dir.path(), io);
  installBatch(inst);
  testing::expectAllOldOrAllNew(
      inst, io, {"glzjj22", "glzjj31", "glzjj42"}, fillBatch,
      [&] {
        for (const char* t : kSources) addRow(inst, t, "1101010002", 2);
      },
      ".dbf 未生成!.");
}

TEST(BaseTranscriptionSaveFaults, AHeldResultTableStopsEveryBatchBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    void (*batch)(model::RunContext&, BaseMode);
    BaseMode mode;
  };
  const Case cases[] = {{"transcription", gglzjjalAll, BaseMode::Transcription},
                        {"overlay", gglzjjalAll, BaseMode::Overlay},
                        {"fill", gglzjjalbdmAll, BaseMode::Transcription}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    model::Installation inst(dir.path());
    installBatch(inst);
    // The missing source keeps its line, decided before anything is written.
    std::filesystem::remove(model::tableFile(inst, "zjj37"));
    testing::expectHeldTableStopsTheRun(
        inst, {"glzjj22", "glzjj31", "glzjj42"}, "glzjj31",
        [&](const model::Installation& i) {
          model::RunContext ctx(i);
          c.batch(ctx, c.mode);
        },
        [&] {
          for (const char* t : kSources) addRow(inst, t, "1101010002", 2);
        },
        {"\\Velmarcorine\\local\\glzjj31.dbf 正被其他程序使用，请稍后再试，glzjj31.dbf 未生成!.",
         "\\Velmarcorine\\data\\zjj37.dbf 不存在，glzjj37.dbf 未生成!."});
  }
}

}  // namespace
}  // namespace velm::transcribe
