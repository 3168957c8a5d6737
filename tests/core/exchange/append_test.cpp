/*
 * Checks two ways of taking received files into local tables: receiveUnconditional appends rows
 * without looking for ones already there, while receiveDepartments matches on distcode and updates
 * before it appends. Each test puts files in the fixture's incoming folder, runs a receiver under
 * a RunContext, and then compares the local tables and the report text. Refused files must leave
 * their local table as it was.
 */
#include "core/exchange/append.h"
#include "core/exchange/department.h"

#include <gtest/gtest.h>

#include "core/base/error.h"
#include "core/exchange/fixture.h"

namespace velm::exchange {
namespace {

using test::Fixture;
using test::Row;
using velm::test::gbk;

Row school(const char* code, const char* sponsor) {
  return {{"xxdm", code}, {"xxmc", "n"}, {"xxjbz", sponsor}};
}

// Gives each table of recwtj the same rows, so one result can be checked in any of them. The
// recwtjdf test uses these files too.
void writeAll(Fixture& f, const std::vector<Row>& rows) {
  for (const std::string& t : appendSet("recwtj").tables) f.incoming(t + ".dbf", t.c_str(), rows);
}

TEST(Unconditional, AppendsEverythingTwiceAndReportsNothing) {
  Fixture f;
  writeAll(f, {school("1101050001", "360"), school("1201050001", "911")});
  // Each pass has its own RunContext, as two separate receipts would. The second pass must append
  // the same two rows again, after those of the first.
  for (int i = 0; i < 2; ++i) {
    model::RunContext ctx(f.inst);
    receiveUnconditional(ctx, appendSet("recwtj"), f.folderText());
  }
  EXPECT_EQ(test::column(f.table("zjj11"), "xxdm"),
            (std::vector<std::string>{"1101050001", "1201050001", "1101050001", "1201050001"}));
  EXPECT_EQ(f.table("zjj91").liveCount(), 4u);
  EXPECT_TRUE(f.report().empty());
  // An empty report is what yields the success line, so it is computed from the report's line
  // count.
  EXPECT_EQ(model::verdictLine(model::Viewer::Xxerr7, model::readReport(f.inst).size()),
            std::string(45, ' ') + "***本次数据接收成功***");
}

TEST(Unconditional, LocalSponsorsOfTheAreaAndMissingOrForeignFiles) {
  Fixture f;
  f.level("flag1", {{"level1", "4"}, {"dist3", "1101050000"}});
  // Two of the five rows may pass: sponsors 811 and 999. Sponsor 360 and the blank one are
  // dropped, and 1201050001 lies outside the 110105 of dist3.
  writeAll(f, {school("1101050001", "360"), school("1101050002", "811"),
               school("1101050003", "999"), school("1101050004", ""), school("1201050001", "911")});
  // One file is missing and one has only xxdm. Each must be reported and skipped while zjj22 is
  // still received.
  fs::remove(f.in / "zjj26.dbf");
  dbf::Structure odd({{"xxdm", 'C', 10}});
  dbf::Table(odd).save(f.in / "zjj35.dbf");
  model::RunContext ctx(f.inst);
  receiveUnconditional(ctx, appendSet("recwtjdf"), f.folderText());
  EXPECT_EQ(test::column(f.table("zjj22"), "xxdm"),
            (std::vector<std::string>{"1101050002", "1101050003"}));
  EXPECT_EQ(f.table("zjj35").liveCount(), 0u);
  const std::string F = f.folderText();
  EXPECT_EQ(f.report(), (std::vector<std::string>{
                            "", "??[" + F + "zjj26.dbf] 不存在  无法接收??",
                            "请先将此表数据拷入[" + F + "]目录中 再做接收", "",
                            "????[" + F + "zjj35.dbf] 与本机的该表结构不匹配 接收失败????",
                            "    原因：缺少字段 xxmc"}));
}

TEST(Unconditional, AMissingLocalTableChangesNothing) {
  Fixture f;
  writeAll(f, {school("1101050001", "911")});
  // All the incoming files are good here; only a local target is gone. The error must leave zjj11
  // empty too, so that a set is never half appended.
  fs::remove(f.inst.tablePath("data", "zjj91"));
  model::RunContext ctx(f.inst);
  EXPECT_THROW(receiveUnconditional(ctx, appendSet("recwtj"), f.folderText()), Error);
  EXPECT_EQ(f.table("zjj11").liveCount(), 0u);
}

// Empties the table first, so its rows are exactly these three. The code 1100000000 stands twice,
// to show which of two equal rows an update reaches.
struct Departments : Fixture {
  Departments() {
    dbf::Table t = table("xxjdm");
    t.zap();
    t.save();
    local("xxjdm", {{{"distcode", "1100000000"}, {"distname", gbk("北京")}},
                    {{"distcode", "1101000000"}, {"distname", gbk("城区")}},
                    {{"distcode", "1100000000"}, {"distname", gbk("第二")}}});
    level("flag1", {{"level1", "5"}, {"xxdm", "1101050001"}});
  }
};

TEST(DepartmentReceive, UpdatesFirstAppendsNewLastWins) {
  Departments f;
  f.incoming("xxjdm.dbf", "xxjdm",
             {{{"distcode", "1100000000"}, {"distname", gbk("北京市")}, {"tbr", gbk("王")}},
              {{"distcode", "1200000000"}, {"distname", gbk("天津")}},
              {{"distcode", "1200000000"}, {"distname", gbk("天津市")}}});
  // On the first pass 北京市 goes to the first 1100000000 row only, and 天津 is appended and then
  // overwritten by 天津市. The second pass finds both codes and adds nothing. The report below holds
  // one run's lines, so saving replaces the earlier report.
  for (int i = 0; i < 2; ++i) {
    model::RunContext ctx(f.inst);
    receiveDepartments(ctx, departmentSet("recxxjdm"), f.folderText());
    ctx.saveReport();
  }
  dbf::Table t = f.table("xxjdm");
  EXPECT_EQ(test::column(t, "distcode"),
            (std::vector<std::string>{"1100000000", "1101000000", "1100000000", "1200000000"}));
  EXPECT_EQ(test::column(t, "distname"),
            (std::vector<std::string>{gbk("北京市"), gbk("城区"), gbk("第二"), gbk("天津市")}));
  EXPECT_EQ(f.report(),
            (std::vector<std::string>{std::string(30, ' ') + "[主管代码--->xxjdm 接收报告 ]", "",
                                      " 主管代码---> xxjdm 数据接收成功!"}));
}

TEST(DepartmentReceive, FieldCountAndMissingFile) {
  Departments f;
  {
    model::RunContext ctx(f.inst);
    // The folder is passed without its final slash, yet the messages must show it with one.
    receiveDepartments(ctx, departmentSet("recxxjdm"), f.in.string());
    ctx.saveReport();
  }
  const std::string F = f.in.string() + "/";
  EXPECT_EQ(f.report(), (std::vector<std::string>{
                            std::string(30, ' ') + "[主管代码--->xxjdm 接收报告 ]", "",
                            F + "xxjdm.dbf--->不存在，无法接收！",
                            "xxjdm.dbf--->请先将该表数据拷入[" + F + "]目录中，再做接收！"}));
  // Two fields are fewer than the local table has, which also holds tbr. The whole file is
  // refused, so 1300000000 must not appear among the three local rows.
  dbf::Structure s({{"distcode", 'C', 10}, {"distname", 'C', 40}});
  dbf::Table small(s);
  test::addRows(small, {{{"distcode", "1300000000"}}});
  small.save(f.in / "xxjdm.dbf");
  model::RunContext ctx(f.inst);
  receiveDepartments(ctx, departmentSet("recxxjdm"), f.folderText());
  ctx.saveReport();
  std::vector<std::string> rep = f.report();
  // Guards the index below.
  ASSERT_EQ(rep.size(), 4u);
  EXPECT_EQ(rep[2],
            "????[" + F + "xxjdm.dbf] 与本机的主管代码(xxjdm)表结构不匹配,主管代码接收失败????");
  EXPECT_EQ(f.table("xxjdm").liveCount(), 3u);
}

}  // namespace
}  // namespace velm::exchange
