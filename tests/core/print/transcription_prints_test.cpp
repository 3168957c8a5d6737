/*
 * Checks how a stored print number and zero choice decide which transcription records reach the
 * work table that is printed. printNumber brings the stored text to two digits, lineRule and
 * specialtyRule turn it into a rule, and the fill functions copy the matching records and report
 * rows, skips and missing tables. The fixture tests write the choices first, then run a fill and
 * read the work table back from disk. The transcription table itself stays as it was.
 */
#include "core/print/transcription_prints.h"

#include <gtest/gtest.h>

#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/fresh_installation.h"
#include "core/model/flags.h"
#include "core/model/structures.h"
#include "core/print/work_tables.h"
#include "core/test_support.h"

namespace velm::print {
namespace {

// As a line, a number must lie within the form: "24" of 24 lines is a line, "25" is none. As a
// specialty prefix, "62" still counts and "63" does not. "99" takes everything; "00", blanks and
// "1a" take nothing under both rules.
TEST(TranscriptionNumbers, ChooseALineAllOrNothing) {
  struct Case {
    const char* stored;
    std::size_t lines;
    NumberRule::Kind line;    // a form of `lines` lines
    NumberRule::Kind prefix;  // zjj21's specialty codes
  };
  using K = NumberRule::Kind;
  const Case cases[] = {
      {"99", 2, K::All, K::All},      {"01", 2, K::Line, K::Prefix},
      {"02", 2, K::Line, K::Prefix},  {"03", 2, K::None, K::Prefix},
      {"24", 24, K::Line, K::Prefix}, {"25", 24, K::None, K::Prefix},
      {"62", 30, K::None, K::Prefix}, {"63", 70, K::Line, K::None},
      {"00", 5, K::None, K::None},    {"  ", 5, K::None, K::None},
      {"5 ", 5, K::Line, K::Prefix},  {"01", 0, K::None, K::Prefix},
      {"1a", 5, K::None, K::None},
  };
  for (const Case& c : cases) {
    const std::string n = printNumber(c.stored);
    EXPECT_EQ(lineRule(n, c.lines).kind, c.line) << "'" << c.stored << "' of " << c.lines;
    EXPECT_EQ(specialtyRule(n).kind, c.prefix) << "'" << c.stored << "'";
  }
  EXPECT_EQ(printNumber("5 "), "05");
}

class TranscriptionPrints : public ::testing::Test {
 protected:
  void SetUp() override { test::installFresh(dir.path()); }
  // Replaces the table's records: zap drops what is there, and a field not named in a row keeps
  // its blank value, which is how the all-zero records are made.
  void rows(const char* table,
            const std::vector<std::vector<std::pair<const char*, const char*>>>& rs) {
    dbf::Table t = model::openTable(inst, table);
    t.zap();
    for (const auto& row : rs) {
      const std::size_t r = t.appendBlank();
      for (const auto& [f, v] : row) t.setFromText(r, t.field(f), text::fromUtf8(v));
    }
    t.save();
  }
  std::vector<std::string> column(const char* table, const char* field, bool work = true) {
    const dbf::Table t =
        work ? dbf::Table::open(workTablePath(inst, table)) : model::openTable(inst, table);
    std::vector<std::string> out;
    // Deleted records are passed over. Trimming also removes the leading blank of an area, so "
    // 甲县" is compared as "甲县".
    t.forEachLive(
        [&](std::size_t r) { out.push_back(text::toUtf8(text::trim(t.raw(r, t.field(field))))); });
    return out;
  }
  // Each kind's number and zero choice, as the number screens store them.
  void choose(const char* field, const char* number, const char* zero) {
    // The number field decides which zero field is written with it: glbh1 goes with glzero1, glbh
    // with glzero.
    model::writeFlags(
        inst, "xxdm1",
        {{field, number}, {std::string(field) == "glbh1" ? "glzero1" : "glzero", zero}});
  }
  // Members are built in the order of declaration: inst needs the directory's path and run needs
  // inst, so this order must stay.
  test::TempDir dir;
  model::Installation inst{dir.path()};
  model::RunContext run{inst};
};

TEST_F(TranscriptionPrints, ANumberChoosesItsLinesAndTheZeroChoiceFiltersOnlyThePrint) {
  // zjz361 has two lines: the total record and one area a line, one area all zero.
  rows("glzjz361", {{{"bhname", "合计"}, {"bh", "01"}, {"x1", "3"}},
                    {{"bhname", " 甲县"}, {"bh", "01"}, {"x1", "3"}},
                    {{"bhname", " 乙县"}, {"bh", "01"}, {"x1", "0"}},
                    {{"bhname", "其中"}, {"bh", "02"}, {"x15", "1"}},
                    {{"bhname", " 乙县"}, {"bh", "02"}}});
  struct Case {
    const char* number;
    const char* zero;  // "2" keeps the all-zero records
    bool skip;
    std::vector<std::string> captions;
  };
  const Case cases[] = {
      {"01", "1", false, {"合计", "甲县"}},
      {"01", "2", false, {"合计", "甲县", "乙县"}},
      {"99", "1", false, {"合计", "甲县", "其中"}},
      {"03", "1", true, {}},  // zjz361 has no third line
      {"", "1", true, {}},
  };
  for (const Case& c : cases) {
    choose("glbh1", c.number, c.zero);
    choose("glbh", "99",
           c.zero[0] == '1' ? "2" : "1");  // the base choice, the other way: no effect
    const FillResult r = glprglqb(run, "glzjz361", "pzjz361", "zjz361");
    EXPECT_EQ(r.skip, c.skip) << c.number;
    // A skip with nothing missed means that the number chose no line; a skip because of a missing
    // table names that table in missed.
    EXPECT_TRUE(r.missed.empty()) << c.number;
    // After a skip the work table says nothing about this case, so it is not read.
    if (!c.skip) {
      EXPECT_EQ(column("pzjz361", "bhname"), c.captions) << c.number << "/" << c.zero;
    }
  }
  EXPECT_EQ(column("glzjz361", "bh", false).size(), 5u)
      << "the transcription table keeps every record";

  // zjz91 is never filtered; a missing transcription table is named and skipped.
  rows("glzjz91", {{{"bhname", "补充"}, {"bh", "01"}}});
  choose("glbh1", "99", "1");
  // The record holds no values and the zero choice "1" would drop it elsewhere, yet it is still
  // copied.
  EXPECT_EQ(wholeTranscription(run, "glzjz91", "pzjz91", "zjz91").rows, 1u);
  // The file is removed after the installation, so the fill meets a table that is declared but not
  // on disk.
  std::filesystem::remove(model::tableFile(inst, "glzjz22"));
  const FillResult gone = glprglqb(run, "glzjz22", "pzjz22", "zjz22");
  EXPECT_TRUE(gone.skip);
  ASSERT_EQ(gone.missed.size(), 1u);
  EXPECT_NE(gone.missed[0].find("glzjz22"), std::string::npos);
}

TEST_F(TranscriptionPrints, TheSpecialtyRuleIsChosenByTheTableCode) {
  // The zydm values are chosen against the prefixes below: "10" and "12" each begin one of them,
  // "02" begins none, and the last record has no values at all.
  rows("glzjj21", {{{"zydm", "10"}, {"x1", "4"}},
                   {{"zydm", "12010100"}, {"x1", "1"}},
                   {{"zydm", "20"}, {"x1", "2"}},
                   {{"zydm", "21"}}});
  choose("glbh", "10", "1");
  EXPECT_EQ(glprjgqb(run, "glzjj21", "pzjj21", "zjj21").rows, 1u)
      << "\"10\" begins only the code 10";
  // "2" is padded to "02" first, so it matches neither 20 nor 21.
  choose("glbh", "2", "1");
  const FillResult none = glprjgqb(run, "glzjj21", "pzjj21", "zjj21");
  EXPECT_FALSE(none.skip) << "\"02\" is a specialty number: its form prints without rows";
  EXPECT_EQ(none.rows, 0u);
  choose("glbh", "12", "2");
  EXPECT_EQ(glprjgqb(run, "glzjj21", "pzjj21", "zjj21").rows, 1u);
  // With "99" and zero choice "2" all four records come through; choice "1" below leaves out code
  // 21 and gives three.
  choose("glbh", "99", "2");
  EXPECT_EQ(glprjgqb(run, "glzjj21", "pzjj21", "zjj21").rows, 4u);
  choose("glbh", "99", "1");
  choose("glbh1", "99", "2");  // the summary choice has no effect here
  EXPECT_EQ(wholeTranscription(run, "glzjj21", "pzjj21", "zjj21").rows, 3u)
      << "the all-zero record left out";
}

}  // namespace
}  // namespace velm::print
