/*
 * Sends tables of an installation to a folder and checks the files written, the questions asked
 * and the refusals. openSend stores the selection and returns its line of text, prepareSend checks
 * the folder, the source tables and the free space and returns a plan, and writeSend carries the
 * plan out. A refusal by prepareSend comes back in the plan or as an Error, before any file is
 * written. ScriptHost gives the prepared answers and records questions, waits and trashed files.
 */
#include "core/exchange/send.h"

#include <gtest/gtest.h>

#include <set>

#include "core/base/error.h"
#include "core/dbf/ops.h"
#include "core/exchange/fixture.h"
#include "core/model/app_settings.h"

namespace velm::exchange {
namespace {

using test::Fixture;
using test::ScriptHost;
using velm::test::gbk;

// A table written elsewhere and copied in under the given names (a table file, and its memo).
void place(const dbf::Table& t, const fs::path& dir, const std::string& name,
           const std::string& memo = {}) {
  // The table is saved in a temporary folder and then copied by name, since the case of the name
  // and the presence of a memo file are what the cases vary. Saving needs a table of its own
  // because t is const.
  velm::test::TempDir tmp;
  dbf::Table copy = dbf::copyWhere(t);
  copy.save(tmp / "t.dbf");
  fs::copy_file(tmp / "t.dbf", dir / name);
  if (!memo.empty()) fs::copy_file(dbf::memoPathFor(tmp / "t.dbf"), dir / memo);
}

std::set<std::string> files(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

struct County : Fixture {
  County() {
    level("flag1", {{"level1", "4"}, {"dist3", "1101050000"}, {"distna3", gbk("朝阳区")}});
    // 乙校 (110106) stands between two schools of 110105, so both the area filter and the kept order
    // show in the result: 1101050001, then 1101050002.
    local("zjj11", {{{"xxdm", "1101050001"}, {"xxmc", gbk("甲校")}},
                    {{"xxdm", "1101060001"}, {"xxmc", gbk("乙校")}},
                    {{"xxdm", "1101050002"}, {"xxmc", gbk("丙校")}}});
    local("zjj91", {{{"xxdm", "1101050001"}, {"bh", "01"}, {"x10", gbk("建校于一九五八年")}},
                    {{"xxdm", "1101060001"}, {"bh", "01"}, {"x10", gbk("另一县")}}});
  }
  SendPlan plan(const char* set, ScriptHost& host, std::vector<std::string> chosen = {}) {
    return prepareSend(inst, sendSet(set), out.string(), chosen, host);
  }
};

TEST(Send, CountySetHoldsTheAreaInStoredOrderWithMemoAndEmptyTables) {
  County f;
  EXPECT_EQ(openSend(f.inst, sendSet("sendzjj")), "县级上报：上报1101050000朝阳区的全部基表");
  EXPECT_EQ(model::readFlag(f.inst, "xxflag1", "sendbs"), "4");
  EXPECT_EQ(model::readFlag(f.inst, "xxflag1", "sendname"), "110105");
  ScriptHost host;
  SendPlan p = f.plan("sendzjj", host);
  ASSERT_TRUE(p.refusal.empty());
  ASSERT_EQ(p.items.size(), 19u);
  EXPECT_EQ(p.items.front().code, "zjj11");
  EXPECT_EQ(writeSend(f.inst, p, host), SendEnd::Written);
  EXPECT_EQ(host.waits, (std::vector<std::string>{"正在上报数据，请稍候。。。", "上报完成！"}));
  std::set<std::string> names = files(f.out);
  // zjj22 has no rows here and is still written, as an empty table. Just zjj91 gets a memo file,
  // which makes 20 files for 19 tables.
  EXPECT_TRUE(names.count("zjj11.dbf") && names.count("zjj26.dbf") && names.count("zjj91.fpt"));
  for (const std::string& n : names) EXPECT_TRUE(n.ends_with(".dbf") || n == "zjj91.fpt") << n;
  dbf::Table reg = dbf::Table::open(f.out / "zjj11.dbf");
  EXPECT_EQ(test::column(reg, "xxdm"), (std::vector<std::string>{"1101050001", "1101050002"}));
  EXPECT_TRUE(reg.structure() == model::tableDecl("zjj11").structure);
  dbf::Table empty = dbf::Table::open(f.out / "zjj22.dbf");
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_TRUE(empty.structure() == model::tableDecl("zjj22").structure);
  dbf::Table memo = dbf::Table::open(f.out / "zjj91.dbf");
  ASSERT_EQ(memo.liveCount(), 1u);
  EXPECT_EQ(memo.memo(0, memo.field("x10")), gbk("建校于一九五八年"));
}

TEST(Send, LevelLinesAndPrefixes) {
  struct Case {
    const char* set;
    std::map<std::string, std::string> flags;
    const char* line;
    const char* sendname;
  };
  // sendname is the stored code cut to the level's area: 1101000000 gives 1101 at level 3, and
  // 110105000000 gives 110105 at level 4. A school keeps its whole code, at level 5 in sendzjj and
  // at level 6 in sendzpxj.
  const std::vector<Case> cases = {
      {"sendzjj",
       {{"level1", "5"}, {"xxdm", "1101050001"}},
       "学校级上报：上报1101050001的全部基表",
       "1101050001"},
      {"sendzjj",
       {{"level1", "3"}, {"dist2", "1101000000"}},
       "地级上报：上报1101000000的全部基表",
       "1101"},
      {"sendzjj",
       {{"level1", "2"}, {"dist1", "1100000000"}},
       "省级上报：上报1100000000的全部基表",
       "11"},
      {"sendzjj", {{"level1", "1"}}, "国家级上报：上报全部基表", ""},
      {"sendzpfj", {{"level1", "1"}}, "国家级上报：上报全部县级基表", ""},
      {"sendzpfj",
       {{"level1", "4"}, {"dist3", "110105000000"}},
       "县级上报：上报110105000000的全部县级基表",
       "110105"},
      {"sendzpxj",
       {{"level1", "6"}, {"xxdm", "110105000001"}},
       "学校级上报：上报110105000001的全部基表",
       "110105000001"},
  };
  for (const Case& c : cases) {
    Fixture f;
    const SendSet& s = sendSet(c.set);
    f.level(s.flag, c.flags);
    EXPECT_EQ(openSend(f.inst, s), c.line) << c.set;
    EXPECT_EQ(model::readFlag(f.inst, s.selection, "sendname"), c.sendname) << c.line;
  }
}

TEST(Send, SchoolLevelWithoutCurrentSchoolIsRefused) {
  County f;
  f.level("flag1", {{"level1", "5"}, {"xxdm", ""}});
  // openSend goes through at this level; it is prepareSend that throws, with kNoSchool, and the
  // folder stays empty.
  openSend(f.inst, sendSet("sendzjj"));
  ScriptHost host;
  try {
    f.plan("sendzjj", host);
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), kNoSchool);
  }
  EXPECT_TRUE(files(f.out).empty());
}

TEST(Send, MissingSourceStopsBeforeAnythingIsWritten) {
  County f;
  openSend(f.inst, sendSet("sendzjj"));
  // Removed after openSend, so it is prepareSend that meets the gap. One missing table stops the
  // whole set: zjj11 is there, and still it is not written.
  fs::remove(f.inst.tablePath("data", "zjj26"));
  ScriptHost host;
  try {
    f.plan("sendzjj", host);
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "\\Velmarcorine\\data\\zjj26.dbf 不存在，无法上报！");
  }
  EXPECT_TRUE(files(f.out).empty());
}

