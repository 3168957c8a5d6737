/*
 * Checks what a fresh installation ships for the year comparison: the thresholds in flag2 and the
 * layout of the tables, with field names looked up in GBK.
 */
#include <gtest/gtest.h>

#include "core/base/text.h"
#include "core/fresh_installation.h"
#include "core/model/flags.h"
#include "core/model/structures.h"
#include "core/test_support.h"

namespace velm::history {
namespace {

TEST(HistoryTables, ShippedThresholdsAndListingFieldsInGbk) {
  test::TempDir dir;
  model::Installation inst(dir.path());
  test::installFresh(inst);
  for (int i = 1; i <= 16; ++i)
    EXPECT_EQ(text::trim(model::readFlag(inst, "flag2", "x" + std::to_string(i))),
              i == 5 || i == 15 ? "0" : "50")
        << i;
  // The listing ships empty; its fields are addressed by position elsewhere, so 0 and 7 must stay
  // put.
  dbf::Table t = model::openTable(inst, "sndzzz");
  EXPECT_EQ(t.size(), 0u);
  EXPECT_EQ(t.field(test::gbk("编号")), 0);
  EXPECT_EQ(t.field(test::gbk("增长率")), 7);
  EXPECT_EQ(t.structure().field(7).decimals, 4);
  EXPECT_EQ(model::openTable(inst, "jbqk").structure().fieldCount(), 54);
}

}  // namespace
}  // namespace velm::history
