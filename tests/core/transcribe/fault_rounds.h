#pragma once
// The rounds of a transcription's fault test: the run repeated with each file call of a clean
// run failed in turn, its result tables put back as they were before each round.
#include <functional>
#include <map>
#include <string>

#include "base/error.h"
#include "core/fault_io.h"
#include "dbf/table.h"
#include "model/structures.h"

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
                      const std::map<std::string, std::string>& before, const std::function<void()>& run,
                      const std::function<void(bool threw)>& check) {
  for (test::Op op : {test::Op::Create, test::Op::Write, test::Op::Flush, test::Op::Rename, test::Op::SyncDir}) {
    for (int n = 1; n <= counter.calls(op); ++n) {
      SCOPED_TRACE(std::string(test::opName(op)) + " #" + std::to_string(n));
      io.disarm();
      for (const auto& [table, bytes] : before) {
        dbf::Table t = model::openTable(inst, table);
        t.zap();
        const std::size_t len = static_cast<std::size_t>(t.structure().recordLength());
        for (std::size_t p = 0; p < bytes.size(); p += len) t.setRecord(t.appendBlank(), bytes.substr(p, len));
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

}  // namespace velm::transcribe::testing
