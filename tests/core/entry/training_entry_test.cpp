// The entry engine over the training edition's forms: the school-base tables keyed by xxdm with
// three header fields, the county tables keyed by distcode with four, both seeded from bhzjjzp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/entry/choice.h"
#include "core/entry/entry_tables.h"
#include "core/entry/school_rows.h"
#include "core/model/flags.h"
#include "core/model/form.h"
#include "core/model/installer.h"
#include "core/model/structures.h"
#include "core/test_support.h"

namespace velm::entry {
namespace {

using test::gbk;

// One form under test with the register it draws on. unit and nameField are the code and name
// fields of the form's own rows, rows is the count seeded on a first visit, and prev, next, first
// and check must equal the form descriptor's values.
struct Pair {
  const char *table, *reg, *unit, *nameField;
  std::size_t rows;
  bool county;
  const char *prev, *next, *first, *check;
};
// Each edition's two tables point at each other: zpxj21 goes on to zpxj31b, and zpxj31 goes back
// to zpxj21b. The county forms have an empty first. A row count here must follow the number of
// bhzjjzp rows for that table.
const Pair kPairs[] = {
    {"zpxj21", "zpxj11", "xxdm", "xxmc", 26, false, "zpxj31a", "zpxj31b", "zpxj21a", "chkzpxj21"},
    {"zpxj31", "zpxj11", "xxdm", "xxmc", 4, false, "zpxj21b", "zpxj21a", "zpxj21a", "chkzpxj31"},
    {"zpfj21", "zpfj11", "distcode", "distname", 26, true, "zpfj31a", "zpfj31b", "", "chkzpfj21"},
    {"zpfj31", "zpfj11", "distcode", "distname", 4, true, "zpfj21b", "zpfj21a", "", "chkzpfj31"},
};

class TrainingEntry : public ::testing::TestWithParam<Pair> {
 protected:
  // Every test starts with exactly the register row that code() names, so the choosers have a unit
  // to find. The literals here and in code() must stay equal.
  void SetUp() override {
    model::install(inst);
    put(GetParam().reg, GetParam().county ? "110105001000" : "110105000001", gbk("朝阳培训中心"));
  }
  void put(const std::string& reg, const std::string& code, const std::string& name) {
    dbf::Table t = model::openTable(inst, reg, dbf::OpenMode::Exclusive);
    const bool county = reg == "zpfj11";
    // A register that already has a row gets row 0 overwritten, so a second call renames the unit
    // instead of adding another one. It also sets xz back to "2".
    std::size_t r = t.size() ? 0 : t.appendBlank();
    t.setText(r, t.field(county ? "distcode" : "xxdm"), code);
    t.setText(r, t.field(county ? "distname" : "xxmc"), name);
    t.setText(r, t.field("xz"), "2");
    if (county) t.setText(r, t.field("sxcode"), "1010000000");
    t.save();
  }
  std::string code() const { return GetParam().county ? "110105001000" : "110105000001"; }
  // chooseUnit stores the selection in the installation and readSelection reads it back, so the
  // choice has to come first. Calling this again acts as a later visit to the same unit.
  SchoolRows open() {
    const model::FormDescription& f = model::form(GetParam().table);
    EXPECT_TRUE(chooseUnit(tables, code(), f));
    return SchoolRows(tables, f, readSelection(inst, f));
  }

