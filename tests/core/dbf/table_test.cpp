/*
 * Checks tables from building in memory through saving and reopening, along with the indexes, edit
 * buffer, copying operations and Decimal that work on them. Most tests build rows on one shared
 * layout and then address fields by number, so the order of its fields is part of what they
 * expect. Names and memos are turned to GBK before they are stored, because field widths and cuts
 * count bytes, two to a Chinese character. Tests that write files use a temporary directory of
 * their own, so none depends on what another leaves behind.
 */
#include "core/dbf/table.h"

#include <gtest/gtest.h>

#include "core/base/error.h"
#include "core/dbf/edit_buffer.h"
#include "core/dbf/index.h"
#include "core/dbf/ops.h"
#include "core/test_support.h"

namespace velm::dbf {
namespace {

using test::gbk;
using test::TempDir;

// Field numbers follow this order: 1 is xxmc, 3 is x1, 4 is x2, 6 is rq. The widths matter too:
// xxdm and bh together make the 12-byte key the index tests seek, and x2 holds 12 bytes with the
// point and two decimals counted in.
Structure schoolRows() {
  return Structure({{"xxdm", 'C', 10},
                    {"xxmc", 'C', 20},
                    {"bh", 'C', 2},
                    {"x1", 'N', 10},
                    {"x2", 'N', 12, 2},
                    {"ok", 'L', 1},
                    {"rq", 'D', 8}});
}

// Returns the row's number in stored order, which the tests use to tell rows with equal keys
// apart. The fields ok and rq are left as appendBlank made them.
std::size_t addRow(Table& t, const std::string& code, const char* name, const std::string& bh,
                   std::int64_t x1, const char* x2) {
  std::size_t r = t.appendBlank();
  t.setText(r, t.field("xxdm"), code);
  t.setText(r, t.field("xxmc"), gbk(name));
  t.setText(r, t.field("bh"), bh);
  t.setNumber(r, t.field("x1"), Decimal::fromInt(x1));
  t.setNumber(r, t.field("x2"), Decimal::parse(x2));
  return r;
}

TEST(Table, EveryFieldTypeRoundTripsThroughAFile) {
  TempDir dir;
  Table t(Structure({{"name", 'C', 12},
                     {"count", 'N', 10},
                     {"money", 'N', 12, 2},
                     {"ratio", 'F', 8, 3},
                     {"flag", 'L', 1},
                     {"day", 'D', 8},
                     {"note", 'M', 10}}));
  // The first row fills fields to the brim: six characters are 12 bytes of GBK in a field of 12,
  // and ten digits fill the count. Its -0.05 must keep a sign although the whole part is zero. The
  // second row is blank throughout and must come back as blanks, false and zero.
  struct Row {
    const char* name;
    const char* count;
    const char* money;
    const char* ratio;
    bool flag;
    const char* day;
    const char* note;
  } rows[] = {
      {"中职学校名称", "1234567890", "-0.05", "3.142", true, "20261227", "备注：第一行"},
      {"", "", "", "", false, "", ""},
      {"ab中", "-12", "99999999.99", "0.001", false, "19990101", "x"},
  };
  for (const Row& r : rows) {
    std::size_t i = t.appendBlank();
    t.setText(i, 0, gbk(r.name));
    // Numbers go in as text here, so an empty string can stand for a cell left without a value;
    // reading it must equal what Decimal::parse makes of the same empty string.
    t.setFromText(i, 1, r.count);
    t.setFromText(i, 2, r.money);
    t.setFromText(i, 3, r.ratio);
    t.setLogical(i, 4, r.flag);
    t.setDate(i, 5, r.day);
    t.setMemo(i, 6, gbk(r.note));
  }
  t.save(dir / "t.dbf");
  Table back = Table::open(dir / "t.dbf");
  // An assertion that ends the test, since the loop below would otherwise read rows that are not
  // there.
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back.structure(), t.structure());
  for (std::size_t i = 0; i < 3; ++i) {
    const Row& r = rows[i];
    EXPECT_EQ(back.text(i, 0), gbk(r.name));
    EXPECT_EQ(back.number(i, 1), Decimal::parse(r.count));
    EXPECT_EQ(back.number(i, 2), Decimal::parse(r.money));
    // The printed form is compared besides the value, so the two decimals of the field must
    // survive as well.
    EXPECT_EQ(back.number(i, 2).toString(2), Decimal::parse(r.money).toString(2));
    EXPECT_EQ(back.number(i, 3), Decimal::parse(r.ratio));
    EXPECT_EQ(back.logical(i, 4), r.flag);
    EXPECT_EQ(back.date(i, 5), std::string_view(r.day));
    EXPECT_EQ(back.memo(i, 6), gbk(r.note));
  }
  // The header says dBASE with memo (FoxPro 2) and the GBK code page.
  std::string bytes = systemIo().readAll(dir / "t.dbf");
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xF5);
  EXPECT_EQ(static_cast<unsigned char>(bytes[29]), 0x7A);
}

