/*
 * Exercises a holder that reads source tables on first use and then answers from its record, for
 * failures as well as for tables. Different spellings of a name lead to one entry, which the tests
 * prove by comparing addresses. An entry lasts until release drops it or forgetChanged finds that
 * its file has changed. The tests alter files behind the holder's back to tell a recorded answer
 * from a new read.
 */
#include "core/model/source_tables.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/model/installer.h"
#include "core/model/structures.h"
#include "core/test_support.h"

namespace velm::model {
namespace {

TEST(SourceTables, EachTableOpenedOnceWhateverItsNameForm) {
  test::TempDir dir;
  Installation inst{dir.path()};
  install(inst);
  SourceTables sources(inst);
  const SourceTable& a = sources.open("DATA\\zjj31");
  ASSERT_TRUE(a.ok());
  // Folder, slash direction, letter case and extension do not count: data/ZJJ31.DBF and zjj31
  // reach the same entry.
  EXPECT_EQ(&sources.open("zjj31"), &a);
  EXPECT_EQ(&sources.open("data/ZJJ31.DBF"), &a);
  EXPECT_TRUE(a.table->hasTag("zjj31"));
  // Read once: the run goes on with what it read.
  fs::remove(tableFile(inst, "zjj31"));
  EXPECT_TRUE(sources.open("zjj31").ok());
  // After the release the next open goes back to the disk, where the file is now gone, so the same
  // name that was ok a line earlier is Missing.
  sources.release("zjj31");
  EXPECT_EQ(sources.open("zjj31").problem, SourceTable::Problem::Missing);
  // A prefetched table is the one a later open returns.
  sources.prefetch("local\\bhzjj");
  EXPECT_TRUE(sources.open("bhzjj").ok());
}

TEST(SourceTables, AFailedTableIsRecordedOnceWithItsLine) {
  test::TempDir dir;
  Installation inst{dir.path()};
  install(inst);
  fs::remove(tableFile(inst, "zjj31"));
  // Both files are spoilt before the first open, since that open fixes the outcome. Truncating
  // leaves a file that exists but cannot be read as a table, as opposed to the missing zjj31.
  std::ofstream(tableFile(inst, "zjj35"), std::ios::binary | std::ios::trunc) << "not a table";
  SourceTables sources(inst);
  const SourceTable& missing = sources.open("zjj31");
  const SourceTable& damaged = sources.open("zjj35");
  EXPECT_EQ(sources.failureLine(missing), "\\Velmarcorine\\data\\zjj31.dbf 不存在");
  // The first wording serves a missing table, the second an unreadable one. {missing} becomes the
  // path followed by 不存在, {path} the path alone. Without wordings a damaged table's line is its
  // bare reason.
  const FailureWords words{"{missing}  无法校验", "{path} 文件已损坏  无法校验"};
  EXPECT_EQ(sources.failureLine(missing, words),
            "\\Velmarcorine\\data\\zjj31.dbf 不存在  无法校验");
  EXPECT_EQ(damaged.problem, SourceTable::Problem::Unreadable);
  EXPECT_FALSE(damaged.reason.empty());
  EXPECT_EQ(sources.failureLine(damaged), damaged.reason);
  EXPECT_EQ(sources.failureLine(damaged, words),
            "\\Velmarcorine\\data\\zjj35.dbf 文件已损坏  无法校验");
  // Recorded once: a table made afterwards counts from the next run.
  install(inst);
  // The file is back on disk, but the holder still returns the failed entry, at the same address.
  EXPECT_EQ(&sources.open("zjj31"), &missing);
  EXPECT_FALSE(sources.open("zjj31").ok());
}

TEST(SourceTables, AnAbsentTableIsWordedAndRecordedAndAChangedOneForgotten) {
  test::TempDir dir;
  Installation inst{dir.path()};
  install(inst);
  fs::remove(tableFile(inst, "zjj31"));
  SourceTables sources(inst);
  const FailureWords words{"{missing}  无法接收", "{reason}"};
  EXPECT_EQ(sources.absent("DATA\\zjj31", words),
            "\\Velmarcorine\\data\\zjj31.dbf 不存在  无法接收");
  EXPECT_EQ(sources.open("zjj31").problem,
            SourceTable::Problem::Missing);  // answered from the record
  // No line for a table whose file is there.
  EXPECT_EQ(sources.absent("zjj35"), std::nullopt);
  // A holder that outlives a run reads a table again once its file changed.
  ASSERT_TRUE(sources.open("zjj35").ok());
  install(inst);
  // zjj31 was recorded as Missing and now has a file, which counts as a change, so the next open
  // reads it.
  sources.forgetChanged();
  EXPECT_TRUE(sources.open("zjj31").ok());
  {
    // The inner block destroys this exclusively opened table before the holder reads the file
    // again.
    dbf::Table t = openTable(inst, "zjj35", dbf::OpenMode::Exclusive);
    t.appendBlank();
    t.save();
  }
  sources.forgetChanged();
  // The row count 1 can only come from a second read, because the table had no rows when the
  // holder first opened it.
  EXPECT_EQ(sources.open("zjj35").table->size(), 1u);
}

}  // namespace
}  // namespace velm::model
