// Tables opened with their records mapped from the file: the same records as a read, a file
// changed under the map told by its stamp, a file cut short read as zeros past its end rather
// than a crash, and the read kept where a map can't serve.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/base/error.h"
#include "core/dbf/index.h"
#include "core/dbf/table.h"
#include "core/fault_io.h"
#include "core/test_support.h"

namespace velm::dbf {
namespace {

using test::TempDir;

Table rows(int n) {
  Table t(Structure({{"code", 'C', 10}, {"x", 'N', 6, 0}}));
  for (int i = 0; i < n; ++i) {
    std::size_t r = t.appendBlank();
    t.setText(r, 0, "c" + std::to_string(i));
    t.setNumber(r, 1, Decimal::fromInt(i));
  }
  return t;
}

std::string recordsOf(const Table& t) {
  std::string out;
  for (std::size_t r = 0; r < t.size(); ++r) out.append(t.record(r));
  return out;
}

TEST(MappedFile, ReadsTheRecordsARead) {
  TempDir dir;
  const fs::path p = dir / "t.dbf";
  rows(3000).save(p);
  const Table read = Table::open(p), mapped = Table::openMapped(p);
  EXPECT_EQ(recordsOf(mapped), recordsOf(read));
  EXPECT_EQ(mapped.structure(), read.structure());
  EXPECT_TRUE(mapped.fileUnchanged());
  // A write stays in memory, the file as it was.
  Table changed = Table::openMapped(p);
  changed.setText(5, 0, "new");
  EXPECT_EQ(Table::open(p).text(5, 0), "c5");
  EXPECT_EQ(changed.text(5, 0), "new");
}

TEST(MappedFile, AFileChangedUnderTheMapIsToldByItsStamp) {
  TempDir dir;
  const fs::path p = dir / "t.dbf";
  rows(3000).save(p);
  const std::string bytes = systemIo().readAll(p);
  {
    // Cut short: the records past the new end read as zeros, never a fault.
    const Table t = Table::openMapped(p);
    fs::resize_file(p, 1000);
    EXPECT_FALSE(t.fileUnchanged());
    EXPECT_EQ(t.record(t.size() - 1), std::string(t.record(0).size(), '\0'));
    EXPECT_EQ(t.text(0, 0), "c0");
  }
  { std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes; }
  {
    // Rewritten in place, later than the file's time can tell apart.
    const Table t = Table::openMapped(p);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string other = bytes;
    other[other.size() - 3] = '9';
    std::ofstream(p, std::ios::binary | std::ios::in | std::ios::out) << other;
    EXPECT_FALSE(t.fileUnchanged());
  }
}

TEST(MappedFile, WhereAMapCannotServeTheTableIsRead) {
  TempDir dir;
  const fs::path p = dir / "t.dbf", memo = dir / "m.dbf";
  rows(10).save(p);
  // Through another file interface, whose faults the caller must see.
  test::FaultIo io;
  EXPECT_EQ(recordsOf(Table::openMapped(p, io)), recordsOf(Table::open(p)));
  EXPECT_GE(io.bytesRead(), fs::file_size(p));
  // A table with a memo file.
  Table m(Structure({{"code", 'C', 4}, {"note", 'M', 10}}));
  m.setMemo(m.appendBlank(), 1, "text");
  m.save(memo);
  EXPECT_EQ(Table::openMapped(memo).memo(0, 1), "text");
}

// A large table's deletion flags are checked in stretches side by side: the record refused is
// the first bad one of the whole table, as one pass finds it, also when the pass builds a tag.
// The tag built by that pass orders the rows as one built after the open.
TEST(MappedFile, TheFirstBadFlagOfAllIsRefusedWhateverItsStretch) {
  constexpr std::size_t n = 4 * 32768 + 100, seam = n / 4;  // four stretches with four workers
  TempDir dir;
  const fs::path p = dir / "t.dbf";
  rows(static_cast<int>(n)).save(p);
  const std::string bytes = systemIo().readAll(p);
  const std::size_t head =
      static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
  const std::size_t len =
      static_cast<unsigned char>(bytes[10]) | static_cast<unsigned char>(bytes[11]) << 8;
  struct Case {
    const char* name;
    std::vector<std::pair<std::size_t, char>> flags;
    std::string refusal;  // empty: opens
  } cases[] = {
      {"no bad flag", {}, ""},
      {"deleted rows", {{7, '*'}, {seam + 1, '*'}, {n - 1, '*'}}, ""},
      {"in the last stretch", {{n - 1, 'x'}}, "第 131172 条记录的删除标志不合法"},
      {"end of file after a bad flag in an earlier stretch",
       {{3 * seam + 5, 0x1A}, {seam + 2, 'x'}},
       "第 32796 条记录的删除标志不合法"},
      {"two in one stretch, an end of file first",
       {{2 * seam + 9, 'x'}, {2 * seam + 3, 0x1A}},
       "第 65590 条记录处有文件结束符"},
  };
  for (const Case& c : cases) {
    std::string planted = bytes;
    for (auto [row, flag] : c.flags) planted[head + row * len] = flag;
    { std::ofstream(p, std::ios::binary | std::ios::trunc) << planted; }
    for (int workers : {1, 4})
      for (bool withTag : {false, true}) try {
          const Table::OpenTag key{"code", {"code"}};
          const Table t = Table::openMapped(p, systemIo(), workers, withTag ? &key : nullptr);
          EXPECT_EQ(c.refusal, "") << c.name << ", " << workers;
          EXPECT_EQ(recordsOf(t), recordsOf(Table::open(p))) << c.name;
          EXPECT_EQ(t.hasTag("code"), withTag);
          if (withTag) {
            Table read = Table::open(p);
            read.defineTag("code", {"code"});
            // The codes are not stored in key order ("c10" before "c2"): the rows are sorted.
            EXPECT_EQ(t.tag("code").rows(), read.tag("code").rows()) << c.name << ", " << workers;
          }
        } catch (const Error& e) {
          EXPECT_NE(c.refusal, "") << c.name;
          EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos)
              << c.name << ", " << workers << ": " << e.what();
        }
  }
}

}  // namespace
}  // namespace velm::dbf
