/*
 * Loads Excel workbooks into the base tables and checks the result, the report lines and the
 * tables on disk. A test puts one workbook per table, named after it, into the input folder and
 * runs importBaseTables. A faulty workbook is refused as a whole, while a school already held is
 * skipped on its own and the rest of its workbook loads. A missing or locked target refuses the
 * entire run. Further tests compare one worker with eight, and let file calls fail during the
 * commit.
 */
#include "core/spreadsheet/base_import.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/base/text.h"
#include "core/model/report.h"
#include "core/spreadsheet/plain_export.h"
#include "core/spreadsheet/sheet_test_support.h"
#include "core/spreadsheet/xlsx_writer.h"
#include "core/transcribe/fault_rounds.h"

namespace velm::spreadsheet {
namespace {

using exchange::test::column;
using exchange::test::Row;
using exchange::test::ScriptHost;

struct BaseImportTest : test::InstalledTest {
  // Workbooks are read from the base fixture's out folder, so what a test writes there is what the
  // import finds.
  fs::path in = out;

  void SetUp() override {
    // The base class prepares the installation first; the flag below is written into it.
    test::InstalledTest::SetUp();
    model::writeFlags(inst, "flag1", {{"level1", "1"}});
  }
  ImportResult run(std::vector<std::string> tables = {}) {
    model::RunContext ctx(inst);
    ImportResult r = importBaseTables(ctx, baseImport("recxlsqb"), in, tables);
    // The report has to be saved before report() can read its lines back from the installation.
    ctx.saveReport();
    return r;
  }
  std::vector<std::string> report() {
    // This local list hides the fixture's folder of the same name.
    std::vector<std::string> out;
    for (const std::string& l : model::readReport(inst)) out.push_back(text::toUtf8(l));
    return out;
  }
  // A workbook of a table: row 1 every field name (upper case when asked, or one name twice),
  // then the given cells by field ("#" marks a number).
  void book(const std::string& name, const char* table,
            const std::vector<std::map<std::string, std::string>>& rows, bool upper = false,
            bool twice = false) {
    // The names follow the structure's order, so sheet column c belongs to field c of the table.
    std::vector<std::string> names;
    for (const dbf::Field& f : model::tableDecl(table).structure.fields()) {
      std::string n = f.name;
      if (upper)
        for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      names.push_back(n);
    }
    // The repeated name becomes an extra last column, after all the fields.
    if (twice) names.push_back(names.front());
    PlainWorkbook w(in / name, names);
    for (const auto& r : rows) {
      w.nextRow();
      for (std::size_t c = 0; c < names.size(); ++c) {
        // twice counts as 1 here, so the divisor is the number of fields: with 16 fields and a
        // repeated name, column 16 maps back to field 0. Cells are looked up by the table's own
        // field name, also when the headings are in upper case.
        auto it = r.find(model::tableDecl(table)
                             .structure.field(static_cast<int>(c % (names.size() - twice)))
                             .name);
        // The repeated column stays empty; its heading alone must be enough for the refusal.
        if (it == r.end() || (twice && c == names.size() - 1)) continue;
        // "#5" is written as the number 5, "5" as text, so a test can offer a code in either cell
        // type.
        if (it->second.rfind("#", 0) == 0)
          w.number(static_cast<std::uint16_t>(c), std::stod(it->second.substr(1)));
        else
          w.text(static_cast<std::uint16_t>(c), it->second);
      }
    }
    w.close();
  }
};

// What the plain export writes at a level loads back into an empty installation.
TEST_F(BaseImportTest, APlainExportLoadsBack) {
  rows("zjj21", {{{"xxdm", "1101010001"},
                  {"zydmname2", text::fromUtf8("数控")},
                  {"zydm", "051400"},
                  {"x1", "7"}},
                 {{"xxdm", "1101010002"}, {"zydm", "090100"}}});
  // The memo holds a line break, which must survive the way through the sheet.
  rows("zjj91", {{{"xxdm", "1101010001"}, {"x1", "3"}, {"x10", text::fromUtf8("沿革\n第二行")}}});
  const PlainExport& e = plainExport("excelallj");
  openPlainExport(inst, e);
  ScriptHost host;
  runPlainExport(inst, e, in, host);
  // Into an empty installation.
  velm::test::TempDir other;
  model::Installation inst2(other / "root");
  velm::test::installFresh(inst2);
  // The same level as in the fixture's SetUp, under which the workbooks were exported.
  model::writeFlags(inst2, "flag1", {{"level1", "1"}});
  model::RunContext ctx(inst2);
  ImportResult r = importBaseTables(ctx, baseImport("recxlsqb"), in);
  EXPECT_EQ(r.failed, std::vector<std::string>{});
  dbf::Table t = model::openTable(inst2, "zjj21");
  // The leading zero of 051400 shows that the code did not turn into a number on the way.
  EXPECT_EQ(column(t, "zydm"), (std::vector<std::string>{"051400", "090100"}));
  // The second record was stored without a value for x1 and comes back as 0.
  EXPECT_EQ(column(t, "x1"), (std::vector<std::string>{"7", "0"}));
  dbf::Table m = model::openTable(inst2, "zjj91");
  EXPECT_EQ(text::toUtf8(m.memo(0, m.field("x10"))), "沿革\n第二行");
}

TEST_F(BaseImportTest, RefusalsAndDuplicatesWithTheirLines) {
  // This school is held before the import, so its row in the zjj22 workbook is the one duplicate.
  rows("zjj22", {{{"xxdm", "1101010001"}, {"bh", "01"}}});
  const std::string f = in.string() + "/";
  // zjj21: text in a number field; zjj22: a school held already is skipped, another loads;
  // zjj24: a field named twice; zjj25: a number that does not fit; zjj26: codes as numbers;
  // zjj31: no workbook.
  book("zjj21.xlsx", "zjj21", {{{"xxdm", "1101010009"}, {"x1", "多"}}});
  // File name and headings are in upper case and must still be matched to the table.
  book("ZJJ22.XLSX", "zjj22",
       {{{"xxdm", "1101010001"}, {"bh", "01"}, {"x1", "#5"}},
        {{"xxdm", "1101010002"}, {"bh", "#1"}, {"x1", "#6"}}},
       true);
  book("zjj24.xlsx", "zjj24", {{{"xxdm", "1101010009"}}}, false, true);
  // Eleven digits do not fit the field's width of ten, so the workbook is refused, not the number
  // shortened.
  book("zjj25.xlsx", "zjj25", {{{"xxdm", "1101010009"}, {"x1", "#12345678901"}}});
  // All three values are number cells: the code 2 has to become "02", and 2.6 has to be rounded.
  book("zjj26.xlsx", "zjj26", {{{"xxdm", "#1101010007"}, {"bh", "#2"}, {"x1", "#2.6"}}});
  ImportResult r = run({"zjj21", "zjj22", "zjj24", "zjj25", "zjj26", "zjj31"});
  // zjj22 counts as loaded although one of its two schools was skipped.
  EXPECT_EQ(r.loaded, (std::vector<std::string>{"zjj22", "zjj26"}));
  EXPECT_EQ(r.duplicates, 1u);
  // Row numbers include the heading row, so the first record is row 2. Column Q is the
  // seventeenth, the repeated xxdm that book() put after the table's sixteen fields. A duplicate
  // gets a line without a reason, a refusal gets one with its cell.
  EXPECT_EQ(report(), (std::vector<std::string>{
                          "??[" + f + "zjj21.xlsx] 与本机的该表结构不匹配  无法装入??",
                          "    原因：第2行M列(x1)：不是数值",
                          "??[" + f + "ZJJ22.XLSX] 学校(1101010001)已存在  未装入??",
                          "??[" + f + "zjj24.xlsx] 与本机的该表结构不匹配  无法装入??",
                          "    原因：第1行Q列：xxdm",
                          "??[" + f + "zjj25.xlsx] 与本机的该表结构不匹配  无法装入??",
                          "    原因：第2行K列(x1)：数值 12345678901 超出字段 x1 的宽度 (10,0)",
                          "",
                          "??[" + f + "zjj31.xlsx] 不存在  无法装入??",
                          "请先将此EXCEL表拷入[" + f + "]目录中 再做装入",
                      }));
  dbf::Table t22 = model::openTable(inst, "zjj22");
  // The held record keeps its place and the loaded one is appended after it.
  EXPECT_EQ(column(t22, "xxdm"), (std::vector<std::string>{"1101010001", "1101010002"}));
  EXPECT_EQ(column(t22, "bh"), (std::vector<std::string>{"01", "01"}));
  dbf::Table t26 = model::openTable(inst, "zjj26");
  EXPECT_EQ(column(t26, "bh"), (std::vector<std::string>{"02"}));
  EXPECT_EQ(column(t26, "x1"), (std::vector<std::string>{"3"}));
  // The bad cell refused the whole workbook, so its school was not added either.
  EXPECT_EQ(model::openTable(inst, "zjj21").liveCount(), 0u);
}

// A workbook that would make its table larger than the size limit stops at the row that
// reaches it and keeps its table unchanged; an empty workbook says why nothing loaded.
TEST_F(BaseImportTest, AWorkbookPastTheSizeLimitOrWithoutFieldNamesIsRefusedWithItsLine) {
  const std::string f = in.string() + "/";
  std::vector<std::map<std::string, std::string>> schools;
  // The codes run from 1101010000 to 1101011999 without a repeat, so no row is skipped as a
  // duplicate before the limit is reached.
  for (int i = 0; i < 2000; ++i) schools.push_back({{"xxdm", std::to_string(1101010000 + i)}});
  book("zjj21.xlsx", "zjj21", schools);
  { PlainWorkbook(in / "zjj22.xlsx", {}).close(); }
  // This table stays open in the default mode while the import runs and does not stop it, unlike
  // the exclusive hold in ATargetInUseLoadsNothingAndSaysWhy.
  const dbf::Table t = model::openTable(inst, "zjj21");
  ImportOptions options;  // room for 1,500 records
  // The present file size plus 1500 records. Rows 2 to 1501 fill that room, so row 1502, the
  // 1501st record, is the first that does not fit. The cast keeps the product in 64 bits.
  options.tableLimit =
      t.fileBytes() + 1500 * static_cast<std::uint64_t>(t.structure().recordLength());
  model::RunContext ctx(inst);
  ImportResult r = importBaseTables(ctx, baseImport("recxlsqb"), in, {"zjj21", "zjj22"}, options);
  ctx.saveReport();
  EXPECT_EQ(r.failed, (std::vector<std::string>{"zjj21", "zjj22"}));
  EXPECT_EQ(report(), (std::vector<std::string>{
                          "??[" + f + "zjj21.xlsx] 超出该表的大小上限  无法装入??",
                          "    原因：第1502行起该表将大于 2 GB，超出 dBASE 表的大小上限",
                          "??[" + f + "zjj22.xlsx] 与本机的该表结构不匹配  无法装入??",
                          "    原因：工作簿中没有字段名行",
                      }));
  // The 1500 records that would have fitted are not kept.
  EXPECT_EQ(model::openTable(inst, "zjj21").liveCount(), 0u);
}

TEST_F(BaseImportTest, AMissingTargetLoadsNothing) {
  book("zjj21.xlsx", "zjj21", {{{"xxdm", "1101010009"}}});
  // zjj22 has no workbook here; its missing table alone keeps the sound zjj21 workbook from
  // loading.
  fs::remove(model::tableFile(inst, "zjj22"));
  ImportResult r = run({"zjj21", "zjj22"});
  // refused concerns the whole run, whereas failed lists single tables.
  EXPECT_TRUE(r.refused);
  EXPECT_EQ(report(),
            (std::vector<std::string>{"", "\\Velmarcorine\\data\\zjj22.dbf  不存在  无法装入",
                                      "本次未装入任何表。"}));
  EXPECT_EQ(model::openTable(inst, "zjj21").liveCount(), 0u);
}

TEST_F(BaseImportTest, ATargetInUseLoadsNothingAndSaysWhy) {
  book("zjj21.xlsx", "zjj21", {{{"xxdm", "1101010009"}}});
  // held lives to the end of the test, so the table is in exclusive use during the whole import.
  dbf::Table held = model::openTable(inst, "zjj22", dbf::OpenMode::Exclusive);
  ImportResult r = run({"zjj21", "zjj22"});
  EXPECT_TRUE(r.refused);
  const std::vector<std::string> lines = report();
  ASSERT_EQ(lines.size(), 3u);
  // The line is checked by its beginning and its end; the reason in between is free, except that
  // it must not claim the table is absent.
  EXPECT_EQ(lines[1].rfind("\\Velmarcorine\\data\\zjj22.dbf", 0), 0u) << lines[1];
  EXPECT_EQ(lines[1].find("不存在"), std::string::npos) << "the table is there: " << lines[1];
  EXPECT_EQ(lines[1].substr(lines[1].size() - std::string("  无法装入").size()), "  无法装入");
  EXPECT_EQ(lines[2], "本次未装入任何表。");
  EXPECT_EQ(model::openTable(inst, "zjj21").liveCount(), 0u);
}

// The workbooks read side by side load as when read one after another: the same report lines in
// the same order, the same records, with refusals, duplicates and a missing workbook among them.
TEST_F(BaseImportTest, OneWorkerAndAllLoadTheSame) {
  rows("zjj22", {{{"xxdm", "1101010001"}, {"bh", "01"}}});
  // The two workbooks with 300 rows stand among very short ones, so with several workers they can
  // finish in another order than the list's.
  std::vector<std::map<std::string, std::string>> many;
  for (int i = 0; i < 300; ++i)
    many.push_back({{"xxdm", std::to_string(1101010100 + i)}, {"x1", "#" + std::to_string(i)}});
  book("zjj21.xlsx", "zjj21", many);
  book("zjj22.xlsx", "zjj22",
       {{{"xxdm", "1101010001"}, {"bh", "01"}}, {{"xxdm", "1101010002"}, {"bh", "#1"}}});
  book("zjj24.xlsx", "zjj24", {{{"xxdm", "1101010009"}}}, false, true);
  book("zjj25.xlsx", "zjj25", {{{"xxdm", "1101010009"}, {"x1", "#12345678901"}}});
  book("zjj26.xlsx", "zjj26", many);
  book("zjj32.xlsx", "zjj32", {{{"xxdm", "1101010009"}, {"x1", "多"}}});
  const std::vector<std::string> tables = {"zjj21", "zjj22", "zjj24", "zjj25",
                                           "zjj26", "zjj32", "zjj31"};
  velm::test::TempDir other;
  // The copy is taken before either import, after the held school was stored, so both runs start
  // from the same tables.
  fs::copy(inst.root(), other / "root", fs::copy_options::recursive);
  const model::Installation inst2(other / "root");
  auto load = [&](const model::Installation& i, int workers) {
    model::RunContext ctx(i);
    ImportOptions options;
    options.workers = workers;
    return importBaseTables(ctx, baseImport("recxlsqb"), in, tables, options);
  };
  // The same workbooks go into both installations; only the number of workers differs.
  const ImportResult one = load(inst, 1), all = load(inst2, 8);
  EXPECT_EQ(all.lines, one.lines);
  EXPECT_EQ(all.loaded, one.loaded);
  EXPECT_EQ(all.failed, one.failed);
  // A table without a workbook is listed as missing.
  EXPECT_EQ(all.missing, std::vector<std::string>{"zjj31"});
  EXPECT_EQ(all.duplicates, 1u);
  EXPECT_EQ(one.loaded, (std::vector<std::string>{"zjj21", "zjj22", "zjj26"}));
  // The refused tables and the one without a workbook are compared too; they must be equally
  // untouched in both installations.
  for (const std::string& t : tables)
    EXPECT_EQ(transcribe::testing::records(inst2, t), transcribe::testing::records(inst, t)) << t;
}

// A file call of the import's commit that fails leaves every table as it was or every table
// loaded, never some of each.
TEST_F(BaseImportTest, AFailedWriteLoadsAllOrNone) {
  velm::test::FaultIo io;
  // It uses the same root as inst, but its file calls go through io, which can make them fail.
  const model::Installation faulty(inst.root(), io);
  const std::vector<std::string> tables = {"zjj21", "zjj22", "zjj26"};
  transcribe::testing::expectAllOldOrAllNew(
      faulty, io, tables,
      [&](const model::Installation& i) {
        // A new context for each call, so an attempt that failed leaves nothing behind in memory
        // for the next.
        model::RunContext ctx(i);
        ImportOptions options;
        // The run writes no report, as the comparison concerns only the three listed tables.
        options.toReport = false;
        importBaseTables(ctx, baseImport("recxlsqb"), in, tables, options);
      },
      [&] {
        // All three workbooks hold rows that can load, so a table left as it was points to the
        // failed call and not to a refusal.
        book("zjj21.xlsx", "zjj21",
             {{{"xxdm", "1101010001"}, {"x1", "#4"}}, {{"xxdm", "1101010002"}}});
        book("zjj22.xlsx", "zjj22", {{{"xxdm", "1101010001"}, {"bh", "01"}}});
        book("zjj26.xlsx", "zjj26", {{{"xxdm", "1101010003"}, {"bh", "#2"}}});
      },
      "");
}

}  // namespace
}  // namespace velm::spreadsheet