TEST(Table, TablesWithoutMemoAreDbase3) {
  TempDir dir;
  Table t(schoolRows());
  addRow(t, "1101010001", "学校", "01", 5, "1.50");
  t.save(dir / "a.dbf");
  std::string bytes = systemIo().readAll(dir / "a.dbf");
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x03);
  EXPECT_EQ(bytes.back(), '\x1A');
  EXPECT_FALSE(fs::exists(dir / "a.fpt"));
}

TEST(Table, TextIsCutAtACharacterBoundaryAndNumbersThatDoNotFitAreRefused) {
  Table t(schoolRows());
  std::size_t r = t.appendBlank();
  t.setText(r, 1, gbk("一二三四五六七八九十甲"));  // 22 bytes into 20
  EXPECT_EQ(t.text(r, 1), gbk("一二三四五六七八九十"));
  // A cut at byte 20 would keep half of the tenth Chinese character, so 19 bytes remain: the
  // letter and nine characters.
  t.setText(r, 1, "a" + gbk("一二三四五六七八九十"));  // 21 bytes: the last character goes
  EXPECT_EQ(t.text(r, 1), "a" + gbk("一二三四五六七八九"));
  // Eleven digits for a width of 10, and below it 13 characters for a width of 12. Numbers are
  // never shortened as texts are, since a cut number would be a different number.
  EXPECT_THROW(t.setNumber(r, 3, Decimal::fromInt(12345678901)), Error);
  EXPECT_THROW(t.setNumber(r, 4, Decimal::parse("1000000000.00")), Error);
  t.setNumber(r, 4, Decimal::parse("1.005"));  // rounded half away from zero to the field
  EXPECT_EQ(t.raw(r, 4), "        1.01");
  // A date is given as eight digits without separators, the form in which it is stored.
  EXPECT_THROW(t.setDate(r, 6, "2026-12-27"), Error);
}

// A tenth has no exact binary form, so a sum of a thousand of them in floating point would drift;
// the decimal sum must be exactly 100.00.
TEST(Table, SumsOfDecimalFieldsAreExact) {
  Table t(schoolRows());
  for (int i = 0; i < 1000; ++i) addRow(t, "1", "", "01", 0, "0.10");
  Decimal sum;
  t.forEachLive([&](std::size_t r) { sum += t.number(r, 4); });
  EXPECT_EQ(sum.toString(2), "100.00");
}

TEST(Table, DeletedRowsAreInvisibleAndPackRemovesThem) {
  TempDir dir;
  Table t(schoolRows());
  for (int i = 0; i < 5; ++i) addRow(t, std::to_string(i), "", "01", i, "0");
  t.setDeleted(1, true);
  t.setDeleted(3, true);
  EXPECT_EQ(t.liveCount(), 3u);
  // Live rows keep their stored numbers: deleting 1 and 3 does not renumber the others until
  // pack() does.
  EXPECT_EQ(t.live(), (std::vector<std::size_t>{0, 2, 4}));
  t.save(dir / "d.dbf");
  Table back = Table::open(dir / "d.dbf");
  EXPECT_EQ(back.size(), 5u);  // stored, but not data
  EXPECT_EQ(back.liveCount(), 3u);
  EXPECT_EQ(copyWhere(back).size(), 3u);
  EXPECT_EQ(back.index({"xxdm"}).size(), 3u) << "indexes skip deleted rows";
  back.pack();
  EXPECT_EQ(back.size(), 3u);
  // Rows 0, 2 and 4 have closed up, so row 1 now holds the code that was in row 2.
  EXPECT_EQ(back.text(1, 0), "2");
  // Without a path, the table is saved to the file it was opened from.
  back.save();
  EXPECT_EQ(Table::open(dir / "d.dbf").size(), 3u);
  back.zap();
  back.save();
  EXPECT_EQ(Table::open(dir / "d.dbf").size(), 0u);
}

