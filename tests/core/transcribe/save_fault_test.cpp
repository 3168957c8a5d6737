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
#include "transcribe/transcribe.h"

namespace velm::transcribe {
namespace {

const char* kCodes[] = {"zjz311", "zjz371", "zjz91"};

std::string records(const model::Installation& inst, const std::string& table) {
  dbf::Table t = model::openTable(inst, table);
  std::string out;
  for (std::size_t r = 0; r < t.size(); ++r) out += t.record(r);
  return out;
}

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
  for (const char* c : kCodes) before[c] = records(inst, std::string("gl") + c);
  addRow(inst, "zjj31", 5);
  addRow(inst, "zjj37", 6);
  addRow(inst, "zjj91", 7);
  test::TempDir copyDir;
  std::filesystem::copy(dir.path(), copyDir.path(), std::filesystem::copy_options::recursive);
  test::FaultIo counter;
  model::Installation copy(copyDir.path(), counter);
  transcribeThree(copy);
  std::map<std::string, std::string> after;
  for (const char* c : kCodes) after[c] = records(copy, std::string("gl") + c);

  int keptOld = 0;
  for (test::Op op : {test::Op::Create, test::Op::Write, test::Op::Flush, test::Op::Rename, test::Op::SyncDir}) {
    for (int n = 1; n <= counter.calls(op); ++n) {
      SCOPED_TRACE(std::string(test::opName(op)) + " #" + std::to_string(n));
      io.disarm();
      for (const char* c : kCodes) {
        dbf::Table t = model::openTable(inst, std::string("gl") + c);
        t.zap();
        const std::string& b = before[c];
        std::size_t len = static_cast<std::size_t>(t.structure().recordLength());
        for (std::size_t p = 0; p < b.size(); p += len) t.setRecord(t.appendBlank(), b.substr(p, len));
        t.save();
      }
      io.arm(op, n, false);
      bool threw = false;
      try {
        transcribeThree(inst);
      } catch (const Error&) {
        threw = true;
      }
      io.disarm();
      int old = 0;
      for (const char* c : kCodes) {
        std::string now = records(inst, std::string("gl") + c);
        EXPECT_TRUE(now == before[c] || now == after[c]) << c;
        old += now == before[c];
      }
      EXPECT_TRUE(old == 0 || old == 3) << old;
      keptOld += old;
      if (old && !threw && io.fired()) {
        bool named = false;
        for (const std::string& l : model::readReport(inst))
          named = named || text::toUtf8(l).find("过录表未生成!.") != std::string::npos;
        EXPECT_TRUE(named);
      }
    }
  }
  EXPECT_GT(keptOld, 0);
}

}  // namespace
}  // namespace velm::transcribe
