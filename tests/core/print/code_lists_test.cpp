/*
 * Checks the printed code lists: schools, departments and the training edition's units. Each test
 * fills the code tables, stores the user's level and area in the flags, runs a filler by name and
 * reads the print table it leaves behind. A filler narrows the list to the user's area, sorts and
 * numbers it, and empties the print table even when its source is missing.
 */
#include "core/print/code_lists.h"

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

class CodeLists : public ::testing::Test {
 protected:
  void SetUp() override { test::installFresh(dir.path()); }

  // Replaces a table's rows: one per value list, fields by name (UTF-8 values).
  void fill(const char* table,
            const std::vector<std::vector<std::pair<const char*, const char*>>>& rows) {
    // The table is emptied first, so rows that came with the installation cannot mix with the
    // test's own. Fields a row does not name stay blank.
    dbf::Table t = model::openTable(inst, table);
    t.zap();
    for (const auto& row : rows) {
      const std::size_t r = t.appendBlank();
      for (const auto& [f, v] : row) t.setText(r, t.field(f), text::fromUtf8(v));
    }
    t.save();
  }
  FillResult run(const char* filler) {
    // A new context for each run, because a context keeps the scope it has read; with a shared one
    // the levels written between runs would have no effect.
    model::RunContext ctx(inst);
    return fillCodeList(ctx, *findCodeList(filler));
  }
  // The print table's column, trailing blanks removed (UTF-8).
  std::vector<std::string> column(const char* table, const char* field) {
    // Opens the print table anew from disk, so it sees the latest fill. Deleted rows are skipped,
    // and the blanks that pad a field are trimmed.
    const dbf::Table t = dbf::Table::open(workTablePath(inst, table));
    std::vector<std::string> out;
    t.forEachLive(
        [&](std::size_t r) { out.push_back(text::toUtf8(text::trim(t.raw(r, t.field(field))))); });
    return out;
  }

  test::TempDir dir;
  model::Installation inst{dir.path()};
};

TEST_F(CodeLists, SchoolListsKeepTheUsersAreaInCodeOrderNumberedFromOne) {
  // The rows are out of order, and one carries the county's own code, 1101010000, which is listed
  // like the others.
  fill("zjj11",
       {{{"xxdm", "1201010001"}},
        {{"xxdm", "1101020002"}},
        {{"xxdm", "1101010001"}, {"bxlxname", "71中等技术学校"}, {"xxjbzname", "811教育部门"}},
        {{"xxdm", "1101010000"}}});
  // field names the flag that receives area. Level 2 compares two digits and level 4 six, so
  // 1101010000 keeps the two codes that begin with 110101. At level 5 the school's code picks its
  // own row, but an empty one narrows nothing and all four rows come back.
  struct Case {
    const char* level;
    const char* field;
    const char* area;
    std::vector<std::string> codes;
  };
  const Case cases[] = {
      {"1", "dist1", "", {"1101010000", "1101010001", "1101020002", "1201010001"}},
      {"2", "dist1", "1100000000", {"1101010000", "1101010001", "1101020002"}},
      {"4", "dist3", "1101010000", {"1101010000", "1101010001"}},
      {"5", "xxdm", "1101020002", {"1101020002"}},
      {"5", "xxdm", "", {"1101010000", "1101010001", "1101020002", "1201010001"}},
  };
  for (const Case& c : cases) {
    // The first write blanks the areas left by the case before; the second sets only the one this
    // case is about.
    model::writeFlags(inst, "flag1",
                      {{"level1", c.level}, {"dist1", ""}, {"dist3", ""}, {"xxdm", ""}});
    model::writeFlags(inst, "flag1", {{c.field, c.area}});
    EXPECT_EQ(run("genpxxdm").rows, c.codes.size()) << c.level << c.area;
    EXPECT_EQ(column("pxdm", "xxdm"), c.codes) << "level " << c.level << " " << c.area;
    std::vector<std::string> numbers;
    for (std::size_t i = 1; i <= c.codes.size(); ++i) numbers.push_back(std::to_string(i));
    EXPECT_EQ(column("pxdm", "xh"), numbers);
  }
  // By name only: the type and sponsor codes are cut off.
  model::writeFlags(inst, "flag1", {{"level1", "1"}});
  run("genpxxdm");
  // Index 1 is school 1101010001, second in code order after 1101010000. The code's length varies:
  // 71 goes from one field and 811 from the other.
  EXPECT_EQ(column("pxdm", "bxlxname")[1], "中等技术学校");
  EXPECT_EQ(column("pxdm", "xxjbzname")[1], "教育部门");
  // Format two refills the shared table: format one's fields stay blank.
  run("genpxxdm1");
  EXPECT_EQ(column("pxdm", "bxlxname")[1], "");
}

TEST_F(CodeLists, DepartmentListsAtSchoolLevelAndTheTrainingHead) {
  // The rows stand in descending order, so the list below also shows sorting; the head 王 is found
  // at index 1 because his department comes last.
  fill("xxjdm",
       {{{"distcode", "1200000000"}, {"xxxz", "王"}, {"xz", "1"}}, {{"distcode", "1100000000"}}});
  model::writeFlags(inst, "flag1", {{"level1", "5"}, {"xxdm", "1101010001"}});
  run("genprxxj");
  EXPECT_EQ(column("pfdm", "distcode"), (std::vector<std::string>{"1100000000", "1200000000"}))
      << "every department code at school level";
  EXPECT_EQ(column("pfdm", "xxxz")[1], "王");

  // The training lists use tables, flags and twelve-digit codes of their own. The source field
  // xxxz ends up in the print field dwfzr.
  fill("xxjdmzp", {{{"distcode", "110000000000"}, {"xxxz", "李"}}});
  fill("zpfj11", {{{"distcode", "110101000000"}}});
  model::writeFlags(inst, "flagzp1", {{"level1", "6"}, {"xxdm", "110101000001"}});
  run("genprxxjzp");
  EXPECT_EQ(column("pfdmzp", "dwfzr"), std::vector<std::string>{"李"}) << "the head in dwfzr";
  // The unit 110101000000 covers the user's school by its digits, yet the list stays empty, since
  // level 6 leaves these units out altogether.
  run("genprzpfjdm");
  EXPECT_TRUE(column("pfdmzp", "distcode").empty()) << "no county unit at school level";
}

TEST_F(CodeLists, AMissingCodeTableEmptiesTheListAndIsNamed) {
  fill("zjj11", {{{"xxdm", "1101010001"}}});
  model::writeFlags(inst, "flag1", {{"level1", "1"}});
  // This first fill puts a row in the print table. Without it the empty table at the end would not
  // prove that the failed run cleared anything.
  run("genpxxdm");
  std::filesystem::remove(model::tableFile(inst, "zjj11"));
  const FillResult r = run("genpxxdm");
  ASSERT_EQ(r.missed.size(), 1u);
  EXPECT_NE(r.missed[0].find("zjj11.dbf 不存在"), std::string::npos);
  EXPECT_TRUE(column("pxdm", "xxdm").empty());
}

}  // namespace
}  // namespace velm::print
