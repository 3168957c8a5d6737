/*
 * Runs two checks through one RunContext and confirms that their shared report reaches disk only
 * when the owner saves it, while step names and fractions go to the progress sink. A second test
 * covers cancellation through a flag held by the caller.
 */
#include "core/model/run_context.h"

#include <gtest/gtest.h>

#include "core/base/text.h"
#include "core/checks/programs.h"
#include "core/model/installer.h"
#include "core/test_support.h"

namespace velm::model {
namespace {

// Copies each name into a string, because a string_view may not outlive the call.
struct Recorder : ProgressSink {
  std::vector<std::string> steps;
  std::vector<double> fractions;
  void step(std::string_view name) override { steps.emplace_back(name); }
  void fraction(double f) override { fractions.push_back(f); }
};

TEST(RunContext, OneReportForTheWholeBatchSavedByItsOwner) {
  test::TempDir dir;
  Installation inst{dir.path()};
  install(inst);
  // Declared outside the block so that it outlives the context pointing to it and can be inspected
  // afterwards.
  Recorder progress;
  {
    RunContext run(inst, &progress);
    EXPECT_FALSE(run.reportOpen());
    run.report().start(test::gbk("[基表数据检测报告]"), 45);
    run.step("zjj11");
    checks::runCheck("chkzjj11_nj", run, false, true);
    run.step("xxjdm");
    checks::runCheck("chkxxjdm", run, false, true);
    // Nothing is on disk before the owner saves.
    EXPECT_TRUE(readReport(inst).empty());
    run.saveReport();
  }
  std::vector<std::string> lines = readReport(inst);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(text::trim(lines[0]), test::gbk("[基表数据检测报告]"));
  EXPECT_EQ(progress.steps, (std::vector<std::string>{"zjj11", "xxjdm"}));
  for (double f : progress.fractions) EXPECT_TRUE(f >= 0.0 && f <= 1.0) << f;
}

TEST(RunContext, CancelFlagIsRead) {
  test::TempDir dir;
  Installation inst{dir.path()};
  std::atomic<bool> cancel{false};
  RunContext run(inst, nullptr, &cancel);
  EXPECT_FALSE(run.cancelled());
  // Set after construction, so the context must read the flag at each call rather than remember
  // its first value.
  cancel = true;
  EXPECT_TRUE(run.cancelled());
  EXPECT_FALSE(RunContext(inst).cancelled());
}

}  // namespace
}  // namespace velm::model
