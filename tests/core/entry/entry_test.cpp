// The entry engine without a window: forms, the choice, a school's rows (seeding, re-stamp,
// save, leave), the specialty table's naming, re-sort and subtotal.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/entry/catalogues.h"
#include "core/entry/choice.h"
#include "core/entry/entry_tables.h"
#include "core/entry/school_rows.h"
#include "core/entry/subtotal.h"
#include "core/fault_io.h"
#include "core/fresh_installation.h"
#include "core/model/flags.h"
#include "core/model/form.h"
#include "core/model/installer.h"
#include "core/model/structures.h"
#include "core/test_support.h"

namespace velm::entry {
namespace {

namespace fs = std::filesystem;
using test::gbk;

// The tables hold GBK while the literals here are UTF-8; converting the stored side also keeps
// failure messages readable.
std::string u8(std::string_view g) { return text::toUtf8(g); }

TEST(Forms, ShippedFormsParseAndAgreeWithTablesAndChain) {
  std::vector<std::string> tables = model::formTables();
  for (const char* t : {"zjj21", "zjj22", "zjj231", "zjj232", "zjj24", "zjj25", "zjj26"})
    EXPECT_NE(std::find(tables.begin(), tables.end(), t), tables.end()) << t;
  // An empty list means that the descriptions pass. The message takes front() only when there is a
  // fault, because front() of an empty vector is undefined.
  std::vector<std::string> faults = model::checkForms();
  EXPECT_TRUE(faults.empty()) << (faults.empty() ? std::string() : faults.front());
  const model::FormDescription& f = model::form("zjj24");
  EXPECT_EQ(f.caption(), "中职基24  在校学生中其他情况");
  // The two trailing blanks belong to the code: bhzjj's tabcode is compared with its padding, as
  // with "zjj25  " further down.
  EXPECT_EQ(f.catalogueCode, "zjj24  ");
  EXPECT_EQ(f.browseTitle, "浏览中职基24");
  EXPECT_EQ(model::form("zjj22").menuPrompt(), "中职基22 在校学生年龄情况");
  EXPECT_EQ(model::form("zjj22").splitEditor, 200);
  EXPECT_EQ(model::form("zjj21").rowModel, model::RowModel::Free);
  EXPECT_TRUE(model::form("zjj21").first.empty());
}

TEST(Forms, StaffAndResourceTablesFollowTheChain) {
  struct Case {
    const char *table, *prev, *next, *enter;
    int split;
  };
  // Neighbouring cases must agree: the next of one row is the following row's table with a b
  // added, and its prev is the row before in the same form. A table inserted into the chain
  // changes both neighbours.
  const Case cases[] = {
      {"zjj26", "zjj25b", "zjj31b", "x4", 0},    {"zjj31", "zjj26b", "zjj32b", "x9", 197},
      {"zjj32", "zjj31b", "zjj33b", "x12", 128}, {"zjj33", "zjj32b", "zjj34b", "x6", 0},
      {"zjj34", "zjj33b", "zjj35b", "x9", 128},  {"zjj35", "zjj34b", "zjj36b", "x7", 210},
      {"zjj36", "zjj35b", "zjj37b", "x15", 128}, {"zjj37", "zjj36b", "zjj411b", "x6", 0},
      {"zjj411", "zjj37b", "zjj412b", "x12", 0}, {"zjj412", "zjj411b", "zjj42b", "x11", 0},
      {"zjj42", "zjj412b", "zjj91b", "x8", 210},
  };
  for (const Case& c : cases) {
    const model::FormDescription& f = model::form(c.table);
    EXPECT_EQ(f.prev, c.prev) << c.table;
    EXPECT_EQ(f.next, c.next) << c.table;
    EXPECT_EQ(f.enterField, c.enter) << c.table;
    EXPECT_EQ(f.splitEditor, c.split) << c.table;
    EXPECT_EQ(f.splitChooser, c.split) << c.table;
    EXPECT_EQ(f.first, "zjj21a") << c.table;
    // The first double blank must come right after the designation, so a designation must not
    // contain two blanks itself.
    EXPECT_EQ(f.caption().find("  "), f.designation.size()) << c.table;
  }
  EXPECT_EQ(model::form("zjj35").menuPrompt(), "中职基35 分学科专任教师数");
  EXPECT_TRUE(model::form("zjj34").chooserKeys);
  EXPECT_TRUE(model::form("zjj411").chooserPrint);
  // zjj31: the staff group spans x1 to x8, the school proper x2 to x6.
  const model::FormDescription& f = model::form("zjj31");
  // The map is keyed by the heading text, so a heading that occurs twice keeps just its last cell.
  // That is enough for the unique headings looked up here.
  std::map<std::string, std::pair<int, int>> spans;
  for (const model::BandCell& c : model::bandCells(f)) spans[c.text] = {c.col, c.colSpan};
  EXPECT_EQ(spans["教    职    工    数"], std::make_pair(f.columnOf("x1"), 8));
  EXPECT_EQ(spans["校  本  部  校  职  工"], std::make_pair(f.columnOf("x2"), 5));
  const model::FormDescription& g = model::form("zjj42");
  spans.clear();
  for (const model::BandCell& c : model::bandCells(g)) spans[c.text] = {c.col, c.colSpan};
  EXPECT_EQ(spans["学校产权建筑面积"], std::make_pair(g.columnOf("x1"), 4));
  EXPECT_EQ(spans["非学校产权建筑面积"], std::make_pair(g.columnOf("x6"), 3));
  // zjj42: each "其中：" over its own column; "正在"/"施工面积" alone over x5, down to the bottom.
  std::vector<std::pair<int, int>> ofWhich;
  // "其中：" occurs three times, so its cells go into a vector, which keeps the repeats and their
  // order where the map would lose them.
  for (const model::BandCell& c : model::bandCells(g)) {
    if (c.text == "其中：") ofWhich.push_back({c.col, c.colSpan});
    if (c.text == "正在\n施工面积") {
      EXPECT_EQ(std::make_pair(c.col, c.colSpan), std::make_pair(g.columnOf("x5"), 1));
      EXPECT_EQ(std::make_pair(c.row, c.rowSpan), std::make_pair(0, g.bandDepth()));
    }
  }
  const std::vector<std::pair<int, int>> own = {
      {g.columnOf("x2"), 1}, {g.columnOf("x3"), 1}, {g.columnOf("x4"), 1}};
  EXPECT_EQ(ofWhich, own);
}

TEST(Forms, BandCellsSpanNeighboursThatAgree) {
  const model::FormDescription& f = model::form("zjj21");
  std::map<std::string, std::pair<int, int>> top;  // text -> first column, span at row 0
  for (const model::BandCell& c : model::bandCells(f))
    if (c.row == 0) top[c.text] = {c.col, c.colSpan};
  // The groups join without a gap: two columns from x1 end before x3, three from x3 end before x6,
  // and five from x6 reach x10.
  EXPECT_EQ(top["毕业生数"], std::make_pair(f.columnOf("x1"), 2));
  EXPECT_EQ(top["招生数"], std::make_pair(f.columnOf("x3"), 3));
  EXPECT_EQ(top["在校学生数"], std::make_pair(f.columnOf("x6"), 5));
  EXPECT_EQ(top["专业名称"], std::make_pair(0, 2));
  // A last label reaches down to the bottom of the band.
  for (const model::BandCell& c : model::bandCells(f))
    if (c.text == "计" && c.col == f.columnOf("x1")) {
      EXPECT_EQ(c.row + c.rowSpan, f.bandDepth());
    }
}

TEST(Forms, MalformedDescriptionsAreRefused) {
  // Each text has one thing wrong, so a refusal can be put down to it. The last three have a table
  // and a column line and fail on an unknown column kind, a split that is not a number and an
  // unknown keyword.
  for (const char* bad :
       {"designation\tx\ntitle\ty\ncolumn\tx1\t1\tvalue\t70\n",  // no table
        "table\tt\ndesignation\tx\ntitle\ty\n",                  // no columns
        "table\tt\ndesignation\tx\ntitle\ty\ncolumn\tx1\t1\tnumber\t70\n",
        "table\tt\ndesignation\tx\ntitle\ty\nsplit\tbig\t0\ncolumn\tx1\t1\tvalue\t70\n",
        "table\tt\ndesignation\tx\ntitle\ty\nwhatever\t1\ncolumn\tx1\t1\tvalue\t70\n"})
    EXPECT_THROW(model::parseForm(bad, "t"), Error) << bad;
}

TEST(Choice, PresetByLevel) {
  struct Case {
    const char *level, *last, *first;
    bool empty;
    const char* want;
  };
  // The last school is kept while it lies in the same area as the first one. At level 4 110106
  // differs from 110105, so the first is taken; at level 3 the shared 1101 is enough, and at level
  // 2 the shared 11. Level 1 takes the last school as it is, even when blank, and the unknown
  // level 9 falls back to the first.
  const Case cases[] = {
      {"5", "1101050002", "1101050001", false, "1101050002"},
      {"4", "1101060002", "1101050001", false, "1101050001"},  // another county
      {"3", "1101060002", "1101050001", false, "1101060002"},
      {"3", "1102060002", "1101050001", false, "1101050001"},
      {"2", "1199999999", "1101050001", false, "1199999999"},
      {"2", "1201050001", "1101050001", false, "1101050001"},
      {"1", "6501010001", "1101050001", false, "6501010001"},  // outside the list
      {"1", "", "1101050001", false, ""},
      {"9", "1101050002", "1101050001", false, "1101050001"},
      {"5", "1101050002", "", true, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(presetSchool(c.level, c.last, c.first, c.empty), c.want) << c.level << " " << c.last;
}

TEST(Choice, SponsorNameIsBytesFourOnCutAtACharacter) {
  // The three bytes of the sponsor code in front of the name are dropped.
  EXPECT_EQ(sponsorName("911" + gbk("地方教育部门")), gbk("地方教育部门"));
  // 26 bytes from byte 4 would split the thirteenth character (十): it is left out whole.
  std::string name = "911" + std::string(1, 'a') + gbk("一二三四五六七八九十十一十二三");
  // The a takes 1 byte and twelve characters take 24, which makes 25. A thirteenth would end at
  // byte 27, past the limit of 26, so the result is one byte short of the limit.
  EXPECT_EQ(sponsorName(name), "a" + gbk("一二三四五六七八九十十一"));
}

class EntryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The installation must exist first, because addSchool opens its zjj11 table.
    velm::test::installFresh(inst);
    // The two schools differ in type and sponsor, so a value taken from the wrong register row
    // shows. 1101050001 is added first and is therefore row 0 of the register.
    addSchool("1101050001", gbk("朝阳职业学校"), "71", "911", "911" + gbk("地方教育部门"));
    addSchool("1101050002", gbk("海淀职业学校"), "70", "811", "811" + gbk("地方非教育部门"));
  }
  void addSchool(const std::string& code, const std::string& name, const std::string& bxlx,
                 const std::string& xxjbz, const std::string& xxjbzname) {
    dbf::Table t = model::openTable(inst, "zjj11", dbf::OpenMode::Exclusive);
    std::size_t r = t.appendBlank();
    t.setText(r, t.field("xxdm"), code);
    t.setText(r, t.field("xxmc"), name);
    // The area code is the first six digits of the school code, 110105 for both schools.
    t.setText(r, t.field("xxqhm"), code.substr(0, 6));
    t.setText(r, t.field("bxlx"), bxlx);
    t.setText(r, t.field("xxjbz"), xxjbz);
    t.setText(r, t.field("xxjbzname"), xxjbzname);
    t.setText(r, t.field("xxszd"), gbk("1城市"));
    t.setText(r, t.field("xz"), "1");
    t.save();
  }
  // Opens the table from disk again, so the tests compare what was stored and not the working rows
  // of a SchoolRows.
  dbf::Table read(const std::string& name) { return model::openTable(inst, name); }
  // Gives row numbers in table order and skips deleted rows; tests on sorting rely on that order.
  std::vector<std::size_t> rowsOf(const dbf::Table& t, const std::string& xxdm) {
    std::vector<std::size_t> out;
    t.forEachLive([&](std::size_t r) {
      if (t.text(r, t.field("xxdm")) == xxdm) out.push_back(r);
    });
    return out;
  }
  // The choice must come first, since readSelection reads the record that chooseSchool writes.
  // EXPECT is used because gtest's ASSERT macros need a function that returns void.
  SchoolRows open(const std::string& table, const std::string& code = "1101050001") {
    EXPECT_TRUE(chooseSchool(tables, code, table, model::form(table).keyField));
    return SchoolRows(tables, model::form(table), readSelection(inst));
  }
  // Tests take this time before and after a step; an equal value stands for a file that was not
  // written.
  fs::file_time_type mtime(const std::string& table) {
    return fs::last_write_time(model::tableFile(inst, table));
  }

  // The order of these members matters: inst is built on the path of dir and tables on inst. They
  // are destroyed in reverse, so the directory goes last.
  test::TempDir dir;
  model::Installation inst{dir.path()};
  EntryTables tables{inst};
};

TEST_F(EntryFixture, ChoiceWritesTheHandOverInOrderOrNothing) {
  // An unregistered code and a blank one are both refused before the hand-over, so the records
  // read below are still empty.
  EXPECT_FALSE(chooseSchool(tables, "1101059999", "zjj24", "bh"));
  EXPECT_FALSE(chooseSchool(tables, "  ", "zjj24", "bh"));
  EXPECT_EQ(model::readFlag(inst, "flag1", "xxdm"), "");
  EXPECT_EQ(model::readFlag(inst, "xxflag1", "xxdm"), "");

  ASSERT_TRUE(chooseSchool(tables, "1101050001", "zjj24", "bh"));
  model::FlagRecord sel(inst, "xxflag1");
  EXPECT_EQ(sel.text("xxdm"), "1101050001");
  EXPECT_EQ(sel.text("combxxdm"), "1101050001");
  EXPECT_EQ(sel.text("xxmc"), gbk("朝阳职业学校"));
  // The register holds "911" in front of this name; the hand-over record holds it without the
  // code.
  EXPECT_EQ(sel.text("xxjbzname"), gbk("地方教育部门"));
  EXPECT_EQ(sel.text("xxszd"), gbk("1城市"));
  model::FlagRecord unit(inst, "xxdm1");
  // The three fields of this record must carry the same school.
  for (const char* f : {"chkxxdm", "delxxdm", "xxdm"}) EXPECT_EQ(unit.text(f), "1101050001") << f;
  EXPECT_EQ(model::readFlag(inst, "flag1", "xxdm"), "1101050001");
}

TEST_F(EntryFixture, ChoiceRemovesBlankKeyRowsOfAnySchoolOnlyWhenThereAreAny) {
  {
    dbf::Table t = model::openTable(inst, "zjj24", dbf::OpenMode::Exclusive);
    // The rows belong to 1101050002 while 1101050001 is chosen below, which shows that the
    // clean-up is not limited to the chosen school.
    for (const char* bh : {"01", "  ", "02"}) {
      std::size_t r = t.appendBlank();
      t.setText(r, t.field("xxdm"), "1101050002");
      t.setText(r, t.field("bh"), bh);
    }
    // Rows count from 0, so this marks the row with bh 02.
    t.setDeleted(2, true);
    t.save();
  }
  ASSERT_TRUE(chooseSchool(tables, "1101050001", "zjj24", "bh"));
  dbf::Table t = read("zjj24");
  ASSERT_EQ(t.size(), 1u);  // the blank-key row and the deleted row are gone, nothing marked
  EXPECT_EQ(t.text(0, t.field("bh")), "01");
  auto before = mtime("zjj24");
  ASSERT_TRUE(chooseSchool(tables, "1101050002", "zjj24", "bh"));
  EXPECT_EQ(mtime("zjj24"), before);  // nothing to remove: nothing written
}

TEST_F(EntryFixture, FirstVisitSeedsEveryStudentTableFromTheCatalogue) {
  // The number of rows each catalogue seeds. zjj21 is absent because its rows are free: it starts
  // with none, and the user types the codes. A changed catalogue changes these numbers.
  const std::map<std::string, std::size_t> counts{
      {"zjj22", 14}, {"zjj231", 12}, {"zjj232", 6}, {"zjj24", 8},  {"zjj25", 11}, {"zjj26", 10},
      {"zjj31", 14}, {"zjj32", 7},   {"zjj33", 17}, {"zjj34", 7},  {"zjj35", 24}, {"zjj36", 2},
      {"zjj37", 4},  {"zjj411", 4},  {"zjj412", 4}, {"zjj42", 15}, {"zjj91", 1}};
  model::SourceTables sources(inst);
  std::vector<CatalogueRow> cat22 = catalogueRows(sources, "zjj22  ");
  for (const auto& [table, n] : counts) {
    SchoolRows rows = open(table);
    ASSERT_EQ(rows.rows().size(), n) << table;
    EXPECT_TRUE(rows.firstVisit());
    const dbf::Table& t = rows.rows();
    for (std::size_t i = 0; i < n; ++i) {
      // Room for the 20 digits of the largest 64-bit size_t and the closing zero. Codes are padded
      // to two digits, so row 0 is 01 and row 9 is 10.
      char code[24];
      std::snprintf(code, sizeof code, "%02zu", i + 1);
      EXPECT_EQ(t.text(i, t.field("bh")), code);
      EXPECT_FALSE(t.text(i, t.field("bhname")).empty()) << table << " " << code;
      EXPECT_EQ(t.text(i, t.field("xxdm")), "1101050001");
      EXPECT_EQ(t.text(i, t.field("xxjbzname")), gbk("地方教育部门"));
      EXPECT_TRUE(t.number(i, t.field("x1")).isZero());
    }
    // Leaving at once leaves no row of the school and writes nothing.
    auto before = mtime(table);
    // Seeded rows live in the working table alone until a save, so leaving has nothing to undo on
    // disk.
    rows.leave();
    EXPECT_EQ(mtime(table), before) << table;
    EXPECT_EQ(read(table).size(), 0u);
  }
  EXPECT_EQ(u8(cat22[1].bhname), "其中：女");
}

TEST_F(EntryFixture, SaveCommitsOnceAndWritesNothingWhenNothingChanged) {
  SchoolRows rows = open("zjj24");
  dbf::Table& w = rows.rows();
  w.setNumber(2, w.field("x3"), dbf::Decimal::fromInt(7));
  // The blanks around the name are trimmed before it goes into the rows. save returns true because
  // it wrote the file: all eight seeded rows are stored, not just the edited one.
  EXPECT_TRUE(rows.save(gbk("  朝阳职业学校新  ")));
  EXPECT_FALSE(rows.firstVisit());
  dbf::Table t = read("zjj24");
  ASSERT_EQ(t.size(), 8u);
  for (std::size_t r = 0; r < 8; ++r) EXPECT_EQ(t.text(r, t.field("xxmc")), gbk("朝阳职业学校新"));
  EXPECT_EQ(t.number(2, t.field("x3")).toInt(), 7);

  auto before = mtime("zjj24");
  // The name equals the trimmed one already stored, so the rows match the file and the save has
  // nothing to write.
  EXPECT_FALSE(rows.save(gbk("朝阳职业学校新")));
  EXPECT_FALSE(rows.dirty());
  rows.leave();
  EXPECT_EQ(mtime("zjj24"), before);
}

TEST_F(EntryFixture, TheHistoryMemoIsCommittedWithTheFiguresAndOnlyWhenChanged) {
  // The text mixes ASCII digits with two-byte characters, so a memo length counted in characters
  // instead of bytes would cut it.
  const std::string history = gbk("1958年建校，1985年改为职业学校。");
  {
    SchoolRows rows = open("zjj91");
    ASSERT_EQ(rows.rows().size(), 1u);
    dbf::Table& w = rows.rows();
    w.setMemo(0, w.field("x10"), history);
    w.setNumber(0, w.field("x1"), dbf::Decimal::fromInt(3));
    EXPECT_TRUE(rows.save(rows.header().name()));
  }
  {
    dbf::Table t = read("zjj91");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t.memo(0, t.field("x10")), history);
  }
  SchoolRows rows = open("zjj91");
  // A reopened school stamps the register's header on its rows again. With an unchanged register
  // this gives the same values, so the rows must not count as dirty.
  EXPECT_EQ(rows.rows().memo(0, rows.rows().field("x10")), history);
  EXPECT_FALSE(rows.dirty());
  auto before = mtime("zjj91");
  EXPECT_FALSE(rows.save(rows.header().name()));
  EXPECT_EQ(mtime("zjj91"), before);
  // Nothing but the memo changes here, so both dirty() and save() have to compare memo text as
  // well as the plain fields.
  rows.rows().setMemo(0, rows.rows().field("x10"), history + gbk("2020年扩建。"));
  EXPECT_TRUE(rows.dirty());
  EXPECT_TRUE(rows.save(rows.header().name()));
  dbf::Table t = read("zjj91");
  EXPECT_EQ(t.memo(0, t.field("x10")), history + gbk("2020年扩建。"));
  // The figure from the first save must survive a save that was caused by the memo.
  EXPECT_EQ(t.number(0, t.field("x1")).toInt(), 3);
}

TEST_F(EntryFixture, ANameEditOnAStoredSchoolReachesEveryRow) {
  {
    SchoolRows rows = open("zjj24");
    rows.save(gbk("朝阳职业学校"));
  }
  SchoolRows rows = open("zjj24");
  // No figure was touched, so the new name alone has to cause the write, and it goes to every row
  // of the school.
  rows.save(gbk("改名学校"));
  dbf::Table t = read("zjj24");
  for (std::size_t r : rowsOf(t, "1101050001"))
    EXPECT_EQ(t.text(r, t.field("xxmc")), gbk("改名学校"));
}

TEST_F(EntryFixture, LaterVisitReStampsTheRegistersHeaderAndLeaveDiscardsIt) {
  {
    SchoolRows rows = open("zjj24");
    rows.save(gbk("朝阳职业学校"));
  }
  {
    dbf::Table reg = model::openTable(inst, "zjj11", dbf::OpenMode::Exclusive);
    // Row 0 is 1101050001, the first school the fixture adds. Its stored zjj24 rows still carry 71
    // from the first save.
    reg.setText(0, reg.field("bxlx"), "72");
    reg.save();
  }
  {
    SchoolRows rows = open("zjj24");
    EXPECT_FALSE(rows.firstVisit());
    EXPECT_EQ(rows.rows().text(0, rows.rows().field("bxlx")), "72");
    // The new stamp differs from the stored 71, so the rows are dirty although nobody has typed
    // anything.
    EXPECT_TRUE(rows.dirty());
    rows.leave();
    dbf::Table t = read("zjj24");
    // leave drops the stamp with the working rows, and the file keeps 71 until a save.
    EXPECT_EQ(t.text(0, t.field("bxlx")), "71");
  }
  SchoolRows rows = open("zjj24");
  rows.save(rows.header().name());
  dbf::Table t = read("zjj24");
  // The last of the eight rows is checked, which shows that the stamp went beyond the first.
  EXPECT_EQ(t.text(7, t.field("bxlx")), "72");
}

TEST_F(EntryFixture, SaveDropsBlankKeyRowsAndLeavesNoDeletedRow) {
  {
    SchoolRows rows = open("zjj22");
    rows.save(gbk("朝阳职业学校"));
  }
  SchoolRows rows = open("zjj22");
  // Blanking the key is how a row is removed: of the 14 stored rows 13 remain after the save.
  rows.rows().setText(3, rows.rows().field("bh"), "  ");
  rows.save(gbk("朝阳职业学校"));
  dbf::Table t = read("zjj22");
  EXPECT_EQ(t.size(), 13u);
  t.forEachLive([&](std::size_t r) { EXPECT_FALSE(text::trim(t.text(r, t.field("bh"))).empty()); });
  // Equal counts mean that the dropped row is physically gone and not just marked as deleted.
  EXPECT_EQ(t.liveCount(), t.size());
}

TEST_F(EntryFixture, NoCatalogueRowRefusesTheEditor) {
  {
    dbf::Table cat = model::openTable(inst, "bhzjj", dbf::OpenMode::Exclusive);
    cat.forEachLive([&](std::size_t r) {
      // raw keeps the padding of the field, so the code is compared with its two trailing blanks;
      // "zjj25" alone would match nothing.
      if (cat.raw(r, cat.field("tabcode")) == "zjj25  ") cat.setDeleted(r, true);
    });
    cat.pack();
    cat.save();
  }
  // The choice itself succeeds without catalogue rows. It is the SchoolRows constructor that
  // refuses, since it has nothing to seed the school with.
  ASSERT_TRUE(chooseSchool(tables, "1101050001", "zjj25", "bh"));
  try {
    SchoolRows rows(tables, model::form("zjj25"), readSelection(inst));
    // Reached only when the constructor did not throw. The try block is there because the message
    // is checked too, which EXPECT_THROW cannot do.
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "\\Velmarcorine\\local\\bhzjj.dbf 中没有 zjj25 的行，无法录入！");
  }
}

