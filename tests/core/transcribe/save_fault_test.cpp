// Every file call of a transcription run made to fail in turn: its tables are then all old or
// all new, and a run that kept them old says so in the report.
#include <gtest/gtest.h>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/fault_io.h"
#include "core/model/flags.h"
#include "core/model/installer.h"
#include "core/model/report.h"
#include "core/model/structures.h"
#include "core/test_support.h"
#include "core/transcribe/fault_rounds.h"
#include "core/transcribe/transcribe.h"

namespace velm::transcribe {
namespace {

const char* kCodes[] = {"zjz311", "zjz371", "zjz91"};

void addRow(const model::Installation& inst, const char* table, int x1) {
  dbf::Table t = model::openTable(inst, table);
  std::size_t r = t.appendBlank();
  t.setText(r, t.field("xxdm"), "1101010001");
  t.setText(r, t.field("bh"), "01");
  t.setNumber(r, t.field("x1"), dbf::Decimal::fromInt(x1));
  t.save();
}

void transcribeThree(const model::Installation& inst) {
  std::vector<const Member*> ms;
  for (const char* c : kCodes) ms.push_back(findMember(c));
  model::RunContext ctx(inst);
  ctx.report().start("title", 0);
  transcribe(ctx, ms);
}

TEST(TranscriptionSaveFaults, TheTablesOfARunAreAllOldOrAllNewAndOldOnesAreNamed) {
  test::TempDir dir;
  test::FaultIo io;
  model::Installation inst(dir.path(), io);
  model::install(inst);
  model::writeFlags(inst, "flag1", {{"level1", "9"}, {"gllevel", "4"}});  // no header lines
  testing::expectAllOldOrAllNew(
      inst, io, {"glzjz311", "glzjz371", "glzjz91"}, transcribeThree,
      [&] {
        addRow(inst, "zjj31", 5);
        addRow(inst, "zjj37", 6);
        addRow(inst, "zjj91", 7);
      },
      "过录表未生成!.");
}

}  // namespace
}  // namespace velm::transcribe
