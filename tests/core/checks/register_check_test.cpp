#include "core/checks/functions.h"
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

// The programs by name, as the menus and editors run them.
std::size_t chkzjj11(model::RunContext& run, bool chkFlag, bool flag) {
  return checks::runCheck("chkzjj11", run, chkFlag, flag);
}
std::size_t chkzjj11_nj(model::RunContext& run, bool chkFlag, bool flag) {
  return checks::runCheck("chkzjj11_nj", run, chkFlag, flag);
}
std::size_t bchkzjj11(model::RunContext& run, bool chkFlag, bool flag) {
  return checks::runCheck("bchkzjj11", run, chkFlag, flag);
}
using checks::emailShapeOk;

using Fields = std::map<std::string, std::string>;  // UTF-8 values
using Lines = std::vector<std::string>;             // UTF-8 lines

const std::string kTitle = std::string(45, ' ') + "zjj11->数 据 检 测 报 告";

// A register record that passes every rule.
Fields cleanSchool(const std::string& code = "1101050001") {
  return {{"xxdm", code},
          {"xxmc", "北京市朝阳区职业学校"},
          {"jgdm", "36" + code.substr(0, 2) + "000001"},
          {"yzbm", "100020"},
          {"xxqhm", code.substr(0, 6)},
          {"xxdz", "北京市朝阳区某某路1号"},
          {"xxszd", "1城市"},
          {"lxdh", "010-12345678"},
          {"czdh", "010-12345679"},
          {"tbrdzxx", "tbr@school.cn"},
          {"xxxz", "张三"},
          {"tbr", "李四"},
          {"bxlx", "71"}};
}

class RegisterCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    velm::test::installFresh(inst);
    model::writeFlags(inst, "flag1", {{"level1", "1"}});
  }
  void addSchools(const std::vector<Fields>& schools) {
    dbf::Table reg = model::openTable(inst, "zjj11");
    for (const Fields& f : schools) {
      std::size_t r = reg.appendBlank();
      for (const auto& [k, v] : f) reg.setText(r, reg.field(k), test::gbk(v.c_str()));
    }
    reg.save();
  }
  Fields with(Fields base, const Fields& changes) {
    for (const auto& [k, v] : changes) base[k] = v;
    return base;
  }
  Lines report() {
    Lines out;
    for (const std::string& l : model::readReport(inst)) out.push_back(text::toUtf8(l));
    return out;
  }
  void setArea(const Fields& f) {
    Fields all{{"dist1", ""}, {"dist2", ""}, {"dist3", ""}};
    for (const auto& [k, v] : f) all[k] = v;
    model::writeFlags(inst, "flag1", all);
  }
  test::TempDir dir;
  model::Installation inst{dir.path()};
};

std::string school(const char* unit, const std::string& tail,
                   const std::string& code = "1101050001") {
  return std::string("zjj11->") + unit + "(" + code + ")" + tail;
}

const std::string kBadJgdm = "->机构代码 ==>非法代码,请从 Quellmara 的 Codrella 中获取";
const std::string kBadEmail = "->填表人电子邮件==> 非正规电子邮件";

struct Case {
  const char* what;
  Fields changes;
  Lines lines;  // of the full check; the check without institution codes drops those lines
};

