#pragma once
// The rounds of a transcription's fault test: the run repeated with each file call of a clean
// run failed in turn, its result tables put back as they were before each round.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/lock.h"
#include "core/dbf/table.h"
#include "core/fault_io.h"
#include "core/model/report.h"
#include "core/model/structures.h"
#include "core/test_support.h"

namespace velm::transcribe::testing {

// Every record's bytes of a table, in stored order.
inline std::string records(const model::Installation& inst, const std::string& table) {
  dbf::Table t = model::openTable(inst, table);
  std::string out;
  for (std::size_t r = 0; r < t.size(); ++r) out += t.record(r);
  return out;
}

// For each call `counter` counted, of each kind: the tables put back to `before`, that call made
// to fail, the run (true when it threw velm::Error), then `check(threw)`.
inline void eachFault(const model::Installation& inst, test::FaultIo& io, test::FaultIo& counter,
                      const std::map<std::string, std::string>& before,
                      const std::function<void()>& run,
                      const std::function<void(bool threw)>& check) {
  for (test::Op op :
       {test::Op::Create, test::Op::Write, test::Op::Flush, test::Op::Rename, test::Op::SyncDir}) {
    for (int n = 1; n <= counter.calls(op); ++n) {
      SCOPED_TRACE(std::string(test::opName(op)) + " #" + std::to_string(n));
      io.disarm();
      for (const auto& [table, bytes] : before) {
        dbf::Table t = model::openTable(inst, table);
        t.zap();
        const std::size_t len = static_cast<std::size_t>(t.structure().recordLength());
        for (std::size_t p = 0; p < bytes.size(); p += len)
          t.setRecord(t.appendBlank(), bytes.substr(p, len));
        t.save();
      }
      io.arm(op, n, false);
      bool threw = false;
      try {
        run();
      } catch (const Error&) {
        threw = true;
      }
      io.disarm();
      check(threw);
    }
  }
}

// The whole test of a run writing several tables. `run` once gives the tables' old contents;
// after `change` (the sources), `run` on a counting copy gives their new ones. Then each file
// call of that run fails in turn: the tables must be all old or all new, some round must keep
// them old, and a round that kept them old without throwing after its fault fired must leave a
// report line containing `keptLine` (UTF-8; empty: the run throws instead, nothing to check).
inline void expectAllOldOrAllNew(const model::Installation& inst, test::FaultIo& io,
                                 const std::vector<std::string>& tables,
                                 const std::function<void(const model::Installation&)>& run,
                                 const std::function<void()>& change, const std::string& keptLine) {
  run(inst);
  std::map<std::string, std::string> before, after;
  for (const std::string& t : tables) before[t] = records(inst, t);
  change();
  velm::test::TempDir copyDir;
  std::filesystem::copy(inst.root(), copyDir.path(), std::filesystem::copy_options::recursive);
  test::FaultIo counter;
  model::Installation copy(copyDir.path(), counter);
  run(copy);
  for (const std::string& t : tables) {
    after[t] = records(copy, t);
    ASSERT_NE(after[t], before[t]) << t;
  }
  int keptOld = 0;
  eachFault(
      inst, io, counter, before, [&] { run(inst); },
      [&](bool threw) {
        std::size_t old = 0;
        for (const std::string& t : tables) {
          const std::string now = records(inst, t);
          EXPECT_TRUE(now == before[t] || now == after[t]) << t;
          old += now == before[t];
        }
        EXPECT_TRUE(old == 0 || old == tables.size()) << old;
        keptOld += old > 0;
        if (old && !threw && io.fired() && !keptLine.empty()) {
          bool named = false;
          for (const std::string& l : model::readReport(inst))
            named = named || text::toUtf8(l).find(keptLine) != std::string::npos;
          EXPECT_TRUE(named);
        }
      });
  EXPECT_GT(keptOld, 0);
}

// A run one of whose result tables another program holds: `run` once gives the tables' old
// contents; after `change` (the sources) and with `held`'s lock taken, `run` again must leave
// every table as it was and its report, after the title, must be `lines` (UTF-8).
inline void expectHeldTableStopsTheRun(const model::Installation& inst,
                                       const std::vector<std::string>& tables,
                                       const std::string& held,
                                       const std::function<void(const model::Installation&)>& run,
                                       const std::function<void()>& change,
                                       const std::vector<std::string>& lines) {
  run(inst);
  std::map<std::string, std::string> before;
  for (const std::string& t : tables) before[t] = records(inst, t);
  change();
  {
    dbf::TableLock lock(model::tableFile(inst, held), inst.io());
    run(inst);
  }
  for (const std::string& t : tables) EXPECT_EQ(records(inst, t), before[t]) << t;
  std::vector<std::string> got;
  const std::vector<std::string> report = model::readReport(inst);
  for (std::size_t i = 1; i < report.size(); ++i) got.push_back(text::toUtf8(report[i]));
  EXPECT_EQ(got, lines);
}

}  // namespace velm::transcribe::testing