TEST_F(EntryFixture, ACommitOverAFileChangedBehindItIsRefused) {
  SchoolRows rows = open("zjj24");
  // After this save the working rows match the file, and the next save has to find the file as
  // this one left it.
  rows.save(gbk("朝阳职业学校"));
  {
    // Another program writes the table meanwhile (the size changes, so the change shows
    // whatever the clock's resolution).
    dbf::Table t = model::openTable(inst, "zjj24", dbf::OpenMode::Exclusive);
    std::size_t r = t.appendBlank();
    t.setText(r, t.field("xxdm"), "1101050002");
    t.setText(r, t.field("bh"), "01");
    t.save();
  }
  rows.rows().setNumber(0, rows.rows().field("x1"), dbf::Decimal::fromInt(3));
  EXPECT_THROW(rows.save(gbk("朝阳职业学校")), Error);
  EXPECT_EQ(rows.rows().number(0, rows.rows().field("x1")).toInt(), 3);  // what was typed stays
  dbf::Table t = read("zjj24");
  // Eight rows of the first school and the one appended by the other program: the refused save
  // changed neither.
  EXPECT_EQ(t.size(), 9u);
  EXPECT_TRUE(t.number(0, t.field("x1")).isZero());
}

TEST(EntryFaults, AFailedRenameKeepsTheFileAndWhatWasTyped) {
  test::TempDir dir;
  // io is declared before inst, which is built on it and goes on using it, so it must live longer.
  test::FaultIo io;
  model::Installation inst(dir.path(), io);
  model::install(inst);
  {
    dbf::Table t = model::openTable(inst, "zjj11", dbf::OpenMode::Exclusive);
    std::size_t r = t.appendBlank();
    t.setText(r, t.field("xxdm"), "1101050001");
    t.save();
  }
  EntryTables tables(inst);
  ASSERT_TRUE(chooseSchool(tables, "1101050001", "zjj24", "bh"));
  SchoolRows rows(tables, model::form("zjj24"), readSelection(inst));
  rows.rows().setNumber(1, rows.rows().field("x2"), dbf::Decimal::fromInt(5));
  // Armed only now, so that the first rename counted is the one of this save. Armed earlier, the
  // fault would hit the register or the choice.
  io.arm(test::Op::Rename, 1, false);
  EXPECT_THROW(rows.save(""), Error);
  EXPECT_TRUE(io.fired());
  io.disarm();
  // The file on disk has no row, while the eight seeded rows and the typed figure are still in
  // memory. The visit stays a first one until a save gets through.
  EXPECT_EQ(model::openTable(inst, "zjj24").size(), 0u);
  EXPECT_EQ(rows.rows().size(), 8u);
  EXPECT_TRUE(rows.firstVisit());
  EXPECT_TRUE(rows.save(""));  // the retry stores it
  dbf::Table t = model::openTable(inst, "zjj24");
  ASSERT_EQ(t.size(), 8u);
  EXPECT_EQ(t.number(1, t.field("x2")).toInt(), 5);
}

