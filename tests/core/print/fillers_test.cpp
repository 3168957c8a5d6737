/*
 * Checks the fillers that copy rows into the print tables: blank forms with their captions, one
 * school's rows, and whole tables with an optional cover sheet. Each fill replaces what the print
 * table held before, and the tests read the outcome back from disk. Source tables that cannot be
 * found are reported in the result's missed list.
 */
#include "core/print/fillers.h"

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

class Fillers : public ::testing::Test {
 protected:
  void SetUp() override { test::installFresh(dir.path()); }
  void rows(const char* table,
            const std::vector<std::vector<std::pair<const char*, const char*>>>& rs) {
    // Existing rows are removed first, so an empty list of rows leaves an empty table, which the
    // cover test uses.
    dbf::Table t = model::openTable(inst, table);
    t.zap();
    for (const auto& row : rs) {
      const std::size_t r = t.appendBlank();
      for (const auto& [f, v] : row) t.setFromText(r, t.field(f), text::fromUtf8(v));
    }
    t.save();
  }
  std::vector<std::string> column(const char* work, const char* field) {
    const dbf::Table t = dbf::Table::open(workTablePath(inst, work));
    std::vector<std::string> out;
    t.forEachLive(
        [&](std::size_t r) { out.push_back(text::toUtf8(text::trim(t.raw(r, t.field(field))))); });
    return out;
  }
  test::TempDir dir;
  model::Installation inst{dir.path()};
  // Built before SetUp installs anything, and shared by all fills of a test. The tests still
  // change flags and tables between fills and expect the next fill to notice.
  model::RunContext run{inst};
};

TEST_F(Fillers, BlankFormsTakeTheExactTableCodesRowsAndTheFixedBlankRows) {
  // The table code must match exactly. If a common beginning were enough, the rows of zjz211 would
  // be taken for zjz21 and the form would not be empty.
  genpremp(run, "pzjz211", "zjz21");
  EXPECT_TRUE(column("pzjz211", "bh").empty()) << "zjz211's rows are not zjz21's";
  const FillResult r = genpremp(run, "pzjj22", "zjj22");
  EXPECT_GT(r.rows, 0u);
  EXPECT_EQ(column("pzjj22", "bh").front(), "01");

  genprepz(run, "pzjj21", "zjj21");
  const std::vector<std::string> codes = column("pzjj21", "zydm");
  // Blank rows are real rows whose code is empty, which is why they count here and why the last
  // code is "".
  ASSERT_EQ(codes.size(), 14u + 14u) << "the fourteen total rows, then fourteen blank rows";
  EXPECT_EQ(codes.front(), "01");
  EXPECT_EQ(column("pzjj21", "zydmname2").front(), "总计");
  EXPECT_EQ(codes.back(), "");
  genprep1(run, "pzjj21");
  // 21 blank rows replace the 28 of the fill before; appending would have made 49.
  EXPECT_EQ(column("pzjj21", "zydm").size(), 21u) << "and no row of the fill before";

  // Takes away the table the captions come from, after an earlier fill has left rows in pzjj22, so
  // the empty result shows that the old rows were cleared.
  std::filesystem::remove(model::tableFile(inst, "bhzjj"));
  const FillResult missing = genpremp(run, "pzjj22", "zjj22");
  EXPECT_TRUE(column("pzjj22", "bh").empty()) << "emptied all the same";
  ASSERT_EQ(missing.missed.size(), 1u);
}

TEST_F(Fillers, OneSchoolsRowsByTheUnitUnderWorkAndWholeTablesWithTheCover) {
  // The two schools' rows are interleaved, so the filler has to pick rows by school and keep their
  // order: 5, then 3.
  rows("zjj22", {{{"xxdm", "1101010001"}, {"bh", "01"}, {"x1", "5"}},
                 {{"xxdm", "1101010002"}, {"bh", "01"}, {"x1", "7"}},
                 {{"xxdm", "1101010001"}, {"bh", "02"}, {"x1", "3"}}});
  struct Case {
    const char* unit;
    std::vector<std::string> x1;
  };
  const Case cases[] = {{"1101010001", {"5", "3"}}, {"1101010003", {}}, {"", {}}};
  for (const Case& c : cases) {
    // The school comes from xxdm1 at the time of each fill. A school without rows and an empty
    // unit both give an empty form.
    model::writeFlags(inst, "xxdm1", {{"xxdm", c.unit}});
    genprdax(run, "zjj22", "pzjj22");
    EXPECT_EQ(column("pzjj22", "x1"), c.x1) << "school '" << c.unit << "': never every school";
  }

  rows("zjz11", {{{"provcode", "1100000000"}}});
  rows("zjz12", {{{"bh", "01"}}, {{"bh", "02"}}});
  // The last argument also fills pzjz11 from zjz11. The returned count covers the form's two rows
  // and not the cover's one.
  const FillResult all = genprdaz(run, "zjz12", "pzjz12", true);
  EXPECT_EQ(all.rows, 2u);
  EXPECT_EQ(column("pzjz11", "provcode"), std::vector<std::string>{"1100000000"})
      << "the cover sheet too";
  // With zjz11 emptied, a fill that touched the cover would leave it without a row. The call below
  // does not ask for the cover, so the row from before remains.
  rows("zjz11", {});
  genprdaz(run, "zjz22", "pzjz22");
  EXPECT_EQ(column("pzjz11", "provcode").size(), 1u) << "the cover keeps the last one filled";
}

}  // namespace
}  // namespace velm::print
