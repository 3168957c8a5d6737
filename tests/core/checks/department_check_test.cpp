/*
 * Writes department records into a fresh installation, runs the four check programs on them and
 * compares the complete report, title included, with the expected lines. Records start from
 * cleanDepartment(), are spoilt by with() and reach the table through add() or replace(); the
 * programs are then run by name and report() reads back what they wrote. Tables, settings and
 * report live in the installation's files, so they carry over from one run to the next within a
 * test, and SetUp() starts each test anew.
 */
#include "core/checks/programs.h"
#include "core/codes/run_helper.h"
#include "core/fresh_installation.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/model/flags.h"
#include "core/model/installer.h"
#include "core/model/report.h"
#include "core/model/structures.h"
#include "core/test_support.h"

namespace velm::codes {
namespace {

// The programs by name, as the menus and editors run them; the menu's take every department.
std::size_t chkxxjdm(model::RunContext& run, bool chkFlag) {
  // With chkFlag true the report starts over with the program's title; with false the lines are
  // added to the report already there.
  return checks::runCheck("chkxxjdm", run, chkFlag, true);
}
// With flag true the departments of the user's area are checked, with false only the one named as
// chkdist in the settings.
std::size_t bchkxxjdm(model::RunContext& run, bool chkFlag, bool flag) {
  return checks::runCheck("bchkxxjdm", run, chkFlag, flag);
}
std::size_t chkxxjdmzp(model::RunContext& run, bool chkFlag) {
  return checks::runCheck("chkxxjdmzp", run, chkFlag, true);
}
std::size_t bchkxxjdmzp(model::RunContext& run, bool chkFlag, bool flag) {
  return checks::runCheck("bchkxxjdmzp", run, chkFlag, flag);
}

using Fields = std::map<std::string, std::string>;  // UTF-8 values
using Lines = std::vector<std::string>;             // UTF-8 lines

// Reports are compared as whole lines, so the 30 blanks in front and the blanks between the
// characters of the second title count.
const std::string kSchoolTitle = std::string(30, ' ') + "xxjdm->教育行政主管部门代码检测报告";
const std::string kTrainingTitle = std::string(30, ' ') + "xxjdmzp->主 管 代 码 检 测 报 告";

// A department that passes every rule of its edition.
Fields cleanDepartment(const std::string& code) {
  Fields f{{"distcode", code},       {"distname", "朝阳区教育委员会"},
           {"yzbm", "100020"},       {"xxdz", "北京市朝阳区某某路1号"},
           {"lxdh", "010-12345678"}, {"dzxx", "jw@chy.cn"},
           {"xxxz", "张三"},         {"tbr", "李四"}};
  // Twelve characters mean the training edition, whose attribute digits are checked too; 1, 0, 1
  // in the first three places pass.
  if (code.size() == 12) f["sxcode"] = "1010000000";
  return f;
}

// Works on a copy of base. An empty value in changes blanks the field rather than leaving the
// sound one in place.
Fields with(Fields base, const Fields& changes) {
  for (const auto& [k, v] : changes) base[k] = v;
  return base;
}

class DepartmentCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    velm::test::installFresh(inst);
    // Level 1 takes in every department, in both editions, so a test that sets no area has all its
    // rows checked.
    model::writeFlags(inst, "flag1", {{"level1", "1"}});
    model::writeFlags(inst, "flagzp1", {{"level1", "1"}});
    for (const char* t : {"xxjdm", "xxjdmzp"}) {
      // Both tables are emptied, so a report can only speak of rows the test adds itself.
      dbf::Table table = model::openTable(inst, t);
      table.zap();
      table.save();
    }
  }
  // Appends to what the table holds, so repeated codes stay as duplicates. Values are turned into
  // GBK, the encoding of the tables, and nothing reaches the file before save().
  void add(const char* table, const std::vector<Fields>& rows) {
    dbf::Table t = model::openTable(inst, table);
    for (const Fields& f : rows) {
      std::size_t r = t.appendBlank();
      for (const auto& [k, v] : f) t.setText(r, t.field(k), test::gbk(v.c_str()));
    }
    t.save();
  }
  void replace(const char* table, const std::vector<Fields>& rows) {
    dbf::Table t = model::openTable(inst, table);
    t.zap();
    // The emptied table must be saved first, because add() opens the file again and would
    // otherwise append to the old rows.
    t.save();
    add(table, rows);
  }
  Lines report() {
    Lines out;
    for (const std::string& l : model::readReport(inst)) out.push_back(text::toUtf8(l));
    return out;
  }
  void setArea(const char* settings, const Fields& f) {
    // All three area codes are written, blank unless given, so none is left from an earlier call.
    // The level has no default here; callers pass it.
    Fields all{{"dist1", ""}, {"dist2", ""}, {"dist3", ""}};
    for (const auto& [k, v] : f) all[k] = v;
    model::writeFlags(inst, settings, all);
  }
  // dir must stay declared before inst: members are built in this order, and inst takes its path
  // from dir.
  test::TempDir dir;
  model::Installation inst{dir.path()};
};