// ---- The specialty table ----

class SpecialtyFixture : public EntryFixture {
 protected:
  // Types a row into the next blank row: code, own name, values x1.. in order.
  void type(SchoolRows& rows, const std::string& code, std::vector<int> values,
            const std::string& own = "") {
    // next_ is a row of the view and r the row of the working table behind it. Skipping view rows
    // creates the blank ones between as well.
    std::size_t r = rows.materialize(next_++);
    dbf::Table& w = rows.rows();
    w.setText(r, w.field("zydm"), code);
    // An empty own name leaves the field as it is, and so do missing values: {3} sets x1 and
    // nothing else.
    if (!own.empty()) w.setText(r, w.field("zydmname2"), own);
    for (std::size_t i = 0; i < values.size(); ++i)
      w.setNumber(r, w.field("x" + std::to_string(i + 1)), dbf::Decimal::fromInt(values[i]));
  }
  // The codes come in table order and without their padding, so comparing the list checks the
  // sorting as well as the content.
  std::vector<std::string> codes(const std::string& school = "1101050001") {
    dbf::Table t = read("zjj21");
    std::vector<std::string> out;
    for (std::size_t r : rowsOf(t, school))
      out.emplace_back(text::trim(t.text(r, t.field("zydm"))));
    return out;
  }
  int value(const std::string& code, int x) {
    dbf::Table t = read("zjj21");
    for (std::size_t r : rowsOf(t, "1101050001"))
      if (text::trim(t.text(r, t.field("zydm"))) == code)
        return static_cast<int>(t.number(r, t.field("x" + std::to_string(x))).toInt());
    // Tells a missing row from a row that holds 0. With several rows of one code the first one
    // counts.
    return -1;
  }
  // The next view row to type into. A test that opens another school or stored rows must set it
  // itself: 0 for a school without rows, otherwise the number of rows already stored.
  std::size_t next_ = 0;
};

