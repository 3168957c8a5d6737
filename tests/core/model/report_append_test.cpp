#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/fault_io.h"
#include "core/fresh_installation.h"
#include "core/test_support.h"
#include "core/model/report.h"
#include "core/model/structures.h"

namespace velm::model {
namespace {

namespace fs = std::filesystem;

// A save after the first one writes only the new rows behind the stored ones; a failure or a
// crash at any call of it leaves the report as it was or with all the new lines.
TEST(MessageReportAppend, ASaveAddsOnlyTheNewRowsAndAFailureLeavesTheOldReport) {
  test::TempDir dir;
  Installation inst(dir.path());
  test::installFresh(inst);
  startReport(inst, "title", 2);
  appendReport(inst, {"one", "two"});
  const fs::path file = tableFile(inst, "xxerr1");
  const std::vector<std::string> before = readReport(inst);
  ASSERT_EQ(before, (std::vector<std::string>{"  title", "one", "two"}));
  const std::string stored = inst.io().readAll(file);
  const std::vector<std::string> after = {"  title", "one", "two", "three", "", "four"};

  auto appendThree = [](const Installation& in) {
    MessageReport r(in);
    r.add("three");
    r.blank();
    r.add("four");
    r.save();
  };
  {
    test::FaultIo counter;
    Installation counted(dir.path(), counter);
    appendThree(counted);
    EXPECT_EQ(counter.calls(test::Op::Create), 0) << "appended in place, not rewritten";
    EXPECT_EQ(readReport(inst), after);
    const std::size_t record = static_cast<std::size_t>(tableDecl("xxerr1").structure.recordLength());
    EXPECT_EQ(fs::file_size(file), stored.size() + 3 * record);
    for (test::Op op : {test::Op::WriteAt, test::Op::Flush})
      for (int n = 1; n <= counter.calls(op); ++n)
        for (bool crash : {false, true}) {
          SCOPED_TRACE(std::string(test::opName(op)) + " #" + std::to_string(n) + (crash ? " crash" : ""));
          inst.io().create(file)->write(stored);
          test::FaultIo io;
          Installation faulty(dir.path(), io);
          io.arm(op, n, crash);
          EXPECT_THROW(appendThree(faulty), Error);
          const std::vector<std::string> now = readReport(inst);
          if (now != after) {
            EXPECT_EQ(now, before);
          }
        }
  }
  // After a start, a save rewrites: nothing of the old report stays.
  {
    MessageReport r(inst);
    r.start("new", 0);
    r.save();
  }
  EXPECT_EQ(readReport(inst), (std::vector<std::string>{"new"}));
}

}  // namespace
}  // namespace velm::model