// The same county in both editions: six digits of area, filled with zeros to ten and to twelve
// places.
const std::string kSchoolCode = "1101050000", kTrainingCode = "110105000000";

struct Case {
  const char* what;
  Fields changes;
  // Tails after "单位(<code>)" for chkxxjdm, bchkxxjdm and the training checks.
  std::vector<std::string> chk, bchk, training;
};

// The lists differ where the programs do. A missing phone is worded differently by bchkxxjdm, a
// missing e-mail is no fault in the training edition, and a three-byte e-mail is one for bchkxxjdm
// alone. Lengths are in GBK bytes: the four characters of the short address make eight, the single
// character of the head two.
const Case kCases[] = {
    {"a sound department", {}, {}, {}, {}},
    {"no name",
     {{"distname", ""}},
     {"->单位名称 ==>非法"},
     {"->单位名称 ==>非法"},
     {"->单位名称 ==>非法"}},
    {"a five-digit post code",
     {{"yzbm", "10002"}},
     {"->邮政编码==> 非法代码"},
     {"->邮政编码==> 非法代码"},
     {"->邮政编码==> 非法代码"}},
    {"an address of eight bytes",
     {{"xxdz", "北京朝阳"}},
     {"->详细地址==> 非法"},
     {"->详细地址==> 非法"},
     {"->详细地址==> 非法"}},
    {"no phone",
     {{"lxdh", ""}},
     {"->电话号码==> 非法代码"},
     {"->电话号码==> 非法"},
     {"->电话号码==> 非法代码"}},
    {"no e-mail", {{"dzxx", ""}}, {"->电子信箱==> 非法"}, {"->电子信箱==> 非法"}, {}},
    {"an e-mail of three bytes", {{"dzxx", "a@b"}}, {}, {"->电子信箱==> 非法"}, {}},
    {"a head of one Chinese character",
     {{"xxxz", "张"}},
     {"->单位负责人项==> 非法"},
     {"->单位负责人项==> 非法"},
     {"->单位负责人项==> 非法"}},
    {"no filler",
     {{"tbr", ""}},
     {"->填表人项==> 非法"},
     {"->填表人项==> 非法"},
     {"->填表人项==> 非法"}},
    {"several faults, in rule order",
     {{"tbr", ""}, {"distname", ""}, {"lxdh", ""}},
     {"->单位名称 ==>非法", "->电话号码==> 非法代码", "->填表人项==> 非法"},
     {"->单位名称 ==>非法", "->电话号码==> 非法", "->填表人项==> 非法"},
     {"->单位名称 ==>非法", "->电话号码==> 非法代码", "->填表人项==> 非法"}},
};