TEST_F(SpecialtyFixture, BlankRowsAreOnTheScreenOnlyAndSaveSortsToTheEnd) {
  SchoolRows rows = open("zjj21");
  EXPECT_EQ(rows.rows().size(), 0u);
  // The view shows 1000 rows even while the working table has none; a row gets a record once it is
  // materialized.
  EXPECT_EQ(rows.viewRows(), 1000u);
  type(rows, "12050100", {3});
  type(rows, "11", {1});
  next_ = 5;  // a row further down; the rows between stay blank and are dropped
  type(rows, "12010100", {2});
  // View rows 0, 1 and 5 were typed, so rows 0 to 5 exist, three of them blank. The save drops
  // those three.
  EXPECT_EQ(rows.rows().size(), 6u);
  rows.save(rows.header().name(), true);
  EXPECT_EQ(codes(), (std::vector<std::string>{"11", "12010100", "12050100"}));
  EXPECT_EQ(rows.viewRows(), 1000u);
  EXPECT_EQ(rows.rows().size(), 3u);

  // Another school stored after it; a save of the first puts its rows at the end again.
  SchoolRows other = open("zjj21", "1101050002");
  next_ = 0;
  type(other, "32990101", {4});
  other.save(other.header().name(), true);
  SchoolRows again = open("zjj21");
  // Three rows are stored, so the new one goes to view row 3. Starting at 0 would overwrite the
  // first code.
  next_ = 3;
  type(again, "12010200", {1});
  again.save(again.header().name(), true);
  dbf::Table t = read("zjj21");
  // One row of the second school and now four of the first. The first school was stored earlier,
  // yet its rows come last because the save moved them to the end.
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t.text(0, t.field("xxdm")), "1101050002");
  EXPECT_EQ(codes(), (std::vector<std::string>{"11", "12010100", "12010200", "12050100"}));
  // Unchanged and already at the end: nothing is written.
  auto before = mtime("zjj21");
  SchoolRows same = open("zjj21");
  EXPECT_FALSE(same.save(same.header().name(), true));
  EXPECT_EQ(mtime("zjj21"), before);
}

