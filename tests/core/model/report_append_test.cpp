#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/fault_io.h"
#include "core/fresh_installation.h"
#include "core/model/report.h"
#include "core/model/structures.h"
#include "core/test_support.h"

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
    const std::size_t record =
        static_cast<std::size_t>(tableDecl("xxerr1").structure.recordLength());
    EXPECT_EQ(fs::file_size(file), stored.size() + 3 * record);
    for (test::Op op : {test::Op::WriteAt, test::Op::Flush})
      for (int n = 1; n <= counter.calls(op); ++n)
        for (bool crash : {false, true}) {
          SCOPED_TRACE(std::string(test::opName(op)) + " #" + std::to_string(n) +
                       (crash ? " crash" : ""));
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
  // After a start, a save rewrites; a failure at any call of it leaves the old report and no
  // file beside it, a crash the old report or the new one.
  auto restart = [](const Installation& in) {
    MessageReport r(in);
    r.start("new", 0);
    r.save();
  };
  {
    test::FaultIo counter;
    restart(Installation(dir.path(), counter));
    for (test::Op op :
         {test::Op::Create, test::Op::Write, test::Op::Flush, test::Op::Rename, test::Op::SyncDir})
      for (int n = 1; n <= counter.calls(op); ++n)
        for (bool crash : {false, true}) {
          SCOPED_TRACE(std::string(test::opName(op)) + " #" + std::to_string(n) +
                       (crash ? " crash" : ""));
          inst.io().create(file)->write(stored);
          test::FaultIo io;
          io.arm(op, n, crash);
          EXPECT_THROW(restart(Installation(dir.path(), io)), Error);
          const std::vector<std::string> now = readReport(inst);
          if (now != std::vector<std::string>{"new"}) {
            EXPECT_EQ(now, before);
          }
          if (!crash && op != test::Op::SyncDir) {
            EXPECT_EQ(now, before);
            EXPECT_FALSE(fs::exists(fs::path(file) += ".tmp"));
          }
        }
  }
  inst.io().create(file)->write(stored);
  {
    MessageReport r(inst);
    r.start("new", 0);
    r.save();
  }
  EXPECT_EQ(readReport(inst), (std::vector<std::string>{"new"}));
}

// Rows that span several of the report's blocks are written as a table's save writes them,
// by a rewrite and by an append alike, and emptying a large report does not read its rows.
TEST(MessageReportAppend, LargeReportsAreWrittenAsATableSaveWritesThem) {
  test::TempDir dir;
  Installation inst(dir.path());
  test::installFresh(inst);
  const fs::path file = tableFile(inst, "xxerr1");
  dbf::Table expected(tableDecl("xxerr1").structure);
  const std::string longLine = text::fromUtf8(std::string(253, 'a') + "中");
  auto addRows = [&](MessageReport& r, int from, int to) {
    for (int i = from; i < to; ++i) {
      const std::string line = i % 1000 == 999 ? longLine : "line " + std::to_string(i);
      if (i % 7 == 0) {
        r.blank();
        expected.appendBlank();
      } else {
        r.add(line);
        expected.setText(expected.appendBlank(), 0, line);
      }
    }
  };
  auto sameBytes = [&] {
    expected.save(dir.path() / "expected.dbf");
    EXPECT_EQ(inst.io().readAll(file), inst.io().readAll(dir.path() / "expected.dbf"));
  };
  {
    MessageReport r(inst);
    r.start("title", 2);
    expected.setText(expected.appendBlank(), 0, "  title");
    addRows(r, 0, 10000);
    EXPECT_EQ(r.rowCount(), 10001u);
    const std::vector<std::string> lines = r.lines();
    ASSERT_EQ(lines.size(), 10001u);
    EXPECT_EQ(lines[0], "  title");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[1000], longLine.substr(0, 253));
    EXPECT_EQ(lines[9999], "line 9998");
    r.save();
  }
  sameBytes();
  {
    MessageReport r(inst);
    addRows(r, 10000, 15000);
    r.save();
  }
  sameBytes();
  EXPECT_EQ(readReport(inst).size(), 15001u);

  test::FaultIo counted;
  Installation countedInst(dir.path(), counted);
  {
    MessageReport r(countedInst);
    r.start("again", 0);
    r.save();
  }
  EXPECT_LT(counted.bytesRead(), 4096u) << "the old rows were read";
  EXPECT_EQ(readReport(inst), (std::vector<std::string>{"again"}));
}

}  // namespace
}  // namespace velm::model