const Case kCases[] = {
    {"a sound record", {}, {}},
    {"a short school code keeps its blanks",
     {{"xxdm", "110105001"}},
     {school("学校", "->学校代码 ==>非国家标准中等职业学校(机构)代码", "110105001 ")}},
    {"a blank institution code",
     {{"jgdm", ""}},
     {school("学校", "->机构代码 ==>非法代码"), school("学校", kBadJgdm),
      school("学校", kBadJgdm)}},
    {"an institution code of nine digits",
     {{"jgdm", "361100001"}},
     {school("学校", "->机构代码 ==>非法代码")}},
    {"an institution code not beginning 36", {{"jgdm", "3711000001"}}, {school("学校", kBadJgdm)}},
    {"an institution code of another province",
     {{"jgdm", "3612000001"}},
     {school("学校", kBadJgdm)}},
    {"a five-digit post code", {{"yzbm", "10002"}}, {school("学校", "->邮政编码==> 非正规编码")}},
    {"a blank address code",
     {{"xxqhm", ""}},
     {school("单位", "->学校（机构）行政辖区代码==> 非正规编码"),
      school("学校", "->学校地址代码(      ) ==>与学校代码前6位不一致,是否异地办学?")}},
    {"a five-digit address code",
     {{"xxqhm", "11010"}},
     {school("单位", "->学校（机构）行政辖区代码==> 非正规编码"),
      school("学校", "->学校地址代码(11010 ) ==>与学校代码前6位不一致,是否异地办学?"),
      school("学校", "->地址代码(11010 )超界")}},
    {"a listed prefecture code as address code",
     {{"xxqhm", "110100"}},
     {school("学校", "->学校地址代码(110100) ==>与学校代码前6位不一致,是否异地办学?"),
      school("学校", "->学校地址代码(110100) ==>应填入县级代码")}},
    {"a province code as address code in its own province",
     {{"xxdm", "1100000001"}, {"xxqhm", "110000"}},
     {school("学校", "->学校地址代码(110000) ==>应填入县级代码", "1100000001")}},
    {"an address code the division list lacks",
     {{"xxdm", "1101990001"}, {"xxqhm", "110199"}},
     {school("学校", "->地址代码(110199)超界", "1101990001")}},
    {"an address beginning with a digit",
     {{"xxdz", "1号北京市朝阳区某某路"}},
     {school("单位", "->学校（机构）地址==> 非正规")}},
    {"an address of four Chinese characters",
     {{"xxdz", "北京朝阳"}},
     {school("单位", "->学校（机构）地址==> 非正规")}},
    {"an address of five Chinese characters", {{"xxdz", "北京市朝阳"}}, {}},
    {"a location of three bytes", {{"xxszd", "1城"}}, {school("单位", "->学校所在地==> 非正规")}},
    {"no phone", {{"lxdh", ""}}, {school("学校", "-> 电话号码 ==> 非正规号码")}},
    {"no fax", {{"czdh", ""}}, {school("学校", "-> 传真号码 ==> 非正规号码")}},
    {"no e-mail", {{"tbrdzxx", ""}}, {school("单位", kBadEmail), school("单位", kBadEmail)}},
    {"a six-byte e-mail of the right shape", {{"tbrdzxx", "a@b.cd"}}, {school("单位", kBadEmail)}},
    {"a long e-mail without at sign", {{"tbrdzxx", "tbrschool.cn"}}, {school("单位", kBadEmail)}},
    {"no principal",
     {{"xxxz", ""}},
     {school("学校", "->校长项==> 未填学校校长"), school("学校", "->校长项==> 非正规校长名")}},
    {"a principal of one Chinese character",
     {{"xxxz", "张"}},
     {school("学校", "->校长项==> 非正规校长名")}},
    {"a filler of one Chinese character",
     {{"tbr", "王"}},
     {school("学校", "->填表人项==> 非正规编码")}},
    {"a school type outside the list",
     {{"bxlx", "75"}},
     {school("学校", "->办学类型码 [75]==> 非正规编码")}},
    {"a blank school type", {{"bxlx", ""}}, {school("学校", "->办学类型码 [  ]==> 非正规编码")}},
    {"several faults, in rule order",
     {{"bxlx", "7"}, {"lxdh", ""}, {"yzbm", ""}},
     {school("学校", "->邮政编码==> 非正规编码"), school("学校", "-> 电话号码 ==> 非正规号码"),
      school("学校", "->办学类型码 [7 ]==> 非正规编码")}},
};

