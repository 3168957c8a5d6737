/*
 * Checks the code listings from choice of view to printing, on a freshly installed program folder
 * for each test. A listing is made from a view, an option and a province; it leaves a copy of its
 * rows in the scratch table t1. Closing it stores the code under the cursor in a flag table and
 * answers whether to print. The tests therefore fill the source tables first, then make the
 * listing, close it and read the flags back. The remaining tests cover the province choices, the
 * headings, the printed form and a missing source table.
 */
#include "core/codes/code_views.h"
#include "core/fresh_installation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/model/flags.h"
#include "core/model/installer.h"
#include "core/model/structures.h"
#include "core/test_support.h"

namespace velm::codes {
namespace {

using Codes = std::vector<std::string>;

class CodeViews : public ::testing::Test {
 protected:
  void SetUp() override { velm::test::installFresh(inst); }

  // Replaces a table's rows by rows with these codes in the field; a code starting with '*'
  // is stored as a deleted row.
  void fill(const char* table, const char* field, const Codes& codes) {
    // The old rows are removed first, so the listings contain just the codes given, in the order
    // given. An empty list leaves an empty table.
    dbf::Table t = model::openTable(inst, table);
    t.zap();
    for (const std::string& c : codes) {
      std::size_t r = t.appendBlank();
      const bool deleted = !c.empty() && c[0] == '*';
      // The star is only a mark for this helper and is cut off before storing: "*1101050003"
      // becomes a deleted row with code 1101050003.
      t.setText(r, t.field(field), deleted ? c.substr(1) : c);
      if (deleted) t.setDeleted(r, true);
    }
    t.save();
  }
  Codes codes(const Listing& l, const char* field) {
    Codes out;
    int f = l.rows.field(field);
    for (std::size_t r = 0; r < l.size(); ++r) out.emplace_back(l.rows.text(r, f));
    return out;
  }

