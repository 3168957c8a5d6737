// Every file call of a transcription run made to fail in turn: its tables are then all old or
// all new, and a run that kept them old says so in the report.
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
#include "transcribe/transcribe.h"

namespace velm::transcribe {
namespace {

using testing::records;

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
  transcribeThree(inst);
  std::map<std::string, std::string> before;
  for (const char* c : kCodes) before[std::string("gl") + c] = records(inst, std::string("gl") + c);
  addRow(inst, "zjj31", 5);
  addRow(inst, "zjj37", 6);
  addRow(inst, "zjj91", 7);
  test::TempDir copyDir;
  std::filesystem::copy(dir.path(), copyDir.path(), std::filesystem::copy_options::recursive);
  test::FaultIo counter;
  model::Installation copy(copyDir.path(), counter);
  transcribeThree(copy);
  std::map<std::string, std::string> after;
  for (const char* c : kCodes) after[std::string("gl") + c] = records(copy, std::string("gl") + c);

  int keptOld = 0;
  testing::eachFault(inst, io, counter, before, [&] { transcribeThree(inst); }, [&](bool threw) {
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
        named = named || text::toUtf8(l).find("过录表未生成!.") != std::string::npos;
      EXPECT_TRUE(named);
    }
  });
  EXPECT_GT(keptOld, 0);
}

}  // namespace
}  // namespace velm::transcribe