TEST_F(SpecialtyFixture, NamingFromTheCatalogues) {
  model::SourceTables sources(inst);
  SpecialtyNaming naming(sources);
  EXPECT_TRUE(naming.missing().empty());
  struct Case {
    const char *typed, *own, *name1, *name2;
  };
  // Two rules are easy to miss. With suffix 00 an own name stays when it extends the catalogue's,
  // as the one ending in （网络） does, while an unrelated one is replaced. With 12099901 the name
  // comes from the specialty of 12099900, so the last two digits play no part in the lookup.
  const Case cases[] = {
      // suffix 00: both names become the catalogue's
      {" 12099900 ", "", "信息技术类其他专业", "信息技术类其他专业"},
      {"12099900", "别的名字", "信息技术类其他专业", "信息技术类其他专业"},
      {"12099900", "信息技术类其他专业（网络）", "信息技术类其他专业",
       "信息技术类其他专业（网络）"},
      // another suffix: the own name only starts from the catalogue's when empty
      {"12099901", "", "信息技术类其他专业", "信息技术类其他专业"},
      {"12099901", "物联网应用", "信息技术类其他专业", "物联网应用"},
      // a code of bhzydm as a whole
      {"11", "", "其中：女", "其中：女"},
      // shorter than six characters: no catalogue name
      {"12099", "", "", ""},
      // a category bhzydm does not know
      {"72099900", "旧名", "", "旧名"},
      // a catalogue code zzzydm lacks
      {"12098800", "旧名", "", "旧名"},
  };
  for (const Case& c : cases) {
    SpecialtyNaming::Result r = naming.name(c.typed, gbk(c.own));
    // The code comes back trimmed, also where no name was found.
    EXPECT_EQ(r.code, text::trim(c.typed)) << c.typed;
    EXPECT_EQ(u8(r.name1), c.name1) << c.typed << " / " << c.own;
    EXPECT_EQ(u8(r.name2), c.name2) << c.typed << " / " << c.own;
  }
}

