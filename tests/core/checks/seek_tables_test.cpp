// The part of a table that seeks read: the key fields and the fields read, the live rows in key
// order (ties in stored order) whose row code begins with a key asked for.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/checks/seek_tables.h"
#include "core/dbf/index.h"
#include "core/dbf/table.h"
#include "core/test_support.h"

namespace velm::checks {
namespace {

dbf::Table sample() {
  dbf::Table t{dbf::Structure(
      {{"xxdm", 'C', 4, 0}, {"memo1", 'C', 3, 0}, {"bh", 'C', 3, 0}, {"x1", 'N', 5, 1}})};
  // Stored out of key order, a deleted row, a tie on the key (stored order holds), codes that
  // begin with a key.
  const std::vector<std::vector<std::string>> rows = {
      {"0002", "aaa", "01", "1.5"},  {"0001", "bbb", "02", "2.0"}, {"0001", "ccc", "01", "3.0"},
      {"0001", "ddd", "011", "4.0"}, {"0001", "eee", "01", "5.0"}, {"0002", "fff", "19", "6.0"},
      {"0001", "ggg", "01", "7.0"}};
  for (const auto& r : rows) {
    const std::size_t row = t.appendBlank();
    for (int f = 0; f < 4; ++f) t.setFromText(row, f, r[static_cast<std::size_t>(f)]);
  }
  t.setDeleted(4, true);
  t.defineTag("t", {"xxdm", "bh"});
  return t;
}

// The part's records in its key order as "xxdm|bh|x1" texts.
std::vector<std::string> rowsOf(const dbf::Table& part) {
  std::vector<std::string> out;
  for (std::size_t r : part.tag("t").rows())
    out.push_back(std::string(part.raw(r, part.field("xxdm"))) + "|" +
                  std::string(part.raw(r, part.field("bh"))) + "|" +
                  std::string(part.raw(r, part.field("x1"))));
  return out;
}

TEST(SeekTables, ThePartHoldsTheRowsAKeyReachesInKeyOrder) {
  const dbf::Table t = sample();
  struct Case {
    const char* name;
    SeekNeed need;
    std::vector<std::string> rows;
  };
  SeekNeed any;
  any.keys.any = true;
  SeekNeed blank;
  blank.keys.keys = {""};
  SeekNeed some;
  some.keys.keys = {"01", "19"};
  const std::vector<std::string> all = {"0001|01 |  3.0", "0001|01 |  7.0", "0001|011|  4.0",
                                        "0001|02 |  2.0", "0002|01 |  1.5", "0002|19 |  6.0"};
  const std::vector<Case> cases = {
      {"a key known at run time", any, all},
      {"an empty key", blank, all},
      {"keys 01 and 19",
       some,
       {"0001|01 |  3.0", "0001|01 |  7.0", "0001|011|  4.0", "0002|01 |  1.5", "0002|19 |  6.0"}},
      {"no key", SeekNeed{}, {}},
  };
  // Cut from the table in memory, and from its file as it streams by.
  test::TempDir dir;
  const std::filesystem::path file = dir / "t.dbf";
  sample().save(file);
  for (const Case& c : cases) {
    SeekNeed need = c.need;
    need.fields = {"x1", "nosuch"};
    for (bool streamed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (streamed ? ", streamed" : ", in memory"));
      const std::optional<dbf::Table> part =
          streamed ? streamedPart(file, dbf::systemIo(), "t", {"xxdm", "bh"}, need)
                   : soughtPart(t, "t", {"xxdm", "bh"}, need);
      ASSERT_TRUE(part);
      EXPECT_EQ(rowsOf(*part), c.rows);
      // Only the key fields and the fields read that the table has.
      EXPECT_EQ(part->structure().fieldCount(), 3);
      EXPECT_EQ(part->tag("t").rows().size(), c.rows.size());
    }
  }
}

// What the stream can't serve is left to the whole table, which reads it or refuses it.
TEST(SeekTables, AFileTheStreamCannotServeGivesNoPart) {
  test::TempDir dir;
  const std::filesystem::path file = dir / "t.dbf";
  sample().save(file);
  SeekNeed need;
  need.keys.any = true;
  const std::string bytes = dbf::systemIo().readAll(file);
  const dbf::Structure s = dbf::Table::readStructure(file);
  struct Case {
    const char* what;
    std::function<void()> damage;
  };
  const std::vector<Case> cases = {
      {"a bad deletion flag",
       [&] {
         std::string b = bytes;
         b[b.size() - 1 - static_cast<std::size_t>(s.recordLength())] = 'x';
         std::ofstream(file, std::ios::binary | std::ios::trunc) << b;
       }},
      {"fewer records than the header says",
       [&] {
         std::filesystem::resize_file(
             file, bytes.size() - static_cast<std::size_t>(s.recordLength()) - 1);
       }},
      {"a key field missing",
       [&] {
         dbf::Table other{dbf::Structure({{"xxdm", 'C', 4, 0}, {"x1", 'N', 5, 1}})};
         other.save(file);
       }},
  };
  for (const Case& c : cases) {
    { std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes; }
    ASSERT_TRUE(streamedPart(file, dbf::systemIo(), "t", {"xxdm", "bh"}, need)) << c.what;
    c.damage();
    EXPECT_FALSE(streamedPart(file, dbf::systemIo(), "t", {"xxdm", "bh"}, need)) << c.what;
  }
}

// A large table is cut in stretches side by side, in memory and as its file streams: the part
// is the one a single cut gives, record for record, in the same key order.
TEST(SeekTables, ALargeTableCutInStretchesGivesThePartOfOneCut) {
  dbf::Table t{dbf::Structure(
      {{"xxdm", 'C', 4, 0}, {"fill", 'C', 200, 0}, {"bh", 'C', 3, 0}, {"x1", 'N', 7, 1}})};
  const char* codes[] = {"01", "02", "011", "19"};
  constexpr std::size_t n =
      90000;  // about 19 MB of records: four stretches of the file, five of the rows
  char school[8], value[16];
  for (std::size_t i = 0; i < n; ++i) {
    // Schools stored descending stretch by stretch, so the key order is not the stored order.
    std::snprintf(school, sizeof school, "%04zu", (i % 3000) / 3 + (2 - i / 30000) * 1000);
    std::snprintf(value, sizeof value, "%.1f", double(i % 1000) / 10);
    const std::size_t row = t.appendBlank();
    t.setFromText(row, 0, school);
    t.setFromText(row, 2, codes[i % 4]);
    t.setFromText(row, 3, value);
    if (i % 97 == 0) t.setDeleted(row, true);
  }
  t.defineTag("t", {"xxdm", "bh"});
  test::TempDir dir;
  const std::filesystem::path file = dir / "t.dbf";
  t.save(file);
  // Every record of the part in its key order, whole.
  auto recordsOf = [](const dbf::Table& part) {
    std::vector<std::string> out;
    for (std::size_t r : part.tag("t").rows()) out.emplace_back(part.record(r));
    return out;
  };
  SeekNeed any;
  any.keys.any = true;
  SeekNeed some;
  some.keys.keys = {"01", "19"};
  for (SeekNeed need : {any, some}) {
    need.fields = {"x1"};
    const std::optional<dbf::Table> one = soughtPart(t, "t", {"xxdm", "bh"}, need, 1);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->size() == n - (n + 96) / 97, need.keys.any);  // every live row, or fewer
    const std::vector<std::string> want = recordsOf(*one);
    for (int workers : {2, 4, 8}) {
      SCOPED_TRACE(std::string(need.keys.any ? "every row" : "keys 01 and 19") + ", " +
                   std::to_string(workers) + " workers");
      const std::optional<dbf::Table> inMemory = soughtPart(t, "t", {"xxdm", "bh"}, need, workers);
      const std::optional<dbf::Table> streamed =
          streamedPart(file, dbf::systemIo(), "t", {"xxdm", "bh"}, need, workers);
      ASSERT_TRUE(inMemory && streamed);
      EXPECT_EQ(recordsOf(*inMemory), want);
      EXPECT_EQ(recordsOf(*streamed), want);
    }
  }
}

TEST(SeekTables, AMemoFieldReadKeepsTheWholeTable) {
  dbf::Table t{dbf::Structure({{"xxdm", 'C', 4, 0}, {"bh", 'C', 2, 0}, {"x10", 'M', 10, 0}})};
  t.defineTag("t", {"xxdm", "bh"});
  SeekNeed need;
  need.fields = {"x10"};
  need.keys.any = true;
  EXPECT_FALSE(soughtPart(t, "t", {"xxdm", "bh"}, need));
}

}  // namespace
}  // namespace velm::checks
