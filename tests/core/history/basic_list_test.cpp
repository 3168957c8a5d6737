/*
 * Checks the school list built into jbqk from the data tables, and the template and workbook made
 * for it. SetUp adds five schools chosen to land in different groups; run() writes the grouping
 * flag, builds the list and returns the report. The results are read back from the table by list()
 * or from the workbook by cellsOf(). The export cases call run() first, because the workbook is
 * filled from the list that it leaves.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "core/history/basic_list.h"
#include "core/history/basic_list_export.h"
#include "core/history/basic_list_template.h"
#include "core/history/history_fixture.h"
#include "core/model/flags.h"
#include "core/spreadsheet/workbook_reader.h"

namespace velm::history::test {
namespace {

const std::string k1 = "1101010001", k2 = "1101010002", k3 = "1101010003", k4 = "1101010004",
                  k5 = "1101010005";

class BasicList : public HistoryTest {
 protected:
  // 1 of the ministry Ostrel (360) with students, 2 of another ministry, 3 of a local education
  // office with staff, 4 private of type 79 with a building, 5 of no class and no type.
  void SetUp() override {
    HistoryTest::SetUp();
    add("data", "zjj11",
        {{{"xxdm", k1}, {"xxmc", "学校甲"}, {"xxdz", "北京路1号"}, {"xxxz", "张三"}}});
    // Two rows of one school, whose x8 values add up in the list's x9: 5 + 1 = 6.
    add("data", "zjj231",
        {row(k1, "学校甲", "74", "360", "01", {{"x8", "5"}, {"x3", "6"}, {"x16", "7"}}),
         row(k1, "学校甲", "74", "360", "03", {{"x8", "1"}, {"x3", "1"}, {"x16", "1"}})});
    // s20 is copied while bh is still there, so it has to be erased from both. The two rows then
    // differ only in zydm and x11.
    Fields s10 = row(k1, "学校甲", "74", "360", "", {{"zydm", "10"}, {"x11", "3"}}), s20 = s10;
    s10.erase("bh"), s20.erase("bh");
    s20["zydm"] = "20", s20["x11"] = "4";
    add("data", "zjj21", {s10, s20});
    add("data", "zjj25", {row(k2, "学校乙", "71", "211", "01")});
    add("data", "zjj31",
        {row(k3, "学校丙", "74", "911", "01", {{"x1", "30"}, {"x2", "20"}, {"x3", "10"}})});
    add("data", "zjj42", {row(k4, "学校丁", "79", "999", "01", {{"x1", "100.5"}})});
    add("data", "zjj411", {row(k5, "学校戊", "", "805", "01", {{"x1", "50"}, {"x4", "60"}})});
  }

  // The list's rows as "xxmc|xxdm|xxjbz|bxlx|xs|zy|x9|x12|x25|x43|x3|x6", texts trimmed.
  Lines list() {
    Lines out;
    dbf::Table t = model::openTable(inst, "jbqk");
    t.forEachLive([&](std::size_t r) {
      std::string l;
      // Both ends are trimmed, so the indent of the captions is not seen here; the workbook case
      // checks it.
      for (const char* f :
           {"xxmc", "xxdm", "xxjbz", "bxlx", "xs", "zy", "x9", "x12", "x25", "x43", "x3", "x6"})
        l += (l.empty() ? "" : "|") +
             text::toUtf8(text::trimRight(text::trimLeft(t.raw(r, t.field(f)))));
      out.push_back(l);
    });
    return out;
  }

  // Sets level3 of flag1 before the build: "1" groups by sponsor, "2" by school type. The returned
  // lines are those of this run alone.
  Lines run(const std::string& grouping) {
    model::writeFlags(inst, "flag1", {{"level3", grouping}});
    model::RunContext ctx(inst);
    buildBasicList(ctx);
    ctx.saveReport();
    return report();
  }
};

const std::string kTitle = std::string(30, ' ') + "《中职学校基本情况表一览表》生成报告";

// Type 79 is not counted as a school, so xs is 4 for five units, while its 100.50 is still in the
// total. Subgroups without schools are left out and the others keep their number, which is why
// 地方所属 starts at 2. The first school's sponsor code 360 is listed as 002, that of its subgroup.
TEST_F(BasicList, BySponsorClass) {
  EXPECT_EQ(run("1"), Lines{kTitle});
  EXPECT_EQ(list(), (Lines{
                        "总   计|00000|000|00|4|2|6|7|30|100.50||",
                        "一、中央部委所属|00000|001|00|2|2|6|7|0|0.00||",
                        "1、Ostrel|00000|002|00|1|1|6|7|0|0.00||",
                        "学校甲|" + k1 + "|002|74|1|1|6|7|0|0.00|北京路1号|张三",
                        "2、其他部委|00000|003|00|1|1|0|0|0|0.00||",
                        "学校乙|" + k2 + "|211|71|1|1|0|0|0|0.00||",
                        "二、地方所属|00000|800|00|1|0|0|0|30|0.00||",
                        "2、地方教育部门|00000|911|00|1|0|0|0|30|0.00||",
                        "学校丙|" + k3 + "|911|74|1|0|0|0|30|0.00||",
                        "三、民    办|00000|999|00|0|0|0|0|0|100.50||",
                        "学校丁|" + k4 + "|999|79|0|0|0|0|0|100.50||",
                        "四、其他|00000||00|1|0|0|0|0|0.00||",
                        "学校戊|" + k5 + "|805||1|0|0|0|0|0.00||",
                    }));
}

// Only types that occur get a group row, and the blank type comes last. Unlike the grouping by
// sponsor, the first school keeps its own code 360 here.
TEST_F(BasicList, BySchoolType) {
  run("2");
  EXPECT_EQ(list(), (Lines{
                        "总   计|00000|000|00|4|2|6|7|30|100.50||",
                        "中等技术学校|00000||71|1|1|0|0|0|0.00||",
                        "学校乙|" + k2 + "|211|71|1|1|0|0|0|0.00||",
                        "职业高中学校|00000||74|2|1|6|7|30|0.00||",
                        "学校甲|" + k1 + "|360|74|1|1|6|7|0|0.00|北京路1号|张三",
                        "学校丙|" + k3 + "|911|74|1|0|0|0|30|0.00||",
                        "其他机构|00000||79|0|0|0|0|0|100.50||",
                        "学校丁|" + k4 + "|999|79|0|0|0|0|0|100.50||",
                        "其他类型|00000|||1|0|0|0|0|0.00||",
                        "学校戊|" + k5 + "|805||1|0|0|0|0|0.00||",
                    }));
}

TEST_F(BasicList, ADamagedGroupingOrAnOverflowingSumLeavesTheListAsItWas) {
  run("1");
  // The list of a good run, which both refused runs below must leave in place.
  const Lines before = list();
  EXPECT_EQ(run("3"), (Lines{kTitle, "请先选择按何种方式分类！"}));
  EXPECT_EQ(list(), before);
  // A received zjj231 with a wider column: its sum no longer fits x9.
  std::vector<dbf::FieldDecl> wide = model::tableDecl("zjj231").structure.decls();
  for (dbf::FieldDecl& f : wide)
    if (f.name == "x8") f.width = 20;
  // The width belongs to the table's structure, so the table is made anew before the rows with the
  // long number can go in.
  dbf::Table::create(file("data", "zjj231"), dbf::Structure(wide));
  // Adding 1 to a number made only of nines carries into one more digit.
  add("data", "zjj231",
      {row(k1, "学校甲", "74", "360", "01", {{"x8", "99999999999999"}}),
       row(k3, "学校丙", "74", "911", "01", {{"x8", "1"}})});
  EXPECT_EQ(run("1"), (Lines{kTitle, "jbqk->列[x9]==>合计值超出字段宽度，jbqk表未生成!."}));
  EXPECT_EQ(list(), before);
}

// A missing source table empties the list, where a bad grouping or an overflow keeps the old one.
// The first run makes sure there is something to empty.
TEST_F(BasicList, AMissingTableEmptiesTheList) {
  run("1");
  fs::remove(file("data", "zjj231"));
  EXPECT_EQ(run("1"), (Lines{kTitle, "\\Velmarcorine\\DATA\\zjj231.DBF 不存在  无法检测"}));
  EXPECT_TRUE(list().empty());
}

// The cells of a workbook's first sheet as "<row>:<col>=<text>" (numbers marked "#"), by our
// reader.
std::map<std::string, std::string> cellsOf(const fs::path& book) {
  // Rows count from 1 as in a spreadsheet, columns from 0: "5:11" is cell L5 and "7:45" is AT7.
  // Empty cells get no entry, so count() of 0 means an empty cell, and at() throws where a text
  // was expected.
  std::map<std::string, std::string> out;
  auto reader = spreadsheet::openWorkbook(book);
  reader->openSheet(0);
  spreadsheet::Row row;
  while (reader->nextRow(row))
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
      const spreadsheet::Cell& cell = row.cells[c];
      if (cell.kind == spreadsheet::Cell::Kind::Empty) continue;
      out[std::to_string(row.index + 1) + ":" + std::to_string(c)] =
          (cell.kind == spreadsheet::Cell::Kind::Number ? "#" : "") + cell.text;
    }
  return out;
}

// The template is designed from the list's form: written when missing, renewed while it carries
// our mark, an office's own left alone.
TEST_F(BasicList, TheTemplateIsOursUntilAnOfficeMakesItsOwn) {
  const fs::path templ = basicListTemplate(inst);
  ASSERT_TRUE(fs::exists(templ)) << "the installer writes it";
  // The result tells whether the file was written: false while the installer's copy is in place,
  // true once it has been removed.
  EXPECT_FALSE(installBasicListTemplate(inst));
  fs::remove(templ);
  EXPECT_TRUE(installBasicListTemplate(inst));
  const std::map<std::string, std::string> cells = cellsOf(templ);
  EXPECT_EQ(cells.at("1:0"), "中职学校基本情况一览表");
  EXPECT_EQ(cells.at("6:0"), "学校名称");
  EXPECT_EQ(cells.at("6:7"), "校长");
  EXPECT_EQ(cells.at("5:11"), "调整后中等职业学校");
  EXPECT_EQ(cells.at("6:45"), "学校产权建筑面积（平方米）");
  // The headings end in row 6, so the list begins right below them.
  EXPECT_EQ(basicListStartRow(), 7);
  // An office's own workbook in its place stays.
  std::ofstream(templ, std::ios::binary | std::ios::trunc) << "own";
  EXPECT_FALSE(installBasicListTemplate(inst));
  EXPECT_EQ(dbf::systemIo().readAll(templ), "own");
}

TEST_F(BasicList, TheWorkbookHoldsTheHeadingsAndTheListFromRow7) {
  run("1");
  ScriptedHost host;
  const fs::path book = exportBasicList(inst, host);
  EXPECT_EQ(book, inst.resolve("xls") / "中职学校基本情况一览表.xlsx");
  EXPECT_TRUE(host.trashed.empty());
  const std::map<std::string, std::string> cells = cellsOf(book);
  EXPECT_EQ(cells.at("1:0"), "中职学校基本情况一览表");
  EXPECT_EQ(cells.at("5:27"), "教职工");
  EXPECT_EQ(cells.at("6:7"), "校长");
  // The total first, numbers as numbers in every figure column up to AT; the school's texts
  // as text cells, its code keeping its digits.
  EXPECT_EQ(cells.at("7:0"), "  总   计");
  EXPECT_EQ(cells.at("7:1"), "#4");
  EXPECT_EQ(cells.at("7:45"), "#100.5");
  // The table holds 00000 as the code of a group row, but the workbook leaves that cell empty.
  EXPECT_EQ(cells.count("7:3"), 0u) << "a group row has no code";
  // The school is the fourth row of the list, and 7 + 3 = 10.
  EXPECT_EQ(cells.at("10:0"), "学校甲");
  EXPECT_EQ(cells.at("10:3"), k1);
  EXPECT_EQ(cells.at("10:4"), "北京路1号");
  EXPECT_EQ(cells.at("10:7"), "张三");
  EXPECT_EQ(cells.at("10:11"), "#6");
  EXPECT_EQ(cells.at("10:14"), "#7");
  EXPECT_EQ(cells.count("19:0"), 1u);
  // The 13 rows fill 7 to 19, so row 20 must be empty.
  EXPECT_EQ(cells.count("20:0"), 0u) << "13 rows from row 7";
  // The group captions are merged over their columns.
  const velm::test::CommandOutput merged = velm::test::runCommand(
      "python3 -c \"import zipfile,sys; "
      "s=zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml').decode(); "
      "print(all('<mergeCell ref=\\\"'+r+'\\\"' in s for r in ('L5:O5','AB5:AD5','AJ5:AN5')))\" '" +
      book.string() + "'");
  EXPECT_EQ(merged.out, "True\n");
  // The second export meets the first one's file at the same path. It is handed to the host's
  // trash and a new one takes its place.
  exportBasicList(inst, host);
  EXPECT_EQ(host.trashed, std::vector<fs::path>{book});
  EXPECT_TRUE(fs::exists(book));
}

// LibreOffice reads the workbook as we wrote it: the headings, the list from row 7, numbers
// as numbers and the codes as the texts they are.
TEST_F(BasicList, LibreOfficeReadsTheWorkbook) {
  run("1");
  ScriptedHost host;
  const fs::path book = exportBasicList(inst, host);
  const fs::path dir = inst.root() / "lo";
  fs::create_directories(dir);
  // The short name also sets the name of the converted file, b.csv.
  fs::copy_file(book, dir / "b.xlsx");
  // HOME points into the case's own folder, so that soffice keeps its profile there and not in the
  // user's. Its error output is joined in, to show in the message when no CSV appears.
  const velm::test::CommandOutput r = velm::test::runCommand(
      "cd '" + dir.string() + "' && HOME='" + dir.string() +
      "' soffice --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' b.xlsx 2>&1");
  ASSERT_TRUE(fs::exists(dir / "b.csv")) << r.out << " (apt-get install libreoffice-calc-nogui)";
  std::ifstream in(dir / "b.csv");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // 6 heading rows and 13 list rows. lines counts from 0, so lines[6] is row 7 and lines[9] is row
  // 10.
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines[0].rfind("中职学校基本情况一览表,", 0), 0u);
  EXPECT_EQ(lines[5].rfind(
                "学校名称,校数,其中：中央部委所属,学校代码,学校地址,邮政编码,联系电话,校长,", 0),
            0u);
  // The 2 stands in column 2, and nine commas on is column 11, where the total of 6 belongs. The
  // eight columns between are empty for a group row.
  EXPECT_EQ(lines[6].rfind("  总   计,4,2" + std::string(9, ',') + "6,", 0), 0u) << lines[6];
  EXPECT_EQ(lines[9].rfind("学校甲,1,1,1101010001,北京路1号,,,张三,", 0), 0u) << lines[9];
  EXPECT_NE(lines[6].find(",100.5"), std::string::npos) << lines[6];
}

TEST_F(BasicList, WithoutItsTemplateTheExportWritesNothing) {
  run("1");
  fs::remove(basicListTemplate(inst));
  ScriptedHost host;
  // The list has been built, so the missing template is the only thing that can stop the export.
  EXPECT_EQ(velm::test::messageOf([&] { exportBasicList(inst, host); }),
            "\\Velmarcorine\\help\\excel表头\\jbqk.xlsx 不存在。");
  EXPECT_FALSE(fs::exists(inst.resolve("xls") / "中职学校基本情况一览表.xlsx"));
}

}  // namespace
}  // namespace velm::history::test
