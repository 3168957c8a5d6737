/*
 * Receives school tables from an incoming folder into a temporary installation and compares the
 * report text and stored rows with what the receive rules call for. Fixture writes the local and
 * incoming tables, run calls receiveAll or receiveOne and saves the report, and the checks then
 * reopen the tables. The register zjj11 decides which schools the other tables may bring in. Later
 * cases make file calls fail one at a time, and compare the single rewrite of a table with a slow
 * school-by-school model.
 */
#include "core/exchange/receive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "core/base/error.h"
#include "core/dbf/lock.h"
#include "core/dbf/ops.h"
#include "core/dbf/write_set.h"
#include "core/exchange/fixture.h"
#include "core/fault_io.h"

namespace velm::exchange {
namespace {

using test::Fixture;
using test::Row;
using velm::test::gbk;

// Saves the report after body returns, because the checks read it back through f.report(). A body
// that throws skips the save and the exception leaves run, so cases that expect an Error build
// their own RunContext.
void run(Fixture& f, const std::function<void(model::RunContext&)>& body) {
  model::RunContext ctx(f.inst);
  body(ctx);
  ctx.saveReport();
}

// Type 71 is the one the report counts on its 计校数学校 lines and 79 is not: with A as 71 and B as 79
// the count is 1 of 2. Names go through gbk because the tables store GBK bytes, while codes are
// plain ASCII.
Row school(const char* code, const char* name, const char* type = "71") {
  return {{"xxdm", code}, {"xxmc", gbk(name)}, {"bxlx", type}};
}
Row row(const char* code, const char* name, const char* bh, const char* x1 = "1") {
  return {{"xxdm", code}, {"xxmc", gbk(name)}, {"bh", bh}, {"x1", x1}};
}

// A country installation holding schools A (甲) and B (乙); zjj22 holds their rows and
// headless rows of G.
struct Country : Fixture {
  explicit Country(dbf::Io& io = dbf::systemIo()) : Fixture(io) {
    level("flag1", {{"level1", "1"}});
    local("zjj11", {school("1101050001", "甲"), school("1101050002", "乙", "79")});
    local("zjj22", {row("1101050001", "甲", "01", "5"), row("1101050001", "甲", "02", "6"),
                    row("1101050002", "乙", "01", "7"), row("1101050007", "庚", "02", "8")});
  }
};

TEST(Receive, MarksLinesAndRowsOfAWholeSet) {
  Country f;
  // The register: A again, B under another name, C new (type 79), E unregistered below.
  f.incoming("zjj11.dbf", "zjj11",
             {school("1101050001", "甲"), school("1101050002", " 乙校"),
              school("1101050003", "丙", "79")});
  // C is new and passes because the same run registers it, A matches once the blanks around its
  // name are trimmed, B comes under another name, E and G are not in the register, and F has no
  // row 01. The file name is in upper case and must still be found as zjj22.
  f.incoming("ZJJ22.DBF", "zjj22",
             {row("1101050003", "丙", "01", "31"), row("1101050001", " 甲 ", "01", "11"),
              row("1101050001", "甲", "02", "12"), row("1101050002", "乙校", "01", "21"),
              row("1101050005", "戊", "01", "51"), row("1101050006", "己", "02", "61"),
              row("1101050007", "庚", "01", "71")});
  run(f, [&](model::RunContext& c) { receiveAll(c, receiveVariant("school"), f.folderText()); });
  const std::string F = f.folderText();
  std::vector<std::string> rep = f.report();
  ASSERT_GE(rep.size(), 16u);
  std::vector<std::string> head(rep.begin(), rep.begin() + 16);
  // B is refused for its differing name, so it counts neither as received nor as overwritten:
  // received 2 (A, C), overwritten 1 (A), new 2 - 1 = 1 (C). The second count of each pair takes
  // type 71 alone, which gives 1, 1, 1 and 0.
  EXPECT_EQ(head,
            (std::vector<std::string>{
                std::string(30, ' ') + "[ 中职基11--->zjj11 数据接收报告 ]",
                "机中原有的数据—>            单位总数[         2]个",
                "        其中计校数学校[         1]所",
                "本次接收的数据(含覆盖数据)—>单位总数[         2]个",
                "        其中计校数学校[         1]所",
                "本次覆盖的数据—>            单位总数[         1]个",
                "        其中计校数学校[         1]所",
                "本次接收的数据(不含覆盖数据)—>单位总数[         1]个",
                "        其中计校数学校[         0]所", "",
                "%%标记‘已覆盖’时，此单位数据在本机中已经存在，并被新接收的此单位的数据覆盖%%",
                "%%标记‘可能重代码’时,在本机中有相同学校代码数据,但学校名称不同,未被系统接收%%",
                std::string(11, ' ') +
                    "%% 请用Ostrel统一制定的学校编码置换待接收目录数据中10位学校代码 %%",
                "", "已覆盖==>代码(1101050001)—>甲", "可能重代码==>代码(1101050002)—> 乙校"}));
  auto at = std::find(rep.begin(), rep.end(), "zjj22.dbf===>数据接收报告");
  ASSERT_NE(at, rep.end());
  std::vector<std::string> z22(at, at + 15);
  // G's local row 02 has no head row, so the schools held are 2, A and B. Names are printed with
  // trailing blanks cut and leading ones kept: " 甲 " appears as " 甲".
  EXPECT_EQ(
      z22,
      (std::vector<std::string>{
          "zjj22.dbf===>数据接收报告", "机中原有的数据—>              单位总数[         2]个",
          "本次接收的数据(含覆盖数据)—>  单位总数[         2]个",
          "本次覆盖的数据—>              单位总数[         1]个",
          "本次接收的数据(不含覆盖数据)—>单位总数[         1]个", "",
          "%%标记‘已覆盖’时,此单位数据在本机中已经存在,并被新接收的此单位的数据覆盖%%",
          "%%标记‘可能重代码’时,在本机中有相同学校代码数据,但学校名称不同,未被系统接收%%",
          std::string(11, ' ') +
              "%% 请用Ostrel统一制定的学校编码置换待接收目录数据中10位学校代码 %%",
          "%%标记‘缺代码’时，此单位有该表数据,但在中职基11(代码)表中无此单位的代码,未被系统接收%%",
          "%%标记‘缺首行’时,此单位该表数据中没有01行(首行),未被系统接收%%", "",
          "已覆盖==>代码(1101050001)—> 甲", "可能重代码==>代码(1101050002)—>乙校",
          "缺代码==>代码(1101050005)—>戊"}));
  EXPECT_EQ(*(at + 15), "缺代码==>代码(1101050007)—>庚");
  EXPECT_EQ(*(at + 16), "缺首行==>代码(1101050006)—>己");
  // The register: A overwritten in place, B kept, C appended.
  dbf::Table reg = f.table("zjj11");
  EXPECT_EQ(test::column(reg, "xxdm"),
            (std::vector<std::string>{"1101050001", "1101050002", "1101050003"}));
  EXPECT_EQ(test::column(reg, "xxmc")[1], gbk("乙"));
  // zjj22: B and G stay; A's rows are replaced and go to the end in code order, with C's.
  dbf::Table t = f.table("zjj22");
  // 7 is B and 8 is G, then come 11 and 12 for A and 31 for C, although C's row stood first in the
  // incoming file. A's old 5 and 6 are gone.
  EXPECT_EQ(test::column(t, "x1"), (std::vector<std::string>{"7", "8", "11", "12", "31"}));
  // A table missing from the folder has its two lines.
  EXPECT_NE(std::find(rep.begin(), rep.end(), "??[" + F + "zjj21.dbf] 不存在  无法接收??"),
            rep.end());
  EXPECT_NE(std::find(rep.begin(), rep.end(), "请先将此表数据拷入[" + F + "]目录中 再做接收"),
            rep.end());
}

TEST(Receive, TableRefusals) {
  struct Case {
    const char* what;
    std::function<void(Fixture&)> write;
    std::vector<std::string> lines;  // after the title line
  };
  const std::string F = "%F%";
  const std::vector<Case> cases = {
      {"duplicate head rows",
       [](Fixture& f) {
         // Two rows with the same code and bh 01 refuse the whole table, whereas an unregistered
         // or headless school is merely left out.
         f.incoming("zjj22.dbf", "zjj22",
                    {row("1101050001", "甲", "01"), row("1101050001", "甲", "01")});
       },
       {"????[%F%zjj22.dbf] 表内数据有重复记录 接收失败????"}},
      {"missing field",
       [](Fixture& f) {
         dbf::Structure s({{"xxdm", 'C', 10}, {"xxmc", 'C', 40}, {"bh", 'C', 2}});
         dbf::Table t(s);
         t.save(f.in / "zjj22.dbf");
       },
       {"????[%F%zjj22.dbf] 与本机的该表结构不匹配 接收失败????", "    原因：缺少字段 xxqhm"}},
      {"number too wide",
       [](Fixture& f) {
         // The field names all still match, so nothing is missing here; x1 is merely widened to 18
         // so that the incoming file can hold a 15-digit value.
         std::vector<dbf::FieldDecl> d = model::tableDecl("zjj22").structure.decls();
         for (auto& x : d)
           if (x.name == "x1") x.width = 18;
         dbf::Table t{dbf::Structure(d)};
         test::addRows(t, {row("1101050009", "辛", "01", "123456789012345")});
         t.save(f.in / "zjj22.dbf");
       },
       {"????[%F%zjj22.dbf] 与本机的该表结构不匹配 接收失败????"}},
      {"malformed file",
       [](Fixture& f) { std::ofstream(f.in / "zjj22.dbf") << "not a table"; },
       {"????[%F%zjj22.dbf] 与本机的该表结构不匹配 接收失败????"}},
  };
  for (const Case& c : cases) {
    Country f;
    c.write(f);
    std::string before = velm::dbf::systemIo().readAll(f.inst.tablePath("data", "zjj22"));
    run(f, [&](model::RunContext& ctx) {
      receiveOne(ctx, receiveVariant("school"), "zjj22", f.folderText());
    });
    std::vector<std::string> rep = f.report();
    ASSERT_GE(rep.size(), 3u + c.lines.size()) << c.what;
    EXPECT_EQ(rep[0], "") << c.what;
    EXPECT_EQ(rep[2], "zjj22.dbf===>数据接收报告") << c.what;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      std::string want = c.lines[i];
      if (auto p = want.find(F); p != std::string::npos) want.replace(p, F.size(), f.folderText());
      EXPECT_EQ(rep[3 + i], want) << c.what;
    }
    EXPECT_EQ(velm::dbf::systemIo().readAll(f.inst.tablePath("data", "zjj22")), before) << c.what;
  }
}

// receiveOne pads its count lines differently from receiveAll: there are two blanks fewer before
// 单位总数 here than in the zjj22 section of a whole set. The expected strings of the two therefore
// cannot be shared.
TEST(Receive, SingleTableCountLinesAndMissingIncoming) {
  Country f;
  f.incoming("zjj22.dbf", "zjj22", {row("1101050001", "甲", "01", "9")});
  run(f, [&](model::RunContext& c) {
    receiveOne(c, receiveVariant("school"), "zjj22", f.folderText());
  });
  std::vector<std::string> rep = f.report();
  ASSERT_GE(rep.size(), 7u);
  // The 2 held are A and B, since G has no row 01; received 1 and overwritten 1 are both A, which
  // leaves 1 - 1 = 0 new.
  EXPECT_EQ(rep[3], "机中原有的数据—>            单位总数[         2]个");
  EXPECT_EQ(rep[4], "本次接收的数据(含覆盖数据)—>单位总数[         1]个");
  EXPECT_EQ(rep[5], "本次覆盖的数据—>            单位总数[         1]个");
  EXPECT_EQ(rep[6], "本次接收的数据(不含覆盖数据)—>单位总数[         0]个");

  Country g;
  run(g, [&](model::RunContext& c) {
    receiveOne(c, receiveVariant("school"), "zjj22", g.folderText());
  });
  EXPECT_EQ(g.report(), (std::vector<std::string>{
                            "", "", "??[" + g.folderText() + "zjj22.dbf] 不存在  无法接收??",
                            "请先将此表数据拷入[" + g.folderText() + "]目录中 再做接收"}));
}

TEST(Receive, AllNewAppendsInFileOrderAndReceivingTwiceOverwrites) {
  Fixture f;
  f.level("flag1", {{"level1", "1"}});
  f.incoming("zjj11.dbf", "zjj11", {school("1101050002", "乙"), school("1101050001", "甲")});
  // 乙 has rows tagged 1 and 3 and 甲 has 2. The second run rewrites by code, which puts 甲 first and
  // gives 2, 1, 3, with 乙's two rows still in their file order.
  f.incoming("zjj22.dbf", "zjj22",
             {row("1101050002", "乙", "01", "1"), row("1101050001", "甲", "01", "2"),
              row("1101050002", "乙", "02", "3")});
  for (int i = 0; i < 2; ++i)
    run(f, [&](model::RunContext& c) { receiveAll(c, receiveVariant("school"), f.folderText()); });
  EXPECT_EQ(test::column(f.table("zjj11"), "xxdm"),
            (std::vector<std::string>{"1101050002", "1101050001"}));
  // Second run: both overwritten, rows in code order.
  EXPECT_EQ(test::column(f.table("zjj22"), "x1"), (std::vector<std::string>{"2", "1", "3"}));
  std::vector<std::string> rep = f.report();
  EXPECT_NE(
      std::find(rep.begin(), rep.end(), "本次覆盖的数据—>              单位总数[         2]个"),
      rep.end());
}

TEST(Receive, AreaFilterPerLevel) {
  struct Case {
    std::map<std::string, std::string> flags;
    std::vector<std::string> kept;
  };
  // The level picks the flag that holds the area and how much of the code must agree: at level 2,
  // 1100000000 lets through 1101050001 and 1101060001 but not 1201050001; at level 4, 1101050000
  // leaves the first alone. Level 1 keeps all three schools and level 5 the one named in xxdm.
  const std::vector<Case> cases = {
      {{{"level1", "1"}}, {"1101050001", "1101060001", "1201050001"}},
      {{{"level1", "2"}, {"dist1", "1100000000"}}, {"1101050001", "1101060001"}},
      {{{"level1", "4"}, {"dist3", "1101050000"}}, {"1101050001"}},
      {{{"level1", "5"}, {"xxdm", "1101060001"}}, {"1101060001"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.level("flag1", c.flags);
    f.incoming(
        "zjj11.dbf", "zjj11",
        {school("1101050001", "甲"), school("1101060001", "乙"), school("1201050001", "丙")});
    run(f,
        [&](model::RunContext& ctx) { receiveAll(ctx, receiveVariant("school"), f.folderText()); });
    EXPECT_EQ(test::column(f.table("zjj11"), "xxdm"), c.kept);
  }
  Fixture f;
  f.level("flag1", {{"level1", "5"}, {"xxdm", ""}});
  model::RunContext ctx(f.inst);
  EXPECT_THROW(receiveAll(ctx, receiveVariant("school"), f.folderText()), Error);
}

TEST(Receive, TrainingTwinsTestTheFieldCountAndTrimNames) {
  Fixture f;
  f.level("flagzp1", {{"level1", "1"}});
  f.local("zpxj11", {{{"xxdm", "110105000001"}, {"xxmc", gbk("甲")}, {"jgdm", "J1"}}});
  f.incoming(
      "zpxj11.dbf", "zpxj11",
      {{{"xxdm", "110105000001"}, {"xxmc", gbk(" 甲 ")}, {"tbr", gbk("李")}, {"jgdm", "J2"}}});
  std::vector<dbf::FieldDecl> d = model::tableDecl("zpxj21").structure.decls();
  // One extra field is enough for a refusal, even though every field the local table declares is
  // present.
  d.push_back({"extra", 'C', 3});
  dbf::Table wide{dbf::Structure(d)};
  test::addRows(wide, {{{"xxdm", "110105000001"}, {"bh", "01"}}});
  wide.save(f.in / "zpxj21.dbf");
  run(f, [&](model::RunContext& c) { receiveAll(c, receiveVariant("zpxj"), f.folderText()); });
  dbf::Table reg = f.table("zpxj11");
  ASSERT_EQ(reg.liveCount(), 1u);
  // The new tbr shows that the row really was overwritten; jgdm nevertheless keeps the local J1
  // and does not become J2.
  EXPECT_EQ(test::column(reg, "tbr")[0], gbk("李"));
  EXPECT_EQ(test::column(reg, "jgdm")[0], "J1");
  std::vector<std::string> rep = f.report();
  EXPECT_EQ(rep[0], std::string(30, ' ') + "[ 职技培训基11--->zpxj11 数据接收报告 ]");
  EXPECT_EQ(rep[1], "机中原有的数据—>            单位总数[         1]个");
  EXPECT_EQ(rep[2], "本次接收的数据(含覆盖数据)—>单位总数[         1]个");
  auto at = std::find(rep.begin(), rep.end(), "zpxj21.dbf===>数据接收报告");
  ASSERT_NE(at, rep.end());
  EXPECT_EQ(*(at + 1),
            "????[" + f.folderText() + "zpxj21.dbf] 与本机的该表结构不匹配 接收失败????");
  EXPECT_EQ(f.table("zpxj21").liveCount(), 0u);
}

TEST(Receive, ALockedTableChangesNothing) {
  Country f;
  f.incoming("zjj11.dbf", "zjj11", {school("1101050003", "丙")});
  std::string before = dbf::systemIo().readAll(f.inst.tablePath("data", "zjj11"));
  // zjj35 has no incoming file in this case, yet its lock must stop receiveAll before zjj11 is
  // changed. held has to stay in scope across the call.
  dbf::TableLock held(f.inst.tablePath("data", "zjj35"));
  model::RunContext ctx(f.inst);
  EXPECT_THROW(receiveAll(ctx, receiveVariant("school"), f.folderText()), Error);
  EXPECT_EQ(dbf::systemIo().readAll(f.inst.tablePath("data", "zjj11")), before);

  Country g;
  fs::remove(g.inst.tablePath("data", "zjj42"));
  model::RunContext ctx2(g.inst);
  try {
    receiveAll(ctx2, receiveVariant("school"), g.folderText());
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "\\Velmarcorine\\data\\zjj42.dbf 不存在  无法接收");
  }
}

// The live records of the tables a receive changes.
std::map<std::string, std::vector<std::string>> dataTables(const model::Installation& inst) {
  // An entry appears only once a live row is found, so an emptied table is absent from the map.
  // Records are kept as raw bytes in stored order, so a change of order counts as a difference
  // too.
  std::map<std::string, std::vector<std::string>> out;
  for (const char* name : {"zjj11", "zjj21", "zjj22"}) {
    dbf::Table t = model::openTable(inst, name);
    t.forEachLive([&](std::size_t r) { out[name].emplace_back(t.record(r)); });
  }
  return out;
}

// The fault file system, noting the file of each create, rename, removal and folder flush.
struct NotingIo : velm::test::FaultIo {
  // Calls are listed per operation in the order made, so element i is call number i + 1 for arm.
  // Each override notes the path before it forwards the call, which keeps a call that then fails
  // in the list.
  std::map<velm::test::Op, std::vector<fs::path>> seen;
  std::unique_ptr<dbf::OutFile> create(const fs::path& p) override {
    seen[velm::test::Op::Create].push_back(p);
    return FaultIo::create(p);
  }
  void rename(const fs::path& from, const fs::path& to) override {
    seen[velm::test::Op::Rename].push_back(from);
    FaultIo::rename(from, to);
  }
  void remove(const fs::path& p) override {
    seen[velm::test::Op::Remove].push_back(p);
    FaultIo::remove(p);
  }
  void syncDir(const fs::path& d) override {
    seen[velm::test::Op::SyncDir].push_back(d);
    FaultIo::syncDir(d);
  }
};

// Every file call of a receive's tables made to fail in turn, by a single error and by a
// crash (the calls of the message report's own saves aside): once reopened, the tables are all
// as before or all as received, and a failed save is reported.
TEST(Receive, EveryFailedFileCallLeavesAllTablesOldOrAllNew) {
  NotingIo io;
  Country f(io);
  f.incoming("zjj11.dbf", "zjj11", {school("1101050001", "甲"), school("1101050003", "丙")});
  f.incoming("zjj21.dbf", "zjj21", {{{"xxdm", "1101050001"}, {"xxmc", gbk("甲")}, {"zydm", "01"}}});
  f.incoming("zjj22.dbf", "zjj22", {row("1101050001", "甲", "01", "99")});
  const fs::path data = f.inst.resolve("data");
  std::map<std::string, std::string> seeded;
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(data)) names.insert(e.path().filename().string());
  for (const char* name : {"zjj11.dbf", "zjj21.dbf", "zjj22.dbf"})
    seeded[name] = dbf::systemIo().readAll(data / name);
  const auto before = dataTables(f.inst);
  // Back to the seeded tables, and nothing else in the folder: whatever a round left is gone.
  auto restore = [&] {
    for (const auto& e : fs::directory_iterator(data))
      if (!names.count(e.path().filename().string())) fs::remove(e.path());
    for (const auto& [name, bytes] : seeded) std::ofstream(data / name, std::ios::binary) << bytes;
  };
  // Drops the calls made while the installation was set up; the numbering must start with the
  // receive itself.
  io.seen.clear();
  {
    model::RunContext ctx(f.inst);
    receiveAll(ctx, receiveVariant("school"), f.folderText());
  }
  const auto after = dataTables(f.inst);
  ASSERT_NE(after, before);
  // The calls to fail: those on files other than the report's (a flush follows its create).
  using velm::test::Op;
  std::vector<std::pair<Op, int>> rounds;
  for (Op op : {Op::Create, Op::Rename, Op::Remove, Op::SyncDir}) {
    const std::vector<fs::path>& calls = io.seen[op];
    for (std::size_t i = 0; i < calls.size(); ++i) {
      // rfind with position 0 is a prefix test. A report file is skipped but still takes up its
      // number: with creates on xxerr1 and then zjj11, the round is (Create, 2).
      if (calls[i].filename().string().rfind("xxerr1", 0) == 0) continue;
      rounds.push_back({op, static_cast<int>(i + 1)});
      if (op == Op::Create) rounds.push_back({Op::Flush, static_cast<int>(i + 1)});
    }
  }
  int failures = 0;
  for (auto [op, n] : rounds) {
    for (bool crash : {false, true}) {
      {
        SCOPED_TRACE(std::string(velm::test::opName(op)) + " #" + std::to_string(n) +
                     (crash ? ", crash" : ""));
        // The order matters: tables put back, leftovers finished through the real file system, and
        // io armed last so that n counts the receive's own calls.
        restore();
        // What a round left beside the tables is gone by the next start.
        dbf::WriteSet::finishPending(dbf::systemIo(), f.root);
        io.arm(op, n, crash);
        bool threw = false;
        std::string message;
        try {
          model::RunContext ctx(f.inst);
          receiveAll(ctx, receiveVariant("school"), f.folderText());
        } catch (const Error& e) {
          threw = true;
          message = e.what();
          ++failures;
        }
        io.disarm();
        // A new Installation on the same root reads the tables as the next start would, after a
        // crash too.
        const auto now = dataTables(model::Installation(f.root));
        EXPECT_TRUE(now == before || now == after);
        // A failure may be absorbed without an Error, but then the new tables must be in place.
        if (!threw) {
          EXPECT_EQ(now, after);
        }
        // A table that could not be written: the report says that nothing was saved, naming it.
        const std::size_t at = message.find("/data/");
        if (threw && !crash && at != std::string::npos) {
          EXPECT_EQ(now, before);
          // Cuts out the table's file name and drops anything after .dbf. With /data/ at 10, the
          // name starts at 16; .dbf at 21 gives a length of 21 + 4 - 10 - 6 = 9, which is
          // zjj22.dbf.
          const std::string file = message.substr(at + 6, message.find(".dbf", at) + 4 - at - 6);
          std::vector<std::string> rep = f.report();
          auto said =
              std::find(rep.begin(), rep.end(), "????数据保存失败，本次接收的各表均未改动????");
          ASSERT_NE(said, rep.end()) << message;
          EXPECT_NE((said - 1)->find("\\data\\" + file), std::string::npos) << *(said - 1);
        }
      }
    }
  }
  EXPECT_GT(failures, 0);
}

// The school-by-school walk as a plain reading of the rules: per school in code order, remove
// its rows and pack, then append its incoming rows.
std::vector<std::string> walk(dbf::Table local, const dbf::Table& in,
                              const std::set<std::string>& replaced) {
  int key = local.field("xxdm");
  // std::set iterates in ascending order, and with codes of equal length that is the code order
  // the rules ask for.
  for (const std::string& c : replaced) {
    local.forEachLive([&](std::size_t r) {
      if (local.text(r, key) == c) local.setDeleted(r, true);
    });
    local.pack();
    in.forEachLive([&](std::size_t r) {
      if (in.text(r, key) == c) local.appendCopy(in, r);
    });
  }
  std::vector<std::string> out;
  local.forEachLive([&](std::size_t r) { out.emplace_back(local.record(r)); });
  return out;
}

TEST(Receive, OneRewriteGivesTheRowsOfTheSchoolBySchoolWalk) {
  Fixture f;
  f.level("flag1", {{"level1", "1"}});
  std::mt19937 rnd(7);
  std::vector<Row> reg, local, in;
  std::set<std::string> replaced;
  for (int s = 0; s < 60; ++s) {
    std::string code = "11010500" + std::string(s < 10 ? "0" : "") + std::to_string(s);
    reg.push_back({{"xxdm", code}, {"xxmc", "n"}});
    // The two remainders give all four mixes: s = 0 is neither held nor sent, 1 is both, 3 is sent
    // only and 4 is held only.
    bool held = s % 3 != 0, sent = s % 4 != 0;
    if (held)
      for (int b = 1; b <= 1 + static_cast<int>(rnd() % 3); ++b)
        local.push_back({{"xxdm", code},
                         {"xxmc", "n"},
                         {"bh", "0" + std::to_string(b)},
                         {"x1", std::to_string(rnd() % 100)}});
    if (sent) {
      // The limit is drawn afresh at each test of the loop, but b = 1 always passes, so every
      // school sent has the row 01 without which it would be refused. Incoming x1 runs from 100 to
      // 199 and local x1 from 0 to 99, so the origin of a row can be read from it.
      for (int b = 1; b <= 1 + static_cast<int>(rnd() % 3); ++b)
        in.push_back({{"xxdm", code},
                      {"xxmc", "n"},
                      {"bh", "0" + std::to_string(b)},
                      {"x1", std::to_string(100 + rnd() % 100)}});
      replaced.insert(code);
    }
  }
  std::shuffle(local.begin(), local.end(), rnd);
  std::shuffle(in.begin(), in.end(), rnd);
  f.local("zjj11", reg);
  f.local("zjj22", local);
  f.incoming("zjj22.dbf", "zjj22", in);
  dbf::Table before = f.table("zjj22");
  dbf::Table incoming = dbf::Table::open(f.in / "zjj22.dbf");
  // The expected rows are worked out before the receive changes zjj22 on disk. walk deletes and
  // packs the table it gets, so it is handed a copy.
  std::vector<std::string> want = walk(dbf::copyWhere(before), incoming, replaced);
  run(f, [&](model::RunContext& c) {
    receiveOne(c, receiveVariant("school"), "zjj22", f.folderText());
  });
  dbf::Table after = f.table("zjj22");
  std::vector<std::string> got;
  after.forEachLive([&](std::size_t r) { got.emplace_back(after.record(r)); });
  EXPECT_EQ(got, want);
}

TEST(Receive, TheIncomingFolderIsNeverWritten) {
  Country f;
  f.incoming("zjj11.dbf", "zjj11", {school("1101050003", "丙")});
  f.incoming("zjj22.dbf", "zjj22", {row("1101050003", "丙", "01")});
  // Dot files already in the folder are removed first; one that turns up in the second listing was
  // then made by the receive.
  for (const auto& e : fs::directory_iterator(f.in))
    if (e.path().filename().string()[0] == '.') fs::remove(e.path());
  std::set<std::string> before;
  for (const auto& e : fs::directory_iterator(f.in)) before.insert(e.path().filename().string());
  run(f, [&](model::RunContext& c) { receiveAll(c, receiveVariant("school"), f.folderText()); });
  std::set<std::string> after;
  for (const auto& e : fs::directory_iterator(f.in)) after.insert(e.path().filename().string());
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace velm::exchange
