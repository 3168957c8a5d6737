// The training edition's base-table transcription and overlay: zpxj21 and zpxj31 grouped by row
// code, twelve-digit codes, the area from xxjdmzp.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/aggregate/aggregate_fixture.h"
#include "core/fault_io.h"
#include "core/transcribe/base_run.h"

namespace velm::transcribe {
namespace {

using aggregate::testing::AggregateTest;
using aggregate::testing::Fields;
using Lines = std::vector<std::string>;

class TrainingBaseTest : public AggregateTest {
 public:
  void SetUp() override {
    AggregateTest::SetUp();
    clear("xxjdmzp");
    flags("4", "2");
    add("xxjdmzp",
        {{{"distcode", "110101000000"}, {"distname", "东城区 "}, {"sxcode", "1000000000"}}});
  }
  void flags(const std::string& level1, const std::string& level2) {
    model::writeFlags(inst, "flagzp1", {{"level1", level1}, {"level2", level2}});
  }
  static Fields row(const std::string& xxdm, const std::string& name, const std::string& bh,
                    const std::string& caption, const std::string& x1) {
    return {{"xxdm", xxdm}, {"xxmc", name},      {"xz", "1"},
            {"bh", bh},     {"bhname", caption}, {"x1", x1}};
  }
  // Three institutions in stored order 甲 (…002), 乙 (…001), 丙 (…003); 丙 alone has row "27".
  void three() {
    add("zpxj21", {row("110101000002", "甲", "01", "学生 ", "1"),
                   row("110101000002", "甲", "02", "教职工", "2"),
                   row("110101000001", "乙", "01", "学生", "10"),
                   row("110101000003", "丙", "01", "学生", "100"),
                   row("110101000003", "丙", "27", "其他", "7")});
  }
  void run(const std::string& code, BaseMode mode) {
    model::RunContext ctx(inst);
    gglzpxjal(ctx, code, mode);
  }
  Lines result(const std::string& table) {
    dbf::Table t = model::openTable(inst, table);
    Lines out;
    for (std::size_t r = 0; r < t.size(); ++r)
      out.push_back(velm::text::toUtf8(t.text(r, t.field("bhname"))) + "|" +
                    std::string(t.text(r, t.field("bh"))) + "|" +
                    t.number(r, t.field("x1")).toString() + "|" +
                    std::string(t.text(r, t.field("xxdm"))) + "|" +
                    velm::text::toUtf8(t.text(r, t.field("xxmc"))));
    return out;
  }
};

TEST_F(TrainingBaseTest, TotalsLeadTheirRowCodeAndEveryLineCarriesTheArea) {
  three();
  const std::string area = "|110101000000|东城区";
  struct Case {
    BaseMode mode;
    Lines want;
  } cases[] = {
      {BaseMode::Transcription,
       {" 学生|01|111", "乙|01|10", "甲|01|1", "丙|01|100", " 教职工|02|2", "甲|02|2", " 其他|27|7",
        "丙|27|7"}},
      {BaseMode::Overlay, {" 学生|01|111", " 教职工|02|2", " 其他|27|7"}},
  };
  for (const Case& c : cases) {
    run("zpxj21", c.mode);
    Lines want;
    for (const std::string& l : c.want) want.push_back(l + area);
    EXPECT_EQ(result("glzpxj21"), want);
    EXPECT_EQ(lines(), Lines{});
    EXPECT_EQ(title(), std::string(45, ' ') + "glzpxj21.dbf ->迭加、过 录 表 生 成 报 告");
  }
}

TEST_F(TrainingBaseTest, LevelsGatesAndTheAreaStamp) {
  three();
  run("zpxj21", BaseMode::Overlay);
  const std::string before = bytes("glzpxj21");
  add("xxjdmzp", {{{"distcode", "000000000000"}, {"distname", "全国"}}});
  struct Case {
    const char* level1;
    const char* level2;
    Lines report;
    bool written;
    const char* xxdm;
  } cases[] = {
      {"1", "2", {}, true, "000000000000"},
      {"2", "2", {"请在主管代码库中输入[省级 ]代码及相关信息方可生成正确表!."}, true, ""},
      {"3", "2", {"请在主管代码库中输入[地市级 ]代码及相关信息方可生成正确表!."}, true, ""},
      {"4", "2", {}, true, "110101000000"},
      {"4", "1", {"基表类别与本功能不符，glzpxj21.dbf 未生成!."}, false, ""},
      {"6", "2", {"学校级用户没有此功能！"}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.level1) + "/" + c.level2);
    flags(c.level1, c.level2);
    run("zpxj21", BaseMode::Transcription);
    EXPECT_EQ(lines(), c.report);
    if (!c.written) {
      EXPECT_EQ(bytes("glzpxj21"), before);
      continue;
    }
    EXPECT_EQ(result("glzpxj21").size(), 8u);
    EXPECT_EQ(text("glzpxj21", 8, "xxdm"), c.xxdm);
    run("zpxj21", BaseMode::Overlay);
  }
  // An empty table says so by its path below country level.
  flags("4", "2");
  run("zpxj31", BaseMode::Transcription);
  EXPECT_EQ(lines(), Lines{"\\Velmarcorine\\data\\zpxj31.dbf 表中无数据，不能生成正确表!."});
  EXPECT_EQ(result("glzpxj31"), Lines{});
}

TEST_F(TrainingBaseTest, TheBatchRunsBothTables) {
  three();
  {
    model::RunContext ctx(inst);
    ctx.report().start(trainingBatchTitleLine(BaseMode::Overlay).substr(30), 30);
    gglzpxjalAll(ctx, BaseMode::Overlay);
  }
  EXPECT_EQ(title(), std::string(30, ' ') + "[职业技术培训机构基表迭加表生成报告]");
  EXPECT_EQ(lines(), Lines{"\\Velmarcorine\\data\\zpxj31.dbf 表中无数据，不能生成正确表!."});
  EXPECT_EQ(result("glzpxj21").size(), 3u);
  // An institution runs neither table: one blank line and the refusal.
  flags("6", "2");
  {
    model::RunContext ctx(inst);
    ctx.report().start(trainingBatchTitleLine(BaseMode::Transcription).substr(30), 30);
    gglzpxjalAll(ctx, BaseMode::Transcription);
  }
  EXPECT_EQ(lines(), (Lines{"", "学校级用户没有此功能！"}));
  EXPECT_EQ(result("glzpxj21").size(), 3u);
}

// A single table is totalled in blocks of two records side by side (row code 01 has rows on
// both sides of the first block's end) and its lines are formed in parts of two: the result
// and the report are one pass's, whether the blocks are folded or the fold gives way to one
// pass, in both modes.
TEST_F(TrainingBaseTest, BlocksAndPartsGiveWhatOnePassGives) {
  struct Case {
    const char* what;
    std::vector<std::string> x1;  // of three()'s rows
    Lines report;
    Lines result;
  } cases[] = {
      {"folded", {"1", "2", "10", "100", "7"}, {}, {" 学生|01|111", " 教职工|02|2", " 其他|27|7"}},
      {"text in the second block",
       {"1", "2", "10", "1a2", "7"},
       {"zpxj21->学校(110101000003)->编号(01)->列[1]==>非数值,按0汇总"},
       {" 学生|01|11", " 教职工|02|2", " 其他|27|7"}},
      {"below zero",
       {"1", "2", "-10", "100", "7"},
       {},
       {" 学生|01|91", " 教职工|02|2", " 其他|27|7"}},
      {"decimals the field has not",
       {"1", "2", "10.5", "100", "7"},
       {},
       {" 学生|01|112", " 教职工|02|2", " 其他|27|7"}},
  };
  setBlockRecords(2);
  for (const Case& c : cases)
    for (BaseMode mode : {BaseMode::Overlay, BaseMode::Transcription}) {
      SCOPED_TRACE(std::string(c.what) +
                   (mode == BaseMode::Overlay ? ", overlay" : ", transcription"));
      clear("zpxj21");
      clear("glzpxj21");
      three();
      {
        dbf::Table t = model::openTable(inst, "zpxj21");
        const dbf::Field& x1 = t.structure().field(t.field("x1"));
        for (std::size_t r = 0; r < t.size(); ++r) {
          std::string rec(t.record(r));
          rec.replace(
              static_cast<std::size_t>(x1.offset), static_cast<std::size_t>(x1.width),
              std::string(static_cast<std::size_t>(x1.width) - c.x1[r].size(), ' ') + c.x1[r]);
          t.setRecord(r, rec);
        }
        t.save();
      }
      std::string onePass;
      {
        test::Workers one("1");
        run("zpxj21", mode);
        onePass = bytes("glzpxj21");
        EXPECT_EQ(lines(), c.report);
      }
      test::Workers four("4");
      run("zpxj21", mode);
      EXPECT_EQ(lines(), c.report);
      EXPECT_EQ(bytes("glzpxj21"), onePass);
      const std::string area = "|110101000000|东城区";
      Lines want;
      for (const std::string& l : c.result) want.push_back(l + area);
      Lines got = result("glzpxj21");
      if (mode == BaseMode::Transcription) {  // the subtotals among the five institution lines
        EXPECT_EQ(got.size(), c.result.size() + 5);
        std::erase_if(got, [](const std::string& l) { return l[0] != ' '; });
      }
      EXPECT_EQ(got, want);
    }
  setBlockRecords(0);
}

// Another program writes into the source once the run has read its records: the run says so
// and the table stays as it was, in both modes.
TEST_F(TrainingBaseTest, ASourceChangedWhileReadKeepsTheTable) {
  three();
  run("zpxj21", BaseMode::Transcription);
  const std::string before = bytes("glzpxj21");
  struct ChangedAfterRead : test::FaultIo {
    int looks = -1;  // at the source since its records were read; from the second it has changed
    dbf::FileInfo info(const dbf::fs::path& p) override {
      dbf::FileInfo i = FaultIo::info(p);
      if (p.filename() == "zpxj21.dbf" && looks >= 0 && ++looks > 1) ++i.mtimeNs;
      return i;
    }
  } io;
  io.afterRead = [&](const dbf::fs::path& p) {
    if (p.filename() == "zpxj21.dbf") io.looks = 0;
  };
  const model::Installation changing(inst.root(), io);
  for (BaseMode mode : {BaseMode::Transcription, BaseMode::Overlay}) {
    io.looks = -1;
    {
      model::RunContext ctx(changing);
      gglzpxjal(ctx, "zpxj21", mode);
    }
    EXPECT_EQ(lines(), Lines{"\\Velmarcorine\\data\\zpxj21.dbf "
                             "在读取时正被其他程序改动，请稍后再试，glzpxj21.dbf 未生成!."});
    EXPECT_EQ(bytes("glzpxj21"), before);
  }
}

}  // namespace
}  // namespace velm::transcribe