// Dropping the first row shifts the others down, so a memo tied to a row number would end up with
// the wrong row. The table is saved and opened again so that the memos are checked as stored, not
// only as held in memory.
TEST(Table, PackKeepsMemosWithTheirRows) {
  TempDir dir;
  Table t(Structure({{"k", 'C', 2}, {"m", 'M', 10}}));
  for (const char* k : {"a", "b", "c"}) {
    std::size_t r = t.appendBlank();
    t.setText(r, 0, k);
    t.setMemo(r, 1, std::string("memo ") + k);
  }
  t.save(dir / "m.dbf");
  Table back = Table::open(dir / "m.dbf");
  back.setDeleted(0, true);
  back.pack();
  back.save();
  Table again = Table::open(dir / "m.dbf");
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again.memo(0, 1), "memo b");
  EXPECT_EQ(again.memo(1, 1), "memo c");
}

TEST(Table, LocksTakenFirstAreHandedToTheTablesAndHeadersReadAlone) {
  TempDir dir;
  Table t(schoolRows());
  addRow(t, "1", "甲", "01", 1, "0");
  t.save(dir / "a.dbf");
  EXPECT_EQ(Table::readStructure(dir / "a.dbf"), schoolRows());
  TableLock lock(dir / "a.dbf");
  // The lock object counts as a holder even in the same process, so a second exclusive open is
  // refused until the lock is handed over.
  EXPECT_THROW(Table::open(dir / "a.dbf", OpenMode::Exclusive), Error) << "held by the lock";
  // The lock is moved into the table, which holds it from here until close(). That is why a new
  // TableLock fails after the save and the exclusive open succeeds at the end.
  Table locked = Table::open(dir / "a.dbf", std::move(lock));
  locked.setText(0, 0, "2");
  locked.save();  // the table's own lock serves the save
  EXPECT_THROW(TableLock{dir / "a.dbf"}, Error);
  locked.close();
  EXPECT_EQ(Table::open(dir / "a.dbf", OpenMode::Exclusive).text(0, 0), "2");
}

TEST(Table, FieldLookupIgnoresCase) {
  Table t(schoolRows());
  EXPECT_EQ(t.field("XXDM"), 0);
  EXPECT_EQ(t.findField("Bh"), 2);
  // findField answers an unknown name with -1, while field throws, so a result of field can be
  // used as an index unchecked.
  EXPECT_EQ(t.findField("nothing"), -1);
  EXPECT_THROW(t.field("nothing"), Error);
}

TEST(Index, SeeksExactAndPartialKeysAndScansInKeyOrder) {
  Table t(schoolRows());
  addRow(t, "1101020002", "", "02", 1, "0");
  addRow(t, "1101010001", "", "02", 2, "0");
  addRow(t, "1101010001", "", "01", 3, "0");
  addRow(t, "1201010001", "", "01", 4, "0");
  addRow(t, "1101010001", "", "01", 5, "0");  // a repeated key: stored order breaks the tie
  t.defineTag("zjj", {"xxdm", "bh"});
  const Index& ix = t.tag("zjj");
  // The keys are xxdm and bh joined. Rows 2 and 4 share 110101000101 and stay in stored order,
  // then come row 1 with 110101000102, row 0 with 110102000202 and row 3 with 1201.
  EXPECT_EQ(ix.rows(), (std::vector<std::size_t>{2, 4, 1, 0, 3}));
  // seek takes a leading part of the key and gives the first match in key order, so the ten-byte
  // code finds row 2 rather than row 1, which was stored earlier.
  EXPECT_EQ(ix.seek("1101010001"), 2u);
  EXPECT_EQ(ix.seek("110101000102"), 1u);
  EXPECT_EQ(ix.seekAll("1101").size(), 4u);
  EXPECT_EQ(ix.seek("13"), Index::npos);
  EXPECT_EQ(ix.find("1101010001"), Index::npos) << "find wants the whole key";
  EXPECT_EQ(ix.find("110101000101"), 2u);
  // The index follows changes to the table.
  t.setText(3, 0, "1001010001");
  // The new code starts with 1001, below all others, so the row that was last comes first. The tag
  // is fetched from the table again after the change.
  EXPECT_EQ(t.tag("zjj").rows().front(), 3u);
}

