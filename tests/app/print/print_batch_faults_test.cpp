// A work table that cannot be written in the middle of a print batch: the failure is shown
// naming the table, every work table is its old or its new self, and the batch claims nothing
// (no PDF, no "已输出到文件" box).
#include <gtest/gtest.h>

#include "app/app_test_support.h"
#include "app/print/print_batches.h"
#include "app/print/print_output.h"
#include "app/shell/shell.h"
#include "app/shell/wiring.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "core/dbf/table.h"
#include "core/fault_io.h"
#include "core/print/work_tables.h"

namespace velm::app {
namespace {

// Breaks a print batch at chosen file calls and checks what is left behind. A first run without a
// fault counts the creates, writes and renames; those counts then place one fault per round at the
// start, middle or end of the same batch. Each round must report failure, leave neither PDF nor
// temporary file, clear the lock and keep every form's work table readable.
TEST(PrintBatchFaults, AWorkTableThatCannotBeWrittenEndsTheBatchWithoutClaimingIt) {
  test::TempRoot root;
  velm::test::FaultIo io;
  ScriptedDialogs dialogs;
  Shell shell(model::Installation(root.path(), io), dialogs);
  wire(shell);
  ASSERT_TRUE(shell.start());
  const model::Installation& inst = shell.installation();
  const print::PrintBatchDesc& batch = *print::findPrintBatch("prjdall");
  const std::filesystem::path pdf = root.path() / "reports" / (batch.caption + ".pdf");
  RecordingOutput output(false);
  output.writePdfs = true;

  // A clean run counts the calls and writes the PDF.
  io.arm(velm::test::Op::Create, 0, false);
  // Armed with 0 the fault does not strike, so this run completes and only the counts are of
  // interest.
  EXPECT_EQ(runPrintForms(shell.context(), batch.caption, batch.output, batch.forms),
            PrintRun::Done);
  ASSERT_TRUE(std::filesystem::exists(pdf));
  const int creates = io.calls(velm::test::Op::Create), writes = io.calls(velm::test::Op::Write),
            renames = io.calls(velm::test::Op::Rename);
  ASSERT_GE(renames, static_cast<int>(batch.forms.size())) << "every form writes its work table";
  EXPECT_EQ(io.calls(velm::test::Op::Flush) + io.calls(velm::test::Op::SyncDir), 0)
      << "and never waits for the disk";

  struct Round {
    velm::test::Op op;
    int n;
  };
  // The last round fails the final rename, when the earlier ones have already succeeded: even then
  // the batch may not report success.
  const std::vector<Round> rounds{{velm::test::Op::Create, 1},
                                  {velm::test::Op::Create, creates / 2},
                                  {velm::test::Op::Write, writes / 2},
                                  {velm::test::Op::Rename, 1},
                                  {velm::test::Op::Rename, renames}};
  for (const Round& r : rounds) {
    SCOPED_TRACE(std::string(velm::test::opName(r.op)) + " #" + std::to_string(r.n));
    // The clean run's PDF and its box would otherwise be taken for this round's, so both are
    // removed before the fault is armed.
    std::filesystem::remove(pdf);
    dialogs.clear();
    io.arm(r.op, r.n, false);
    EXPECT_EQ(runPrintForms(shell.context(), batch.caption, batch.output, batch.forms),
              PrintRun::Failed);
    io.disarm();
    // Without this a round could fail for some other reason and still pass, the chosen call never
    // having been reached.
    EXPECT_TRUE(io.fired());
    EXPECT_FALSE(std::filesystem::exists(pdf)) << "no PDF of a batch that failed";
    EXPECT_FALSE(dialogs.showed(QStringLiteral("已输出到文件")));
    EXPECT_TRUE(dialogs.showed(QStringLiteral("\\Velmarcorine\\local\\pzjj")))
        << "the work table is named";
    EXPECT_FALSE(dialogs.showed(QStringLiteral(".tmp")));
    EXPECT_FALSE(shell.lock().isSet());
    for (const auto& entry : std::filesystem::directory_iterator(root.path() / "local"))
      EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    // Opening is enough here: old or new content are both allowed, a half-written table is not.
    for (const print::BatchForm& f : batch.forms)
      EXPECT_NO_THROW(dbf::Table::open(print::workTablePath(inst, f.args[1]))) << f.args[1];
  }
}

}  // namespace
}  // namespace velm::app