TEST_F(RegisterCheck, EachRuleWritesItsLine) {
  for (const Case& c : kCases) {
    dbf::Table reg = model::openTable(inst, "zjj11");
    reg.zap();
    reg.save();
    Fields rec = cleanSchool();
    if (c.changes.count("xxdm")) rec = cleanSchool(c.changes.at("xxdm"));
    addSchools({with(rec, c.changes)});

    Lines full{kTitle};
    full.insert(full.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(chkzjj11(OneRun(inst), true, true), c.lines.size()) << c.what;
    EXPECT_EQ(report(), full) << c.what;

    Lines withoutJgdm{kTitle};
    for (const std::string& l : c.lines)
      if (l.find("->机构代码") == std::string::npos) withoutJgdm.push_back(l);
    chkzjj11_nj(OneRun(inst), true, true);
    EXPECT_EQ(report(), withoutJgdm) << c.what << " (without institution codes)";
  }
}

TEST(EmailShape, AtSignThenFullStopWithTwoBytesAfter) {
  struct {
    std::string value;
    bool ok;
  } cases[] = {
      {"a@b.cd", true},
      {"a@b.c", false},    // one byte after the only full stop
      {"a@.cd", false},    // a full stop right after the at sign
      {"a@.b.cd", true},   // ... is passed over for a later one
      {"abc.de@", false},  // the at sign as last byte
      {"", false},
      {"tbr.school.cn", false},
      {"x@y.z.cn", true},
      // The second byte of a Chinese character may be 0x40; it is no at sign.
      {"\x81\x40"
       "b.cn",
       false},
  };
  for (const auto& c : cases) EXPECT_EQ(emailShapeOk(c.value), c.ok) << c.value;
}

TEST_F(RegisterCheck, DuplicateCodesAreAllCheckedAndReportedOnceLess) {
  // Three records with one code, each with its own fault, and a deleted fourth: deleted rows
  // are no data.
  addSchools({with(cleanSchool(), {{"lxdh", ""}}), with(cleanSchool(), {{"czdh", ""}}),
              with(cleanSchool(), {{"tbr", "王"}}), with(cleanSchool(), {{"bxlx", "99"}}),
              cleanSchool("1101050002")});
  {
    dbf::Table reg = model::openTable(inst, "zjj11");
    reg.setDeleted(3, true);
    reg.save();
  }
  const std::string dup = school("学校", "===>代码重复");
  const Lines lines{school("学校", "-> 电话号码 ==> 非正规号码"), dup,
                    school("学校", "-> 传真号码 ==> 非正规号码"), dup,
                    school("学校", "->填表人项==> 非正规编码")};
  Lines expected{kTitle};
  expected.insert(expected.end(), lines.begin(), lines.end());

  chkzjj11(OneRun(inst), true, true);
  EXPECT_EQ(report(), expected);
  // One school: every record that carries the chosen code.
  model::writeFlags(inst, "xxdm1", {{"chkxxdm", "1101050001"}});
  EXPECT_EQ(chkzjj11(OneRun(inst), true, false), 5u);
  EXPECT_EQ(report(), expected);
  EXPECT_EQ(bchkzjj11(OneRun(inst), true, false), 5u);
  EXPECT_EQ(report(), expected);
  model::writeFlags(inst, "xxdm1", {{"chkxxdm", "1101050002"}});
  EXPECT_EQ(chkzjj11(OneRun(inst), true, false), 0u);
  EXPECT_EQ(report(), Lines{kTitle});
}

TEST_F(RegisterCheck, AreaAndScope) {
  // Two counties of one prefecture, another prefecture of the province, another province;
  // one fault each (no fax), so every school examined gives one line.
  const std::string a = "1301020001", b = "1301040001", c = "1302020001", d = "1201010001";
  std::vector<Fields> schools;
  for (const std::string& code : {a, b, c, d})
    schools.push_back(with(cleanSchool(code), {{"czdh", ""}}));
  addSchools(schools);
  auto fax = [](const std::string& code) {
    return school("学校", "-> 传真号码 ==> 非正规号码", code);
  };
  auto notThere = [](const std::string& code) {
    return "zjj11->学校[" + code + "] 不存在  无法校验";
  };

  struct {
    Fields area;
    bool flag;
    std::string chosen;
    Lines lines;
  } cases[] = {
      {{{"level1", "1"}}, true, "", {fax(d), fax(a), fax(b), fax(c)}},  // in code order
      {{{"level1", "2"}, {"dist1", "1300000000"}}, true, "", {fax(a), fax(b), fax(c)}},
      {{{"level1", "3"}, {"dist2", "1301000000"}}, true, "", {fax(a), fax(b)}},
      {{{"level1", "4"}, {"dist3", "1301020000"}}, true, "", {fax(a)}},
      // A county level whose county is blank or short checks nothing, not the country.
      {{{"level1", "4"}, {"dist3", ""}}, true, "", {}},
      {{{"level1", "3"}, {"dist2", "13"}}, true, "", {}},
      {{{"level1", "4"}, {"dist3", "1301020000"}}, false, a, {fax(a)}},
      // One school outside the user's area is not there for the check.
      {{{"level1", "4"}, {"dist3", "1301020000"}}, false, d, {notThere(d)}},
      {{{"level1", "3"}, {"dist2", "1301000000"}}, false, c, {notThere(c)}},
      {{{"level1", "1"}}, false, d, {fax(d)}},
      // At school level the check takes the school in xxdm1 whatever the caller passes.
      {{{"level1", "5"}, {"dist3", "1301020000"}}, true, b, {fax(b)}},
      {{{"level1", "5"}}, true, "1301020009", {notThere("1301020009")}},
  };
  for (const auto& k : cases) {
    setArea(k.area);
    model::writeFlags(inst, "xxdm1", {{"chkxxdm", k.chosen}});
    Lines expected{kTitle};
    expected.insert(expected.end(), k.lines.begin(), k.lines.end());
    chkzjj11(OneRun(inst), true, k.flag);
    EXPECT_EQ(report(), expected) << k.area.at("level1") << " " << k.flag << " " << k.chosen;
  }
}

TEST_F(RegisterCheck, TitleSwitch) {
  addSchools({with(cleanSchool(), {{"czdh", ""}})});
  const std::string fax = school("学校", "-> 传真号码 ==> 非正规号码");
  model::startReport(inst, test::gbk("[基表数据检测报告]"), 45);
  // A batch has started the report: the check appends, without a title of its own.
  chkzjj11_nj(OneRun(inst), false, true);
  EXPECT_EQ(report(), (Lines{std::string(45, ' ') + "[基表数据检测报告]", fax}));
  // On its own it empties the report first.
  chkzjj11(OneRun(inst), true, true);
  EXPECT_EQ(report(), (Lines{kTitle, fax}));
  // An area without schools leaves the title alone.
  setArea({{"level1", "4"}, {"dist3", "6501010000"}});
  EXPECT_EQ(chkzjj11(OneRun(inst), true, true), 0u);
  EXPECT_EQ(report(), Lines{kTitle});
}

TEST_F(RegisterCheck, MissingTableOrIndexEndsTheCheckWithOneLine) {
  // A file of another structure in the table's place: the tag's key field is not there.
  auto replaceWithout = [&](const char* folder, const char* name) {
    dbf::Table::create(inst.tablePath(folder, name), dbf::Structure({{"other", 'C', 10, 0}}));
  };
  auto remove = [&](const char* folder, const char* name) {
    std::filesystem::remove(inst.tablePath(folder, name));
  };
  struct {
    std::function<void()> damage;
    std::string line;
  } cases[] = {
      {[&] { remove("local", "dqdm1"); }, "\\Velmarcorine\\local\\dqdm1.dbf 不存在  无法校验"},
      {[&] { replaceWithout("local", "dqdm1"); },
       "\\Velmarcorine\\local\\dqdm1.cdx 无索引 无法校验"},
      {[&] { remove("data", "zjj11"); }, "\\Velmarcorine\\data\\zjj11.dbf 不存在  无法校验"},
      {[&] { replaceWithout("data", "zjj11"); }, "\\Velmarcorine\\data\\zjj11.cdx 无索引 无法校验"},
      // The division list is looked at first.
      {[&] {
         remove("data", "zjj11");
         remove("local", "dqdm1");
       },
       "\\Velmarcorine\\local\\dqdm1.dbf 不存在  无法校验"},
  };
  for (auto& c : cases) {
    // A sound installation with a faulty school, then the damage.
    remove("data", "zjj11");
    remove("local", "dqdm1");
    model::install(inst);
    addSchools({with(cleanSchool(), {{"czdh", ""}})});
    c.damage();
    // On its own: the old report goes and the line follows the title.
    model::startReport(inst, test::gbk("旧的报告"), 0);
    model::appendReport(inst, {test::gbk("旧的一行")});
    EXPECT_EQ(chkzjj11(OneRun(inst), true, true), 1u) << c.line;
    EXPECT_EQ(report(), (Lines{kTitle, c.line}));
    // In a batch: appended.
    EXPECT_EQ(chkzjj11_nj(OneRun(inst), false, true), 1u);
    EXPECT_EQ(report(), (Lines{kTitle, c.line, c.line}));
  }
}

}  // namespace
}  // namespace velm::codes
