/*
 * Checks the parser of table declarations and the declarations it yields for the installer. Small
 * texts cover like, which copies the fields of a table declared before, and the field lines that
 * may follow it. The remaining tests go through the built-in declarations, comparing transcription
 * tables with their summary tables and looking up field names in GBK.
 */
#include "core/model/structures.h"

#include <gtest/gtest.h>

#include "core/base/error.h"
#include "core/base/text.h"

namespace velm::model {
namespace {

// Flattens a structure to one string, so a comparison covers names, types, widths, decimals and
// order at once: a field a of type C and width 4 becomes "a C4.0;".
std::string fieldList(const TableDecl& d) {
  std::string out;
  for (const dbf::Field& f : d.structure.fields())
    out += f.name + " " + f.type + std::to_string(f.width) + "." + std::to_string(f.decimals) + ";";
  return out;
}

TEST(TableDecls, LikeCopiesFieldsAndTheFieldLinesReplaceOrAdd) {
  const std::vector<TableDecl> earlier =
      parseTableDecls("table base data\n a C 4\n x1 N 6 2\nend\n");
  // In the second case X1 matches x1 regardless of letter case: the field keeps its place and its
  // old name and takes the new width, 6.2 becoming 10.0. An unknown name such as b is added at the
  // end. In the last case the lender stands in the same text, so two tables are returned and the
  // checks look at the last.
  struct Case {
    const char* text;
    const char* fields;
  } cases[] = {
      {"table t local like base\nend\n", "a C4.0;x1 N6.2;"},
      {"table t local like base\n X1 N 10 0\nend\n", "a C4.0;x1 N10.0;"},
      {"table t local like base\n b L 1\nend\n", "a C4.0;x1 N6.2;b L1.0;"},
      {"table u data\n k C 2\nend\ntable t local like u\nend\n", "k C2.0;"},
  };
  for (const Case& c : cases) {
    std::vector<TableDecl> got = parseTableDecls(c.text, earlier);
    EXPECT_EQ(got.back().name, "t");
    EXPECT_EQ(got.back().folder, "local");
    EXPECT_EQ(fieldList(got.back()), c.fields) << c.text;
  }
}

TEST(TableDecls, LikeRefusesAnUndeclaredTableAndAMalformedLine) {
  EXPECT_THROW(parseTableDecls("table t local like nowhere\nend\n"), Error);
  // The word as in place of like makes the line malformed, although b itself is declared.
  EXPECT_THROW(parseTableDecls("table b data\n a C 1\nend\ntable t local as b\nend\n"), Error);
  // Declared later in the same text does not count.
  EXPECT_THROW(parseTableDecls("table t local like b\nend\ntable b data\n a C 1\nend\n"), Error);
}

TEST(TableDecls, EveryTranscriptionTableHasItsSummaryTablesFields) {
  int n = 0;
  for (const TableDecl& d : tableDecls()) {
    if (d.name.rfind("glzjz", 0) != 0) continue;
    ++n;
    EXPECT_EQ(d.folder, "local");
    // Dropping the first two characters gives the summary table's name: glzjz12 is held against
    // zjz12.
    EXPECT_TRUE(d.structure == tableDecl(d.name.substr(2)).structure) << d.name;
  }
  // The count keeps the loop from passing on too few matches, or none.
  EXPECT_EQ(n, 85);
}

TEST(TableDecls, FieldNamesAreStoredInGbk) {
  std::vector<TableDecl> got =
      parseTableDecls("table t local\n 增长率 N 20 4\n 编号 N 2 0\n tag t 编号\nend\n");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].structure.fields()[0].name, text::fromUtf8("增长率"));
  // Three characters at two bytes each in GBK; UTF-8 would need nine bytes.
  EXPECT_EQ(got[0].structure.fields()[0].name.size(), 6u);
  EXPECT_EQ(got[0].tags[0].fields[0], text::fromUtf8("编号"));
  // The training listing's comparison columns keep their GBK names through the installer's
  // declaration.
  const TableDecl& listing = tableDecl("sndzzpf");
  // find gives a negative number for an unknown field, so this also shows that the name was stored
  // in the encoding used for the lookup.
  EXPECT_GE(listing.structure.find(text::fromUtf8("增长率")), 0);
  EXPECT_GE(listing.structure.field(listing.structure.find(text::fromUtf8("内容"))).width, 136);
}

TEST(TableDecls, TrainingSummaryTranscriptionTablesHaveTheirSummarysFields) {
  // These names begin with glzpz, so the glzjz loop in the earlier test passes them by.
  for (const char* n : {"glzpz21", "glzpz31"}) {
    const TableDecl& d = tableDecl(n);
    EXPECT_EQ(d.folder, "local") << n;
    EXPECT_TRUE(d.structure == tableDecl(std::string(n).substr(2)).structure) << n;
  }
}

}  // namespace
}  // namespace velm::model