  // The order of these members matters: inst is built from dir's path and tables from inst, and
  // they are destroyed in reverse.
  test::TempDir dir;
  model::Installation inst{dir.path()};
  EntryTables tables{inst};
};

TEST_P(TrainingEntry, DescriptorNamesTheChainCheckAndProtectedCells) {
  const Pair& p = GetParam();
  const model::FormDescription& f = model::form(p.table);
  EXPECT_EQ(f.edition, model::Edition::Training);
  EXPECT_EQ(f.catalogueCode, p.table);  // six characters, compared whole
  EXPECT_EQ(f.prev, p.prev);
  EXPECT_EQ(f.next, p.next);
  EXPECT_EQ(f.first, p.first);
  EXPECT_EQ(f.check, p.check);
  EXPECT_EQ(f.restamp, !p.county);
  // The last two characters tell the table kinds apart: "zpxj21" gives "21" and "zpxj31" gives
  // "31".
  const bool t21 = std::string(p.table).substr(4) == "21";
  // Grid columns from 1: x1 is 3, x9 is 11.
  auto prot = [&](int row, const char* field) {
    const int col = f.columnOf(field) + 1;
    for (const model::CellRange& r : f.readOnlyCells)
      if (r.contains(row, col)) return true;
    return false;
  };
  // Comparing with t21 tests both ways: the cells must be protected in the 21 tables and open in
  // the 31 tables. Rows 18 and 26 are sampled inside the protected block, and row 17 lies just
  // above it.
  for (const char* x : {"x1", "x2", "x7", "x8"}) {
    EXPECT_EQ(prot(18, x), t21) << x;
    EXPECT_EQ(prot(26, x), t21) << x;
    EXPECT_FALSE(prot(17, x)) << x;
  }
  EXPECT_EQ(prot(26, "x9"), t21);
  for (const char* x : {"x3", "x4", "x5", "x6"}) EXPECT_FALSE(prot(18, x)) << x;
  EXPECT_TRUE(model::checkForms().empty());
}

TEST_P(TrainingEntry, ChoosingWritesTheEditionsRecordsAndSeedsFromItsCatalogue) {
  const Pair& p = GetParam();
  SchoolRows rows = open();
  // Choosing fills two records, the selection in xxflagzp1 and the unit's own in xxdmzp1. Both are
  // read from disk here, under field names that differ between school and county.
  model::FlagRecord sel(inst, "xxflagzp1");
  EXPECT_EQ(sel.text(p.unit), code());
  EXPECT_EQ(sel.text(p.county ? "combdist" : "combxxdm"), code());
  EXPECT_EQ(sel.text("xz"), "2");
  model::FlagRecord unit(inst, "xxdmzp1");
  EXPECT_EQ(unit.text(p.county ? "chkdist" : "chkxxdm"), code());
  EXPECT_EQ(unit.text(p.county ? "deldist" : "delxxdm"), code());
  // The county choosers leave the settings' current school alone.
  EXPECT_EQ(model::readFlag(inst, "flagzp1", "xxdm"), p.county ? "" : code());

  ASSERT_TRUE(rows.firstVisit());
  const dbf::Table& t = rows.rows();
  // The loop below indexes p.rows rows, so a wrong count has to end the test here.
  ASSERT_EQ(t.size(), p.rows);
  for (std::size_t i = 0; i < p.rows; ++i) {
    char bh[24];
    // Row numbers are two digits from 01, so index 0 must hold "01" and index 25 "26". This also
    // pins the order of the seeded rows.
    std::snprintf(bh, sizeof bh, "%02zu", i + 1);
    EXPECT_EQ(t.text(i, t.field("bh")), bh);
    EXPECT_FALSE(text::trim(t.text(i, t.field("bhname"))).empty()) << bh;
    EXPECT_EQ(t.text(i, t.field(p.unit)), code());
    EXPECT_EQ(t.text(i, t.field(p.nameField)), gbk("朝阳培训中心"));
    EXPECT_EQ(t.text(i, t.field("xz")), "2");
    if (p.county) {
      EXPECT_EQ(t.text(i, t.field("sxcode")), "1010000000");
    }
  }
  // Nothing is stored before the save.
  EXPECT_EQ(model::openTable(inst, p.table).liveCount(), 0u);
}

TEST_P(TrainingEntry, SaveStoresTheUnitsRowsAndLaterVisitsRestampOnlyInTheSchoolVariant) {
  const Pair& p = GetParam();
  {
    // The scope ends the first visit before the table is read back from disk.
    SchoolRows rows = open();
    rows.rows().setNumber(0, rows.rows().field("x3"), dbf::Decimal::fromInt(12));
    // The name is passed with spaces around it, and the last row is checked below for the trimmed
    // form.
    EXPECT_TRUE(rows.save(gbk("  朝阳培训中心  ")));
  }
  {
    dbf::Table t = model::openTable(inst, p.table);
    ASSERT_EQ(t.liveCount(), p.rows);
    EXPECT_EQ(t.number(0, t.field("x3")), dbf::Decimal::fromInt(12));
    EXPECT_EQ(t.text(p.rows - 1, t.field(p.nameField)), gbk("朝阳培训中心"));
  }
  // The register renames the unit and changes its nature code.
  put(p.reg, code(), gbk("朝阳新中心"));
  {
    // put has just reset xz to "2", so the new nature code must be written after it.
    dbf::Table r = model::openTable(inst, p.reg, dbf::OpenMode::Exclusive);
    r.setText(0, r.field("xz"), "3");
    r.save();
  }
  SchoolRows rows = open();
  EXPECT_FALSE(rows.firstVisit());
  const dbf::Table& t = rows.rows();
  ASSERT_EQ(t.size(), p.rows);
  // School rows take the register's new code "3" and new name when opened. County rows keep the
  // "2" and the name they were saved with.
  EXPECT_EQ(t.text(p.rows - 1, t.field("xz")), p.county ? "2" : "3");
  EXPECT_EQ(t.text(p.rows - 1, t.field(p.nameField)),
            p.county ? gbk("朝阳培训中心") : gbk("朝阳新中心"));
  // Restamping changes only the rows in memory, so the school variant opens dirty and still needs
  // a save. The county variant has nothing to store.
  EXPECT_EQ(rows.dirty(), !p.county);
}

TEST_P(TrainingEntry, AnEmptyCatalogueSeedsNothingAndSaysWhy) {
  const Pair& p = GetParam();
  {
    dbf::Table c = model::openTable(inst, "bhzjjzp", dbf::OpenMode::Exclusive);
    // Only this form's catalogue rows are marked, and pack then removes them. The rows of the
    // other forms stay.
    c.forEachLive([&](std::size_t r) {
      if (c.raw(r, c.field("tabcode")) == p.table) c.setDeleted(r, true);
    });
    c.pack();
    c.save();
  }
  const model::FormDescription& f = model::form(p.table);
  // Choosing a unit works without catalogue rows. The error is expected from the SchoolRows
  // constructor.
  ASSERT_TRUE(chooseUnit(tables, code(), f));
  try {
    SchoolRows rows(tables, f, readSelection(inst, f));
    // FAIL records the failure and returns from the test, so the handler below sees only what the
    // constructor throws.
    FAIL() << "seeded without catalogue rows";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("bhzjjzp.dbf 中没有 " + std::string(p.table) +
                                         " 的行，无法录入！"),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(model::openTable(inst, p.table).liveCount(), 0u);
}

TEST_P(TrainingEntry, ACodeMissingFromTheRegisterWritesNothing) {
  const model::FormDescription& f = model::form(GetParam().table);
  // An unknown code and an empty one are both refused by a false result, without an exception, and
  // the selection must still be blank afterwards.
  EXPECT_FALSE(chooseUnit(tables, "110105999999", f));
  EXPECT_FALSE(chooseUnit(tables, "", f));
  EXPECT_EQ(model::readFlag(inst, "xxflagzp1", GetParam().unit), "");
  EXPECT_EQ(model::readFlag(inst, "xxdm1", "chkxxdm"), "");
}

// The table name becomes the test's suffix, so it must be unique in kPairs and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Pairs, TrainingEntry, ::testing::ValuesIn(kPairs),
                         [](const auto& info) { return std::string(info.param.table); });

TEST(TrainingEntryPreset, TrainingSchoolLevelKeepsItsCounty) {
  const model::CodeScheme& zp = model::codeScheme(model::Edition::Training);
  // At level "6" the remembered code is kept if it shares the county 110105 with the unit's own
  // code. 110106000009 does not, so the unit's own code replaces it. At level "1" even
  // 999999000009 is kept.
  EXPECT_EQ(presetSchool("6", "110105000009", "110105000001", false, zp), "110105000009");
  EXPECT_EQ(presetSchool("6", "110106000009", "110105000001", false, zp), "110105000001");
  EXPECT_EQ(presetSchool("1", "999999000009", "110105000001", false, zp), "999999000009");
}

}  // namespace
}  // namespace velm::entry