TEST_F(SpecialtyFixture, NamingWithACatalogueMissingNamesNothing) {
  // The file goes before SpecialtyNaming is built, which then reports it through missing() instead
  // of throwing. name() still works and hands the own name back.
  fs::remove(model::tableFile(inst, "zzzydm"));
  model::SourceTables sources(inst);
  SpecialtyNaming naming(sources);
  ASSERT_EQ(naming.missing().size(), 1u);
  EXPECT_EQ(naming.missing()[0], "\\Velmarcorine\\local\\zzzydm.dbf 不存在");
  EXPECT_EQ(naming.name("12099900", gbk("旧名")).name2, gbk("旧名"));
}

TEST(Subtotal, RowKinds) {
  // The first digit is the category, and the second tells the total (0), the female row (1) and
  // the specialties (2). 12 alone is too short for a specialty, 13050100 has a wrong second digit,
  // and 7 is no category. 01 and 02 are the totals of the whole table, so 03 has no meaning.
  const std::pair<const char*, RowKind> cases[] = {{"01", RowKind::Total},
                                                   {"02", RowKind::FemaleTotal},
                                                   {"30", RowKind::CategoryTotal},
                                                   {"61", RowKind::Female},
                                                   {"12050100", RowKind::Specialty},
                                                   {"62 1", RowKind::Specialty},
                                                   {"12", RowKind::OutOfScheme},
                                                   {"11050100", RowKind::OutOfScheme},
                                                   {"13050100", RowKind::OutOfScheme},
                                                   {"72050100", RowKind::OutOfScheme},
                                                   {"03", RowKind::OutOfScheme}};
  for (const auto& [code, kind] : cases) EXPECT_EQ(rowKind(code), kind) << code;
}

