// Every file call of a generation made to fail in turn, by a single error or a crash: the
// summary tables are then all old or all new, and tables left old are named in the report.
#include <gtest/gtest.h>

#include "core/aggregate/definition.h"
#include "core/aggregate/generate.h"
#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/fault_io.h"
#include "core/model/flags.h"
#include "core/model/installer.h"
#include "core/model/report.h"
#include "core/model/structures.h"
#include "core/test_support.h"

namespace velm::aggregate {
namespace {

const char* kCodes[] = {"zjz311", "zjz371", "zjz91"};

std::string records(const model::Installation& inst, const std::string& code) {
  dbf::Table t = model::openTable(inst, code);
  std::string out;
  for (std::size_t r = 0; r < t.size(); ++r) out += t.record(r);
  return out;
}

void addRow(const model::Installation& inst, const char* table, const char* bh, int x1) {
  dbf::Table t = model::openTable(inst, table);
  std::size_t r = t.appendBlank();
  t.setText(r, t.field("xxdm"), "1101010001");
  t.setText(r, t.field("bh"), bh);
  t.setNumber(r, t.field("x1"), dbf::Decimal::fromInt(x1));
  t.save();
}

void generateThree(const model::Installation& inst) {
  std::vector<const Definition*> defs;
  for (const char* c : kCodes) defs.push_back(findDefinition(c));
  model::RunContext ctx(inst);
  ctx.report().start("title", 0);
  generate(ctx, defs);
}

TEST(SummarySaveFaults, EachTableIsOldOrNewAndAnOldOneIsNamed) {
  test::TempDir dir;
  test::FaultIo io;
  model::Installation inst(dir.path(), io);
  model::install(inst);
  model::writeFlags(inst, "flag1", {{"level1", "9"}});  // no stamp, no lines of its own
  generateThree(inst);
  std::map<std::string, std::string> before;
  for (const char* c : kCodes) before[c] = records(inst, c);
  addRow(inst, "zjj31", "01", 5);
  addRow(inst, "zjj37", "02", 6);
  addRow(inst, "zjj91", "01", 7);
  // The new contents, from a clean run in a copy.
  test::TempDir copyDir;
  std::filesystem::copy(dir.path(), copyDir.path(), std::filesystem::copy_options::recursive);
  model::Installation copy(copyDir.path());
  generateThree(copy);
  std::map<std::string, std::string> after;
  for (const char* c : kCodes) after[c] = records(copy, c);

  // The calls of one run that rewrites the three tables.
  test::FaultIo counter;
  model::Installation counted(copyDir.path(), counter);
  for (const char* c : kCodes) std::filesystem::remove(model::tableFile(counted, c));
  generateThree(counted);

  int keptOld = 0;
  for (test::Op op :
       {test::Op::Create, test::Op::Write, test::Op::Flush, test::Op::Rename, test::Op::SyncDir}) {
    for (bool crash : {false, true}) {
      for (int n = 1; n <= counter.calls(op); ++n) {
        SCOPED_TRACE(std::string(test::opName(op)) + " #" + std::to_string(n) +
                     (crash ? ", crash" : ""));
        // Back to the old tables for each round.
        io.disarm();
        for (const char* c : kCodes) {
          dbf::Table t = model::openTable(inst, c);
          t.zap();
          const std::string& b = before[c];
          std::size_t len = static_cast<std::size_t>(t.structure().recordLength());
          for (std::size_t p = 0; p < b.size(); p += len)
            t.setRecord(t.appendBlank(), b.substr(p, len));
          t.save();
        }
        io.arm(op, n, crash);
        bool threw = false;
        try {
          generateThree(inst);
        } catch (const Error&) {
          threw = true;
        }
        io.disarm();
        // Reopened after the fault, as the next start finds them.
        model::Installation reopened(dir.path());
        int oldOnes = 0;
        for (const char* c : kCodes) {
          std::string now = records(reopened, c);
          EXPECT_TRUE(now == before[c] || now == after[c]) << c;
          oldOnes += now == before[c] && before[c] != after[c];
        }
        EXPECT_TRUE(oldOnes == 0 || oldOnes == 3) << oldOnes << " of 3 tables left old";
        if (oldOnes) ++keptOld;
        if (oldOnes && !threw && !crash && io.fired()) {
          std::vector<std::string> lines;
          for (const std::string& l : model::readReport(inst)) lines.push_back(text::toUtf8(l));
          for (const char* c : kCodes) {
            bool named = false;
            for (const std::string& l : lines) {
              if (l.find(std::string("，") + c + "表未生成!.") == std::string::npos) continue;
              named = true;
              EXPECT_EQ(l.find(dir.path().string()), std::string::npos)
                  << "named from the root: " << l;
            }
            EXPECT_TRUE(named) << c;
          }
        }
      }
    }
  }
  EXPECT_GT(keptOld, 0);
}

// A group save that fails on one table (here the write of its change count into its hidden
// lock file) names that table and why on its own line, and on the others that they were left
// because of it; no line names the lock file.
TEST(SummarySaveFaults, TheTableThatFailedSaysWhyTheOthersSayBecauseOfIt) {
  test::TempDir dir;
  test::FaultIo io;
  model::Installation inst(dir.path(), io);
  model::install(inst);
  model::writeFlags(inst, "flag1", {{"level1", "9"}});
  addRow(inst, "zjj31", "01", 5);
  addRow(inst, "zjj37", "02", 6);
  addRow(inst, "zjj91", "01", 7);
  io.arm(test::Op::WriteAt, 2, false);  // the second table handed over: zjz371
  generateThree(inst);
  ASSERT_TRUE(io.fired());
  std::vector<std::string> lines;
  for (const std::string& l : model::readReport(inst))
    if (const std::string u = text::toUtf8(l); u.find("表未生成") != std::string::npos)
      lines.push_back(u);
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "\\Velmarcorine\\data\\zjz371.dbf 未能保存，zjz311表未生成!.",
                "injected: writeAt \\Velmarcorine\\data\\zjz371.dbf：injected，zjz371表未生成!.",
                "\\Velmarcorine\\data\\zjz371.dbf 未能保存，zjz91表未生成!.",
            }));
}

}  // namespace
}  // namespace velm::aggregate
