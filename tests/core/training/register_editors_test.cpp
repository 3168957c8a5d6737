// The training registers' editors: the save steps, the choosers' code tests by level, the
// hand-overs, and the replacement and deletion of a code across the variant's tables.
#include "core/training/register_editors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/codes/department_edit.h"
#include "core/codes/run_helper.h"
#include "core/dbf/edit_buffer.h"
#include "core/dbf/table.h"
#include "core/fault_io.h"
#include "core/fresh_installation.h"
#include "core/model/flags.h"
#include "core/model/structures.h"
#include "core/test_support.h"

namespace velm::training {
namespace {

namespace fs = std::filesystem;
using codes::OneRun;
using velm::test::gbk;

// One row of a save-rule table: change spoils a clean set of values and message is what the check
// must answer, with no message meaning that the record may be saved.
struct SaveCase {
  const char* what;
  std::function<void(CodeValues&)> change;
  std::optional<std::string> message;
};

// Values that pass every institution rule, so that a message in a case comes from what the case
// changed. The code is also code A of the cascade fixture, which lets these values drive a
// replacement there.
CodeValues cleanInstitution() {
  CodeValues in;
  in["xxdm"] = "110105000001";
  in["xxmc"] = gbk("朝阳区职业技术培训中心");
  in["yzbm"] = "100020";
  in["xxdz"] = gbk("朝阳路1号");
  // The phone number keeps its area code in the first five places, padded with blanks, then a dash
  // and the number. That is why five digits alone and a number behind five blanks both count as
  // incomplete.
  in["lxdh"] = "010  -12345678";
  in["dzxx"] = "a@b.cn";
  in["xxxz"] = gbk("张三");
  in["tbr"] = gbk("李四");
  return in;
}

// Cases with one bad value show each message; the case with two bad values shows which rule is met
// first. Outer blanks do not count towards a length: " 11010500000" has twelve characters as
// typed, but the code in it has eleven digits and is refused.
TEST(InstitutionRegister, SaveStepRulesInOrder) {
  const std::vector<SaveCase> cases = {
      {"clean", [](CodeValues&) {}, std::nullopt},
      {"code empty", [](CodeValues& i) { i["xxdm"] = "  "; }, "学校代码为空，请输入学校代码！"},
      {"code of eleven", [](CodeValues& i) { i["xxdm"] = " 11010500000"; },
       "学校代码输入不完整，请补充！"},
      {"name empty", [](CodeValues& i) { i["xxmc"] = "  "; }, "学校名称为空，请输入学校名称！"},
      {"post code of five", [](CodeValues& i) { i["yzbm"] = "10002 "; },
       "邮政编码非法，请输入邮政编码！"},
      {"address empty", [](CodeValues& i) { i["xxdz"] = " "; }, "详细地址为空，请输入详细地址！"},
      {"phone of five", [](CodeValues& i) { i["lxdh"] = "01012"; }, "电话号码输入不完整，请补充！"},
      {"phone without its first five", [](CodeValues& i) { i["lxdh"] = "     -12345678"; },
       "电话号码输入不完整，请补充！"},
      {"e-mail empty", [](CodeValues& i) { i["dzxx"] = ""; }, "电子信箱为空，请输入！"},
      {"head empty", [](CodeValues& i) { i["xxxz"] = ""; }, "校长为空，请输入！"},
      {"filler empty", [](CodeValues& i) { i["tbr"] = ""; }, "填表人为空，请输入！"},
      {"post code before address",
       [](CodeValues& i) {
         i["yzbm"] = "";
         i["xxdz"] = "";
       },
       "邮政编码非法，请输入邮政编码！"},
      {"deletion name skips the contact rules",
       [](CodeValues& i) {
         i["xxmc"] = "  DeLe";
         for (const char* f : {"yzbm", "xxdz", "lxdh", "dzxx", "xxxz", "tbr"}) i[f] = "";
       },
       std::nullopt},
      {"nature and institution code are not tested",
       [](CodeValues& i) {
         i["xz"] = "?";
         i["jgdm"] = "1";
       },
       std::nullopt},
  };
  for (const SaveCase& c : cases) {
    CodeValues in = cleanInstitution();
    c.change(in);
    EXPECT_EQ(checkInstitutionSave(in), c.message) << c.what;
  }
}

CodeValues cleanUnit() {
  CodeValues in;
  in["distcode"] = "110105000000";
  in["distname"] = gbk("朝阳区职业技术培训中心");
  // An attribute field holds its digit followed by a label, and the leading digit counts after
  // trimming, as sx3 with its leading blank shows. The ten fields sx1 to sx10 give 1, 0, 0 and
  // then seven times 1, which makes the attribute code 1001111111.
  in["sx1"] = gbk("1是国家级贫困县");
  in["sx2"] = gbk("0不是民族自治县");
  in["sx3"] = gbk(" 0不是边疆县");
  for (int d = 4; d <= 10; ++d) in["sx" + std::to_string(d)] = gbk("1是");
  in["yzbm"] = "100020";
  in["xxdz"] = gbk("朝阳区朝阳路");  // five Chinese characters: ten bytes
  in["lxdh"] = "010  -12345678";
  in["dzxx"] = "ab@cd.cn";
  in["dwfzr"] = gbk("张三");
  in["tbr"] = gbk("李四");
  return in;
}

// Digits 1 to 3 have their own messages for blank and for out of range, with the refused character
// quoted in brackets. Digit 4 takes even a 2: no range message comes there.
TEST(CountyUnitRegister, SaveStepRulesInOrder) {
  const std::vector<SaveCase> cases = {
      {"clean", [](CodeValues&) {}, std::nullopt},
      {"code empty", [](CodeValues& i) { i["distcode"] = ""; }, "单位代码为空，请输入单位代码！"},
      {"code of eleven", [](CodeValues& i) { i["distcode"] = "11010500000 "; },
       "单位代码输入不完整，请补充！"},
      {"name empty", [](CodeValues& i) { i["distname"] = "  "; }, "单位名称为空，请输入单位名称！"},
      {"digit 1 empty", [](CodeValues& i) { i["sx1"] = "  "; },
       "属性代码第一位为空，请选择属性代码第一位！"},
      {"digit 1 out of range", [](CodeValues& i) { i["sx1"] = " 2"; },
       "属性代码第一位[2]==> 超界！"},
      {"digit 2 empty", [](CodeValues& i) { i["sx2"] = ""; },
       "属性代码第二位为空，请选择属性代码第二位！"},
      {"digit 2 a Chinese character", [](CodeValues& i) { i["sx2"] = gbk("是"); },
       "属性代码第二位[是]==> 超界！"},
      {"digit 3 empty", [](CodeValues& i) { i["sx3"] = ""; },
       "属性代码第三位为空，请选择属性代码第三位！"},
      {"digit 3 out of range", [](CodeValues& i) { i["sx3"] = "9"; },
       "属性代码第三位[9]==> 超界！"},
      {"digit 4 out of range is taken", [](CodeValues& i) { i["sx4"] = "2"; }, std::nullopt},
      {"post code of five", [](CodeValues& i) { i["yzbm"] = "10002"; },
       "邮政编码非法，请输入邮政编码！"},
      {"address of four Chinese characters", [](CodeValues& i) { i["xxdz"] = gbk("朝阳路一"); },
       "详细地址非法，请输入详细地址！"},
      {"phone with nothing after its sixth", [](CodeValues& i) { i["lxdh"] = "010  -"; },
       "电话号码输入不完整，请补充！"},
      {"e-mail of seven", [](CodeValues& i) { i["dzxx"] = " a@cd.cn "; },
       "电子信箱非法，请输入电子信箱！"},
      {"head empty", [](CodeValues& i) { i["dwfzr"] = ""; }, "单位负责人为空，请输入！"},
      {"filler empty", [](CodeValues& i) { i["tbr"] = ""; }, "填表人为空，请输入！"},
      {"digits before contacts",
       [](CodeValues& i) {
         i["sx3"] = "";
         i["yzbm"] = "";
       },
       "属性代码第三位为空，请选择属性代码第三位！"},
      {"deletion name skips digits and contacts",
       [](CodeValues& i) {
         i["distname"] = " deleted ";
         for (const char* f : {"sx1", "sx2", "sx3", "yzbm", "xxdz", "lxdh", "dzxx", "dwfzr", "tbr"})
           i[f] = "";
       },
       std::nullopt},
  };
  for (const SaveCase& c : cases) {
    // The check itself rewrites blank digits in the values it gets, so a set cannot be shared
    // between cases.
    CodeValues in = cleanUnit();
    c.change(in);
    EXPECT_EQ(checkCountyUnitSave(in), c.message) << c.what;
  }
}

TEST(CountyUnitRegister, BlankDigitsFourToTenBecomeZeroEvenWhenALaterRuleFails) {
  CodeValues in = cleanUnit();
  in["sx5"] = "   ";
  in["sx10"] = "";
  in["dzxx"] = "";
  EXPECT_EQ(checkCountyUnitSave(in), "电子信箱非法，请输入电子信箱！");
  EXPECT_EQ(in["sx5"], "0");
  EXPECT_EQ(in["sx10"], "0");
  // Digit by digit: 1, 0, 0 from sx1 to sx3, 1 from sx4, 0 from the blank sx5, 1 four times, and 0
  // from the blank sx10.
  EXPECT_EQ(codes::attributeCode(in), "1001011110");
  // With the deletion name the digits stay as they stand.
  CodeValues del = cleanUnit();
  del["distname"] = "dele";
  del["sx5"] = "";
  EXPECT_EQ(checkCountyUnitSave(del), std::nullopt);
  EXPECT_EQ(del["sx5"], "");
}

// The typed code's tests, level by level: the institution register tests every level below
// the country; the county register likewise, the country level included in no test.
TEST(TrainingRegisters, TypedCodesAreTestedAgainstTheUsersArea) {
  // The codes are nested: province 11, prefecture 1101, county 110105. A level compares as many
  // leading digits as its own code has before the zeros.
  const std::string dist1 = "110000000000", dist2 = "110100000000", dist3 = "110105000000";
  // One nine-digit stem serves both registers, because the last three digits decide which one a
  // code belongs to: 110105123 becomes 110105123001 for an institution and 110105123000 for a
  // unit.
  struct Case {
    const char* level;
    const char* code;
    std::optional<std::string> institution;  // the code + "001"
    std::optional<std::string> unit;         // the code + "000"
  };
  const std::vector<Case> cases = {
      {"1", "120101000", std::nullopt, std::nullopt},
      {"2", "110229000", std::nullopt, std::nullopt},
      {"2", "120101000", "学校代码前2位与您选择的省级码不一致,请重新输入！",
       "单位代码前2位与您选择的省级码不一致,请重新输入！"},
      {"3", "110229000", "学校代码前4位与您选择的地级码不一致,请重新输入！",
       "单位代码前4位与您选择的地级码不一致,请重新输入！"},
      {"4", "110106000", "学校代码前6位与您选择的县级码不一致,请重新输入！",
       "单位代码前6位与您选择的县级码不一致,请重新输入！"},
      {"4", "110105123", std::nullopt, std::nullopt},
      {"6", "110106000", "学校代码前6位与您选择的县级码不一致,请重新输入！",
       "单位代码前6位与您选择的县级码不一致,请重新输入！"},
  };
  for (const Case& c : cases) {
    // The area is built from the level and all three codes, and the level decides which is used:
    // 110229 passes at level 2, where 11 is compared, and fails at level 3, where 1102 meets 1101.
    // Level 6 is held to the county code like level 4.
    const model::AreaFilter area = codes::trainingAreaOf(c.level, dist1, dist2, dist3);
    EXPECT_EQ(checkInstitutionTypedCode(std::string(c.code) + "001", area), c.institution)
        << c.level << " " << c.code;
    EXPECT_EQ(checkCountyUnitTypedCode(std::string(c.code) + "000", area), c.unit)
        << c.level << " " << c.code;
  }
  // At country level with no province recorded every code passes; at province level none.
  EXPECT_EQ(checkCountyUnitTypedCode("650101000000", codes::trainingAreaOf("1", "", "", "")),
            std::nullopt);
  EXPECT_EQ(checkCountyUnitTypedCode("650101000000", codes::trainingAreaOf("2", "", "", "")),
            "单位代码前2位与您选择的省级码不一致,请重新输入！");

  // With an area that lets everything through, the messages that follow can come only from the
  // form of the code.
  const model::AreaFilter any = model::AreaFilter::everything();
  EXPECT_EQ(checkInstitutionTypedCode("  ", any), "学校代码为空，请输入学校代码！");
  EXPECT_EQ(checkInstitutionTypedCode("11010500000", any), "学校代码输入不完整，请补充！");
  EXPECT_EQ(checkInstitutionTypedCode("110105001000", any),
            "学校代码输入错误，后3位不能全为0，请重新输入！");
  EXPECT_EQ(checkCountyUnitTypedCode("", any), "单位代码为空，请输入单位代码！");
  EXPECT_EQ(checkCountyUnitTypedCode("11010500000", any), "单位代码输入不完整，请补充！");
  // The last three digits are tested before the area.
  EXPECT_EQ(
      checkCountyUnitTypedCode("120105000001", codes::trainingAreaOf("4", dist1, dist2, dist3)),
      "单位代码输入错误，后3位不全为0，请重新输入！");
  // The tests for a chosen code get no area. They ask for a code that is there and complete, but
  // leave its last three digits alone: the unit code 110105000001 passes here although the typed
  // test would refuse it.
  EXPECT_EQ(checkInstitutionChosenCode(""),
            "学校代码为空，请重新选择或按《添加学校》按钮后输入学校代码！");
  EXPECT_EQ(checkInstitutionChosenCode("11010500000"), "学校代码不完整，请补充！");
  EXPECT_EQ(checkCountyUnitChosenCode(" "),
            "单位代码为空，请重新选择或按《添加单位》按钮后输入单位代码！");
  EXPECT_EQ(checkCountyUnitChosenCode("11010500000"), "单位代码不完整，请补充！");
  EXPECT_EQ(checkCountyUnitChosenCode("110105000001"), std::nullopt);
}

// The area a chooser tests against follows the base-table kind of the settings.
TEST(TrainingRegisters, TheTypedCodeAreaFollowsTheKindOfBaseTables) {
  velm::test::TempDir dir;
  model::Installation inst{dir.path()};
  velm::test::installFresh(inst);
  // level2 says which kind of base tables is in use: 1 for the county's, 2 for the schools'. A
  // chooser of the other kind gets an area that holds everything, so its test restricts nothing.
  model::writeFlags(inst, "flagzp1", {{"level1", "2"}, {"level2", "1"}, {"dist1", "110000000000"}});
  EXPECT_TRUE(institutionTypedArea(inst).all());  // county base tables: not this menu's kind
  EXPECT_FALSE(countyUnitTypedArea(inst).selects("120101000000"));
  // Only level2 is written. level1 and dist1 must keep their values, since the next line still
  // expects a code beginning with 12 to fall outside province 11.
  model::writeFlags(inst, "flagzp1", {{"level2", "2"}});
  EXPECT_FALSE(institutionTypedArea(inst).selects("120101000001"));
  EXPECT_TRUE(countyUnitTypedArea(inst).all());
}

// Two families over one fixture: a code A with two rows in each table and one register
// record, and a code B with one row in each and one record.
struct Family {
  const char* name;
  const codes::RegisterFamily& family;
  const char* key;
  const char* nameField;
  std::string a, b;
};

class CascadeFixture : public ::testing::Test {
 protected:
  void SetUp() override { velm::test::installFresh(inst); }

