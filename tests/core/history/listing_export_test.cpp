/*
 * Fills the sndzzz table, exports it to workbooks in a temporary directory and inspects the files,
 * the notices and the questions put to the scripted host. Rows go out in slices of 16000, the
 * first in a file without a number and the later ones numbered from 1. The table, output directory
 * and host live for a whole test, so a test that exports repeatedly refills or clears them between
 * runs. The files are checked from outside as well: python3 opens them as zip archives and
 * LibreOffice converts one to CSV.
 */
#include "core/history/listing_export.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "core/fault_io.h"
#include "core/history/history_fixture.h"
#include "core/spreadsheet/workbook_reader.h"

namespace velm::history::test {
namespace {

class ListingExport : public HistoryTest {
 protected:
  // Replaces the table's content with `rows` rows whose first field runs 1 to 40 and starts over.
  // The export is handed the installation, not this table object, so the rows must be saved before
  // run().
  void listing(std::size_t rows) {
    dbf::Table t = model::openTable(inst, "sndzzz");
    t.zap();
    for (std::size_t i = 0; i < rows; ++i)
      t.setNumber(t.appendBlank(), 0, dbf::Decimal::fromInt(static_cast<long>(i % 40 + 1)));
    t.save();
  }
  // The callback collects the export's notices in the host, beside the recorded questions;
  // host.notices is filled nowhere else and grows until a test clears it.
  ExportOutcome run() {
    return exportListing(inst, out, host, [&](const std::string& n) { host.notices.push_back(n); });
  }
  // The rows of a workbook's first sheet, field-name row included.
  static int rowsOf(const fs::path& p) {
    // Counts the row elements in the sheet's XML without the project's own workbook reader. A
    // missing or unreadable file gives -1, which matches no expected count.
    const velm::test::CommandOutput r = velm::test::runCommand(
        "python3 -c \"import zipfile,sys; "
        "print(zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml')"
        ".count(b'<row '))\" '" +
        p.string() + "'");
    return r.code == 0 ? std::stoi(r.out) : -1;
  }
  // An empty suffix names the first slice, "1" the second, and so on.
  fs::path named(const std::string& suffix) const {
    return out / ("中职与上年数据对照" + suffix + ".xlsx");
  }

