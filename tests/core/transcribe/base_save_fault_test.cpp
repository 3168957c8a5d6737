// Every file call of a base-table batch made to fail in turn: its result tables are then all old
// or all new, and a batch that kept them old says so in the report.
#include <gtest/gtest.h>

#include "base/error.h"
#include "base/text.h"
#include "core/fault_io.h"
#include "core/test_support.h"
#include "dbf/table.h"
#include "model/flags.h"
#include "model/installer.h"
#include "model/report.h"
#include "model/structures.h"
#include "core/transcribe/fault_rounds.h"
#include "transcribe/base_run.h"

namespace velm::transcribe {
namespace {

using testing::records;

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

TEST(BaseTranscriptionSaveFaults, TheTablesOfABatchAreAllOldOrAllNewAndOldOnesAreNamed) {
  test::TempDir dir;
  test::FaultIo io;
  model::Installation inst(dir.path(), io);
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
  fillBatch(inst);
  std::map<std::string, std::string> before;
  for (const char* c : kSources) before[std::string("gl") + c] = records(inst, std::string("gl") + c);
  for (const char* t : kSources) addRow(inst, t, "1101010002", 2);
  test::TempDir copyDir;
  std::filesystem::copy(dir.path(), copyDir.path(), std::filesystem::copy_options::recursive);
  test::FaultIo counter;
  model::Installation copy(copyDir.path(), counter);
  fillBatch(copy);
  std::map<std::string, std::string> after;
  for (const char* c : kSources) {
    const std::string gl = std::string("gl") + c;
    after[gl] = records(copy, gl);
    ASSERT_NE(after[gl], before[gl]) << c;
  }

  int keptOld = 0;
  testing::eachFault(inst, io, counter, before, [&] { fillBatch(inst); }, [&](bool threw) {
    int old = 0;
    for (const auto& [gl, was] : before) {
      std::string now = records(inst, gl);
      EXPECT_TRUE(now == was || now == after[gl]) << gl;
      old += now == was;
    }
    EXPECT_TRUE(old == 0 || old == 3) << old;
    keptOld += old;
    if (old && !threw && io.fired()) {
      bool named = false;
      for (const std::string& l : model::readReport(inst))
        named = named || text::toUtf8(l).find(".dbf 未生成!.") != std::string::npos;
      EXPECT_TRUE(named);
    }
  });
  EXPECT_GT(keptOld, 0);
}

}  // namespace
}  // namespace velm::transcribe
