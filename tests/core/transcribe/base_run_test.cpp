/*
 * Runs the transcription and overlay programs on small base tables and checks result rows, report
 * lines and the bytes of the result table. gglzjjal builds one table, gglzjjalbdm also fills in
 * zero lines for listed schools, and gglzjjalAll runs the whole batch. An overlay keeps only the
 * subtotals, while a transcription puts the school lines under them. What a run does depends on
 * stored state, namely the user level, the grouping flag, the department table and the sources, so
 * tests set these first. Many tests generate a good result and then check that a refused run
 * leaves it byte for byte.
 */
#include "core/transcribe/base_run.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/aggregate/aggregate_fixture.h"
#include "core/dbf/ops.h"
#include "core/transcribe/base_tables.h"
#include "core/transcribe/row_copy.h"

namespace velm::transcribe {
namespace {

using aggregate::testing::AggregateTest;
using aggregate::testing::Fields;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

class BaseRunTest : public AggregateTest {
 public:
  // Sponsor 811 has two names so that the tests can show the first one is taken. The department's
  // name ends in a blank that must not reach the expected lines.
  void SetUp() override {
    AggregateTest::SetUp();
    clear("xxjbz");
    add("xxjbz", {{{"xxjbz", "811"}, {"xxjbzname", "教育部门"}},
                  {{"xxjbz", "811"}, {"xxjbzname", "第二个"}}});
    department("1101010000", "东城区 ");
    grouping("1");
  }
  // The flag chooses the groups: "1" puts all schools together, "2" separates them by bxlx and "3"
  // by xxjbz.
  void grouping(const std::string& g) { model::writeFlags(inst, "flag1", {{"djgllevel", g}}); }
  // The caption belongs to the source row; in a transcription the school lines show the school's
  // name in that place, and only subtotals use the caption.
  static Fields school(const std::string& xxdm, const std::string& name, const std::string& bxlx,
                       const std::string& xxjbz, const std::string& bh, const std::string& caption,
                       const std::string& x1) {
    Fields f = row(xxdm, bxlx, bh, {x1}, xxjbz);
    f["xxmc"] = name;
    f["bhname"] = caption;
    return f;
  }
  // Three schools in stored order 甲 (1101010002), 乙 (…01), 丙 (…03).
  void threeSchools() {
    // The stored order differs from the code order, and each school words its row 01 differently.
    // The subtotal's wording therefore tells which row it came from: ungrouped it is 合计 from 甲,
    // stored first, although 乙 is the first school line.
    add("zjj22", {school("1101010002", "甲校", "70", "911", "01", "合计", "1"),
                  school("1101010002", "甲校", "70", "911", "02", "男", "2"),
                  school("1101010001", "乙校", "74", "811", "01", "计", "10"),
                  school("1101010003", "丙校", "70", "811", "01", "总计", "100"),
                  school("1101010003", "丙校", "70", "811", "02", "男", "200")});
  }
  void run(const std::string& code, BaseMode mode) {
    model::RunContext ctx(inst);
    gglzjjal(ctx, code, mode);
  }
  // Every line of a result table: caption|x1|xxdm|xxmc (UTF-8, trailing blanks gone).
  Lines result(const std::string& table, const std::string& caption = "bhname") {
    // A subtotal's caption begins with a blank and a school line's does not, so the leading blank
    // in the expected lines matters and must not be trimmed.
    dbf::Table t = model::openTable(inst, table);
    Lines out;
    for (std::size_t r = 0; r < t.size(); ++r)
      out.push_back(velm::text::toUtf8(t.text(r, t.field(caption))) + "|" +
                    t.number(r, t.field("x1")).toString() + "|" +
                    std::string(t.text(r, t.field("xxdm"))) + "|" +
                    velm::text::toUtf8(t.text(r, t.field("xxmc"))));
    return out;
  }
};

// Every line of the result, whether subtotal or school, carries the area's code and name in xxdm
// and xxmc. A school can then be recognised only by its caption.
const std::string kArea = "|1101010000|东城区";

// Lines are ordered by group, then row code, then school code, with the subtotal ahead of its
// schools. Under "2" type 70 has 1 + 100 = 101 in row 01 and type 74 has 10; under "3" sponsor 811
// has 10 + 100 = 110. Sponsor 911 has subtotals for rows 01 and 02, hence its report line twice in
// either mode.
TEST_F(BaseRunTest, GroupsLabelsAndOrderOfEveryGroupingInBothModes) {
  threeSchools();
  struct Case {
    const char* grouping;
    BaseMode mode;
    Lines want;
    Lines report;
  } cases[] = {
      {"1",
       BaseMode::Transcription,
       {" 合计|111", "乙校|10", "甲校|1", "丙校|100", " 男|202", "甲校|2", "丙校|200"},
       {}},
      {"1", BaseMode::Overlay, {" 合计|111", " 男|202"}, {}},
      {"2",
       BaseMode::Transcription,
       {" 调整后中等职业学校:合计|101", "甲校|1", "丙校|100", " 调整后中等职业学校:男|202",
        "甲校|2", "丙校|200", " 职业高中学校:计|10", "乙校|10"},
       {}},
      {"2",
       BaseMode::Overlay,
       {" 调整后中等职业学校:合计|101", " 调整后中等职业学校:男|202", " 职业高中学校:计|10"},
       {}},
      // 811 named by its first row; 911 unknown: an empty name and a line per subtotal line.
      {"3",
       BaseMode::Transcription,
       {" 教育部门:计|110", "乙校|10", "丙校|100", " 教育部门:男|200", "丙校|200", " :合计|1",
        "甲校|1", " :男|2", "甲校|2"},
       {"错误的编码==》[911 ].", "错误的编码==》[911 ]."}},
      {"3",
       BaseMode::Overlay,
       {" 教育部门:计|110", " 教育部门:男|200", " :合计|1", " :男|2"},
       {"错误的编码==》[911 ].", "错误的编码==》[911 ]."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.grouping) +
                 (c.mode == BaseMode::Overlay ? " overlay" : " transcription"));
    grouping(c.grouping);
    run("zjj22", c.mode);
    Lines want;
    // The stamp is the same on every line, so the cases leave it out and it is added here.
    for (const std::string& l : c.want) want.push_back(l + kArea);
    EXPECT_EQ(result("glzjj22"), want);
    EXPECT_EQ(lines(), c.report);
    EXPECT_EQ(title(), std::string(45, ' ') + "glzjj22.dbf ->迭加、过 录 表 生 成 报 告");
  }
  // A subtotal keeps the other fields of its key's first stored row.
  grouping("3");
  // The first line is the subtotal of sponsor 811 for row 01. Its first stored row is 乙's, so bxlx
  // is 74, although 丙 in the same group has 70.
  run("zjj22", BaseMode::Overlay);
  EXPECT_EQ(text("glzjj22", 1, "bxlx"), "74");
  EXPECT_EQ(text("glzjj22", 1, "bh"), "01");
}

// Level 5 and a blank level are turned away, as are a blank grouping and one beyond 3. The overlay
// asked for here would differ from the stored transcription, so equal bytes prove that nothing was
// written.
TEST_F(BaseRunTest, GatesLeaveTheResultAsItWas) {
  threeSchools();
  run("zjj22", BaseMode::Transcription);
  const std::string before = bytes("glzjj22");
  struct Case {
    const char* level;
    const char* grouping;
    const char* line;
  } cases[] = {
      {"5", "1", "学校级用户无需使用该功能"},
      {"", "1", "学校级用户无需使用该功能"},
      {"4", "", "请先选择按何种代码过录(迭加)！"},
      {"4", "4", "请先选择按何种代码过录(迭加)！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.level) + "/" + c.grouping);
    level(c.level);
    grouping(c.grouping);
    run("zjj22", BaseMode::Overlay);
    EXPECT_EQ(lines(), Lines{c.line});
    EXPECT_EQ(bytes("glzjj22"), before);
  }
}

// What is needed depends on the grouping: the source always, bxlx only for "2" and xxjbz only for
// "3". The line names the folder of the missing file, data for sources and local for code tables.
TEST_F(BaseRunTest, MissingFilesAreNamedAndChangeNothing) {
  threeSchools();
  run("zjj22", BaseMode::Transcription);
  const std::string before = bytes("glzjj22");
  struct Case {
    const char* grouping;
    const char* removed;
    const char* line;
  } cases[] = {
      {"1", "zjj22", "\\Velmarcorine\\data\\zjj22.dbf 不存在，glzjj22.dbf 未生成!."},
      {"2", "bxlx", "\\Velmarcorine\\local\\bxlx.dbf 不存在，glzjj22.dbf 未生成!."},
      {"3", "xxjbz", "\\Velmarcorine\\local\\xxjbz.dbf 不存在，glzjj22.dbf 未生成!."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed);
    grouping(c.grouping);
    const fs::path p = model::tableFile(inst, c.removed), kept = p.string() + ".kept";
    fs::rename(p, kept);
    run("zjj22", BaseMode::Transcription);
    // The file goes back before anything is checked, since the next case needs it whatever this
    // one shows.
    fs::rename(kept, p);
    EXPECT_EQ(lines(), Lines{c.line});
    EXPECT_EQ(bytes("glzjj22"), before);
  }
  // A missing result table is created; one of another structure is rewritten as declared.
  grouping("1");
  fs::remove(model::tableFile(inst, "glzjj22"));
  run("zjj22", BaseMode::Overlay);
  EXPECT_EQ(lines(), Lines{});
  // Two lines are the subtotals of rows 01 and 02, all that an overlay without grouping has.
  EXPECT_EQ(result("glzjj22").size(), 2u);
  // Gives the result table the structure of a different base table, so the run cannot simply put
  // its rows into the file it finds.
  dbf::Table::create(model::tableFile(inst, "glzjj22"), model::tableDecl("zjj25").structure);
  run("zjj22", BaseMode::Overlay);
  EXPECT_EQ(model::openTable(inst, "glzjj22").structure(), model::tableDecl("glzjj22").structure);
  EXPECT_EQ(result("glzjj22").size(), 2u);
}

// A failed stamp does not stop the table: sums and school lines are written with xxdm and xxmc
// blank. A first row with a blank school code gives the same line as an empty source, yet its
// figures are still carried over. Level 1 takes the country's department and needs no rows.
TEST_F(BaseRunTest, TheAreaStampComesFromTheFirstStoredRow) {
  struct Case {
    const char* level;
    std::vector<Fields> rows;
    Lines want;
    Lines report;
  } cases[] = {
      {"4",
       {school("1101020001", "乙校", "70", "911", "01", "合计", "1")},
       {" 合计|1||", "乙校|1||"},
       {"请在行政辖区代码库中输入[县级 ]代码及相关信息方可生成正确表!."}},
      {"3",
       {school("1101020001", "乙校", "70", "911", "01", "合计", "1")},
       {" 合计|1||", "乙校|1||"},
       {"请在行政辖区代码库中输入[地级 ]代码及相关信息方可生成正确表!."}},
      {"4", {}, {}, {"\\Velmarcorine\\data\\zjj22.dbf 表中无数据，不能生成正确表!."}},
      {"4",
       {school("", "无码", "70", "911", "01", "合计", "1")},
       {" 合计|1||", "无码|1||"},
       {"\\Velmarcorine\\data\\zjj22.dbf 表中无数据，不能生成正确表!."}},
      {"1", {}, {}, {}},
      // The first stored row's area names every line, other schools' included.
      {"4",
       {school("1101010002", "甲校", "70", "911", "01", "合计", "1"),
        school("1101020001", "乙校", "70", "911", "01", "合计", "2")},
       {" 合计|3" + kArea, "甲校|1" + kArea, "乙校|2" + kArea},
       {}},
  };
  // Without the country's department the level 1 case would have no area to find; the other levels
  // do not use it.
  department("0000000000", "全国");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    clear("zjj22");
    add("zjj22", c.rows);
    level(c.level);
    run("zjj22", BaseMode::Transcription);
    EXPECT_EQ(result("glzjj22"), c.want);
    EXPECT_EQ(lines(), c.report);
  }
  // A missing department table reads as empty.
  fs::remove(model::tableFile(inst, "xxjdm"));
  // The last case left the level at 1, and the source still holds rows of 110101. The line is the
  // one for a department that is not found, not one about a missing file.
  level("4");
  run("zjj22", BaseMode::Transcription);
  EXPECT_EQ(lines(), Lines{"请在行政辖区代码库中输入[县级 ]代码及相关信息方可生成正确表!."});
}

// The row with zydm 01010100 is a single specialty, so its 3 is left out and the total is 5 + 7 =
// 12. A blank school code sorts ahead of all others but must still come after the subtotal.
TEST_F(BaseRunTest, SpecialtyRowsTakeNoPartAndTheSubtotalLeadsABlankSchoolCode) {
  add("zjj21", {zrow("1101010001", "70", "01", {"5"}), zrow("1101010001", "70", "01010100", {"3"}),
                zrow("", "70", "01", {"7"})});
  run("zjj21", BaseMode::Transcription);
  dbf::Table t = model::openTable(inst, "glzjj21");
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t.number(0, t.field("x1")).toString(), "12");
  EXPECT_EQ(t.number(1, t.field("x1")).toString(),
            "7");  // the blank school code, after its subtotal
  EXPECT_EQ(t.number(2, t.field("x1")).toString(), "5");
  // No line may carry the code of the skipped specialty row.
  for (std::size_t r = 0; r < t.size(); ++r) EXPECT_EQ(t.text(r, t.field("zydm")), "01");
}

TEST_F(BaseRunTest, TextInANumberCountsAsZeroWithOneLinePerCell) {
  threeSchools();
  // Adds a fourth school whose third value column holds text. Its row still takes part, so the
  // seven lines of the three schools become eight.
  badCell("zjj22", "1101010004", "01", 3);
  run("zjj22", BaseMode::Transcription);
  EXPECT_EQ(lines(), Lines{"zjj22->学校(1101010004)->编号(01)->列[3]==>非数值,按0汇总"});
  EXPECT_EQ(result("glzjj22").size(), 8u);
}

// At level 5 each of the 17 tables meets the same gate and reports for itself, so the batch is not
// cut short by the first refusal. At level 1 the tables without rows add no line, which keeps the
// second report empty.
TEST_F(BaseRunTest, TheBatchRunsEveryTableBehindItsTitle) {
  threeSchools();
  level("5");
  {
    model::RunContext ctx(inst);
    gglzjjalAll(ctx, BaseMode::Overlay);
  }
  EXPECT_EQ(title(), std::string(45, ' ') + "[基表迭加表生成报告]");
  EXPECT_EQ(lines(), Lines(17, "学校级用户无需使用该功能"));
  level("1");
  department("0000000000", "全国");
  {
    model::RunContext ctx(inst);
    gglzjjalAll(ctx, BaseMode::Transcription);
  }
  EXPECT_EQ(title(), std::string(45, ' ') + "[基表过录表生成报告]");
  EXPECT_EQ(lines(), Lines{});
  EXPECT_EQ(result("glzjj22").size(), 7u);
  EXPECT_EQ(result("glzjj42").size(), 0u);
}

// Four different faults are spread over the batch, two bad cells, a missing source and a damaged
// one, so that a wrong order of lines would show.
TEST_F(BaseRunTest, ABatchReportsItsTablesInBatchOrder) {
  // The tables run side by side; their lines and results come out as when run one by one.
  threeSchools();
  badCell("zjj22", "1101010004", "01", 3);
  badCell("zjj42", "1101010004", "01", 1);
  fs::remove(model::tableFile(inst, "zjj31"));
  add("zjj35", {school("1101010001", "乙校", "74", "811", "01", "计", "10")});
  {
    const fs::path p = model::tableFile(inst, "zjj35");
    // A dBASE header takes 32 bytes, then 32 for each field and one closing byte. The next byte is
    // the deletion flag of the first record, where only a blank or an asterisk is valid.
    const std::size_t header =
        33 + 32 * static_cast<std::size_t>(model::tableDecl("zjj35").structure.fieldCount());
    std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(header));
    f.put('x');  // a damaged deletion flag
  }
  for (const BaseMode mode : {BaseMode::Overlay, BaseMode::Transcription}) {
    SCOPED_TRACE(mode == BaseMode::Overlay ? "overlay" : "transcription");
    {
      model::RunContext ctx(inst);
      gglzjjalAll(ctx, mode);
    }
    // At level 4 a source without rows reports that it is empty. Those lines are dropped so that
    // the order of the four faults can be compared alone.
    Lines got;  // without the lines of the tables left empty
    for (const std::string& line : lines())
      if (line.find("表中无数据") == std::string::npos) got.push_back(line);
    EXPECT_EQ(got, (Lines{"zjj22->学校(1101010004)->编号(01)->列[3]==>非数值,按0汇总",
                          "\\Velmarcorine\\data\\zjj31.dbf 不存在，glzjj31.dbf 未生成!.",
                          "\\Velmarcorine\\data\\zjj35.dbf 不是有效的数据表：第 1 "
                          "条记录的删除标志不合法，glzjj35.dbf 未生成!.",
                          "zjj42->学校(1101010004)->编号(01)->列[1]==>非数值,按0汇总"}));
    // The school with the bad cell is the only one in zjj42: its subtotal is the one line of an
    // overlay, and a transcription adds the school line.
    EXPECT_EQ(result("glzjj42").size(), mode == BaseMode::Overlay ? 1u : 2u);
  }
  // The result left is that of the transcription, the second mode. The school added by badCell has
  // no name, so its line has an empty caption, and it sorts last in row 01 by its code 1101010004.
  EXPECT_EQ(result("glzjj22"),
            (Lines{" 合计|111" + kArea, "乙校|10" + kArea, "甲校|1" + kArea, "丙校|100" + kArea,
                   "|0" + kArea, " 男|202" + kArea, "甲校|2" + kArea, "丙校|200" + kArea}));
}