TEST_F(SpecialtyFixture, SubtotalBuildsTheTotalRowsAndASecondRunChangesNothing) {
  SchoolRows rows = open("zjj21");
  // The braces hold x1 to x11 in order. Shorter lists further down leave the remaining values
  // unset.
  type(rows, "12050100", {10, 2, 4, 3, 1, 30, 10, 10, 10, 0, 9});
  type(rows, "12090100", {5, 0, 2, 2, 2, 12, 4, 4, 4, 0, 4});
  type(rows, "11", {6, 1, 3, 1, 0, 20, 6, 7, 7, 0, 6});
  type(rows, "31", {1});
  type(rows, "31", {2});        // two female rows of category 3 merge
  type(rows, "10", {99});       // a typed category total is replaced
  type(rows, "32990101", {0});  // all zero: dropped
  type(rows, "13990100", {7});  // outside the scheme: kept, uncounted
  rows.save(rows.header().name());

  SubtotalOutcome out = subtotal(tables, "1101050001");
  ASSERT_EQ(out.kind, SubtotalOutcome::Kind::Done) << out.message;
  EXPECT_TRUE(out.written);
  EXPECT_EQ(out.outOfScheme, 1u);
  EXPECT_EQ(out.message, "有1行代码不符合编码规则，未计入小计。");
  EXPECT_EQ(codes(), (std::vector<std::string>{"01", "02", "10", "11", "12050100", "12090100",
                                               "13990100", "31"}));
  // Category 1 has 10 + 5 = 15 in x1. Category 3 adds nothing because its only specialty row is
  // zero, and the 7 of 13990100 is not counted.
  EXPECT_EQ(value("01", 1), 15);
  // The typed 99 is gone: the total comes from the specialty rows, 10 + 5 for x1 and 30 + 12 = 42
  // for x6.
  EXPECT_EQ(value("10", 1), 15);
  EXPECT_EQ(value("10", 6), 42);
  // The female total adds the rows ending in 1: 6 from 11 and 1 + 2 = 3 from the merged 31.
  EXPECT_EQ(value("02", 1), 9);
  EXPECT_EQ(value("31", 1), 3);
  {
    dbf::Table t = read("zjj21");
    for (std::size_t r : rowsOf(t, "1101050001"))
      if (text::trim(t.text(r, t.field("zydm"))) == "10") {
        EXPECT_EQ(u8(t.text(r, t.field("zydmname1"))), "调整后中职全日制学生");
        // A row that subtotal builds gets the catalogue name in both name fields and the school's
        // header; its nz stays blank.
        EXPECT_EQ(t.text(r, t.field("zydmname2")), t.text(r, t.field("zydmname1")));
        EXPECT_EQ(t.text(r, t.field("xxmc")), gbk("朝阳职业学校"));
        EXPECT_TRUE(text::trim(t.text(r, t.field("nz"))).empty());
      }
  }
  auto before = mtime("zjj21");
  // The second run meets its own total rows. It builds them anew instead of adding them in,
  // arrives at the stored rows and so leaves the file alone.
  SubtotalOutcome again = subtotal(tables, "1101050001");
  EXPECT_EQ(again.kind, SubtotalOutcome::Kind::Done);
  EXPECT_FALSE(again.written);
  EXPECT_EQ(mtime("zjj21"), before);
}

