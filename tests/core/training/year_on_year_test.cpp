// The training edition's comparison with last year (chkzpfhis1 into sndzzpf): the units in the
// order the four tables first show them, the new and vanished units, ten indicators of every
// unit of both years by the shared rate rule, and the one row of a missing table.
#include <gtest/gtest.h>

#include "core/history/history_fixture.h"
#include "core/history/listing.h"

namespace velm::history::test {
namespace {

const std::string kU1 = "110105000000", kU2 = "110106000000", kU3 = "110107000000",
                  kU4 = "110101000000";

Fields unit(const std::string& code, const std::string& name, const std::string& bh,
            const Fields& values = {}) {
  Fields f{{"distcode", code}, {"distname", name}, {"bh", bh}};
  for (const auto& [k, v] : values) f[k] = v;
  return f;
}

class TrainingYearOnYear : public HistoryTest {
 protected:
  // U1 in both years with changed figures; U4 (the lowest code, met after U1) this year only in
  // table 31 and last year in both; U2 new; U3 vanished; a row 02 alone lists no unit.
  void SetUp() override {
    HistoryTest::SetUp();
    for (const char* t : {"zpfj21", "zpfj31"})
      dbf::Table::create(file(kLastYear, t), model::tableDecl(t).structure);
    add("data", "zpfj21",
        {unit(kU1, "甲县", "01", {{"x1", "12"}, {"x4", "5"}}), unit("110108000000", "戊县", "02")});
    add("data", "zpfj31",
        {unit(kU4, "丁县", "01", {{"x1", "100"}}), unit(kU2, "乙县", "01"),
         unit(kU1, "甲县", "01", {{"x1", "0.5"}})});
    add(kLastYear, "zpfj21",
        {unit(kU3, "丙县", "01"), unit(kU1, "甲县旧名", "01", {{"x1", "10"}, {"x3", "8"}}),
         unit(kU4, "丁县", "01", {{"x1", "4"}})});
    add(kLastYear, "zpfj31", {unit(kU4, "丁县", "01", {{"x1", "80"}})});
  }

  // The listing's rows, each as its eight fields joined by '|' (texts trimmed).
  Lines run() {
    {
      model::RunContext ctx(inst);
      writeListing(ctx, "training", "sndzzpf");
    }
    return listingRows("sndzzpf");
  }
};

TEST_F(TrainingYearOnYear, ListsNewAndVanishedUnitsThenTenIndicatorsInTheOrderFirstMet) {
  const Lines rows = run();
  ASSERT_EQ(rows.size(), 6u + 10u * 2u);
  EXPECT_EQ(rows[0], "|||一、今年新增加的县||||");
  EXPECT_EQ(rows[1], "|" + kU2 + "||乙县||||");
  EXPECT_EQ(rows[2], "|||" + separator() + "||||");
  EXPECT_EQ(rows[3], "|||二、今年已不存在的县||||");
  EXPECT_EQ(rows[4], "|" + kU3 + "||丙县||||");
  EXPECT_EQ(rows[5], rows[2]);
  const struct {
    std::size_t row;
    const char* line;  // after the code
  } cases[] = {
      {6, "|甲县|学校数|10.00|12.00|2.00|20.0000"},
      {7, "|丁县|学校数|4.00|1.00|-3.00|-75.0000"},  // no table 21 row this year: 0 compared as 1
      {8, "|甲县|教学班|1.00|1.00|0.00|0.0000"},
      {10, "|甲县|结业生数|8.00|1.00|-7.00|-87.5000"},
      {12, "|甲县|结业女生数|1.00|5.00|4.00|400.0000"},
      {22, "|甲县|聘请校外教师|1.00|1.00|0.00|0.0000"},
      {24, "|甲县|占地面积|0.01|0.50|0.49|4900.0000"},  // a zero against a fraction taken as 0.01
      {25, "|丁县|占地面积|80.00|100.00|20.00|25.0000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    const std::string code = c.row % 2 == 0 ? kU1 : kU4;
    EXPECT_EQ(rows[c.row], std::to_string((c.row - 6) / 2 + 1) + "|" + code + c.line);
  }
}

TEST_F(TrainingYearOnYear, AMissingTableLeavesItsOneRow) {
  const struct {
    const char* folder;
    const char* table;
    const char* line;
  } cases[] = {
      {"data", "zpfj31", "\\Velmarcorine\\data\\zpfj31.dbf 不存在  无法检测"},
      {kLastYear, "zpfj21", "\\Velmarcorine\\上年数据\\zpfj21.dbf 不存在  无法检测"},
      {kLastYear, "zpfj31", "\\Velmarcorine\\上年数据\\zpfj31.dbf 不存在  无法检测"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const fs::path p = file(c.folder, c.table), kept = p.string() + ".kept";
    fs::rename(p, kept);
    EXPECT_EQ(run(), (Lines{std::string("|||") + c.line + "||||"}));
    fs::rename(kept, p);
  }
}

TEST_F(TrainingYearOnYear, NoUnitOfBothYearsEndsWithTheSecondSeparator) {
  for (const char* t : {"zpfj21", "zpfj31"}) {
    dbf::Table::create(file("data", t), model::tableDecl(t).structure);
    dbf::Table::create(file(kLastYear, t), model::tableDecl(t).structure);
  }
  const Lines rows = run();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1], "|||" + separator() + "||||");
  EXPECT_EQ(rows[3], rows[1]);
}

}  // namespace
}  // namespace velm::history::test
