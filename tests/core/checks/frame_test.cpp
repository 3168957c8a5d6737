// The frame every base-table check shares, and the decisions on its faults, run through the
// rule set of zjj25 (no cross tables) and zjj24 (one cross table).
#include "core/checks/check_fixture.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "core/base/error.h"

namespace velm::checks::test {
namespace {

class Frame : public CheckTest {};

TEST_F(Frame, RegisterComparisonsArePrefixTests) {
  struct Case {
    const char* reg;
    const char* row;
    bool line;
  } cases[] = {{"70", "7", true}, {"7", "70", false}, {"", "70", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.reg) + "/" + c.row);
    for (const char* t : {"zjj11", "zjj25"}) {
      dbf::Table tab = model::openTable(inst, t);
      tab.zap();
      tab.save();
    }
    school(kSchool, {{"bxlx", c.reg}});
    Fields f = row("03", {});
    f["bxlx"] = c.row;
    add("zjj25", {f});
    Lines want;
    if (c.line)
      want.push_back("zjj25->学校[" + kSchool + "]的办学类型码[" + c.row + "]与代码库中的[" +
                     c.reg + "]不一致，请对该校的办学类型码进行置换");
    EXPECT_EQ(run("chkzjj25"), want);
  }
}

TEST_F(Frame, OnlyTheFirstCharacterOfTheRegisterLocationCounts) {
  school(kSchool, {{"xxszd", "1城市"}});
  Fields f = row("03", {});
  f["xxszd"] = "1";
  add("zjj25", {f, f});
  EXPECT_EQ(run("chkzjj25"), Lines{"zjj25->学校(" + kSchool + ")->编号(03)==>重复录入"});
  // Another first character: one line per row.
  dbf::Table reg = model::openTable(inst, "zjj11");
  reg.setText(0, reg.field("xxszd"), "2");
  reg.save();
  EXPECT_EQ(run("chkzjj25").size(), 3u);
}

TEST_F(Frame, MissingFilesAndFields) {
  // The register missing: its line alone after the title.
  std::filesystem::remove(inst.tablePath("data", "zjj11"));
  EXPECT_EQ(run("chkzjj25"), Lines{"\\Velmarcorine\\data\\zjj11.dbf 不存在  无法校验"});
  model::install(inst);
  school();
  // A checked table the engine refuses.
  {
    std::ofstream(inst.tablePath("data", "zjj25"), std::ios::binary | std::ios::trunc)
        << "not a table";
  }
  EXPECT_EQ(run("chkzjj25"), Lines{"\\Velmarcorine\\data\\zjj25.dbf 文件已损坏  无法校验"});
  // A table of another structure lacking a value column.
  dbf::Structure s({{"xxdm", 'C', 10, 0},
                    {"bh", 'C', 2, 0},
                    {"bxlx", 'C', 2, 0},
                    {"xxjbz", 'C', 3, 0},
                    {"xxszd", 'C', 5, 0},
                    {"xxqhm", 'C', 6, 0},
                    {"x1", 'N', 10, 0}});
  dbf::Table::create(inst.tablePath("data", "zjj25"), s);
  EXPECT_EQ(run("chkzjj25"), Lines{"\\Velmarcorine\\data\\zjj25.dbf 缺少字段x2  无法校验"});
}

// The checked table's file cut short or rewritten in place by another program while its rows
// are walked (its records may be mapped from the file): refused with the line of a file the
// engine refuses, never a crash, nothing read from it reported.
TEST_F(Frame, ATableChangedWhileItIsCheckedIsRefused) {
  school();
  std::vector<Fields> rows;
  for (int i = 0; i < 400; ++i) rows.push_back(row(i % 2 ? "02" : "01", {{1, 1}, {2, 5}}, kSchool));
  add("zjj25", rows);
  const std::filesystem::path file = inst.tablePath("data", "zjj25");
  const std::string bytes = dbf::systemIo().readAll(file);
  std::string other = bytes;
  for (std::size_t at = bytes.size() / 2; at + 1 < bytes.size(); at += 97) other[at] = '9';
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const std::vector<Case> cases = {
      {"cut short", [&] { std::filesystem::resize_file(file, 700); }},
      {"rewritten in place",
       [&] {
         // Later than the file's time of writing can tell apart.
         std::this_thread::sleep_for(std::chrono::milliseconds(20));
         std::ofstream(file, std::ios::binary | std::ios::in | std::ios::out) << other;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    { std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes; }
    for (int workers : {1, 4}) {
      {
        model::RunContext ctx(inst);
        CheckRun r(ctx);
        r.workers = workers;
        r.rowsPerSlice = 16;
        r.beforeWalk = c.change;
        runCheck("chkzjj25", r, true, true);
        ctx.saveReport();
      }
      EXPECT_EQ(lines(1), Lines{"\\Velmarcorine\\data\\zjj25.dbf 文件已损坏  无法校验"})
          << workers << " workers";
      { std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes; }
    }
  }
  // Unchanged, the same rows give their own lines.
  const Lines unchanged = run("chkzjj25");
  ASSERT_FALSE(unchanged.empty());
  EXPECT_EQ(unchanged[0].rfind("zjj25->学校(" + kSchool + ")", 0), 0u);
}

TEST_F(Frame, ASchoolMissingFromTheRegisterIsSkippedAndTheNextIsChecked) {
  school("1101050001");
  school("1101050003");
  add("zjj25", {row("01", {{1, 1}}, "1101050001"), row("01", {{1, 1}}, "1101050002"),
                row("02", {}, "1101050002"), row("01", {{1, 1}}, "1101050003")});
  Lines got = run("chkzjj25");
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].rfind("zjj25->学校(1101050001)", 0), 0u);
  EXPECT_EQ(got[1], "zjj25->学校[1101050002]在代码库中不存在  无法校验");
  EXPECT_EQ(got[2].rfind("zjj25->学校(1101050003)", 0), 0u);
}

TEST_F(Frame, NotANumberIsReportedOnceAndCountsZero) {
  school();
  dbf::Table t = model::openTable(inst, "zjj25");
  std::size_t r = t.appendBlank();
  for (const auto& [k, v] : row("03", {{1, 5}})) t.setFromText(r, t.field(k), v);
  // Bytes no number reads, put straight into the record.
  std::string rec(t.record(r));
  const dbf::Field& f2 = t.structure().field(t.field("x2"));
  const dbf::Field& f3 = t.structure().field(t.field("x3"));
  rec.replace(static_cast<std::size_t>(1 + f2.offset), 3, "abc");
  rec.replace(static_cast<std::size_t>(1 + f3.offset), 3, "x.y");
  t.setRecord(r, rec);
  t.save();
  EXPECT_EQ(run("chkzjj25"),
            (Lines{"zjj25->学校(" + kSchool + ")->编号(03)==>存在非数值数据，请核实...",
                   "zjj25->学校(" + kSchool + ")->列号[1]==>行1[" + n10(0) + "]<> 行3+4+5[" +
                       n10(5) + "]"}));
}

TEST_F(Frame, SingleSchoolModeChecksOnlyTheRecordedSchool) {
  school("1101050001");
  school("1101050002");
  add("zjj25", {row("01", {{1, 1}}, "1101050001"), row("01", {{1, 1}}, "1101050002")});
  model::writeFlags(inst, "xxdm1", {{"chkxxdm", "1101050002"}});
  Lines got = run("bchkzjj25", true, false);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0].find("1101050002"), std::string::npos);
  model::writeFlags(inst, "xxdm1", {{"chkxxdm", "1101050009"}});
  EXPECT_EQ(run("chkzjj25", true, false), Lines{"zjj25->学校[1101050009] 不存在  无法校验"});
}