TEST_F(SpecialtyFixture, SubtotalRefusalsChangeNothing) {
  SchoolRows rows = open("zjj21");
  type(rows, "01", {5});
  type(rows, "10", {5});
  rows.save(rows.header().name());
  SubtotalOutcome none = subtotal(tables, "1101050001");
  // Total rows alone are not data, since there is no row to sum up. The typed 01 and 10 stay as
  // they were.
  EXPECT_EQ(none.kind, SubtotalOutcome::Kind::NoData);
  EXPECT_EQ(none.message, "此学校无分专业数据，无法生成小计。");
  EXPECT_EQ(codes(), (std::vector<std::string>{"01", "10"}));

  {
    dbf::Table cat = model::openTable(inst, "bhzydm2", dbf::OpenMode::Exclusive);
    cat.setDeleted(5, true);  // "21"
    cat.pack();
    cat.save();
  }
  SchoolRows more = open("zjj21");
  // Two rows are stored, so the specialty row goes to view row 2.
  next_ = 2;
  type(more, "12050100", {5});
  more.save(more.header().name());
  SubtotalOutcome lacks = subtotal(tables, "1101050001");
  // The school has no row of category 2, and a missing 21 still stops the subtotal: the catalogue
  // is checked as a whole before anything is built.
  EXPECT_EQ(lacks.kind, SubtotalOutcome::Kind::Catalogue);
  EXPECT_EQ(lacks.message, "\\Velmarcorine\\local\\bhzydm2.dbf 中缺少小计行 21");
  fs::remove(model::tableFile(inst, "bhzydm2"));
  EXPECT_EQ(subtotal(tables, "1101050001").message, "\\Velmarcorine\\local\\bhzydm2.dbf 不存在");
  // Neither refusal touched the table: the rows are those typed, with no total added or replaced.
  EXPECT_EQ(codes(), (std::vector<std::string>{"01", "10", "12050100"}));
}

TEST_F(SpecialtyFixture, SubtotalOfAllZeroSpecialtyRowsLeavesTheSchoolWithoutRows) {
  SchoolRows rows = open("zjj21");
  type(rows, "12050100", {0});
  rows.save(rows.header().name());
  SubtotalOutcome out = subtotal(tables, "1101050001");
  // A zero specialty row is still data, so the outcome is Done and not NoData. The row is then
  // dropped, and so are totals that come to zero, which leaves nothing for the school.
  EXPECT_EQ(out.kind, SubtotalOutcome::Kind::Done);
  EXPECT_TRUE(codes().empty());
}

TEST_F(EntryFixture, EmptyCataloguesAreFilledFromTheShippedRows) {
  {
    dbf::Table t = model::openTable(inst, "bhzydm", dbf::OpenMode::Exclusive);
    // zap empties the table but keeps its file, so install has to notice a table without rows and
    // not just a missing one.
    t.zap();
    t.save();
  }
  // Filled at the next start.
  EXPECT_EQ(model::install(inst).filledTables, std::vector<std::string>{"bhzydm"});
  EXPECT_EQ(read("bhzydm").size(), 20u);
  // The filled table is no longer empty, so a further start must leave it alone.
  EXPECT_TRUE(model::install(inst).filledTables.empty());
}

}  // namespace
}  // namespace velm::entry