  void seed(const Family& f) {
    // The register table is listed apart: the call with false leaves it out, and seed adds it
    // because it gets other rows than the base tables.
    std::vector<std::string> tables = codes::listedTables(inst, f.family, false);
    tables.push_back(f.family.registerTable);
    for (const std::string& name : tables) {
      dbf::Table t = model::openTable(inst, name);
      const bool reg = name == f.family.registerTable;
      // A row deleted earlier and not yet packed stands among the base rows.
      const std::string gone = "110105999999";
      // Base tables get A, the deleted row, B and A again, so three of their four rows are live
      // and A's rows are not neighbours. The register gets one record each for A and B.
      for (const std::string& code :
           reg ? std::vector{f.a, f.b} : std::vector{f.a, gone, f.b, f.a}) {
        std::size_t r = t.appendBlank();
        if (code == gone) t.setDeleted(r, true);
        t.setText(r, t.field(f.key), code);
        t.setText(r, t.field(f.nameField), gbk("旧名称"));
        t.setText(r, t.field("xz"), "111");
        if (t.findField("sxcode") >= 0) t.setText(r, t.field("sxcode"), "0000000000");
        if (t.findField("bh") >= 0) t.setText(r, t.field("bh"), "01");
      }
      t.save();
    }
  }
  // The live records of the training tables in data\ of an installation folder, by file name
  // (the cascades reach no other table).
  std::map<std::string, std::vector<std::string>> liveData() { return liveData(dir.path()); }
  // Static and given the root, so that it also reads copies of the installation. The map compares
  // files, row order and record contents, but not rows marked deleted: packing alone makes no
  // difference to it.
  static std::map<std::string, std::vector<std::string>> liveData(const fs::path& root) {
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& e : fs::directory_iterator(root / "data")) {
      const std::string file = e.path().filename().string();
      if (e.path().extension() != ".dbf" || file.rfind("zp", 0) != 0) continue;
      dbf::Table t = dbf::Table::open(e.path());
      // Makes the entry before any row is read, so a table without live rows stays apart from one
      // that is missing.
      auto& rows = out[file];
      t.forEachLive([&](std::size_t r) { rows.emplace_back(t.record(r)); });
    }
    return out;
  }
  std::vector<std::size_t> rowsOf(const dbf::Table& t, const char* key, const std::string& code) {
    std::vector<std::size_t> out;
    t.forEachLive([&](std::size_t r) {
      if (t.text(r, t.field(key)) == code) out.push_back(r);
    });
    return out;
  }
  std::string field(const dbf::Table& t, std::size_t r, const char* f) {
    return text::toUtf8(t.text(r, t.field(f)));
  }