TEST(Send, OverwriteQuestions) {
  for (Host::Answer all : {Host::Answer::Cancel, Host::Answer::No, Host::Answer::Yes}) {
    County f;
    openSend(f.inst, sendSet("sendtabn"));
    // A Windows sender's file of the set in upper case is that file.
    place(dbf::Table(model::tableDecl("zjj21").structure), f.out, "ZJJ21.DBF");
    // Not a file of the set, so it must survive all three answers.
    place(dbf::Table(model::tableDecl("zjj22").structure), f.out, "notes.dbf");
    ScriptHost host;
    host.allAnswers = {all};
    host.fileAnswers = {false};
    SendPlan p = f.plan("sendtabn", host, {"zjj21", "zjj91"});
    SendEnd end = writeSend(f.inst, p, host);
    ASSERT_FALSE(host.asked.empty());
    EXPECT_EQ(host.asked[0], "您选择的数据存放路径中，上报文件已存在！是否全部覆盖？");
    std::set<std::string> names = files(f.out);
    EXPECT_TRUE(names.count("notes.dbf"));
    if (all == Host::Answer::Cancel) {
      EXPECT_EQ(end, SendEnd::Cancelled);
      EXPECT_EQ(names, (std::set<std::string>{"ZJJ21.DBF", "notes.dbf"}));
      EXPECT_TRUE(host.waits.empty());
    } else if (all == Host::Answer::No) {
      // No leads to a question per existing file. zjj91 is not there yet and is written unasked;
      // the refused ZJJ21.DBF stays, and zjj21 is not written under its lower-case name beside it.
      ASSERT_EQ(host.asked.size(), 2u);
      EXPECT_EQ(host.asked[1], "文件" + (f.out / "ZJJ21.DBF").string() + "已存在，是否覆盖？");
      EXPECT_TRUE(names.count("ZJJ21.DBF") && names.count("zjj91.dbf") &&
                  !names.count("zjj21.dbf"));
      EXPECT_EQ(host.waits, std::vector<std::string>{"上报完成！"});
    } else {
      EXPECT_EQ(host.trashed, std::vector<fs::path>{f.out / "ZJJ21.DBF"});
      EXPECT_TRUE(names.count("zjj21.dbf") && !names.count("ZJJ21.DBF"));
      EXPECT_EQ(host.asked.size(), 1u);
    }
  }
}

