// The training check runs: titles, the programs of each run and their switches.
#include <filesystem>

#include "core/checks/check_fixture.h"
#include "core/training/check_runs.h"

namespace velm::checks::test {
namespace {

using training::Variant;

class TrainingRuns : public CheckTest {
 protected:
  std::vector<std::string> runWith(const std::function<void(CheckRun&)>& body) {
    {
      model::RunContext ctx(inst);
      CheckRun r(ctx);
      body(r);
      ctx.saveReport();
    }
    return lines();
  }
};

TEST_F(TrainingRuns, TitlesAndProgramsOfEachRun) {
  // A register record with faults in both variants, so each run shows which register check ran.
  add("zpxj11", {{{"xxdm", "110105000001"}, {"jgdm", "1"}}});
  add("zpfj11", {{{"distcode", "110105001000"}}});
  std::filesystem::remove(inst.tablePath("data", "zpxj31"));
  const std::string title = std::string(45, ' ') + "[基表数据检测报告]";

  Lines all = runWith([](CheckRun& r) { training::checkAllTables(r, Variant::SchoolBase); });
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all[0], title);
  EXPECT_EQ(all.back(), "\\Velmarcorine\\data\\zpxj31.dbf 不存在  无法校验");
  auto has = [](const Lines& l, const std::string& part) {
    for (const std::string& x : l)
      if (x.find(part) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has(all, "机构代码"));

  Lines nj = runWith([](CheckRun& r) { training::preUploadCheck(r, Variant::SchoolBase); });
  EXPECT_EQ(nj[0], std::string(25, ' ') + "[基表数据检测报告]");
  EXPECT_FALSE(has(nj, "机构代码"));
  EXPECT_TRUE(has(nj, "zpxj11->学校(110105000001)->邮政编码"));

  Lines county = runWith([](CheckRun& r) { training::checkAllTables(r, Variant::CountyBase); });
  EXPECT_EQ(county[0], title);
  EXPECT_TRUE(has(county, "zpfj11->单位(110105001000)->属性代码"));

  Lines sums = runWith([](CheckRun& r) { training::checkSummaries(r); });
  EXPECT_EQ(sums, Lines{std::string(30, ' ') + "[职业技术培训机构综表数据检测报告]"});
}

// A summary made from an empty source is told by its source, not by its blank codes; one made
// from data, or not made at all, is checked as before.
TEST_F(TrainingRuns, ASummaryOfAnEmptySourceSaysThatTheSourceIsEmpty) {
  model::writeFlags(inst, "flagzp1", {{"level1", "4"}, {"level2", "2"}});
  add("zpz31", {{{"bh", "01"}}, {{"bh", "02"}}, {{"bh", "03"}}, {{"bh", "04"}}});
  const std::string title = std::string(30, ' ') + "[职业技术培训机构综表数据检测报告]";
  Lines sums = runWith([](CheckRun& r) { training::checkSummaries(r); });
  EXPECT_EQ(sums, (Lines{title, "zpz31->zpxj31 表中无数据，zpz31 综表未做校验"}));
  add("zpxj31", {{{"xxdm", "110105000001"}, {"bh", "01"}}});
  sums = runWith([](CheckRun& r) { training::checkSummaries(r); });
  ASSERT_GT(sums.size(), 1u);
  EXPECT_EQ(sums[1].rfind("zpz31->单位(", 0), 0u) << sums[1];  // checked by its rows again
}

TEST_F(TrainingRuns, OneUnitIsRecordedOnlyWhenTheRegisterHoldsIt) {
  add("zpfj11", {{{"distcode", "110105001000"}}});
  EXPECT_FALSE(training::recordUnit(inst, Variant::CountyBase, "110105002000"));
  EXPECT_EQ(model::readFlag(inst, "xxdmzp1", "chkdist"), "");
  ASSERT_TRUE(training::recordUnit(inst, Variant::CountyBase, "110105001000"));
  EXPECT_EQ(model::readFlag(inst, "xxdmzp1", "chkdist"), "110105001000");
  EXPECT_EQ(model::readFlag(inst, "flagzp1", "distcode"), "110105001000");
  // A unit without rows: each program writes its one line for the missing unit.
  Lines l = runWith([](CheckRun& r) { training::checkUnitAllTables(r, Variant::CountyBase); });
  ASSERT_GE(l.size(), 3u);
  EXPECT_EQ(l[0], std::string(45, ' ') + "[基表数据检测报告]");
  EXPECT_EQ(l[1].rfind("zpfj11->单位(110105001000)", 0), 0u);
  EXPECT_EQ(Lines(l.end() - 2, l.end()), (Lines{"zpfj21->单位[110105001000] 不存在  无法校验",
                                                "zpfj31->单位[110105001000] 不存在  无法校验"}));
  EXPECT_EQ(training::checkTables(Variant::CountyBase)[1].text, "zpfj21   学生及教职工情况");
}

}  // namespace
}  // namespace velm::checks::test