  velm::test::TempDir dir;
  model::Installation inst{dir.path()};
  // The two codes differ in the last digit only, so a cascade that compared less than the whole
  // code would also reach B's rows.
  const Family institutions{"institutions", institutionFamily(), "xxdm",
                            "xxmc",         "110105000001",      "110105000002"};
  const Family units{"units",    countyUnitFamily(), "distcode",
                     "distname", "110105000000",     "110106000000"};
};

TEST_F(CascadeFixture, TheFamiliesAreTheTablesOfTheirCatalogues) {
  // With true the institution list includes its register, zpxj11, and with false it does not. The
  // county list with true holds no register, so code that walks every table of a family must add
  // the register itself.
  EXPECT_EQ(codes::listedTables(inst, institutionFamily(), true),
            (std::vector<std::string>{"zpxj11", "zpxj21", "zpxj31"}));
  EXPECT_EQ(codes::listedTables(inst, institutionFamily(), false),
            (std::vector<std::string>{"zpxj21", "zpxj31"}));
  // The row catalogue: every row "01" of a county table, each table once.
  EXPECT_EQ(codes::listedTables(inst, countyUnitFamily(), true),
            (std::vector<std::string>{"zpfj21", "zpfj31"}));
}

TEST_F(CascadeFixture, InstitutionReplacementWritesNameAndNatureIntoTheBaseTablesOnly) {
  seed(institutions);
  const std::string regBefore = inst.io().readAll(model::tableFile(inst, "zpxj11"));
  CodeValues in = cleanInstitution();
  in["xxdm"] = institutions.a;
  in["xxmc"] = gbk("  新名称 ");
  in["xz"] = " 222 ";
  // Two rows of A in each of two tables make 4; the row of B and the deleted row are not counted.
  EXPECT_EQ(replaceInstitution(OneRun(inst), in), 4u);
  for (const char* name : {"zpxj21", "zpxj31"}) {
    dbf::Table t = model::openTable(inst, name);
    std::vector<std::size_t> a = rowsOf(t, "xxdm", institutions.a);
    ASSERT_EQ(a.size(), 2u) << name;
    for (std::size_t r : a) {
      EXPECT_EQ(field(t, r, "xxmc"), "新名称") << name;
      EXPECT_EQ(field(t, r, "xz"), "222") << name;
    }
    std::vector<std::size_t> b = rowsOf(t, "xxdm", institutions.b);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(field(t, b[0], "xxmc"), "旧名称") << name;
  }
  EXPECT_EQ(inst.io().readAll(model::tableFile(inst, "zpxj11")), regBefore);
}

TEST_F(CascadeFixture, CountyReplacementWritesCodeNameAttributesAndNature) {
  seed(units);
  CodeValues in = cleanUnit();
  in["distname"] = gbk(" 新单位 ");
  // Turns the second digit from 0 to 1, so the derived code is 1101111111 and not the 1001111111
  // of the clean values; the seeded rows hold ten zeros.
  in["sx2"] = "1";
  in["xz"] = "9";
  EXPECT_EQ(replaceCountyUnit(OneRun(inst), in), 4u);
  for (const char* name : {"zpfj21", "zpfj31"}) {
    dbf::Table t = model::openTable(inst, name);
    for (std::size_t r : rowsOf(t, "distcode", units.a)) {
      EXPECT_EQ(field(t, r, "distname"), "新单位") << name;
      EXPECT_EQ(field(t, r, "sxcode"), "1101111111") << name;
      EXPECT_EQ(field(t, r, "xz"), "9") << name;
    }
    std::vector<std::size_t> b = rowsOf(t, "distcode", units.b);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(field(t, b[0], "sxcode"), "0000000000") << name;
  }
}

TEST_F(CascadeFixture, DeletionTakesTheCodeOutOfEveryTableOfTheVariantAndTheRegister) {
  for (const Family* f : {&institutions, &units}) {
    SCOPED_TRACE(f->name);
    seed(*f);
    const std::size_t removed = f == &institutions ? deleteInstitution(OneRun(inst), f->a + " ")
                                                   : deleteCountyUnit(OneRun(inst), f->a);
    // Two rows in each of two base tables and one register record: 5.
    EXPECT_EQ(removed, 2u * 2u + 1u);
    std::vector<std::string> tables = codes::listedTables(inst, f->family, true);
    tables.push_back(f->family.registerTable);
    for (const std::string& name : tables) {
      dbf::Table t = model::openTable(inst, name);
      EXPECT_TRUE(rowsOf(t, f->key, f->a).empty()) << name;
      EXPECT_EQ(rowsOf(t, f->key, f->b).size(), 1u) << name;
      EXPECT_EQ(t.size(), t.liveCount()) << name << " is packed";
    }
  }
}

TEST_F(CascadeFixture, ACodeWithoutBaseRowsLosesOnlyItsRegisterRecord) {
  dbf::Table reg = model::openTable(inst, "zpfj11");
  reg.setText(reg.appendBlank(), reg.field("distcode"), units.a);
  reg.save();
  dbf::Table other = model::openTable(inst, "zpfj21");
  other.setText(other.appendBlank(), other.field("distcode"), units.b);
  other.save();
  // The register record is the only one counted. A base table in which the code does not occur is
  // no reason to refuse the deletion, and the row of B in zpfj21 stays.
  EXPECT_EQ(deleteCountyUnit(OneRun(inst), units.a), 1u);
  EXPECT_EQ(model::openTable(inst, "zpfj11").liveCount(), 0u);
  EXPECT_EQ(model::openTable(inst, "zpfj21").liveCount(), 1u);
}

// Every write, flush, rename and directory sync of a cascade made to fail in turn: a cascade
// that fails leaves the data as it was, one that gets through has changed every table.
TEST_F(CascadeFixture, AFailedWriteAnywhereLeavesEveryTableAsItWas) {
  seed(institutions);
  seed(units);
  CodeValues school = cleanInstitution();
  school["xxdm"] = institutions.a;
  CodeValues unit = cleanUnit();
  // Each cascade takes the installation as an argument instead of using inst, so that the same
  // call runs on the counting copy and on the failing one.
  const std::vector<std::pair<const char*, std::function<void(model::Installation&)>>> cascades = {
      {"institution replacement",
       [&](model::Installation& i) { replaceInstitution(OneRun(i), school); }},
      {"institution deletion",
       [&](model::Installation& i) { deleteInstitution(OneRun(i), institutions.a); }},
      {"unit replacement", [&](model::Installation& i) { replaceCountyUnit(OneRun(i), unit); }},
      {"unit deletion", [&](model::Installation& i) { deleteCountyUnit(OneRun(i), units.a); }},
  };
  const auto before = liveData();
  for (const auto& [what, cascade] : cascades) {
    // The data a clean run leaves, and the calls it makes.
    velm::test::TempDir copyDir;
    fs::copy(dir.path(), copyDir.path(), fs::copy_options::recursive);
    // Never armed, this one only counts the calls of a clean run; the counts are the upper bounds
    // of n below.
    velm::test::FaultIo counter;
    model::Installation counted(copyDir.path(), counter);
    cascade(counted);
    const auto after = liveData(copyDir.path());
    // Stops the test if the cascade changed nothing: before and after must differ, or the
    // comparison of each round would tell nothing.
    ASSERT_NE(after, before) << what;
    // One installation for the rounds; each round starts from the seeded data folder.
    velm::test::TempDir runDir;
    fs::copy(dir.path(), runDir.path(), fs::copy_options::recursive);
    velm::test::FaultIo io;
    model::Installation faulty(runDir.path(), io);
    int failures = 0;
    for (velm::test::Op op :
         {velm::test::Op::Create, velm::test::Op::Write, velm::test::Op::WriteAt,
          velm::test::Op::Flush, velm::test::Op::Rename, velm::test::Op::SyncDir}) {
      for (int n = 1; n <= counter.calls(op); ++n) {
        SCOPED_TRACE(std::string(what) + ": " + velm::test::opName(op) + " #" + std::to_string(n));
        // Puts back the tables that the last round may have changed. The copying uses the file
        // system directly and happens before arming, so it uses up none of the counted calls.
        for (const auto& e : fs::directory_iterator(dir.path() / "data"))
          if (e.path().filename().string().rfind("zp", 0) == 0)
            fs::copy_file(e.path(), runDir.path() / "data" / e.path().filename(),
                          fs::copy_options::overwrite_existing);
        // The n-th call of this kind fails. Since n stops at the count of the clean run, each
        // round aims at a call that the cascade is known to make.
        io.arm(op, n, false);
        // A failing call does not have to surface as an Error; when it does not, the result must
        // equal that of the clean run.
        bool failed = false;
        try {
          cascade(faulty);
        } catch (const Error&) {
          failed = true;
          ++failures;
        }
        io.disarm();
        const auto now = liveData(runDir.path());
        if (failed)
          EXPECT_EQ(now, before);
        else
          EXPECT_EQ(now, after);
      }
    }
    // Guards the rounds themselves: if no armed call ever led to an Error, the comparisons with
    // before would not have been made.
    EXPECT_GT(failures, 0) << what;
  }
}

TEST_F(CascadeFixture, AHeldOrMissingTableIsRefusedBeforeAnythingChanges) {
  seed(units);
  const auto before = liveData();
  {
    // zpfj31 comes last in the family's list, so a cascade that changed tables while going through
    // them would have altered zpfj21 before meeting the lock. The block releases the table before
    // the data is compared.
    dbf::Table held = model::openTable(inst, "zpfj31", dbf::OpenMode::Exclusive);
    EXPECT_THROW(replaceCountyUnit(OneRun(inst), cleanUnit()), Error);
  }
  EXPECT_EQ(liveData(), before);
  fs::remove(model::tableFile(inst, "zpfj31"));
  try {
    deleteCountyUnit(OneRun(inst), units.a);
    ADD_FAILURE() << "a missing table was not refused";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "\\Velmarcorine\\data\\zpfj31.dbf 不存在");
  }
  auto left = liveData();
  auto expected = before;
  expected.erase("zpfj31.dbf");
  EXPECT_EQ(left, expected);
}