TEST_F(Frame, DeletedRowsAreInvisible) {
  school();
  add("zjj25", {row("03", {{1, -1}})});
  dbf::Table t = model::openTable(inst, "zjj25");
  t.setDeleted(0, true);
  t.save();
  EXPECT_EQ(run("chkzjj25"), Lines{});
}

TEST_F(Frame, AMissingCrossTableIsReportedOnceAndTheCheckGoesOn) {
  school("1101050001");
  school("1101050002");
  add("zjj24", {row("01", {{1, 5}}, "1101050001"), row("01", {{1, 5}}, "1101050002"),
                row("09", {}, "1101050002")});
  std::filesystem::remove(inst.tablePath("data", "zjj22"));
  Lines got = run("chkzjj24");
  // Rows 1..8 of zjj24 hold 5 against 0 in column 1 (rule 4), for both schools.
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[1], "\\Velmarcorine\\data\\zjj22.dbf 不存在  无法校验");
  EXPECT_EQ(got[2], "zjj24->学校(1101050002)->编号(09)==> 超界");
}

TEST_F(Frame, DriversRunInListOrderWithTheirTitles) {
  std::vector<std::string> titles;
  {
    model::RunContext ctx(inst);
    CheckRun r(ctx);
    checkAllTables(r, false);
    ctx.saveReport();
  }
  Lines got = lines();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0], std::string(45, ' ') + "[基表数据检测报告]");
  {
    model::RunContext ctx(inst);
    CheckRun r(ctx);
    preUploadCheck(r);
    ctx.saveReport();
  }
  EXPECT_EQ(lines()[0], std::string(25, ' ') + "[基表数据检测报告]");
  // A missing table in the middle: its line in list order, the later checks still run.
  school();
  add("zjj22", {row("01", {{1, -1}})});
  add("zjj91", {row("02", {})});
  std::filesystem::remove(inst.tablePath("data", "zjj26"));
  {
    model::RunContext ctx(inst);
    CheckRun r(ctx);
    checkAllTables(r, true);
    ctx.saveReport();
  }
  got = lines(1);
  auto at = [&](const std::string& part) {
    for (std::size_t i = 0; i < got.size(); ++i)
      if (got[i].find(part) != std::string::npos) return static_cast<int>(i);
    return -1;
  };
  EXPECT_LT(at("zjj22->"), at("zjj26.dbf 不存在"));
  EXPECT_LT(at("zjj26.dbf 不存在"), at("zjj91->"));
  EXPECT_GE(at("zjj22->"), 0);
  model::RunContext ctx(inst);
  CheckRun r(ctx);
  EXPECT_THROW(runCheck("chkzjj99", r, true, true), Error);
  EXPECT_EQ(findCheck("chkzjj99"), nullptr);
  EXPECT_NE(findCheck("bchkzjj91"), nullptr);
}

}  // namespace
}  // namespace velm::checks::test