TEST(Table, RecordsAppendedFromBytesAndTextsWrittenInPlaceKeepTagsInOrder) {
  Table t(schoolRows());
  addRow(t, "1101020002", gbk("乙校").c_str(), "02", 1, "0.5");
  t.defineTag("zjj", {"xxdm", "bh"});
  // Reading the rows makes sure the tag is built before the append, so what follows tests keeping
  // it up to date rather than building it afresh.
  EXPECT_EQ(t.tag("zjj").rows(), (std::vector<std::size_t>{0}));
  // A record given whole lands as appendBlank and setRecord leave it, and in the built tag.
  Table twin(schoolRows());
  addRow(twin, "1101010001", gbk("甲校").c_str(), "01", 7, "1.25");
  EXPECT_EQ(t.appendRecord(twin.record(0)), 1u);
  EXPECT_EQ(t.record(1), twin.record(0));
  EXPECT_EQ(t.tag("zjj").rows(), (std::vector<std::size_t>{1, 0}));
  // A record one byte short is refused before anything is added, as the unchanged size shows.
  EXPECT_THROW(t.appendRecord(twin.record(0).substr(1)), Error);
  EXPECT_EQ(t.size(), 2u);
  // A table's own record, appended while its buffer grows, is copied from where it now lies.
  for (int i = 0; i < 2000; ++i) t.appendRecord(t.record(0));
  EXPECT_EQ(t.record(2001), t.record(0));
  // Two rows and 2000 copies make 2002, and the tag must have taken in each copy although all
  // their keys are equal.
  EXPECT_EQ(t.tag("zjj").rows().size(), 2002u);
  // A text is cut, padded in place, and may be a view of the same record.
  t.setText(1, t.field("xxmc"), gbk("一二三四五六七八九十甲"));
  EXPECT_EQ(t.raw(1, t.field("xxmc")), gbk("一二三四五六七八九十"));
  // Source and target overlap: the view starts four bytes into the very field being written. The
  // 16 bytes left must be moved intact before the last four are blanked.
  t.setText(1, t.field("xxmc"), t.raw(1, t.field("xxmc")).substr(4));
  EXPECT_EQ(t.raw(1, t.field("xxmc")), gbk("三四五六七八九十") + "    ");
  t.setText(0, t.field("xxdm"), "1001");
  EXPECT_EQ(t.raw(0, t.field("xxdm")), "1001      ");
  // The shorter code is padded with blanks and sorts below 1101, so row 0 moves to the front of
  // the tag.
  EXPECT_EQ(t.tag("zjj").rows().front(), 0u);
}