TEST_F(CascadeFixture, HandOversWriteTheSelectionAndTheUnitUnderWork) {
  seed(institutions);
  // A deletion-named record left by an earlier visit goes at the hand-over's closing pack.
  {
    dbf::Table reg = model::openTable(inst, "zpxj11");
    // B's name has a leading blank and mixed case and is still taken as a deletion name. A gets a
    // nature of its own, 333, where the base rows have 111, so that the value in the selection can
    // be traced to the register.
    reg.setText(rowsOf(reg, "xxdm", institutions.b)[0], reg.field("xxmc"), " Dele");
    reg.setText(rowsOf(reg, "xxdm", institutions.a)[0], reg.field("xz"), "333");
    reg.save();
  }
  handOverInstitution(inst, institutions.a + " ", false);
  model::FlagRecord sel(inst, "xxflagzp1");
  EXPECT_EQ(sel.text("xxdm"), institutions.a);
  EXPECT_EQ(sel.text("combxxdm"), institutions.a);
  EXPECT_EQ(sel.utf8("xxmc"), "旧名称");
  EXPECT_EQ(sel.text("xz"), "333");
  EXPECT_FALSE(sel.logical("savecod1"));
  EXPECT_EQ(model::readFlag(inst, "xxdmzp1", "chkxxdm"), institutions.a);
  EXPECT_EQ(model::readFlag(inst, "xxdmzp1", "delxxdm"), institutions.a);
  EXPECT_EQ(model::readFlag(inst, "flagzp1", "xxdm"), institutions.a);
  EXPECT_EQ(model::openTable(inst, "zpxj11").size(), 1u);

  seed(units);
  handOverCountyUnit(inst, units.a, true);
  EXPECT_EQ(model::readFlag(inst, "xxflagzp1", "combdist"), units.a);
  EXPECT_EQ(model::readFlag(inst, "xxdmzp1", "chkdist"), units.a);
  EXPECT_EQ(model::readFlag(inst, "xxflagzp1", "sxcode"), "0000000000");
  // A typed code: the selection only; the last choice and the unit under work stay.
  handOverCountyUnit(inst, "110199000000", false);
  EXPECT_EQ(model::readFlag(inst, "xxflagzp1", "distcode"), "110199000000");
  EXPECT_EQ(model::readFlag(inst, "xxflagzp1", "distname"), "");
  EXPECT_EQ(model::readFlag(inst, "xxflagzp1", "combdist"), units.a);
  EXPECT_EQ(model::readFlag(inst, "xxdmzp1", "deldist"), units.a);
  EXPECT_EQ(model::readFlag(inst, "flagzp1", "distcode"), "");
}

