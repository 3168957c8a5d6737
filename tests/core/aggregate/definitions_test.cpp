/*
 * Checks the table of summary definitions by itself, without generating any data. The expanded
 * definitions are compared with a stored listing, with a list of codes written out here, and with
 * the declared structures of the tables they read and fill. The parser is then given malformed
 * texts. A change to a definition will usually show in the listing first, and the structure test
 * tells whether the tables still fit it.
 */
#include "core/aggregate/definition.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/base/error.h"
#include "core/model/structures.h"

namespace velm::aggregate {
namespace {

const std::filesystem::path kGolden =
    std::filesystem::path(VELM_TEST_SOURCE_DIR) / "core" / "aggregate" / "definitions.golden";

// Serves both to write the stored listing and to compare with it, so the two cannot differ in
// format.
std::string listing() {
  std::string out;
  for (const Definition& d : definitions()) out += describe(d);
  return out;
}

// The reviewed listing of every expanded definition. To refresh it after a deliberate change:
// VELM_WRITE_GOLDEN=1 core_tests --gtest_filter=SummaryDefinitions.*, then review the diff.
TEST(SummaryDefinitions, MatchTheReviewedListing) {
  // The temporary stream is closed at the end of this statement, before the file is opened for
  // reading. A refreshing run therefore compares the listing with what it has just written.
  if (std::getenv("VELM_WRITE_GOLDEN")) std::ofstream(kGolden) << listing();
  std::ifstream in(kGolden);
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(listing(), want.str());
}

TEST(SummaryDefinitions, TheGenerationListInOrder) {
  std::vector<std::string> codes{"zjz11", "zjz12", "zjz211", "zjz212", "zjz22"};
  for (int i = 1; i <= 7; ++i) codes.push_back("zjz23" + std::to_string(i));
  for (const char* c : {"zjz241", "zjz242", "zjz251", "zjz252", "zjz253", "zjz26"})
    codes.push_back(c);
  for (int i = 1; i <= 6; ++i) codes.push_back("zjz27" + std::to_string(i));
  codes.push_back("zjz28");
  for (const char* stem :
       {"zjz31", "zjz32", "zjz33", "zjz34", "zjz35", "zjz36", "zjz37", "zjz411", "zjz412", "zjz42"})
    for (int i = 1; i <= 6; ++i) codes.push_back(stem + std::to_string(i));
  codes.push_back("zjz91");
  // Checks the expected list itself before it is used: 5 + 7 + 6 + 6 + 1 + 10 * 6 + 1 = 86.
  ASSERT_EQ(codes.size(), 86u);
  std::vector<std::string> got;
  for (const Definition& d : definitions()) got.push_back(d.code);
  EXPECT_EQ(got, codes);
  // The code is padded to eight characters, so three blanks follow "zjz11" and one follows
  // "zjz4121".
  EXPECT_EQ(listEntry(*findDefinition("zjz11")), "zjz11   基本情况");
  EXPECT_EQ(listEntry(*findDefinition("zjz4121")), "zjz4121 资产情况（总计）");
  EXPECT_EQ(findDefinition("zjz26")->title, "中职在校学生中其他情况）");
  // These lines are compared to the character, blanks included: two follow "zjj33" here and one
  // follows "zjj22" below.
  EXPECT_EQ(findDefinition("zjz332")->noDataLine,
            "zjj33  表中无调整后中等职业学校数据，生成后的zjz332表为空!.");
  EXPECT_EQ(findDefinition("zjz242")->noDataLine,
            "zjj22 表中无“其中：女”数据，生成后的zjz242表为空!.");
  EXPECT_EQ(findDefinition("zjz233")->noDataLine,
            "zjj21 表中无调整后中职非全日制学生数据，生成后的zjz233表为空!.");
  EXPECT_EQ(findDefinition("zjz12")->noDataLine, "zjj231 表中无数据，生成后的zjz12表为空!.");
}

// Every definition against the declared structure of its table and of its sources.
TEST(SummaryDefinitions, FitTheirDeclaredTables) {
  for (const Definition& d : definitions()) {
    SCOPED_TRACE(d.code);
    const model::TableDecl& decl = model::tableDecl(d.code);
    EXPECT_EQ(decl.folder, "data");
    const dbf::Structure& s = decl.structure;
    ASSERT_GE(s.find("provcode"), 0);
    EXPECT_EQ(s.field(s.find("provcode")).width, 10);
    if (d.kind == DefKind::Cover) continue;
    for (const char* f : {"provname", "xz", "bhname", "bh"}) EXPECT_GE(s.find(f), 0) << f;
    EXPECT_EQ(s.field(s.find("bh")).width, 2);
    for (int j = 1; j <= d.k; ++j) EXPECT_GE(s.find("x" + std::to_string(j)), 0) << j;
    // No x column may follow the last one used, which makes k the exact number of value columns.
    EXPECT_LT(s.find("x" + std::to_string(d.k + 1)), 0);
    EXPECT_LE(d.n(), d.labelSlots);
    for (const OutputRule& r : d.rows) EXPECT_LE(r.last, kMaxBuckets);
    for (const Source& src : d.sources) {
      // "schools" names a list of institutions and not a declared table, so there is no structure
      // to look up.
      if (src.table == "schools") continue;
      const dbf::Structure& b = model::tableDecl(src.table).structure;
      for (const Rule& r : src.rules)
        for (const ColumnPair& c : r.columns) {
          int f = b.find("x" + std::to_string(c.source));
          ASSERT_GE(f, 0) << src.table << " x" << c.source;
          int out = s.find("x" + std::to_string(c.bucket));
          ASSERT_GE(out, 0);
          // Totals keep the source's decimals and have room for four more digits.
          EXPECT_EQ(s.field(out).decimals, b.field(f).decimals);
          // Four more digits hold the total of 10000 rows at the source's largest value: 10000 *
          // 9999999999 still has 14 digits.
          EXPECT_GE(s.field(out).width, b.field(f).width + 4);
        }
    }
  }
}

TEST(SummaryDefinitions, MalformedTextIsRefusedWithItsLine) {
  // The second text aims at 31, the third stops before its "end", the fourth names a split
  // "nosuch" and the fifth asks for 0 rows. An exception of another type than Error fails the
  // test.
  const char* bad[] = {
      "summary zjz91 t\n  k 9\n  source zjj91\n  rule map 01:1 -> value 1-9\n  n 1\nend\n",
      "summary zjz91 t\n  k 9\n  source zjj91\n  rule bh 01 -> 31 1-9\n  n 1\nend\n",
      "summary zjz91 t\n  k 9\n  source zjj91\n  rule bh 01 -> 1 1-9\n",
      "family zjz31 t nosuch\n  k 9\n  source zjj31\n  rule range 01 14 -> value 1-9\n  n "
      "14\nend\n",
      "summary zjz91 t\n  k 9\n  rows 0\nend\n",
  };
  for (const char* text : bad) EXPECT_THROW(parseDefinitions(text), Error) << text;
}

}  // namespace
}  // namespace velm::aggregate