// Sets up a list of schools and a catalogue of row codes for gglzjjalbdm. The base class's SetUp
// has to run first, since it provides the department, the grouping and the sponsor names.
class FillTest : public BaseRunTest {
 public:
  void SetUp() override {
    BaseRunTest::SetUp();
    clear("bhzydm2");
    // Row 02 is in the catalogue twice; the expected lines show that its zero lines are still
    // written once.
    add("bhzjj", {{{"tabcode", "zjj22"}, {"bh", "01"}, {"bhname", "合计"}},
                  {{"tabcode", "zjj22"}, {"bh", "02"}, {"bhname", "男"}},
                  {{"tabcode", "zjj22"}, {"bh", "03"}, {"bhname", "女"}},
                  {{"tabcode", "zjj22"}, {"bh", "02"}, {"bhname", "男"}}});
    // The school list: 甲, 乙 from zjj231's head rows, 丁 from zjj31 (zjj42 names it otherwise),
    // 戊 from a row of zjj231 that is no head row.
    add("zjj231", {school("1101010002", "甲校", "70", "911", "01", "", "1"),
                   school("1101010001", "乙校", "74", "811", "01", "", "1"),
                   school("1101010005", "戊校", "70", "811", "02", "", "1")});
    add("zjj31", {school("1101010004", "丁校", "70", "811", "01", "", "1")});
    // Both schools are already listed from the earlier tables, so the names and the type 74 given
    // here must not win.
    add("zjj42", {school("1101010004", "丁二", "74", "811", "01", "", "1"),
                  school("1101010002", "甲二", "74", "811", "01", "", "1")});
    // zjj22: 甲 with two rows "02", 乙 with none, 丙 only here, 丁 without row "01".
    add("zjj22", {school("1101010002", "甲校", "70", "911", "01", "合计", "1"),
                  school("1101010002", "甲校", "70", "911", "02", "男", "2"),
                  school("1101010003", "丙校", "70", "811", "01", "总计", "100"),
                  school("1101010002", "甲校", "70", "911", "02", "男", "3"),
                  school("1101010004", "丁校", "70", "811", "02", "男", "7")});
  }
  void fill(const std::string& code, BaseMode mode) {
    model::RunContext ctx(inst);
    gglzjjalbdm(ctx, code, mode);
  }
};