TEST_F(CascadeFixture, CommitsTrimAndDeriveTheAttributeCode) {
  dbf::Table t = model::openTable(inst, "zpfj11");
  // The record is appended and filled in the buffer, and the table is opened again afterwards so
  // that the checks read what commit wrote to the file.
  dbf::EditBuffer buf(t);
  std::size_t r = buf.appendBlank();
  CodeValues in = cleanUnit();
  in["distcode"] = " 110105000000";
  in["distname"] = gbk("  新单位");
  // The save step comes before the record is filled, because it is what turns blank digits 4 to 10
  // into zeros, and the attribute code is made from those digits.
  ASSERT_EQ(checkCountyUnitSave(in), std::nullopt);
  commitCountyUnitRecord(buf, r, in);
  buf.commit();
  dbf::Table back = model::openTable(inst, "zpfj11");
  EXPECT_EQ(field(back, 0, "distcode"), "110105000000");
  EXPECT_EQ(field(back, 0, "distname"), "新单位");
  EXPECT_EQ(field(back, 0, "sxcode"), "1001111111");
  EXPECT_EQ(field(back, 0, "sx1"), "1是国家级贫困县");
  EXPECT_EQ(field(back, 0, "dwfzr"), "张三");
}

}  // namespace
}  // namespace velm::training