namespace velm::checks::test {
namespace {

TEST_F(Frame, CrossTableRowsAreSoughtForEachSchoolInTurn) {
  const std::string a = "1101050001", b = "1101050002", c = "1101050003";
  for (const std::string& s : {a, b, c}) school(s);
  add("zjj232", {row("03", {{1, 5}, {2, 5}}, a), row("03", {{1, 5}, {2, 5}}, b),
                 row("03", {{1, 5}, {2, 5}}, c)});
  add("zjj231", {row("05", {{10, 5}}, a), row("01", {}, b), row("05", {{10, 4}}, c)});
  EXPECT_EQ(run("chkzjj232"), (Lines{"zjj232->学校(" + b + ")->在zjj231中编号[05]==>不存在",
                                     "zjj232->学校(" + c + ")->行列(3,1)<>zjj231->行列(5,10+11)"}));
}

}  // namespace
}  // namespace velm::checks::test

namespace velm::checks::test {
namespace {

TEST_F(Frame, OneSchoolBatchWritesOnlyThatSchoolsFindings) {
  const std::string a = "1101050001", b = "1101050002";
  school(a);
  school(b);
  add("zjj25", {row("12", {}, a), row("12", {}, b)});
  add("zjj42", {row("16", {}, a), row("16", {}, b)});
  // The run's chosen school counts, not the one the hand-over record holds.
  model::writeFlags(inst, "xxdm1", {{"chkxxdm", a}});
  {
    model::RunContext ctx(inst);
    CheckRun r(ctx);
    r.chosen = b;
    checkSchoolAllTables(r);
    ctx.saveReport();
  }
  Lines got = lines();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0], std::string(45, ' ') + "[基表数据检测报告]");
  bool sawB = false;
  for (std::size_t i = 1; i < got.size(); ++i) {
    EXPECT_EQ(got[i].find(a), std::string::npos) << got[i];
    sawB |= got[i].find("zjj42->学校(" + b + ")->编号(16)==> 超界") != std::string::npos;
  }
  EXPECT_TRUE(sawB);
}

}  // namespace
}  // namespace velm::checks::test
