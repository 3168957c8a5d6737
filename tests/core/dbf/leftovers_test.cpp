// What interrupted saves and format changes leave beside a table is cleaned up, and the memo
// file does not only grow.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/base/error.h"
#include "core/dbf/table.h"
#include "core/test_support.h"

namespace velm::dbf {
namespace {

using test::TempDir;

void writeBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readBytes(const fs::path& p) { return systemIo().readAll(p); }

// Codes count up from "0" and every memo is memoSize copies of fill, so a later check can tell by
// the letter which save a memo came from.
Table memoTable(int rows, std::size_t memoSize, char fill) {
  Table t(Structure({{"code", 'C', 4}, {"note", 'M', 10}}));
  for (int i = 0; i < rows; ++i) {
    std::size_t r = t.appendBlank();
    t.setText(r, 0, std::to_string(i));
    t.setMemo(r, 1, std::string(memoSize, fill));
  }
  return t;
}

TEST(Leftovers, StaleTemporaryFilesAreRemovedByTheNextOpenUnderTheLock) {
  TempDir dir;
  const fs::path p = dir / "t.dbf";
  memoTable(2, 10, 'a').save(p);
  const char* stale[] = {"t.dbf.tmp", "t.fpt.tmp", "t.dbf.commit.tmp"};
  for (const char* n : stale) writeBytes(dir / n, "half a save");
  {
    // The shared open below still succeeds while this lock is held, but it must not clean up. The
    // block ends the lock before the next open, which is then free to remove the files.
    TableLock other(p);  // a save may be running: leave them
    EXPECT_EQ(Table::open(p).size(), 2u);
    for (const char* n : stale) EXPECT_TRUE(fs::exists(dir / n)) << n;
  }
  EXPECT_EQ(Table::open(p).size(), 2u);
  for (const char* n : stale) EXPECT_FALSE(fs::exists(dir / n)) << n;
}

TEST(Leftovers, TheDbaseMemoFileGoesOnceTheFoxProPairIsCommitted) {
  TempDir dir;
  const fs::path p = dir / "t.dbf";
  // A dBASE III table with a .dbt: built from one of ours, its memo moved into 512-byte
  // blocks ended by 0x1A.
  Table src(Structure({{"code", 'C', 4}, {"note", 'M', 10}}));
  src.setText(src.appendBlank(), 0, "1");
  src.save(p);
  std::string b = readBytes(p);
  b[0] = static_cast<char>(0x83);
  // File header, two field descriptors, terminator, deletion flag and the 4-byte code: 32 + 64 + 1
  // + 1 + 4 = 102, where the memo pointer of the first record starts. The pointer is right-aligned
  // decimal text, here block 1.
  const std::size_t note = 32 + 2 * 32 + 1 + 1 + 4;
  b.replace(note, 10, "         1");
  writeBytes(p, b);
  // With the .fpt gone, the memo text can come from the .dbt alone.
  fs::remove(dir / "t.fpt");
  // Block 0 is the header, whose first byte gives 2 as the next free block. The text starts at
  // byte 512, which is block 1. The upper-case name differs from the table's on purpose, so the
  // lookup has to cope with it.
  std::string dbt(512, '\0');
  dbt[0] = 2;
  dbt += "old memo\x1A\x1A";
  dbt.resize(1024, '\0');
  writeBytes(dir / "T.DBT", dbt);

  Table t = Table::open(p);
  ASSERT_EQ(t.memo(0, 1), "old memo");
  t.setText(0, 0, "2");
  t.save();
  EXPECT_FALSE(fs::exists(dir / "T.DBT"));
  Table back = Table::open(p);
  EXPECT_EQ(back.sourceVersion(), 0xF5);
  EXPECT_EQ(back.memo(0, 1), "old memo");
}

TEST(Leftovers, AMemoFileMostlyDeadIsRewritten) {
  TempDir dir;
  const fs::path p = dir / "t.dbf";
  memoTable(200, 1000, 'a').save(p);
  const std::uintmax_t first = fs::file_size(dir / "t.fpt");
  // Each round replaces all 200 memos. If saves just appended, the file would be near 3 * first
  // after the second round, over the limit of 2 * first + 64 KiB, since first is above 200,000
  // bytes.
  for (int round = 0; round < 8; ++round) {
    Table t = Table::open(p);
    for (std::size_t r = 0; r < t.size(); ++r)
      t.setMemo(r, 1, std::string(1000, static_cast<char>('b' + round)));
    t.save();
    EXPECT_LE(fs::file_size(dir / "t.fpt"), 2 * first + 64 * 1024) << "round " << round;
  }
  Table t = Table::open(p);
  // Round 7 was the last, and 'b' + 7 is 'i'.
  EXPECT_EQ(t.memo(199, 1), std::string(1000, 'i'));
  EXPECT_FALSE(fs::exists(dir / "t.dbf.commit"));
}

TEST(Leftovers, TextFieldsWiderThan254AreRefusedInDeclarations) {
  EXPECT_NO_THROW(Structure({{"x", 'C', 254}}));
  try {
    Structure({{"x", 'C', 255}});
    ADD_FAILURE() << "accepted";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("254"), std::string::npos) << e.what();
  }
  // Read from another program's file they are kept.
  EXPECT_EQ(Structure({{"x", 'C', 300}}, Structure::WideText::Kept).field(0).width, 300);
}

}  // namespace
}  // namespace velm::dbf