TEST(EditBuffer, TracksUncommittedRowsAndRevertsThem) {
  TempDir dir;
  Table base(schoolRows());
  addRow(base, "1", "甲", "01", 1, "0");
  addRow(base, "2", "乙", "01", 2, "0");
  base.save(dir / "e.dbf");
  Table t = Table::open(dir / "e.dbf");
  EditBuffer buf(t);
  EXPECT_FALSE(buf.dirty());
  buf.setNumber(0, t.field("x1"), Decimal::fromInt(10));
  std::size_t added = buf.appendBlank();
  buf.setText(added, 0, "3");
  buf.remove(1);
  EXPECT_TRUE(buf.isNew(added));
  EXPECT_FALSE(buf.isNew(0));
  // Changed and new rows are listed together, here row 0 and the appended row 2; the removed row 1
  // is reported only by deleted().
  EXPECT_EQ(buf.uncommitted(), (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(buf.deleted(), (std::vector<std::size_t>{1}));
  // The edits were made in the table itself, so reverting has to drop the new row, restore the old
  // number and clear the deletion flag there.
  buf.revert();
  EXPECT_EQ(t.size(), 2u);
  EXPECT_EQ(t.number(0, t.field("x1")), Decimal::fromInt(1));
  EXPECT_FALSE(t.isDeleted(1));
  EXPECT_FALSE(buf.dirty());

  buf.setNumber(1, t.field("x1"), Decimal::fromInt(20));
  buf.commit();
  EXPECT_FALSE(buf.dirty());
  // A second opening reads the file, which shows that commit() saved the table and did not merely
  // clear the buffer.
  EXPECT_EQ(Table::open(dir / "e.dbf").number(1, t.field("x1")), Decimal::fromInt(20));
}

TEST(Ops, CopySortAppendTotalAndSelect) {
  Table t(schoolRows());
  addRow(t, "1101010002", "乙校", "01", 1, "0.10");
  addRow(t, "1101010001", "甲校", "02", 2, "0.20");
  addRow(t, "1101010002", "乙校二", "02", 3, "0.30");
  addRow(t, "1201010001", "丙校", "01", 4, "0.40");
  // The deleted row carries large amounts under a key that is in use, so any operation that failed
  // to skip it would show in the counts or sums below.
  std::size_t gone = addRow(t, "1101010001", "删", "01", 100, "9");
  t.setDeleted(gone, true);

  Table area = copyWhere(
      t, [](const Table& s, std::size_t r) { return s.text(r, 0).substr(0, 4) == "1101"; });
  EXPECT_EQ(area.size(), 3u);

  Table sorted = sortedCopy(t, {"xxdm", "bh"});
  ASSERT_EQ(sorted.size(), 4u);
  EXPECT_EQ(sorted.text(0, 0), "1101010001");
  EXPECT_EQ(sorted.text(1, 2), "01");
  EXPECT_EQ(sorted.text(2, 2), "02");

  Table totals = totalByKey(t, {"xxdm"});
  ASSERT_EQ(totals.size(), 3u);
  EXPECT_EQ(totals.text(1, 0), "1101010002");
  EXPECT_EQ(totals.text(1, 1), gbk("乙校")) << "first row of the key in stored order";
  // The key 1101010002 is in rows 0 and 2, giving 1 + 3 = 4 here and 0.10 + 0.30 = 0.40 below.
  EXPECT_EQ(totals.number(1, 3), Decimal::fromInt(4));
  EXPECT_EQ(totals.number(1, 4).toString(2), "0.40");

  Table codes = select(t, {{"xxdm"}, {}, {"xxdm"}, true});
  // Four live rows hold three different codes, so the repeated one must appear once.
  ASSERT_EQ(codes.size(), 3u);
  EXPECT_EQ(codes.structure().fieldCount(), 1);

  // Append by name: narrower text is cut at a character boundary, missing fields stay blank.
  Table narrow(Structure({{"XXMC", 'C', 5}, {"x1", 'N', 3}, {"extra", 'C', 4}}));
  EXPECT_EQ(appendFrom(narrow, t), 4u);
  // Row 2 has a name of three characters, 6 bytes, for a field of 5: two characters stay, not two
  // and a half.
  EXPECT_EQ(narrow.text(2, 0), gbk("乙校"));
  EXPECT_EQ(narrow.number(3, 1), Decimal::fromInt(4));
  EXPECT_TRUE(narrow.isBlank(0, 2));
  // A number that does not fit is refused, and nothing is appended.
  Table tiny(Structure({{"x1", 'N', 1}}));
  Table big(schoolRows());
  addRow(big, "1", "", "01", 9, "0");
  addRow(big, "2", "", "01", 10, "0");
  // The first row's 9 fits the single digit and only the second row's 10 does not, so a row
  // already taken must not remain after the refusal.
  EXPECT_THROW(appendFrom(tiny, big), Error);
  EXPECT_EQ(tiny.size(), 0u);
}

TEST(Ops, CopiesCarryMemos) {
  Table t(Structure({{"k", 'C', 2}, {"m", 'M', 10}}));
  std::size_t r = t.appendBlank();
  t.setMemo(r, 1, gbk("说明"));
  Table c = copyWhere(t);
  EXPECT_EQ(c.memo(0, 1), gbk("说明"));
  // The memo field is number 1 in the source and 0 here, so it has to be matched by name and its
  // text carried over.
  Table dst(Structure({{"m", 'M', 10}}));
  appendFrom(dst, t);
  EXPECT_EQ(dst.memo(0, 0), gbk("说明"));
}

TEST(Decimal, ParsesFormatsAndRefuses) {
  struct Case {
    const char* in;
    int width, decimals;
    const char* out;  // nullptr: does not fit
  } cases[] = {
      {"12", 5, 0, "   12"},     {"-12.5", 6, 1, " -12.5"}, {"0.5", 3, 1, "0.5"},
      {"123456", 5, 0, nullptr}, {"1.25", 4, 1, " 1.3"},    {"-1.25", 4, 1, "-1.3"},
      {"  ", 4, 0, "   0"},
  };
  for (const Case& c : cases) {
    std::string out;
    // The output is compared only when the number fits; what it holds after a refusal is left
    // open. The cases of 1.25 and -1.25 show halves rounded away from zero on both sides, and
    // blanks count as zero.
    bool fits = Decimal::parse(c.in).format(c.width, c.decimals, out);
    if (c.out) {
      EXPECT_TRUE(fits) << c.in;
      EXPECT_EQ(out, c.out) << c.in;
    } else {
      EXPECT_FALSE(fits) << c.in;
    }
  }
  EXPECT_THROW(Decimal::parse("12a"), Error);
  EXPECT_THROW(Decimal::parse("1.2.3"), Error);
}

}  // namespace
}  // namespace velm::dbf
