// The county's summaries written as county base-table files for the level above, and received
// there as county base tables.
#include <gtest/gtest.h>

#include <set>

#include "core/base/error.h"
#include "core/exchange/fixture.h"
#include "core/exchange/receive.h"
#include "core/exchange/send.h"
#include "core/fault_io.h"
#include "core/model/run_context.h"

namespace velm::exchange {
namespace {

using test::Fixture;
using test::ScriptHost;
using velm::test::gbk;

// Lists the names in a folder, subfolders included, so comparing the result with kSet also shows
// that no staging folder was left behind. The set removes any dependence on the order in which the
// directory is read.
std::set<std::string> files(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

const std::set<std::string> kSet{"zpfj11.dbf", "zpfj21.dbf", "zpfj31.dbf"};

// A county office of the school-base variant whose summaries are generated.
struct CountyOffice : Fixture {
  // The three sources carry the same unit code as dist3. The io argument lets a test put a failing
  // file layer under the fixture; without it the files go to the real system.
  explicit CountyOffice(dbf::Io& io = dbf::systemIo()) : Fixture(io) {
    level("flagzp1", {{"level1", "4"}, {"level2", "2"}, {"dist3", "110105000000"}});
    local("zpz11",
          {{{"distcode", "110105000000"}, {"distname", gbk("朝阳区")}, {"sxcode", "1000000000"}}});
    local("zpz21",
          {{{"distcode", "110105000000"}, {"distname", gbk("朝阳区")}, {"bh", "01"}, {"x1", "3"}},
           {{"distcode", "110105000000"}, {"distname", gbk("朝阳区")}, {"bh", "02"}, {"x1", "1"}}});
    local("zpz31", {{{"distcode", "110105000000"}, {"bh", "01"}, {"x1", "12.5"}}});
  }
  // Only prepares the send. Refusals and missing sources show up here, before writeSend touches
  // the out folder.
  SendPlan plan(ScriptHost& host) {
    return prepareSend(inst, sendSet("convzpz"), out.string(), {}, host);
  }
};

TEST(Conversion, OnlyTheCountyConvertsAndEverySourceMustBeThere) {
  for (const char* l : {"1", "2", "3", "6"}) {
    CountyOffice f;
    f.level("flagzp1", {{"level1", l}});
    ScriptHost host;
    SendPlan p =
        prepareSend(f.inst, sendSet("convzpz"), "", {}, host);  // refused before the folder
    EXPECT_EQ(p.refusal, "只有县级才有报表转换！") << l;
    EXPECT_TRUE(p.refusalIsNotice);
  }
  CountyOffice f;
  fs::remove(f.inst.tablePath("data", "zpz31"));
  ScriptHost host;
  try {
    // A missing source is thrown as an Error, unlike the wrong level, which comes back in the plan
    // as a refusal text.
    f.plan(host);
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "\\Velmarcorine\\data\\zpz31.dbf 不存在，无法上报！");
  }
  EXPECT_TRUE(files(f.out).empty());
}

TEST(Conversion, TheSummariesGoUpAsCountyTablesAndAreReceivedThere) {
  CountyOffice f;
  ScriptHost host;
  SendPlan p = f.plan(host);
  ASSERT_TRUE(p.refusal.empty());
  EXPECT_EQ(writeSend(f.inst, p, host), SendEnd::Written);
  EXPECT_EQ(host.waits,
            (std::vector<std::string>{"正在上报数据，请稍候。。。", "转换并上报完成！"}));
  EXPECT_EQ(files(f.out), kSet);
  // dBASE III, the county table's fields, the summary's rows in order.
  EXPECT_EQ(dbf::systemIo().readPrefix(f.out / "zpfj21.dbf", 1)[0], '\x03');
  dbf::Table t21 = dbf::Table::open(f.out / "zpfj21.dbf");
  EXPECT_TRUE(t21.structure() == model::tableDecl("zpfj21").structure);
  EXPECT_EQ(test::column(t21, "bh"), (std::vector<std::string>{"01", "02"}));

  // The prefecture above, county-base variant, receives the set as one unit's tables.
  Fixture above;
  // dist2 and the sent unit's 110105000000 share the first four digits, 1101, so the unit lies in
  // this prefecture.
  above.level("flagzp1", {{"level1", "3"}, {"level2", "1"}, {"dist2", "110100000000"}});
  for (const std::string& n : kSet) fs::copy_file(f.out / n, above.in / n);
  {
    model::RunContext ctx(above.inst);
    receiveAll(ctx, receiveVariant("zpfj"), above.folderText());
    ctx.saveReport();
  }
  EXPECT_EQ(test::column(above.table("zpfj11"), "distcode"),
            std::vector<std::string>{"110105000000"});
  dbf::Table got = above.table("zpfj21");
  EXPECT_EQ(test::column(got, "bh"), (std::vector<std::string>{"01", "02"}));
  EXPECT_EQ(test::column(got, "x1"), (std::vector<std::string>{"3", "1"}));
  // The 12.5 set in zpz31 comes back as 12.50, because the county table's field keeps two
  // decimals.
  EXPECT_EQ(test::column(above.table("zpfj31"), "x1"), std::vector<std::string>{"12.50"});
}

TEST(Conversion, AnOldSetGoesToTheTrashOnlyOnceTheNewOneIsWritten) {
  CountyOffice f;
  ScriptHost first;
  writeSend(f.inst, f.plan(first), first);
  // local adds to the rows already there: the two from the fixture and this one make the three
  // live rows expected in the new zpfj21.
  f.local("zpz21", {{{"distcode", "110105000000"}, {"bh", "03"}}});
  ScriptHost host;
  host.allAnswers = {Host::Answer::Yes};
  std::vector<std::set<std::string>> staged;
  // Takes a picture of the staging folder at every trashing; the first picture is the one that
  // proves the order.
  host.onTrash = [&] { staged.push_back(files(f.out / ".velm-sending")); };
  writeSend(f.inst, f.plan(host), host);
  EXPECT_EQ(host.asked, std::vector<std::string>{
                            "您选择的数据存放路径中，转换并上报文件已存在！是否全部覆盖？"});
  EXPECT_EQ(host.waits,
            (std::vector<std::string>{"正在转换并上报数据，请稍候。。。", "转换并上报完成！"}));
  ASSERT_EQ(host.trashed.size(), 3u);
  EXPECT_EQ(staged.front(), kSet);  // every new file was complete before the first old one went
  EXPECT_EQ(files(f.out), kSet);
  EXPECT_EQ(dbf::Table::open(f.out / "zpfj21.dbf").liveCount(), 3u);

  // The first file gone but the others there: no overall question, each file's own question.
  fs::remove(f.out / "zpfj11.dbf");
  const std::string kept = dbf::systemIo().readAll(f.out / "zpfj21.dbf");
  ScriptHost single;
  // zpfj11 is gone, so it is written without a question; the first answer then keeps zpfj21 and
  // the second replaces zpfj31.
  single.fileAnswers = {false, true};
  writeSend(f.inst, f.plan(single), single);
  ASSERT_EQ(single.asked.size(), 2u);
  EXPECT_NE(single.asked[0].find("zpfj21.dbf"), std::string::npos);
  EXPECT_NE(single.asked[1].find("zpfj31.dbf"), std::string::npos);
  EXPECT_EQ(files(f.out), kSet);
  EXPECT_EQ(dbf::systemIo().readAll(f.out / "zpfj21.dbf"), kept);
}

TEST(Conversion, AFailedFileCallKeepsTheOldFileAndNeverSaysDone) {
  // Each rename and write of a file-by-file replacement fails in turn.
  for (velm::test::Op op : {velm::test::Op::Create, velm::test::Op::Write, velm::test::Op::Flush,
                            velm::test::Op::Rename}) {
    // n picks which call of the kind fails. A round need not fail: a run that makes fewer such
    // calls, or gets over the failure, must still end with one of the two accepted states.
    for (int n = 1; n <= 3; ++n) {
      velm::test::FaultIo io;
      CountyOffice f(io);
      ScriptHost first;
      writeSend(f.inst, f.plan(first), first);
      // Read through the system io, so that taking the old bytes does not pass through the fault
      // layer.
      const std::string old = dbf::systemIo().readAll(f.out / "zpfj21.dbf");
      f.local("zpz21", {{{"distcode", "110105000000"}, {"bh", "03"}}});
      ScriptHost host;
      // No to the overall question leads to the file-by-file questions, which are all answered
      // yes, so each old file is up for replacement.
      host.allAnswers = {Host::Answer::No};
      host.fileAnswers = {true, true, true};
      // Armed only after the first set and the new source row are in place; from here the calls of
      // preparing count as well as those of writing.
      io.arm(op, n, false);
      bool failed = false;
      try {
        writeSend(f.inst, f.plan(host), host);
      } catch (const Error& e) {
        failed = true;
        EXPECT_NE(std::string(e.what()).find("写入失败"), std::string::npos);
      }
      io.disarm();
      SCOPED_TRACE(std::string(velm::test::opName(op)) + " " + std::to_string(n));
      if (failed) {
        EXPECT_EQ(std::find(host.waits.begin(), host.waits.end(), "转换并上报完成！"),
                  host.waits.end());
      }
      const std::string now = dbf::systemIo().readAll(f.out / "zpfj21.dbf");
      // The old table has two live rows and the new one three, so a count of three tells a
      // finished replacement. Anything other than the old bytes or a table of three live rows
      // fails.
      const bool replaced = dbf::Table::open(f.out / "zpfj21.dbf").liveCount() == 3u;
      EXPECT_TRUE(now == old || replaced);
    }
  }
}

}  // namespace
}  // namespace velm::exchange
