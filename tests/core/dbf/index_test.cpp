// Named indexes stay with their table when it moves and stay in order as rows change, without
// being rebuilt for writes outside their key.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/dbf/index.h"
#include "core/dbf/table.h"

namespace velm::dbf {
namespace {

Structure rows() {
  return Structure({{"code", 'C', 4}, {"bh", 'C', 2}, {"n", 'N', 8}, {"note", 'C', 6}});
}

Table tableWithTag(int n, int salt) {
  Table t(rows());
  for (int i = 0; i < n; ++i) {
    std::size_t r = t.appendBlank();
    t.setText(r, 0, std::to_string(1000 + (i * 37 + salt) % 97));
    t.setText(r, 1, std::to_string(i % 3));
    t.setNumber(r, 2, Decimal::fromInt(i));
  }
  t.defineTag("k", {"code", "bh"});
  (void)t.tag("k");  // built now, before the table moves
  return t;
}

TEST(Index, TagsMoveWithTheirTable) {
  std::vector<Table> tables;
  for (int i = 0; i < 5; ++i) tables.push_back(tableWithTag(20 + i, i));  // reallocations
  for (int i = 0; i < 5; ++i) {
    const Index& ix = tables[static_cast<std::size_t>(i)].tag("k");
    EXPECT_EQ(ix.size(), static_cast<std::size_t>(20 + i));
    std::size_t r = ix.rows().front();
    EXPECT_EQ(ix.seek(ix.keyOf(r)), r);
  }
  Table moved = std::move(tables[0]);
  tables[0] = tableWithTag(3, 9);
  EXPECT_EQ(moved.tag("k").size(), 20u);
  EXPECT_EQ(tables[0].tag("k").size(), 3u);
  // A reference taken before a move keeps serving the moved table.
  const Index& before = tables[1].tag("k");
  Table other = std::move(tables[1]);
  other.setText(0, 0, "0000");
  EXPECT_EQ(before.rows().front(), 0u);
}

TEST(Index, WritesOutsideTheKeyDoNotRebuildIt) {
  Table t = tableWithTag(500, 1);
  const std::uint64_t built = t.tag("k").builtAt();
  for (std::size_t r = 0; r < t.size(); ++r) {
    t.setNumber(r, 2, Decimal::fromInt(static_cast<std::int64_t>(r) * 2));
    t.setText(r, 3, "x");
  }
  EXPECT_EQ(t.tag("k").builtAt(), built);
}

TEST(Index, StaysInOrderThroughEveryKindOfChange) {
  Table t = tableWithTag(300, 2);
  Table other = tableWithTag(5, 3);
  std::mt19937 rng(7);
  auto pick = [&] { return static_cast<std::size_t>(rng() % t.size()); };
  for (int step = 0; step < 700; ++step) {
    switch (rng() % 9) {
      case 0:
        t.setText(pick(), 0, std::to_string(1000 + rng() % 50));
        break;
      case 1:
        t.setText(pick(), 1, std::to_string(rng() % 4));
        break;
      case 2:
        t.setDeleted(pick(), rng() % 2 == 0);
        break;
      case 3: {
        std::size_t r = t.appendBlank();
        if (rng() % 2) t.setText(r, 0, std::to_string(1000 + rng() % 50));
        break;
      }
      case 4:
        t.setRecord(pick(), t.record(pick()));
        break;
      case 5:
        t.appendCopy(other, rng() % other.size());
        break;
      case 6:
        t.setBlank(pick(), 0);
        break;
      case 7:
        t.setFrom(pick(), 1, other, rng() % other.size(), 1);
        break;
      case 8:
        t.setNumber(pick(), 2, Decimal::fromInt(step));
        break;
    }
    ASSERT_EQ(t.tag("k").rows(), t.index({"code", "bh"}).rows()) << "step " << step;
  }
  t.pack();
  EXPECT_EQ(t.tag("k").rows(), t.index({"code", "bh"}).rows());
  t.truncate(10);
  EXPECT_EQ(t.tag("k").rows(), t.index({"code", "bh"}).rows());
  t.zap();
  EXPECT_TRUE(t.tag("k").rows().empty());
}

TEST(Index, RowsByKeyEqualKeysInStoredOrderSortedInputOrNot) {
  struct Case {
    const char* name;
    std::vector<std::string> codes;
    std::vector<std::size_t> order;
  } cases[] = {
      {"stored in key order", {"1000", "1000", "1001", "1002"}, {0, 1, 2, 3}},
      {"reversed", {"1003", "1002", "1001", "1000"}, {3, 2, 1, 0}},
      {"equal keys apart", {"1001", "1000", "1001", "1000", "1001"}, {1, 3, 0, 2, 4}},
      {"one row out of place at the end", {"1000", "1001", "1002", "1000"}, {0, 3, 1, 2}},
  };
  for (const Case& c : cases) {
    Table t(rows());
    for (const std::string& code : c.codes) t.setText(t.appendBlank(), 0, code);
    t.setDeleted(t.appendBlank(), true);  // a deleted row is in no index
    t.defineTag("k", {"code", "bh"});
    EXPECT_EQ(t.tag("k").rows(), c.order) << c.name;
  }
}

// A large table's rows are gathered in stretches side by side: the order is that of one pass,
// whether the rows break key order inside a stretch, at a seam between two, or not at all.
TEST(Index, StretchesGatheredSideBySideGiveTheOrderOfOnePass) {
  // Sixteen stretches with four workers; `seam` begins the fifth, `stretch` rows each.
  constexpr std::size_t n = 4 * 32768 + 100, seam = n / 4, stretch = n / 16;
  struct Case {
    const char* name;
    std::vector<std::size_t> lowered;  // rows whose key is made the smallest
    std::vector<std::size_t> deleted;
    std::pair<std::size_t, std::size_t> deletedRows{0, 0};  // and these, [first, last)
  } cases[] = {
      {"in key order", {}, {}},
      {"out of order at a seam", {seam}, {}},
      {"out of order inside a stretch", {seam + 7}, {}},
      {"deleted rows around the seams, still in order", {}, {seam - 1, seam, 2 * seam, n - 1}},
      {"a seam's first live row out of order", {2 * seam + 1}, {2 * seam}},
      {"a stretch all deleted, still in order", {}, {}, {seam, seam + stretch}},
      {"a stretch all deleted, the next one's first row out of order",
       {seam + stretch},
       {},
       {seam, seam + stretch}},
  };
  for (const Case& c : cases) {
    Table t(Structure({{"code", 'C', 8}}));
    char key[9];
    for (std::size_t i = 0; i < n; ++i) {
      std::snprintf(key, sizeof key, "%08zu", i + 1);
      t.setText(t.appendBlank(), 0, key);
    }
    for (std::size_t r : c.lowered) t.setText(r, 0, "00000000");
    for (std::size_t r : c.deleted) t.setDeleted(r, true);
    for (std::size_t r = c.deletedRows.first; r < c.deletedRows.second; ++r) t.setDeleted(r, true);
    std::vector<std::size_t> want;
    for (std::size_t r = 0; r < n; ++r)
      if (!t.isDeleted(r)) want.push_back(r);
    std::stable_sort(want.begin(), want.end(),
                     [&](std::size_t a, std::size_t b) { return t.text(a, 0) < t.text(b, 0); });
    EXPECT_EQ(Index(t, {0}, 4).rows(), want) << c.name;
    EXPECT_EQ(Index(t, {0}, 1).rows(), want) << c.name;
  }
}

}  // namespace
}  // namespace velm::dbf