  // The directory must be declared before the installation, because members are initialised in
  // declaration order and inst takes its path from dir.
  test::TempDir dir;
  model::Installation inst{dir.path()};
};

TEST_F(CodeViews, TheProvinceFiltersTheAreaTablesInStoredOrderAndNeverShowsDeletedRows) {
  // The codes are deliberately not sorted, so that a listing which sorted them would fail. Each
  // province-filtered source that holds a deleted row has live rows beside it.
  fill("zjj11", "xxdm", {"1201010001", "1101050002", "*1101050003", "1101010001"});
  fill("xxjdm", "distcode", {"1100000000", "*1200000000", "1200000000"});
  fill("dqdm", "distcode", {"1101000000", "1201000000", "*1102000000"});
  fill("xxjdmzp", "distcode", {"110000000000", "120000000000"});
  fill("zpxj11", "xxdm", {"*110105000001", "110105000002", "650105000001"});
  fill("zpfj11", "distcode", {"650100000000", "110100000000"});
  fill("bxlxcode", "bxlx", {"21", "*22", "23"});

  struct Case {
    const char* view;
    int option;
    const char* province;
    const char* field;
    Codes expected;
  };
  // The province is compared with the first two digits of the code, and 00 lets every province
  // through. For 11, the first table gives 1101050002 and then 1101010001, in stored order. A
  // province without rows, such as 31, gives an empty listing and not an error.
  const Case cases[] = {
      {"cdxx", 0, "11", "xxdm", {"1101050002", "1101010001"}},
      {"cdxx", 0, "00", "xxdm", {"1201010001", "1101050002", "1101010001"}},
      {"cdxx", 1, "12", "distcode", {"1200000000"}},
      {"cdxx", 4, "11", "bxlx", {"21", "23"}},  // not an area table: never filtered
      {"cdxx", 5, "11", "distcode", {"1101000000"}},
      {"cdxx", 5, "31", "distcode", {}},
      {"cdzpxj", 0, "12", "distcode", {"120000000000"}},
      {"cdzpxj", 1, "11", "xxdm", {"110105000002"}},
      {"cdzpxj", 1, "00", "xxdm", {"110105000002", "650105000001"}},
      {"cdzpfj", 1, "11", "distcode", {"110100000000"}},
  };
  for (const Case& c : cases) {
    // Options count from 0 in the call, while the failure messages add 1.
    Listing l = makeListing(inst, codeView(c.view), c.option, c.province);
    EXPECT_EQ(codes(l, c.field), c.expected)
        << c.view << " option " << c.option + 1 << " " << c.province;
    // The scratch table holds what is listed.
    dbf::Table t1 = dbf::Table::open(inst.tablePath("temp", "t1"));
    // Equal live and total counts show that deleted rows are left out of t1, not copied there with
    // their deletion mark.
    EXPECT_EQ(t1.liveCount(), c.expected.size()) << c.view << " option " << c.option + 1;
    EXPECT_EQ(t1.size(), c.expected.size());
  }
}

TEST_F(CodeViews, ProvinceListStartsOnAllAndTheRememberedChoiceCarriesOver) {
  std::vector<ProvinceChoice> choices = provinceChoices(inst);
  ASSERT_GT(choices.size(), 1u);
  EXPECT_EQ(text::toUtf8(choices[0].name), "全  部");
  EXPECT_EQ(choices[0].code, "00");

  RememberedProvince recj;
  EXPECT_EQ(text::toUtf8(recj.text()), "全  部");
  EXPECT_EQ(recj.startIndex(choices), 0u);
  // What is remembered is the name, as stored in GBK, and not the position. The start position is
  // found again by looking the name up in the choices.
  recj.remember(choices[3].name);
  EXPECT_EQ(recj.startIndex(choices), 3u);
  recj.remember(test::gbk("火星"));
  EXPECT_EQ(recj.startIndex(choices), 0u) << "an unknown text starts on the first entry";

  // Deleted choices are not offered.
  dbf::Table prov = model::openTable(inst, "prov");
  // The choices read earlier are a separate list, so its old size can still be compared after the
  // row is marked. The change must be saved before provinceChoices reads the table again.
  prov.setDeleted(1, true);
  prov.save();
  EXPECT_EQ(provinceChoices(inst).size(), choices.size() - 1);
}

TEST_F(CodeViews, ColumnsCarryTheHeadingsOfTheirView) {
  fill("zjj11", "xxdm", {});
  Listing reg = makeListing(inst, codeView("cdxx"), 0, "00");
  EXPECT_EQ(reg.captions.size(), static_cast<std::size_t>(reg.rows.structure().fieldCount()));
  EXPECT_EQ(reg.captions.front(), "xxdm") << "the register is headed by its field names";

  Listing dept = makeListing(inst, codeView("cdxx"), 1, "00");
  EXPECT_EQ(dept.captions.front(), "单位代码");
  EXPECT_EQ(dept.captions.back(), "xz");

  Listing units = makeListing(inst, codeView("cdzpfj"), 1, "00");
  // The size is asserted first because entries 17 and 19 are read next. The lists captions and
  // fields run in parallel: fields[17] is the field number shown under captions[17].
  ASSERT_EQ(units.captions.size(), 20u);
  EXPECT_EQ(units.captions[17], "单位负责人");
  EXPECT_EQ(units.rows.structure().field(units.fields[17]).name, "dwfzr");
  EXPECT_EQ(units.captions[19], "Xz(性质代码)");
}

TEST_F(CodeViews, ClosingHandsTheCodeOverAndDecidesPrinting) {
  // The first row belongs to no chosen province, so filtering moves the second one up. In the
  // whole listing the code beginning with 11 is at cursor 1; under province 11 the same code is at
  // cursor 0. The cases below depend on this order.
  fill("zjj11", "xxdm", {"0000000001", "1101050002"});
  fill("xxjdmzp", "distcode", {"000000000000", "110000000000"});
  fill("xxjbz", "xxjbz", {"811"});

  struct Case {
    const char* view;
    int option;
    const char* province;
    // Empty when the listing has no row for the cursor to stand on, as with province 31.
    std::optional<std::size_t> cursor;
    bool ctrlQ;
    bool prints;
    bool told = false;  // Ctrl+Q over every province is answered: the listing prints for one
  };
  const Case cases[] = {
      // School edition: Ctrl+Q prints once a province is chosen, wherever the cursor is.
      {"cdxx", 0, "00", 1, true, false, true},
      {"cdxx", 0, "00", 1, false, false},
      {"cdxx", 0, "11", 0, true, true},
      {"cdxx", 0, "11", 0, false, false},
      {"cdxx", 2, "11", 0, true, true},  // an unfiltered table prints whole
      {"cdxx", 0, "31", std::nullopt, true, false},
      // Training edition: the code under the cursor decides.
      {"cdzpxj", 0, "00", 0, true, false},
      {"cdzpxj", 0, "00", 1, true, true},
      {"cdzpxj", 0, "00", 1, false, false},
      {"cdzpxj", 0, "11", 0, true, true},
      {"cdzpxj", 0, "31", std::nullopt, true, false},
  };
  for (const Case& c : cases) {
    Listing l = makeListing(inst, codeView(c.view), c.option, c.province);
    // Closing also writes the flag tables on each pass, so the checks after this loop first set
    // the state they read.
    EXPECT_EQ(closeListing(inst, l, c.cursor, c.ctrlQ), c.prints)
        << c.view << " option " << c.option + 1 << " " << c.province << " ctrlQ " << c.ctrlQ;
    // The notice is expected only where Ctrl+Q was pressed over all provinces in the school
    // edition. An empty listing prints nothing and gives no notice either.
    EXPECT_EQ(!unprintedNotice(l, c.ctrlQ).empty(), c.told)
        << c.view << " " << c.province << " ctrlQ " << c.ctrlQ;
  }

  // The order matters: the first close stores a real code, so the empty value after the second one
  // shows that the old code was overwritten and not merely left unset. The code is handed over
  // even though Ctrl+Q was not pressed.
  Listing reg = makeListing(inst, codeView("cdxx"), 0, "00");
  closeListing(inst, reg, 1, false);
  EXPECT_EQ(model::readFlag(inst, "xxflag2", "xxdmcd"), "1101050002");
  Listing empty = makeListing(inst, codeView("cdxx"), 0, "31");
  closeListing(inst, empty, std::nullopt, false);
  EXPECT_EQ(model::readFlag(inst, "xxflag2", "xxdmcd"), "") << "blank after an empty listing";

  Listing dept = makeListing(inst, codeView("cdzpfj"), 0, "00");
  closeListing(inst, dept, 1, false);
  // The training edition stores its code in a flag table and field of its own, separate from the
  // school edition's.
  EXPECT_EQ(model::readFlag(inst, "xxflagzp2", "distcd"), "110000000000");
}

TEST_F(CodeViews, PrintedListingHasEveryFieldUnderItsName) {
  dbf::Table t = model::openTable(inst, "zpxj11");
  t.zap();
  std::size_t r = t.appendBlank();
  t.setText(r, t.field("xxdm"), "110105000001");
  t.setText(r, t.field("jgdm"), "J123");  // a field the screen's columns leave out
  // A second row, marked deleted, that must not reach the printed rows.
  t.appendBlank();
  t.setDeleted(1, true);
  // The table is moved into the listing without being saved, so the printed form comes from the
  // rows in memory. After this, t must not be used; the checks go through l.rows.
  Listing l(std::move(t));
  // Set by hand because this listing is built directly and not by makeListing. The printed form
  // takes its key column from it.
  l.codeField = l.rows.field("xxdm");
  const print::Listing p = printedListing(l);
  ASSERT_EQ(p.columns.size(), static_cast<std::size_t>(l.rows.structure().fieldCount()));
  ASSERT_EQ(p.rows.size(), 1u) << "the one live row";
  const int jgdm = l.rows.field("jgdm");
  EXPECT_EQ(p.columns[static_cast<std::size_t>(jgdm)].heading, "jgdm");
  // Trailing blanks are trimmed because a table field is padded to its fixed width.
  EXPECT_EQ(std::string(text::trimRight(p.rows[0][static_cast<std::size_t>(jgdm)])), "J123");
  EXPECT_EQ(p.keyColumn, l.codeField) << "the code field repeats on continuation pages";
}

TEST_F(CodeViews, MissingSourceIsReportedAndReturnErasesTheScratchTable) {
  makeListing(inst, codeView("cdxx"), 4, "00");
  EXPECT_TRUE(std::filesystem::exists(inst.tablePath("temp", "t1")));
  eraseScratch(inst);
  EXPECT_FALSE(std::filesystem::exists(inst.tablePath("temp", "t1")));
  eraseScratch(inst);  // nothing to erase is no fault

  // The source file itself is removed, so the failure arises while the listing is being made. FAIL
  // returns from the test if no error comes.
  std::filesystem::remove(model::tableFile(inst, "zpfj11"));
  try {
    makeListing(inst, codeView("cdzpfj"), 1, "00");
    FAIL() << "a missing source must be refused";
  } catch (const Error& e) {
    // Only the file name and the words after it are looked for, because the folder before them
    // differs from run to run.
    EXPECT_NE(std::string(e.what()).find("zpfj11.dbf 不存在"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace velm::codes