// "Overwrite all" writes the whole new set before any old file goes to the trash: a set that
// cannot be completed leaves every old file as it was and nothing trashed.
TEST(Send, OverwriteAllTrashesTheOldSetOnlyOnceTheNewOneIsWritten) {
  for (bool complete : {false, true}) {
    SCOPED_TRACE(complete);
    County f;
    openSend(f.inst, sendSet("sendtabn"));
    dbf::Table old91(model::tableDecl("zjj91").structure);
    test::addRows(old91, {{{"xxdm", "9"}, {"x10", "old"}}});
    place(old91, f.out, "zjj91.dbf", "zjj91.fpt");
    place(dbf::Table(model::tableDecl("zjj11").structure), f.out, "zjj11.dbf");
    const std::set<std::string> before = files(f.out);
    const std::uintmax_t oldSize = fs::file_size(f.out / "zjj91.dbf");
    ScriptHost host;
    host.allAnswers = {Host::Answer::Yes};
    SendPlan p = f.plan("sendtabn", host, {"zjj11", "zjj91"});
    std::size_t filesAtFirstTrash = 0;
    // Counts at the first trash call only, with a recursive walk so that new files waiting in a
    // subfolder are counted too. Old and new zjj11.dbf, zjj91.dbf and zjj91.fpt make 2 x 3 = 6.
    host.onTrash = [&] {
      if (!filesAtFirstTrash)
        for (const auto& e : fs::recursive_directory_iterator(f.out))
          filesAtFirstTrash += e.is_regular_file();
    };
    if (!complete) {
      // The second table of the set cannot be read.
      const fs::path src = f.inst.tablePath("data", "zjj91");
      // Cut after the plan was made, so preparation succeeds and the failure falls in the middle
      // of writing, with zjj91 second in the set after zjj11.
      fs::resize_file(src, 40);
      EXPECT_THROW(writeSend(f.inst, p, host), Error);
      EXPECT_TRUE(host.trashed.empty());
      EXPECT_EQ(files(f.out), before) << "nothing of the new set is left either";
      EXPECT_EQ(fs::file_size(f.out / "zjj91.dbf"), oldSize);
      continue;
    }
    writeSend(f.inst, p, host);
    EXPECT_EQ(filesAtFirstTrash, 6u) << "the three old files and the three new ones";
    EXPECT_EQ(host.trashed, (std::vector<fs::path>{f.out / "zjj11.dbf", f.out / "zjj91.dbf",
                                                   f.out / "zjj91.fpt"}));
    EXPECT_EQ(files(f.out), before);
    dbf::Table t = dbf::Table::open(f.out / "zjj91.dbf");
    EXPECT_EQ(t.memo(0, t.field("x10")), gbk("建校于一九五八年"));
  }
}

TEST(Send, ReplacedFileOfAnotherCaseTakesItsPlace) {
  County f;
  openSend(f.inst, sendSet("sendtabn"));
  dbf::Table old(model::tableDecl("zjj91").structure);
  test::addRows(old, {{{"xxdm", "9"}, {"x10", "old"}}});
  // Both upper-case files must go, the memo included; otherwise a file system that tells case
  // apart would hold ZJJ91.DBF beside zjj91.dbf.
  place(old, f.out, "ZJJ91.DBF", "ZJJ91.FPT");
  ScriptHost host;
  host.fileAnswers = {true};
  writeSend(f.inst, f.plan("sendtabn", host, {"zjj11", "zjj91"}), host);
  EXPECT_EQ(files(f.out), (std::set<std::string>{"zjj11.dbf", "zjj91.dbf", "zjj91.fpt"}));
  dbf::Table t = dbf::Table::open(f.out / "zjj91.dbf");
  EXPECT_EQ(t.memo(0, t.field("x10")), gbk("建校于一九五八年"));
}