TEST_F(DepartmentCheck, EachRuleWritesItsLine) {
  for (const Case& c : kCases) {
    replace("xxjdm", {with(cleanDepartment(kSchoolCode), c.changes)});
    replace("xxjdmzp", {with(cleanDepartment(kTrainingCode), c.changes)});
    // The title and tails are references, valid because the constants and the case outlive this
    // array. Each lambda makes its own OneRun, which is gone again when the lambda returns, before
    // report() reads the file.
    struct Run {
      std::function<std::size_t()> check;
      const std::string& title;
      std::string head;
      const std::vector<std::string>& tails;
    } runs[] = {
        {[&] { return chkxxjdm(OneRun(inst), true); }, kSchoolTitle,
         "xxjdm->单位(" + kSchoolCode + ")", c.chk},
        {[&] { return bchkxxjdm(OneRun(inst), true, true); }, kSchoolTitle,
         "xxjdm->单位(" + kSchoolCode + ")", c.bchk},
        {[&] { return chkxxjdmzp(OneRun(inst), true); }, kTrainingTitle,
         "xxjdmzp->单位(" + kTrainingCode + ")", c.training},
        {[&] { return bchkxxjdmzp(OneRun(inst), true, true); }, kTrainingTitle,
         "xxjdmzp->单位(" + kTrainingCode + ")", c.training},
    };
    int n = 0;
    for (const Run& r : runs) {
      // A sound department leaves the title alone and a count of 0. The title is not counted, so
      // the return value equals the number of tails.
      Lines expected{r.title};
      for (const std::string& t : r.tails) expected.push_back(r.head + t);
      // The check has to run before report() is called, since each run replaces the report of the
      // one before.
      EXPECT_EQ(r.check(), r.tails.size()) << c.what << " #" << n;
      EXPECT_EQ(report(), expected) << c.what << " #" << n;
      ++n;
    }
  }
}

// Both length and ending matter. A school code has ten digits ending in 0000, so 1101050001 fails;
// a training code has twelve ending in 000, so 110105001000 passes and 110105000001 does not.
TEST_F(DepartmentCheck, CodeSchemeOfEachEdition) {
  struct {
    const char* table;
    std::string code;
    bool ok;
  } cases[] = {
      {"xxjdm", "1101050000", true},     {"xxjdm", "1101050001", false},
      {"xxjdm", "110105000", false},     {"xxjdm", "0000000000", true},
      {"xxjdmzp", "110105001000", true}, {"xxjdmzp", "110105000001", false},
      {"xxjdmzp", "11010500000", false},  // eleven digits ending 000
  };
  for (const auto& c : cases) {
    const bool training = std::string(c.table) == "xxjdmzp";
    // The base record is built from a sound code and distcode is changed afterwards. Given the
    // eleven-digit code, cleanDepartment() would leave out sxcode, and the report would gain three
    // attribute lines.
    replace(c.table, {with(cleanDepartment(training ? kTrainingCode : kSchoolCode),
                           {{"distcode", c.code}})});
    if (training)
      chkxxjdmzp(OneRun(inst), true);
    else
      chkxxjdm(OneRun(inst), true);
    // A short code keeps its blanks inside the brackets.
    std::string shown = text::padRight(c.code, training ? 12 : 10);
    Lines expected{training ? kTrainingTitle : kSchoolTitle};
    if (!c.ok)
      expected.push_back(std::string(c.table) + "->单位(" + shown + ")->单位代码 ==>非法代码");
    EXPECT_EQ(report(), expected) << c.code;
  }
}

TEST_F(DepartmentCheck, AttributeDigitsOfTheTrainingEdition) {
  const std::string head = "xxjdmzp->单位(" + kTrainingCode + ")->单位属性码中";
  // Each digit out of range gives a line of its own that quotes it: 1121000000 passes with 1 and 1
  // and fails with the 2 in third place. An empty field is read as blanks, so all three places are
  // reported.
  struct {
    std::string sxcode;
    Lines tails;
  } cases[] = {
      {"2010000000", {"第一位码[2] ==> 超界"}},
      {"1121000000", {"第三位码[2] ==> 超界"}},
      {"1019999999", {}},  // only the first three are tested
      {"", {"第一位码[ ] ==> 超界", "第二位码[ ] ==> 超界", "第三位码[ ] ==> 超界"}},
  };
  for (const auto& c : cases) {
    replace("xxjdmzp", {with(cleanDepartment(kTrainingCode), {{"sxcode", c.sxcode}})});
    chkxxjdmzp(OneRun(inst), true);
    Lines expected{kTrainingTitle};
    for (const std::string& t : c.tails) expected.push_back(head + t);
    EXPECT_EQ(report(), expected) << c.sxcode;
  }
}