  // The path alone: the directory does not exist until a test creates it.
  fs::path out = dir.path() / "out";
  ScriptedHost host;
};

TEST_F(ListingExport, SlicesOf16000RowsEachWithItsFieldNames) {
  fs::create_directories(out);
  struct Case {
    std::size_t rows;
    std::vector<int> perFile;
    const char* notice;
  };
  // The edges of slicing: 16000 rows still fit one file, 32000 fill two with no empty third, and
  // 48001 leave one row for a fourth. A run gives at most one notice, however many files follow.
  const Case cases[] = {
      {16000, {16000}, nullptr},
      {16001, {16000, 1}, "已超过16000行,超过的部分将转入[中职与上年数据对照1.xlsx]"},
      {32000, {16000, 16000}, "已超过16000行,超过的部分将转入[中职与上年数据对照1.xlsx]"},
      {48001,
       {16000, 16000, 16000, 1},
       "已超过32000行,超过的部分将转入[中职与上年数据对照1至3.xlsx]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    // Files left by the case before would raise the overwrite question and spoil the check that no
    // further slice exists.
    fs::remove_all(out);
    fs::create_directories(out);
    host.notices.clear();
    listing(c.rows);
    ASSERT_EQ(run(), ExportOutcome::Written);
    for (std::size_t k = 0; k < c.perFile.size(); ++k)
      EXPECT_EQ(rowsOf(named(k ? std::to_string(k) : "")), c.perFile[k] + 1) << k;
    // One past the last slice: with 16001 rows the files are the unnumbered one and 1, so 2 must
    // be absent.
    EXPECT_FALSE(fs::exists(named(std::to_string(c.perFile.size()))));
    EXPECT_EQ(host.notices,
              c.notice ? std::vector<std::string>{c.notice} : std::vector<std::string>{});
  }
}

TEST_F(ListingExport, NoAsksPerFileYesReplacesEveryEarlierSliceCancelWritesNothing) {
  fs::create_directories(out);
  // Three files: 16000, 16000 and 1 rows.
  listing(32001);
  ASSERT_EQ(run(), ExportOutcome::Written);
  listing(16001);
  // No, then overwrite the main file and keep slice 1.
  host.answers = {exchange::Host::Answer::No, exchange::Host::Answer::Yes,
                  exchange::Host::Answer::No};
  ASSERT_EQ(run(), ExportOutcome::Written);
  // The first export found an empty directory and asked nothing, so all three questions belong to
  // the second.
  EXPECT_EQ(host.asked,
            (std::vector<std::string>{
                "中职与上年数据对照的EXCEL文件已存在！是否覆盖？",
                "文件\\Velmarcorine\\out\\中职与上年数据对照.xlsx已存在，是否覆盖？",
                "文件\\Velmarcorine\\out\\中职与上年数据对照1.xlsx已存在，是否覆盖？"}));
  EXPECT_EQ(rowsOf(named("")), 16001);
  EXPECT_EQ(rowsOf(named("1")), 16001);  // kept from the longer export
  // Replacing a single file after a per-file Yes does not go through the trash; the general Yes
  // below does.
  EXPECT_TRUE(host.trashed.empty());

  host.answers = {exchange::Host::Answer::Yes};
  host.asked.clear();
  listing(10);
  ASSERT_EQ(run(), ExportOutcome::Written);
  EXPECT_EQ(host.asked.size(), 1u);
  EXPECT_EQ(rowsOf(named("")), 11);
  // Slices 1 and 2 go too although ten rows need one file; otherwise they would pass for parts of
  // the new listing.
  EXPECT_EQ(host.trashed, (std::vector<fs::path>{named(""), named("1"), named("2")}));
  EXPECT_FALSE(fs::exists(named("1")));
  EXPECT_FALSE(fs::exists(named("2")));

  host.answers = {exchange::Host::Answer::Cancel};
  listing(20);
  EXPECT_EQ(run(), ExportOutcome::Cancelled);
  // Still ten rows and the field names; an export of the new listing would give 21.
  EXPECT_EQ(rowsOf(named("")), 11);
}

// LibreOffice reads a listing's workbook as written: the field names, the codes as the texts they
// are, the figures as numbers.
TEST_F(ListingExport, LibreOfficeReadsTheWorkbook) {
  fs::create_directories(out);
  {
    dbf::Table t = model::openTable(inst, "sndzzz");
    const std::size_t r = t.appendBlank();
    t.setNumber(r, 0, dbf::Decimal::fromInt(18));
    t.setText(r, 1, "0101010001");
    t.setText(r, 2, text::fromUtf8("学校甲"));
    t.setText(r, 3, text::fromUtf8("在校生数"));
    // Character fields holding right-aligned figures; they must arrive as number cells without the
    // blanks.
    t.setText(r, 4, "       100");
    t.setText(r, 5, "    130.25");
    t.setNumber(r, 6, dbf::Decimal(3050, 2));
    t.setNumber(r, 7, dbf::Decimal(-912500, 4));
    // A row with its number alone: the fields left blank, numeric ones included, must come out as
    // empty cells, not as zeros.
    t.setNumber(t.appendBlank(), 0, dbf::Decimal::fromInt(1));
    t.save();
  }
  ASSERT_EQ(run(), ExportOutcome::Written);
  fs::copy_file(named(""), dir.path() / "l.xlsx");
  // HOME points into the temporary directory, which keeps LibreOffice's profile out of the user's
  // own. The filter numbers choose comma, double quote and UTF-8.
  const velm::test::CommandOutput r = velm::test::runCommand(
      "cd '" + dir.path().string() + "' && HOME='" + dir.path().string() +
      "' soffice --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' l.xlsx 2>&1");
  std::ifstream in(dir.path() / "l.csv");
  ASSERT_TRUE(in) << r.out << " (apt-get install libreoffice-calc-nogui)";
  std::string all((std::istreambuf_iterator<char>(in)), {});
  // The two years' figures are number cells, the code a text cell.
  auto reader = spreadsheet::openWorkbook(named(""));
  reader->openSheet(0);
  spreadsheet::Row row;
  // The first call takes the field names, the second leaves the data row in `row`.
  ASSERT_TRUE(reader->nextRow(row) && reader->nextRow(row));
  EXPECT_EQ(row.cells.at(1).kind, spreadsheet::Cell::Kind::Text);
  EXPECT_EQ(row.cells.at(4).kind, spreadsheet::Cell::Kind::Number);
  EXPECT_EQ(row.cells.at(5).kind, spreadsheet::Cell::Kind::Number);
  EXPECT_EQ(all,
            "编号,学校代码,学校名称,内容,上年,本年,差,增长率\n"
            "18,0101010001,学校甲,在校生数,100,130.25,30.5,-91.25\n"
            "1,,,,,,,\n");
}

// The workbooks written side by side hold what one worker writes, part for part (the document
// properties carry the time of writing and are left out).
TEST_F(ListingExport, AllWorkersWriteWhatOneWorkerWrites) {
  {
    dbf::Table t = model::openTable(inst, "sndzzz");
    t.zap();
    const std::string names[] = {text::fromUtf8("学校甲"), text::fromUtf8("学校乙丙"), "School C"};
    for (std::size_t i = 0; i < 40001; ++i) {
      const std::size_t r = t.appendBlank();
      t.setNumber(r, 0, dbf::Decimal::fromInt(static_cast<long>(i)));
      t.setText(r, 2, names[i % 3]);
      // Every seventh row holds a word instead of a figure, so the column mixes text and number
      // cells.
      t.setText(r, 4, i % 7 ? std::to_string(i % 500) : text::fromUtf8("有"));
    }
    t.save();
  }
  const fs::path one = out / "one", all = out / "all";
  fs::create_directories(one);
  fs::create_directories(all);
  // The last argument is the number of workers, 1 here and 4 below.
  ASSERT_EQ(exportListing(
                inst, one, host, [](const std::string&) {}, "sndzzz", "中职与上年数据对照", 1),
            ExportOutcome::Written);
  ASSERT_EQ(exportListing(
                inst, all, host, [](const std::string&) {}, "sndzzz", "中职与上年数据对照", 4),
            ExportOutcome::Written);
  for (const char* suffix : {"", "1", "2"}) {
    SCOPED_TRACE(suffix);
    const std::string name = std::string("中职与上年数据对照") + suffix + ".xlsx";
    const velm::test::CommandOutput r = velm::test::runCommand(
        "python3 -c \"import zipfile,sys\n"
        "a,b=[zipfile.ZipFile(p) for p in sys.argv[1:]]\n"
        "na=[n for n in a.namelist() if n!='docProps/core.xml']\n"
        "print(na==[n for n in b.namelist() if n!='docProps/core.xml'] and "
        "all(a.read(n)==b.read(n) for n in na))\" '" +
        (one / name).string() + "' '" + (all / name).string() + "'");
    EXPECT_EQ(r.out, "True\n") << r.out;
  }
  // 40001 - 2 * 16000 = 8001 rows, and the field names.
  EXPECT_EQ(rowsOf(all / "中职与上年数据对照2.xlsx"), 8002);
  // An empty directory would let the loop below pass without checking anything.
  EXPECT_TRUE(fs::directory_iterator(all) != fs::directory_iterator());
  for (const auto& entry : fs::directory_iterator(all))
    EXPECT_EQ(entry.path().extension(), ".xlsx") << entry.path();
}

// A slice that fails stops the export there, whichever worker met it: the files before it are in
// place, none after it, nothing is left beside them, and the error names the file (never the one
// written beside it).
TEST_F(ListingExport, AFailedSliceKeepsTheFilesBeforeItAndNoneAfter) {
  struct Case {
    velm::test::Op op;
    int n;
  };
  // Rename 5: the second file put in place (renames 1-3 finish the three workbooks beside).
  for (const Case c : {Case{velm::test::Op::Create, 2}, Case{velm::test::Op::Rename, 5}}) {
    SCOPED_TRACE(velm::test::opName(c.op));
    fs::remove_all(out);
    fs::create_directories(out);
    // Written through `inst`, so the table's own file operations do not count towards the armed
    // fault.
    listing(32001);
    velm::test::FaultIo io;
    io.arm(c.op, c.n, false);
    const model::Installation faulty(inst.root(), io);
    std::string message;
    try {
      exportListing(
          faulty, out, host, [](const std::string&) {}, "sndzzz", "中职与上年数据对照", 4);
    } catch (const Error& e) {
      message = e.what();
    }
    ASSERT_NE(message.find(" 写入失败："), std::string::npos) << message;
    EXPECT_EQ(message.find(".new"), std::string::npos) << message;
    // 3 stands for no file named. The blank searched for after the name makes it the end of the
    // path in the message.
    std::size_t failed = 3;
    for (std::size_t k = 0; k < 3; ++k)
      if (message.find(named(k ? std::to_string(k) : "").filename().string() + " ") !=
          std::string::npos)
        failed = k;
    ASSERT_LT(failed, 3u) << message;
    // With several workers the second create may belong to any slice, so the failed one is read
    // from the message; the renames into place run in file order.
    if (c.op == velm::test::Op::Rename) {
      EXPECT_EQ(failed, 1u);
    }
    // With failed = 1 the unnumbered file exists, and 1 and 2 do not.
    for (std::size_t k = 0; k < 3; ++k)
      EXPECT_EQ(fs::exists(named(k ? std::to_string(k) : "")), k < failed) << k;
    for (const auto& entry : fs::directory_iterator(out))
      EXPECT_EQ(entry.path().extension(), ".xlsx") << entry.path();
  }
}

}  // namespace
}  // namespace velm::history::test