TEST(Send, RemovableMediumFitsWhenEqualAndDeletesInsteadOfTrashing) {
  County f;
  openSend(f.inst, sendSet("sendzjj"));
  model::AppSettings s(f.inst);
  s.set(model::AppSettings::kRemovableFolder, f.out.string());
  s.save();
  ScriptHost probe;
  SendPlan p = prepareSend(f.inst, sendSet("sendzjj"), "A:\\", {}, probe);
  ASSERT_TRUE(p.removable);
  std::uint64_t size = planSize(p);

  ScriptHost tight;
  // The limit is exact: one byte less than planSize refuses the send with a notice, while free
  // space equal to planSize is accepted below.
  tight.free = size - 1;
  SendPlan refused = prepareSend(f.inst, sendSet("sendzjj"), "A:\\", {}, tight);
  EXPECT_EQ(refused.refusal, kDiskFull);
  EXPECT_TRUE(refused.refusalIsNotice);
  EXPECT_TRUE(files(f.out).empty());

  ScriptHost exact;
  exact.free = size;
  SendPlan ok = prepareSend(f.inst, sendSet("sendzjj"), "a:\\", {}, exact);
  ASSERT_TRUE(ok.refusal.empty());
  writeSend(f.inst, ok, exact);
  std::uint64_t written = 0;
  for (const auto& e : fs::directory_iterator(f.out)) written += fs::file_size(e.path());
  // planSize must match the bytes really written, memo file included, or the test of free space
  // would be off.
  EXPECT_EQ(written, size);

  ScriptHost again;
  again.allAnswers = {Host::Answer::Yes};
  // Free space again equals the size of one set although the old set still lies in the folder. The
  // old files are replaced without reaching the trash, and 20 files remain.
  again.free = size;
  writeSend(f.inst, prepareSend(f.inst, sendSet("sendzjj"), "A:\\", {}, again), again);
  EXPECT_TRUE(again.trashed.empty());
  EXPECT_EQ(files(f.out).size(), 20u);
}

TEST(Send, FolderChecks) {
  County f;
  ScriptHost host;
  // Folder problems come back in the plan's refusal instead of being thrown, so no catch is needed
  // here.
  EXPECT_EQ(prepareSend(f.inst, sendSet("sendzjj"), "  ", {}, host).refusal, kNoFolder);
  EXPECT_EQ(prepareSend(f.inst, sendSet("sendzjj"), (f.dir / "nope").string(), {}, host).refusal,
            kFolderMissing);
  // No removable folder set: A:\ names nothing.
  EXPECT_EQ(prepareSend(f.inst, sendSet("sendzjj"), "A:\\", {}, host).refusal, kFolderMissing);
}

TEST(Send, WholeTablesAndTranscriptionNames) {
  Fixture f;
  f.local("xxjdm", {{{"distcode", "1100000000"}}});
  // A transcription table as the transcription programs leave it.
  dbf::Table gl(model::tableDecl("zjj22").structure);
  test::addRows(gl, {{{"xxdm", "1"}}, {{"xxdm", "2"}}});
  // Transcription tables are kept under local, with gl before the table name, and are sent whole
  // under that same name; hence both rows arrive although no level is set.
  for (const char* c : {"zpxj21", "zpxj31"})
    gl.save(f.inst.tablePath("local", std::string("gl") + c));
  ScriptHost host;
  SendPlan p = prepareSend(f.inst, sendSet("sendglzpxj"), f.out.string(), {}, host);
  ASSERT_EQ(p.items.size(), 2u);
  writeSend(f.inst, p, host);
  EXPECT_EQ(files(f.out), (std::set<std::string>{"glzpxj21.dbf", "glzpxj31.dbf"}));
  EXPECT_EQ(dbf::Table::open(f.out / "glzpxj31.dbf").liveCount(), 2u);
}

TEST(Send, DepartmentCodesOfTheArea) {
  Fixture f;
  {
    // Empties the table first, so that the three rows below are the only candidates. The block
    // ends the life of t before f.local writes the same table.
    dbf::Table t = f.table("xxjdm");
    t.zap();
    t.save();
  }
  f.local(
      "xxjdm",
      {{{"distcode", "1100000000"}}, {{"distcode", "1101000000"}}, {{"distcode", "1200000000"}}});
  // Level 2 with 1100000000 keeps the codes beginning with 11, so 1200000000 is dropped; at level
  // 5 prepareSend throws for this set.
  f.level("flag1", {{"level1", "2"}, {"dist1", "1100000000"}});
  ScriptHost host;
  SendPlan p = prepareSend(f.inst, sendSet("sd1xxjdm"), f.out.string(), {}, host);
  EXPECT_EQ(writeSend(f.inst, p, host, false), SendEnd::Written);
  EXPECT_EQ(host.waits, std::vector<std::string>{"上报完成！"});
  EXPECT_EQ(test::column(dbf::Table::open(f.out / "xxjdm.dbf"), "distcode"),
            (std::vector<std::string>{"1100000000", "1101000000"}));
  f.level("flag1", {{"level1", "5"}, {"xxdm", "1101050001"}});
  EXPECT_THROW(prepareSend(f.inst, sendSet("sd1xxjdm"), f.out.string(), {}, host), Error);
}

}  // namespace
}  // namespace velm::exchange