TEST_F(DepartmentCheck, DuplicatesAndOneDepartment) {
  // Four records share one code and differ in their fault, which shows in the report which record
  // a line came from. The fifth is sound and has another code.
  add("xxjdm", {with(cleanDepartment(kSchoolCode), {{"tbr", ""}}),
                with(cleanDepartment(kSchoolCode), {{"lxdh", ""}}),
                with(cleanDepartment(kSchoolCode), {{"distname", ""}}),
                with(cleanDepartment(kSchoolCode), {{"yzbm", ""}}), cleanDepartment("1101060000")});
  {
    dbf::Table t = model::openTable(inst, "xxjdm");
    // Index 3 is the record without a post code. Its fault must not appear, and the three records
    // left give two duplicate lines, not three.
    t.setDeleted(3, true);  // a deleted record is no data
    t.save();
  }
  const std::string head = "xxjdm->单位(" + kSchoolCode + ")";
  const Lines expected{kSchoolTitle,          head + "->填表人项==> 非法",
                       head + "===>代码重复", head + "->电话号码==> 非法",
                       head + "===>代码重复", head + "->单位名称 ==>非法"};
  // Names the department for the run with flag false. The run over all departments must then give
  // the same five lines.
  model::writeFlags(inst, "xxdm1", {{"chkdist", kSchoolCode}});
  EXPECT_EQ(bchkxxjdm(OneRun(inst), true, false), 5u);
  EXPECT_EQ(report(), expected);
  EXPECT_EQ(bchkxxjdm(OneRun(inst), true, true), 5u);  // the other department is sound
  EXPECT_EQ(report(), expected);

  // One training department, outside the user's area: not there for the check.
  add("xxjdmzp", {cleanDepartment(kTrainingCode), cleanDepartment("120101000000")});
  // The department asked for is in the table, but its code begins with 12 and the area is county
  // 110105, so it is reported as absent and counts as one fault.
  setArea("flagzp1", {{"level1", "4"}, {"dist3", "110105000000"}});
  model::writeFlags(inst, "xxdmzp1", {{"chkdist", "120101000000"}});
  EXPECT_EQ(bchkxxjdmzp(OneRun(inst), true, false), 1u);
  EXPECT_EQ(report(), (Lines{kTrainingTitle, "xxjdmzp->单位[120101000000] 不存在  无法校验"}));
  setArea("flag1", {{"level1", "2"}, {"dist1", "1200000000"}});
  model::writeFlags(inst, "xxdm1", {{"chkdist", kSchoolCode}});
  bchkxxjdm(OneRun(inst), true, false);
  // The school edition writes the table name in capitals in this one message; the training edition
  // keeps it small.
  EXPECT_EQ(report(), (Lines{kSchoolTitle, "XXJDM->单位[1101050000] 不存在  无法校验"}));
}