// Row 01 sums to 1 + 100 = 101, and row 02 to 2 + 3 + 7 = 12, with 甲's two rows merged into one
// line of 5. 丙 is not listed, so it appears only where it has figures. 戊 is not listed either, as
// its row in zjj231 is not 01. Row 03 has no source rows and therefore zero lines without a
// subtotal.
TEST_F(FillTest, EveryListedSchoolHasOneLinePerCatalogueRow) {
  struct Case {
    const char* grouping;
    Lines want;
  } cases[] = {
      {"1",
       {" 合计|101", "乙校|0", "甲校|1", "丙校|100", "丁校|0", " 男|12", "乙校|0", "甲校|5",
        "丁校|7", "乙校|0", "甲校|0", "丁校|0"}},
      // 乙's type has no rows: its zero lines stand in their group without a subtotal.
      {"2",
       {" 调整后中等职业学校:合计|101", "甲校|1", "丙校|100", "丁校|0", " 调整后中等职业学校:男|12",
        "甲校|5", "丁校|7", "甲校|0", "丁校|0", "乙校|0", "乙校|0", "乙校|0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grouping);
    grouping(c.grouping);
    fill("zjj22", BaseMode::Transcription);
    Lines want;
    for (const std::string& l : c.want) want.push_back(l + kArea);
    EXPECT_EQ(result("glzjj22"), want);
    EXPECT_EQ(lines(), Lines{});
  }
  // A zero line: the school's type and sponsor from its first listed row, the catalogue's code.
  grouping("1");
  fill("zjj22", BaseMode::Transcription);
  EXPECT_EQ(text("glzjj22", 5, "bxlx"), "70");
  EXPECT_EQ(text("glzjj22", 5, "bh"), "01");
  EXPECT_EQ(text("glzjj22", 5, "xxszd"), "");
  EXPECT_EQ(text("glzjj22", 2, "xxjbz"), "811");
  // The overlay is the plain overlay.
  run("zjj22", BaseMode::Overlay);
  const std::string plain = bytes("glzjj22");
  fill("zjj22", BaseMode::Overlay);
  EXPECT_EQ(bytes("glzjj22"), plain);
}

// Here 戊 is listed, although its row in zjj231 has code 02. The catalogue is bhzydm2 with its
// zydmcode, and code 10 has no source rows, so it shows four zero lines and no subtotal. The two
// lines of 5 end blank because the source rows carry no name.
TEST_F(FillTest, TheSpecialtyTableListsTheSchoolsOfEveryRow) {
  add("bhzydm2", {{{"tabcode", "zjj21"}, {"zydmcode", "01"}, {"zydmname", "总计"}},
                  {{"tabcode", "zjj21"}, {"zydmcode", "10"}, {"zydmname", "调整后"}}});
  add("zjj21",
      {zrow("1101010002", "70", "01", {"5"}), zrow("1101010002", "70", "01010100", {"3"})});
  fill("zjj21", BaseMode::Transcription);
  dbf::Table t = model::openTable(inst, "glzjj21");
  Lines got;
  for (std::size_t r = 0; r < t.size(); ++r)
    got.push_back(std::string(t.text(r, t.field("zydm"))) + "|" +
                  t.number(r, t.field("x1")).toString() + "|" +
                  velm::text::toUtf8(t.text(r, t.field("zydmname1"))));
  EXPECT_EQ(got, (Lines{"01|5|", "01|0|乙校", "01|5|", "01|0|丁校", "01|0|戊校", "10|0|乙校",
                        "10|0|甲校", "10|0|丁校", "10|0|戊校"}));
}

// A filled transcription needs all three tables of the school list and the catalogue, even though
// the source zjj22 itself is present. Each one missing is named with its own folder.
TEST_F(FillTest, AMissingListOrCatalogueIsNamedAndChangesNothing) {
  fill("zjj22", BaseMode::Transcription);
  const std::string before = bytes("glzjj22");
  for (const char* removed : {"zjj231", "zjj31", "zjj42", "bhzjj"}) {
    SCOPED_TRACE(removed);
    const fs::path p = model::tableFile(inst, removed), kept = p.string() + ".kept";
    fs::rename(p, kept);
    fill("zjj22", BaseMode::Transcription);
    fs::rename(kept, p);
    const std::string folder = std::string(removed) == "bhzjj" ? "local" : "data";
    EXPECT_EQ(lines(), Lines{"\\Velmarcorine\\" + folder + "\\" + removed +
                             ".dbf 不存在，glzjj22.dbf 未生成!."});
    EXPECT_EQ(bytes("glzjj22"), before);
  }
}

// Each school's figure has 14 digits and fits the result's column, but the sum 110000000000000 has
// 15. Plain and filled runs must refuse it with the same line.
TEST_F(BaseRunTest, ASumTooWideForItsColumnLeavesTheResultAsItWas) {
  threeSchools();
  run("zjj22", BaseMode::Transcription);
  const std::string before = bytes("glzjj22");
  // A source whose x1 is wider than the result's (a table another program wrote).
  std::vector<dbf::FieldDecl> decls;
  // Copies the declared structure and widens x1 alone to 16 places, so the source can hold figures
  // that its normal layout could not.
  for (const dbf::Field& f : model::tableDecl("zjj22").structure.fields())
    decls.push_back({f.name, f.type, f.name == "x1" ? 16 : f.width, f.decimals});
  const fs::path p = model::tableFile(inst, "zjj22");
  fs::remove(p);
  dbf::Table::create(p, dbf::Structure(decls));
  add("zjj22", {school("1101010002", "甲校", "70", "911", "01", "合计", "60000000000000"),
                school("1101010001", "乙校", "70", "911", "01", "合计", "50000000000000")});
  for (bool filled : {false, true}) {
    model::RunContext ctx(inst);
    if (filled)
      gglzjjalbdm(ctx, "zjj22", BaseMode::Transcription);
    else
      gglzjjal(ctx, "zjj22", BaseMode::Transcription);
    EXPECT_EQ(lines(), Lines{"glzjj22->列[1]==>合计值超出字段宽度，glzjj22.dbf 未生成!."});
    EXPECT_EQ(bytes("glzjj22"), before);
  }
}

// A cell may be copied byte for byte only if formatting its value would give the same bytes:
// right-aligned, without a plus sign, needless leading zeros or minus zero, and with exactly the
// declared decimals. The limit is 18 digits; the 19-digit number is refused though it is written
// correctly.
TEST(RowCopy, BytesMoveAsTheyStandOnlyWhenTheyAreTheirValueFormatted) {
  const struct {
    const char* bytes;
    int decimals;
    bool formatted;
  } cases[] = {
      {"   12", 0, true},
      {"    0", 0, true},
      {"12345", 0, true},
      {"  -12", 0, true},
      {" 1.50", 2, true},
      {" 0.05", 2, true},
      {"-0.01", 2, true},
      {"  012", 0, false},
      {"   -0", 0, false},
      {"-0.00", 2, false},
      {"  1.5", 2, false},
      {"   .5", 1, false},
      {"   12", 1, false},
      {" 12.0", 0, false},
      {"     ", 0, false},
      {"12   ", 0, false},
      {"   +5", 0, false},
      {" 1 2 ", 0, false},
      {"  1a2", 0, false},
      {"1234567890123456789", 0, false},
      {"123456789012345678", 0, true},
      // Cells wider than eight bytes, their blanks read eight at a time.
      {"          12", 0, true},
      {"         012", 0, false},
      {"            ", 0, false},
      {"        1.50", 2, true},
      {"                  -7", 0, true},
      {"        12  ", 0, false},
      {"   5.", 0, false},
      {"  5.0", 1, true},
      {"  -5.", 0, false},
      {"   -.5", 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.bytes + "\"");
    EXPECT_EQ(formattedNumber(c.bytes, c.decimals), c.formatted);
    // The totals' own read of the cell, which lets a transcription's copy skip the check, agrees.
    const std::string bytes(c.bytes);
    const dbf::Structure s({{"n", 'N', static_cast<int>(bytes.size()), c.decimals}});
    dbf::KeyTotals totals(s, {0});
    // Starts as the opposite of what is expected, so the check also fails if add() leaves the flag
    // untouched.
    bool formatted = !c.formatted;
    // The blank put in front stands for the record's deletion flag, which comes before the first
    // field.
    totals.add(
        "k", 0, (" " + bytes).data(), [](int) {}, &formatted);
    EXPECT_EQ(formatted, c.formatted);
  }
}

// The cells go to the five rows in stored order: 甲 gets 1 and 2, 乙 gets 10, and 丙 gets minus zero
// and a blank. Row 01 is then 1 + 10 + 0 = 11 and row 02 is 2 + 0 = 2.
TEST_F(BaseRunTest, EveryNumberIsWrittenAsItsValueWhateverItsStoredBytes) {
  threeSchools();
  {
    // Bytes other programs write: leading zeros, left-aligned, a sign, a minus zero, blank.
    dbf::Table t = model::openTable(inst, "zjj22");
    const int x1 = t.field("x1");
    const char* cells[] = {"0000000001", "2         ", "       +10", "        -0", "          "};
    for (std::size_t r = 0; r < t.size(); ++r) {
      std::string rec(t.record(r));
      rec.replace(static_cast<std::size_t>(t.structure().field(x1).offset), 10, cells[r]);
      t.setRecord(r, rec);
    }
    t.save();
  }
  // No school list is set up in this test, so filling adds no lines and both programs can be held
  // to the same figures.
  for (bool filled : {false, true}) {
    SCOPED_TRACE(filled ? "filled" : "plain");
    model::RunContext ctx(inst);
    if (filled)
      gglzjjalbdm(ctx, "zjj22", BaseMode::Transcription);
    else
      gglzjjal(ctx, "zjj22", BaseMode::Transcription);
    dbf::Table t = model::openTable(inst, "glzjj22");
    Lines got;
    for (std::size_t r = 0; r < t.size(); ++r) {
      const std::string value = t.number(r, t.field("x1")).toString();
      // The raw bytes must be the plain value right-aligned in 14 places, so neither the
      // left-aligned 2 nor the zeros of 0000000001 may come through.
      EXPECT_EQ(t.raw(r, t.field("x1")), std::string(14 - value.size(), ' ') + value);
      got.push_back(value);
    }
    EXPECT_EQ(got, (Lines{"11", "10", "1", "0", "2", "2", "0"}));
  }
}

TEST_F(BaseRunTest, ASchoolLineTooWideForItsColumnLeavesTheResultAsItWas) {
  threeSchools();
  run("zjj22", BaseMode::Transcription);
  const std::string before = bytes("glzjj22");
  std::vector<dbf::FieldDecl> decls;
  for (const dbf::Field& f : model::tableDecl("zjj22").structure.fields())
    decls.push_back({f.name, f.type, f.name == "x1" || f.name == "x2" ? 16 : f.width, f.decimals});
  const fs::path p = model::tableFile(inst, "zjj22");
  fs::remove(p);
  dbf::Table::create(p, dbf::Structure(decls));
  // Every school's line is too wide in one column while each group's sums fit. By type the
  // lines run 甲, 丙 (70), then 乙, 丁 (74); by school code 乙 comes first.
  const std::string wide = "1000000000000000", back = "-999999999999999";
  add("zjj22",
      {row("1101010002", "70", "01", {"1", wide}), row("1101010001", "74", "01", {wide, "1"}),
       row("1101010003", "70", "01", {"1", back}), row("1101010004", "74", "01", {back, "1"})});
  // Grouping by type makes the two programs meet different lines first: the plain run starts with
  // 甲, too wide in x2, while the filled run meets 乙, too wide in x1.
  grouping("2");
  for (bool filled : {false, true}) {
    model::RunContext ctx(inst);
    if (filled)
      gglzjjalbdm(ctx, "zjj22", BaseMode::Transcription);
    else
      gglzjjal(ctx, "zjj22", BaseMode::Transcription);
    // Plain: the first line written is refused; filled: the merged line first by school code.
    EXPECT_EQ(
        lines(),
        Lines{filled ? "glzjj22->列[1]==>合计值超出字段宽度，glzjj22.dbf 未生成!."
                     : "数值 1000000000000000 超出字段 x2 的宽度 (14,0)，glzjj22.dbf 未生成!."});
    EXPECT_EQ(bytes("glzjj22"), before);
  }
}

// Reads the result with Python's dbf library, so a mistake shared by this project's own writer and
// reader cannot hide itself.
TEST_F(FillTest, AnIndependentReaderReadsTheResult) {
  grouping("2");
  fill("zjj22", BaseMode::Transcription);
  const std::string script =
      "import dbf\n"
      "t = dbf.Table(r'" +
      model::tableFile(inst, "glzjj22").string() +
      "', codepage='cp936')\n"
      "t.open(dbf.READ_ONLY)\n"
      "for r in t:\n"
      "    print('%s|%s|%s|%s' % (r.bhname.rstrip(), r.x1, r.xxdm.rstrip(), r.xxmc.rstrip()))\n";
  const fs::path py = inst.root() / "read.py";
  { std::ofstream(py) << script; }
  test::CommandOutput peer = test::runCommand("/usr/bin/python3 '" + py.string() + "' 2>&1");
  // A machine without that library fails the test with a hint on installing it; the test is not
  // skipped.
  ASSERT_EQ(peer.code, 0) << peer.out << " (apt-get install python3-dbf)";
  std::string ours;
  // Uses the same four fields and separators as the script prints, one line per row, so the two
  // outputs can be compared as whole strings.
  for (const std::string& l : result("glzjj22")) ours += l + "\n";
  EXPECT_EQ(peer.out, ours);
}

// Fixes the layouts that the programs take from the table list, with the specialty table zjj21 and
// the ordinary zjj36 as samples: where the header ends, where the row code is and how many value
// columns follow.
TEST(BaseTables, TheShippedTablesAndTheirLayouts) {
  const std::vector<BaseTable>& all = baseTables();
  ASSERT_EQ(all.size(), 17u);
  EXPECT_EQ(all.front().code, "zjj21");
  EXPECT_EQ(all.back().code, "zjj42");
  EXPECT_EQ(findBaseTable("zjj36")->listEntry(), "zjj36   专任教师变动情况  ");
  EXPECT_EQ(findBaseTable("zjj231")->listEntry(), "zjj231  学生变动情况");
  const BaseLayout& s = findBaseTable("zjj21")->layout;
  EXPECT_EQ(s.header, 8);
  EXPECT_EQ(s.rowCode, 10);
  EXPECT_EQ(s.values.size(), 11u);
  const BaseLayout& f = findBaseTable("zjj36")->layout;
  EXPECT_EQ(f.rowCode, 9);
  EXPECT_EQ(f.values.size(), 15u);
  const dbf::Structure& g = model::tableDecl("glzjj411").structure;
  EXPECT_EQ(g.field(g.find("bhname")).width, 102);
  // The result's x1 is four places wider than the source's, which leaves room for sums. The index
  // found in the result structure is used for the source as well, so x1 must stand at the same
  // position in both.
  EXPECT_EQ(g.field(g.find("x1")).width,
            model::tableDecl("zjj411").structure.field(g.find("x1")).width + 4);
  // A row that does not fit its declared structure is refused with its line.
  EXPECT_THROW(parseBaseTables("zjj22 specialty bhzjj \"x\"\n"), Error);
  EXPECT_THROW(parseBaseTables("zjj11 fixed bhzjj \"x\"\n"), Error);
}

// The name of type 70 is the text that the tests grouped by type expect in front of their
// captions, so a change in the shipped table would break them too.
TEST_F(BaseRunTest, TheSchoolTypesShipFromTheTypeTable) {
  dbf::Table t = model::openTable(inst, "bxlx");
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(std::string(t.text(0, t.field("bxlx"))), "70");
  EXPECT_EQ(velm::text::toUtf8(t.text(0, t.field("name1"))), "调整后中等职业学校");
}

}  // namespace
}  // namespace velm::transcribe
