// The training edition's summary transcription over school base tables and the county tables
// built from them.
#include "core/transcribe/training_summary.h"

#include <fstream>

#include <gtest/gtest.h>

#include "core/aggregate/aggregate_fixture.h"
#include "core/dbf/lock.h"

namespace velm::transcribe {
namespace {

using aggregate::testing::AggregateTest;
using aggregate::testing::Fields;
using Lines = std::vector<std::string>;

// Sets up a province-level user (level1 2) whose areas are prefectures (gllevel 3). 110000000000,
// 110100000000 and 110101000000 are listed as departments; nothing under 1102 is, and the expected
// messages about missing codes depend on that.
class TrainingTranscriptionTest : public AggregateTest {
 public:
  void SetUp() override {
    AggregateTest::SetUp();
    // Both tables are emptied first, so that the departments and captions added below are the only
    // ones the runs find.
    clear("xxjdmzp");
    clear("bhzjjzp");
    flags("2", "2", "3");
    // The captions are stored under zpfj31 but also decide the lines of glzpz31: four codes give
    // four lines, and a source row with another code, such as 27, finds no line.
    for (const char* bh : {"01", "02", "03", "04"})
      add("bhzjjzp", {{{"tabcode", "zpfj31"}, {"bh", bh}, {"bhname", std::string("行") + bh}}});
    dept("110000000000", "北京", "1000000000");
    dept("110100000000", "市辖区 ", "");
    dept("110101000000", "东城", "1100000000");
  }
  void flags(const std::string& level1, const std::string& level2, const std::string& gllevel) {
    model::writeFlags(inst, "flagzp1",
                      {{"level1", level1}, {"level2", level2}, {"gllevel", gllevel}});
  }
  // Postcode, address and head are the same for all departments; the register test reads xxxz back
  // through dwfzr.
  void dept(const std::string& code, const std::string& name, const std::string& sxcode) {
    add("xxjdmzp", {{{"distcode", code},
                     {"distname", name},
                     {"sxcode", sxcode},
                     {"yzbm", "100000"},
                     {"xxdz", "某路1号"},
                     {"xxxz", "张三"}}});
  }
  // The last argument is stored in x3, not x1. result() reads the same column, and the messages
  // about a bad or too wide value name column 3.
  static Fields row(const std::string& xxdm, const std::string& bh, const std::string& x1) {
    return {{"xxdm", xxdm}, {"xxmc", "机构"}, {"bh", bh}, {"x3", x1}};
  }
  // Two institutions of 东城 (prefecture 1101), one of prefecture 1102; a row "27" counts nowhere.
  void institutions() {
    add("zpxj31", {row("110101000001", "01", "1"), row("110201000001", "01", "10"),
                   row("110101000002", "02", "2"), row("110101000002", "27", "7")});
  }
  // caption|bh|x1|distcode|distname|sxcode of every line.
  Lines result(const std::string& table) {
    // Opened afresh from disk, so the checks see what the run saved and not a copy in memory.
    dbf::Table t = model::openTable(inst, table);
    Lines out;
    for (std::size_t r = 0; r < t.size(); ++r) {
      std::string l;
      for (const char* f : {"bhname", "bh", "x3", "distcode", "distname", "sxcode"}) {
        if (std::string(f) != "bhname") l += "|";
        const int i = t.field(f);
        l += std::string(f) == "x3" ? t.number(r, i).toString() : velm::text::toUtf8(t.text(r, i));
      }
      out.push_back(l);
    }
    return out;
  }
  // glyf picks the target for one code: with zpz31, true writes glzpz31 by area and false writes
  // the county table zpfj31.
  void transcribe(bool glyf, const std::string& code = "zpz31") {
    model::RunContext ctx(inst);
    gglzpz(ctx, code, true, glyf);
  }
};

TEST_F(TrainingTranscriptionTest, TheTranscriptionListsTheTotalThenEachAreaPerRow) {
  institutions();
  transcribe(true);
  const std::string head = "|110000000000|北京|1000000000";
  Lines want;
  // Row 01 totals 1 + 10 = 11. Prefecture 1102 has no row 02 and still gets a line with 0, and
  // rows 03 and 04 have no source at all yet list both areas. An unlisted area shows its code as
  // its name. Area names start with a blank, totals do not.
  for (const char* l : {"行01|01|11", " 市辖区|01|1", " 110200000000|01|10", "行02|02|2",
                        " 市辖区|02|2", " 110200000000|02|0", "行03|03|0", " 市辖区|03|0",
                        " 110200000000|03|0", "行04|04|0", " 市辖区|04|0", " 110200000000|04|0"})
    want.push_back(l + head);
  EXPECT_EQ(result("glzpz31"), want);
  // The two messages differ in one word: 110100000000 is listed but has an empty sxcode,
  // 110200000000 is not listed.
  EXPECT_EQ(lines(), (Lines{"请在主管代码表中输入[110100000000 ]代码及相关信息方可生成正确综表!.",
                            "请在主管代码表中输入[110200000000 ]代码及相关信息方可生成正确表!."}));
  EXPECT_EQ(title(), std::string(45, ' ') + "GLZPZ31->过 录 表 生 成 报 告");
}

TEST_F(TrainingTranscriptionTest, TheBatchsOnePassEqualsTheSingleRuns) {
  institutions();
  for (const char* bh : {"01", "02"})
    add("bhzjjzp", {{{"tabcode", "zpfj21"}, {"bh", bh}, {"bhname", "甲"}}});
  add("zpxj21", {row("110101000001", "01", "4"), row("110201000001", "02", "1")});
  {
    // A cell that holds no number.
    dbf::Table t = model::openTable(inst, "zpxj21");
    std::string rec(t.record(1));
    // Three bytes replace three, so the record keeps its length and the fields after x3 keep their
    // offsets. The record is edited raw because setNumber takes only a number.
    rec.replace(static_cast<std::size_t>(t.structure().field(t.field("x3")).offset), 3, "1a2");
    t.setRecord(1, rec);
    t.save();
  }
  Lines single;
  std::string tables;
  // Same order as the batch, since the report lines are compared in sequence. The bytes are
  // collected here because the batch then writes the same two tables again.
  for (const char* code : {"zpz21", "zpz31"}) {
    transcribe(true, code);
    for (const std::string& l : lines()) single.push_back(l);
    tables += bytes(std::string("gl") + code);
  }
  {
    model::RunContext ctx(inst);
    // start() takes the text and its indent separately, so the 30 leading blanks are cut from the
    // title line.
    ctx.report().start(trainingSummaryTitleLine().substr(30), 30);
    gglzpzAll(ctx);
  }
  EXPECT_EQ(lines(), single);
  EXPECT_EQ(bytes("glzpz21") + bytes("glzpz31"), tables);
  // Without this check the comparison above would also pass if neither way reported the bad cell.
  EXPECT_NE(std::find(single.begin(), single.end(),
                      "zpxj21->学校(110201000001)->编号(02)->列[3]==>非数值,按0汇总"),
            single.end());
}

TEST_F(TrainingTranscriptionTest, GatesAndTheStampOfAnEmptyTable) {
  institutions();
  // A good run first, so that the bytes compared after the refusals belong to a filled table.
  transcribe(true);
  const std::string before = bytes("glzpz31");
  struct Case {
    const char* level2;
    const char* gllevel;
    const char* line;
  } cases[] = {{"1", "3", "基表类别与本功能不符，glzpz31过录表未生成!."},
               {"2", "", "县级以上行政单位方可作过录表生成"}};
  for (const Case& c : cases) {
    flags("2", c.level2, c.gllevel);
    transcribe(true);
    EXPECT_EQ(lines(), Lines{c.line});
    EXPECT_EQ(bytes("glzpz31"), before);
  }
  // An empty source is no refusal: the earlier contents are replaced by the four total lines with
  // 0, without areas and with the three header fields blank, although 110000000000 is listed.
  flags("2", "2", "4");
  clear("zpxj31");
  transcribe(true);
  EXPECT_EQ(lines(), Lines{"zpxj31 表中无数据，不能生成正确表!."});
  EXPECT_EQ(result("glzpz31"),
            (Lines{"行01|01|0|||", "行02|02|0|||", "行03|03|0|||", "行04|04|0|||"}));
}

TEST_F(TrainingTranscriptionTest, ATotalTooWideForItsFieldKeepsTheTable) {
  // A total that just fits, written; then a second row of the same area, whose sum of x3
  // (twelve digits) needs thirteen.
  add("zpxj31", {row("110101000001", "01", "999999999999")});
  // Both targets are filled while the total still fits, so the refused runs below have something
  // to preserve.
  for (const bool glyf : {true, false}) transcribe(glyf);
  add("zpxj31", {row("110101000002", "01", "1")});
  struct Case {
    bool glyf;
    const char* table;
    // The message about 110100000000 comes before the refusal, so areas are looked up even when
    // the table is then not written. The county case has no such line because 110101000000 is
    // listed with its sxcode.
    Lines lines;
  } cases[] = {{true,
                "glzpz31",
                {"请在主管代码表中输入[110100000000 ]代码及相关信息方可生成正确综表!.",
                 "glzpz31->列[3]==>合计值超出字段宽度，glzpz31过录表未生成!."}},
               {false, "zpfj31", {"zpfj31->列[3]==>合计值超出字段宽度，zpfj31表未生成!."}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    const std::string before = bytes(c.table);
    transcribe(c.glyf);
    EXPECT_EQ(lines(), c.lines);
    EXPECT_EQ(bytes(c.table), before);
  }
}

// Counties are the first six digits whatever gllevel says (3 here): 110101000001 and 110101000002
// fall together as 110101000000, giving 1 in row 01 and 2 in row 02.
TEST_F(TrainingTranscriptionTest, CountyTablesHoldEachCountyUnderItsOwnHeader) {
  institutions();
  transcribe(false);
  EXPECT_EQ(title(), std::string(45, ' ') + "ZPFJ31->县级基表生成报告");
  EXPECT_EQ(
      result("zpfj31"),
      (Lines{"行01|01|1|110101000000|东城|1100000000", "行02|02|2|110101000000|东城|1100000000",
             "行03|03|0|110101000000|东城|1100000000", "行04|04|0|110101000000|东城|1100000000",
             "行01|01|10|110201000000|110201000000|", "行02|02|0|110201000000|110201000000|",
             "行03|03|0|110201000000|110201000000|", "行04|04|0|110201000000|110201000000|"}));
  // One message for the missing county, though four lines carry its code.
  EXPECT_EQ(lines(), Lines{"请在主管代码表中输入[110201000000 ]代码及相关信息方可生成正确表!."});
  // The register: one record per county of zpxj21, the head from xxxz.
  add("zpxj21", {row("110101000001", "01", "1"), row("110201000001", "01", "1")});
  {
    model::RunContext ctx(inst);
    gglzpz11(ctx, true);
  }
  dbf::Table t = model::openTable(inst, "zpfj11");
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(velm::text::toUtf8(t.text(0, t.field("dwfzr"))), "张三");
  EXPECT_EQ(std::string(t.text(1, t.field("distcode"))), "110201000000");
  EXPECT_EQ(std::string(t.text(1, t.field("distname"))), "110201000000");
  EXPECT_EQ(lines(), Lines{"请在主管代码表中输入[110201000000 ]代码及相关信息方可生成正确表!."});
}

TEST_F(TrainingTranscriptionTest, TheCountyBatchWritesAllThreeOrNothing) {
  institutions();
  add("zpxj21", {row("110101000001", "01", "5")});
  const std::string before = bytes("zpfj21") + bytes("zpfj31") + bytes("zpfj11");
  {
    // A locked target: refused with its file before anything changes.
    dbf::TableLock held(model::tableFile(inst, "zpfj31"), inst.io());
    model::RunContext ctx(inst);
    EXPECT_THROW(generateCountyTables(ctx), Error);
  }
  EXPECT_EQ(bytes("zpfj21") + bytes("zpfj31") + bytes("zpfj11"), before);
  {
    model::RunContext ctx(inst);
    ctx.report().start(countyGenerationTitleLine().substr(24), 24);
    generateCountyTables(ctx);
  }
  EXPECT_EQ(title(), std::string(24, ' ') + "[职业技术培训机构县级基表生成报告]");
  // The register follows zpxj21, which has one county, while zpxj31 has two. zpfj21 gets 26 lines
  // for its county without any captions here; zpfj31 gets 2 counties times 4 captions, 8 lines.
  EXPECT_EQ(model::openTable(inst, "zpfj11").size(), 1u);
  EXPECT_EQ(model::openTable(inst, "zpfj21").size(), 26u);
  EXPECT_EQ(model::openTable(inst, "zpfj31").size(), 8u);
}

// The register is built from zpxj21's counties as the pass reads them: when zpxj31 turns out
// damaged past its sound header, the register goes with the two tables and nothing changes.
TEST_F(TrainingTranscriptionTest, ADamagedSecondSourceDropsTheRegisterToo) {
  institutions();
  add("zpxj21", {row("110101000001", "01", "5")});
  add("zpxj31", {row("110101000001", "01", "5")});
  const std::string before = bytes("zpfj21") + bytes("zpfj31") + bytes("zpfj11");
  {
    // Opening for both input and output keeps the contents; output alone would truncate the file.
    // The stream closes with the block, before the run reads the header.
    std::fstream f(model::tableFile(inst, "zpxj31"),
                   std::ios::in | std::ios::out | std::ios::binary);
    // A dbf header keeps its record count in four bytes from offset 4, low byte first: 0x2710 is
    // 10,000.
    f.seekp(4);
    const char count[4] = {'\x10', '\x27', 0, 0};  // 10,000 records where the file holds one
    f.write(count, 4);
  }
  model::RunContext ctx(inst);
  EXPECT_THROW(generateCountyTables(ctx), Error);
  EXPECT_EQ(bytes("zpfj21") + bytes("zpfj31") + bytes("zpfj11"), before);
}

// The batch's register takes its counties from the pass's own groups: the same records as the
// register built alone from zpxj21's rows, whatever their order, a deleted row's county left out.
TEST_F(TrainingTranscriptionTest, TheBatchsRegisterEqualsTheOneBuiltAlone) {
  institutions();
  // The rows of 110201 and 110101 alternate, so a register that merely watched for a change of
  // county would list them twice.
  add("zpxj21", {row("110201000001", "01", "1"), row("110101000002", "01", "2"),
                 row("120101000001", "01", "3"), row("110201000002", "01", "4"),
                 row("110101000001", "01", "5")});
  {
    dbf::Table t = model::openTable(inst, "zpxj21");
    // Records count from 0 here, so 2 is the third row added.
    t.setDeleted(2, true);  // 120101's only row
    t.save();
  }
  {
    model::RunContext ctx(inst);
    generateCountyTables(ctx);
  }
  // Kept now, because the run of the register alone writes the same file.
  const std::string batch = bytes("zpfj11");
  EXPECT_EQ(model::openTable(inst, "zpfj11").size(), 2u);
  {
    model::RunContext ctx(inst);
    gglzpz11(ctx, true);
  }
  EXPECT_EQ(bytes("zpfj11"), batch);
}

TEST_F(TrainingTranscriptionTest, TheCountyGenerationIsTheSameAtEveryLevel) {
  institutions();
  add("zpxj21", {row("110101000001", "01", "5"), row("110201000001", "03", "4")});
  auto generate = [&](const char* level1) {
    // gllevel is left empty on purpose: the area transcription refuses that, the county generation
    // must not depend on it.
    flags(level1, "2", "");
    model::RunContext ctx(inst);
    ctx.report().start(countyGenerationTitleLine().substr(24), 24);
    generateCountyTables(ctx);
    // The context is still open when lines() reads the report, so it has to be saved by hand.
    ctx.saveReport();
    Lines out = lines();
    // The table bytes join the report lines, so one comparison covers both.
    for (const char* t : {"zpfj11", "zpfj21", "zpfj31"}) out.push_back(bytes(t));
    return out;
  };
  const Lines county = generate("4");
  // 2 counties times 26 lines, which also shows that the runs compared below are not all empty.
  EXPECT_EQ(model::openTable(inst, "zpfj21").size(), 52u);
  for (const char* level1 : {"1", "3", "6"}) {
    SCOPED_TRACE(level1);
    EXPECT_EQ(generate(level1), county);
  }
}

}  // namespace
}  // namespace velm::transcribe
