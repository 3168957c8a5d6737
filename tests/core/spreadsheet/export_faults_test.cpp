// Failures while an export puts its workbooks in place: a workbook whose writing, flush or
// rename fails keeps its old workbook (or, where it went to the trash, has it there), the others
// are written, and no file is left beside any of them. A crash during the flushes replaces
// nothing.
#include <gtest/gtest.h>

#include <fstream>

#include "core/fault_io.h"
#include "core/spreadsheet/header_export.h"
#include "core/spreadsheet/plain_export.h"
#include "core/spreadsheet/sheet_test_support.h"

namespace velm::spreadsheet {
namespace {

using exchange::test::ScriptHost;

struct ExportKind {
  const char* name;
  bool header;
};
constexpr ExportKind kKinds[] = {{"excelallz", false}, {"excelzbt", true}};

struct ExportFaults : test::InstalledTest {
  void SetUp() override {
    test::InstalledTest::SetUp();
    model::writeFlags(inst, "flag1", {{"level1", "1"}});
  }
  static std::string contents(const fs::path& p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  // The table behind each workbook the export writes.
  std::map<std::string, std::string> workbooks(const ExportKind& x) {
    std::map<std::string, std::string> out;
    if (x.header)
      for (const std::string& c : headerTables(inst, headerExport(x.name)))
        out["d" + c + ".xlsx"] = c;
    else
      for (const std::string& t : plainTables(inst, plainExport(x.name))) out[t + ".xlsx"] = t;
    return out;
  }
  // A folder holding an old workbook under every name; the export is told to replace them all.
  std::string run(const ExportKind& x, test::FaultIo& io, ScriptHost& host) {
    fs::remove_all(out);
    fs::create_directories(out);
    for (const auto& w : workbooks(x)) std::ofstream(out / w.first) << "old";
    model::Installation faulty(inst.root(), io);
    host.allAnswers = {exchange::Host::Answer::Yes};  // plain: every workbook
    host.fileAnswers = {true};                        // header: OK
    return x.header ? runHeaderExport(faulty, headerExport(x.name), out, host).closing()
                    : runPlainExport(faulty, plainExport(x.name), out, host).closing();
  }
};

TEST_F(ExportFaults, AFailedStepKeepsThatTablesOldWorkbookAndLeavesNothingBeside) {
  for (const ExportKind& x : kKinds) {
    const std::map<std::string, std::string> books = workbooks(x);
    const int n = static_cast<int>(books.size());
    // Unarmed: every workbook is flushed once, beside its name, and the folder once.
    test::FaultIo counting;
    ScriptHost quiet;
    ASSERT_EQ(run(x, counting, quiet), "完成！") << x.name;
    EXPECT_EQ(counting.calls(test::Op::Flush), n);
    EXPECT_EQ(counting.calls(test::Op::SyncDir), 1);
    const int renames = counting.calls(test::Op::Rename);  // into the beside name, then into place

    const struct {
      test::Op op;
      int n;
    } faults[] = {{test::Op::Create, 1},
                  {test::Op::Write, 1},
                  {test::Op::Flush, 1},
                  {test::Op::Flush, n},
                  {test::Op::Rename, renames - n + 1},
                  {test::Op::Rename, renames}};
    for (const auto& f : faults) {
      for (bool trashWorks : {false, true}) {
        if (trashWorks && f.op != test::Op::Rename)
          continue;  // the trash is used just before the rename
        SCOPED_TRACE(std::string(x.name) + " " + test::opName(f.op) + " " + std::to_string(f.n) +
                     (trashWorks ? " trash" : ""));
        test::FaultIo io;
        ScriptHost host;
        host.trashWorks = trashWorks;
        io.arm(f.op, f.n, false);
        const std::string closing = run(x, io, host);
        ASSERT_TRUE(io.fired());
        const std::string lead = "下列表未传送：";
        ASSERT_EQ(closing.rfind(lead, 0), 0u) << closing;
        // The table, and beside it the engine's reason.
        const std::string rest = closing.substr(lead.size());
        const std::size_t bracket = rest.find("（");
        ASSERT_NE(bracket, std::string::npos) << closing;
        EXPECT_EQ(rest.substr(bracket), "（injected）");
        const std::string failed = rest.substr(0, bracket);
        std::string failedBook;
        for (const auto& w : books)
          if (w.second == failed) failedBook = w.first;
        ASSERT_FALSE(failedBook.empty()) << "one table named: " << failed;
        for (const auto& w : books) {
          const fs::path p = out / w.first;
          if (w.first != failedBook) {
            EXPECT_NE(contents(p), "old") << w.first << " written";
            EXPECT_TRUE(fs::exists(p)) << w.first;
          } else if (fs::exists(p)) {
            EXPECT_EQ(contents(p), "old");
          } else {
            EXPECT_TRUE(std::find(host.trashed.begin(), host.trashed.end(), p) !=
                        host.trashed.end())
                << "kept in the trash";
          }
        }
        for (const auto& e : fs::directory_iterator(out))
          EXPECT_EQ(e.path().extension(), ".xlsx") << "left beside: " << e.path().filename();
      }
    }
  }
}

// The scratch files a killed run left in the folder are gone after the next export into it;
// other files stay.
TEST_F(ExportFaults, TheNextExportRemovesAKilledRunsScratchFiles) {
  for (const ExportKind& x : kKinds) {
    SCOPED_TRACE(x.name);
    fs::remove_all(out);
    fs::create_directories(out);
    const std::vector<std::string> scratch = {"zjz11.xlsx.new", "dzjz12.xlsx.new.tmp",
                                              "zjz12.xlsx.new.part-999999999", "a.xlsx.tmp",
                                              "a.xlsx.part-999999998"};
    for (const std::string& name : scratch) std::ofstream(out / name) << "half";
    // Not ours, or of a process still running (process 1 always is).
    const std::vector<std::string> kept = {"notes.new", "b.xlsx.part-1"};
    for (const std::string& name : kept) std::ofstream(out / name) << "mine";
    ScriptHost host;
    const std::string closing =
        x.header ? runHeaderExport(inst, headerExport(x.name), out, host).closing()
                 : runPlainExport(inst, plainExport(x.name), out, host).closing();
    EXPECT_EQ(closing, "完成！");
    for (const std::string& name : scratch) EXPECT_FALSE(fs::exists(out / name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(out / name)) << name;
  }
}

TEST_F(ExportFaults, ACrashWhileFlushingReplacesNoWorkbook) {
  for (const ExportKind& x : kKinds) {
    SCOPED_TRACE(x.name);
    const int n = static_cast<int>(workbooks(x).size());
    test::FaultIo io;
    ScriptHost host;
    host.trashWorks = false;
    io.arm(test::Op::Flush, n, true);  // the last flush: every new workbook is written by then
    try {
      run(x, io, host);
    } catch (const Error&) {
    }
    ASSERT_TRUE(io.fired());
    for (const auto& w : workbooks(x)) EXPECT_EQ(contents(out / w.first), "old") << w.first;
  }
}

}  // namespace
}  // namespace velm::spreadsheet