TEST_F(DepartmentCheck, AreaOfTheUser) {
  // Country, province, prefecture, county and another province; no filler in each, so every
  // department checked gives one line.
  const std::vector<std::string> codes{"0000000000", "1100000000", "1101000000", "1101050000",
                                       "1200000000"};
  std::vector<Fields> rows;
  for (const std::string& c : codes) rows.push_back(with(cleanDepartment(c), {{"tbr", ""}}));
  add("xxjdm", rows);
  // The level chooses which code counts and how much of it: level 2 compares two digits of dist1,
  // level 3 four of dist2, level 4 six of dist3. So 1101000000 at level 3 keeps 1101000000 and
  // 1101050000 but not the province 1100000000. Level 1 ignores the dist1 given with it.
  struct {
    Fields area;
    Lines codes;
  } cases[] = {
      {{{"level1", "1"}, {"dist1", "1200000000"}}, codes},
      {{{"level1", "2"}, {"dist1", "1100000000"}}, {codes[1], codes[2], codes[3]}},
      {{{"level1", "3"}, {"dist2", "1101000000"}}, {codes[2], codes[3]}},
      {{{"level1", "4"}, {"dist3", "1101050000"}}, {codes[3]}},
      {{{"level1", "5"}, {"dist3", "1101050000"}}, codes},  // school level: every record
  };
  // The rows stay the same throughout; only the settings change, and the lines follow the order of
  // the rows.
  for (const auto& c : cases) {
    setArea("flag1", c.area);
    chkxxjdm(OneRun(inst), true);
    Lines expected{kSchoolTitle};
    for (const std::string& code : c.codes)
      expected.push_back("xxjdm->单位(" + code + ")->填表人项==> 非法");
    EXPECT_EQ(report(), expected) << c.area.at("level1");
  }
  // The training edition's school level is "6".
  add("xxjdmzp", {with(cleanDepartment("120101000000"), {{"tbr", ""}})});
  // The area names a county in 11 while the only record lies in 12, so its line shows that dist3
  // is not applied at this level.
  setArea("flagzp1", {{"level1", "6"}, {"dist3", "110105000000"}});
  chkxxjdmzp(OneRun(inst), true);
  EXPECT_EQ(report(), (Lines{kTrainingTitle, "xxjdmzp->单位(120101000000)->填表人项==> 非法"}));
}

TEST_F(DepartmentCheck, TitleSwitchAndMissingTable) {
  add("xxjdm", {with(cleanDepartment(kSchoolCode), {{"tbr", ""}})});
  const std::string line = "xxjdm->单位(" + kSchoolCode + ")->填表人项==> 非法";
  // Stands for a report begun elsewhere: its title, indented by 45 blanks, must survive the run
  // with chkFlag false.
  model::startReport(inst, test::gbk("[基表数据检测报告]"), 45);
  chkxxjdm(OneRun(inst), false);
  EXPECT_EQ(report(), (Lines{std::string(45, ' ') + "[基表数据检测报告]", line}));

  // An area without departments leaves the title alone.
  setArea("flag1", {{"level1", "4"}, {"dist3", "6501010000"}});
  EXPECT_EQ(chkxxjdm(OneRun(inst), true), 0u);
  EXPECT_EQ(report(), Lines{kSchoolTitle});

  // A missing file is reported under its .dbf name, a file without the key field under the .cdx
  // name as having no index. Either message is the only line after the title and counts as one.
  struct {
    const char* table;
    bool missing;  // else a file without the key field
    std::function<std::size_t()> check;
    std::string title, line;
  } cases[] = {
      {"xxjdm", true, [&] { return chkxxjdm(OneRun(inst), true); }, kSchoolTitle,
       "\\Velmarcorine\\local\\xxjdm.dbf 不存在  无法校验"},
      {"xxjdm", false, [&] { return bchkxxjdm(OneRun(inst), true, false); }, kSchoolTitle,
       "\\Velmarcorine\\local\\xxjdm.cdx 无索引 无法校验"},
      {"xxjdmzp", true, [&] { return bchkxxjdmzp(OneRun(inst), true, true); }, kTrainingTitle,
       "\\Velmarcorine\\local\\xxjdmzp.dbf 不存在  无法校验"},
      {"xxjdmzp", false, [&] { return chkxxjdmzp(OneRun(inst), true); }, kTrainingTitle,
       "\\Velmarcorine\\local\\xxjdmzp.cdx 无索引 无法校验"},
  };
  for (const auto& c : cases) {
    std::filesystem::path p = inst.tablePath("local", c.table);
    // For the second case of each table the file is already gone; remove() then returns false and
    // does not throw. The new file has a single field, other, so the department code cannot be
    // found in it.
    std::filesystem::remove(p);
    if (!c.missing) dbf::Table::create(p, dbf::Structure({{"other", 'C', 10, 0}}));
    EXPECT_EQ(c.check(), 1u) << c.line;
    EXPECT_EQ(report(), (Lines{c.title, c.line}));
  }
}

}  // namespace
}  // namespace velm::codes
