/*
 * Checks the editors for departments, sponsors and training departments, from typed code to stored
 * record. The save rules are plain functions on a map of field values that return the first
 * message, or nothing when the record may be saved; the chooser tests do the same for a single
 * code and the user's area. Records then pass through an edit buffer, where a name beginning with
 * "dele" marks the row for deletion, and a clean-up on leaving removes it from the file. The last
 * test follows a chosen code into the flag tables that other steps read. Messages and captions are
 * UTF-8, while stored Chinese text is GBK, hence the gbk conversions.
 */
#include "core/codes/department_edit.h"
#include "core/codes/run_helper.h"
#include "core/fresh_installation.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/codes/code_editing.h"
#include "core/dbf/edit_buffer.h"
#include "core/dbf/table.h"
#include "core/model/flags.h"
#include "core/model/installer.h"
#include "core/model/structures.h"
#include "core/test_support.h"

namespace velm::codes {
namespace {

using test::gbk;

// Leading blanks and letter case do not count, and whatever follows the four letters is ignored:
// "dele123" deletes. A blank inside the word, or a letter before it, makes it an ordinary name.
TEST(CodeEdit, DeletionName) {
  for (const char* yes : {"dele", "  Dele", "DELETE", "dElE  ", "dele123"})
    EXPECT_TRUE(isDeletionName(yes)) << yes;
  for (const char* no : {"", "del", " de le", "xdele", "删除"})
    EXPECT_FALSE(isDeletionName(gbk(no))) << no;
}

// A record that passes every department save rule. Each case breaks it in one place, so the
// message can be traced to that change. The telephone number has five bytes for the area code, a
// hyphen in the sixth place, and then the number.
CodeValues cleanDepartment() {
  CodeValues in;
  in["distcode"] = "1101050000";
  in["distname"] = gbk("朝阳区教育委员会");
  in["yzbm"] = "100020";
  in["xxdz"] = gbk("朝阳区某路1号");
  in["lxdh"] = "010  -12345678";
  in["dzxx"] = "jw@cy.cn";
  in["xxxz"] = gbk("王五");
  in["tbr"] = gbk("赵六");
  return in;
}

// The rules stop at the first message, so their order is part of what is tested.
TEST(DepartmentEdit, SaveStepRulesInOrder) {
  struct Case {
    const char* what;
    std::function<void(CodeValues&)> change;
    std::optional<std::string> message;
  };
  const std::vector<Case> cases = {
      {"clean", [](CodeValues&) {}, std::nullopt},
      {"code empty", [](CodeValues& i) { i["distcode"] = " "; }, "单位代码为空，请输入单位代码！"},
      {"code of nine", [](CodeValues& i) { i["distcode"] = "110105000"; },
       "单位代码输入不完整，请补充！"},
      {"name empty",
       [](CodeValues& i) {
         // The post code is emptied as well, to show that the name is asked for before it.
         i["distname"] = "";
         i["yzbm"] = "";
       },
       "单位名称为空，请输入单位名称！"},
      {"deletion name",
       [](CodeValues& i) {
         // Everything but code and name is missing, yet saving is allowed: a deletion name ends
         // the checks before the remaining rules. The code is still needed to say which record is
         // meant.
         i = CodeValues{};
         i["distcode"] = "1101050000";
         i["distname"] = " DELE";
       },
       std::nullopt},
      {"post code", [](CodeValues& i) { i["yzbm"] = "10002 "; }, "邮政编码非法，请输入邮政编码！"},
      {"address of four Chinese characters", [](CodeValues& i) { i["xxdz"] = gbk(" 朝阳某路 "); },
       "详细地址非法，请输入详细地址！"},
      {"address of ten bytes", [](CodeValues& i) { i["xxdz"] = gbk("朝阳区某路"); }, std::nullopt},
      {"phone without number", [](CodeValues& i) { i["lxdh"] = "010  -"; },
       "电话号码输入不完整，请补充！"},
      {"e-mail of seven", [](CodeValues& i) { i["dzxx"] = " a@b.com "; },
       "电子信箱非法，请输入电子信箱！"},
      {"e-mail of eight", [](CodeValues& i) { i["dzxx"] = "ab@c.com"; }, std::nullopt},
      {"head", [](CodeValues& i) { i["xxxz"] = ""; }, "单位负责人为空，请输入！"},
      {"filler", [](CodeValues& i) { i["tbr"] = ""; }, "填表人为空，请输入！"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that no change carries over to the next.
    CodeValues in = cleanDepartment();
    c.change(in);
    EXPECT_EQ(checkDepartmentSave(in), c.message) << c.what;
  }
}

TEST(DepartmentEdit, ChooserCodeTests) {
  struct Case {
    const char* code;
    model::AreaFilter area;
    std::optional<std::string> message;
  };
  // The first argument is the depth of the user's area, followed by the province, city and county
  // codes. The depth decides how many leading digits must agree: 2 for a province, 4 for a city, 6
  // for a county. At depth 1 no prefix is compared.
  const model::AreaFilter country = areaOf("1", "", "", "");
  const model::AreaFilter school = areaOf("5", "1100000000", "1101000000", "1101050000");
  // The checks run in order: empty, too short, last four digits, then prefix. 1201050001 also has
  // the wrong prefix for county 110105, but the message is about its ending 0001, so that test
  // comes first. 1102000000 fails against city 1101 in its fourth digit.
  const std::vector<Case> cases = {
      {"", country, "单位代码为空，请输入单位代码！"},
      {"110105000", country, "单位代码输入不完整，请补充！"},
      {"1201050001", school, "单位代码输入错误，后4位不全为0，请重新输入！"},
      {"1101060000", school, "单位代码前6位与您选择的县级码不一致,请重新输入！"},
      {"1101050000", school, std::nullopt},
      {"1102000000", areaOf("3", "", "1101000000", ""),
       "单位代码前4位与您选择的地级码不一致,请重新输入！"},
      {"1200000000", areaOf("2", "1100000000", "", ""),
       "单位代码前2位与您选择的省级码不一致,请重新输入！"},
      {"0000000000", country, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(checkDepartmentTypedCode(c.code, c.area), c.message) << c.code;
  // A code picked from the list has messages of its own, because the user is told to choose again
  // or press the add button.
  EXPECT_EQ(checkDepartmentChosenCode(" "),
            "单位代码为空，请重新选择或按《添加单位》按钮后输入单位代码！");
  EXPECT_EQ(checkDepartmentChosenCode("11010500"), "单位代码不完整，请补充！");
}

// A sponsor code needs three characters, and trailing blanks do not count: "9 " is incomplete. As
// with departments, the code is checked before the name, and a deletion name may be saved.
TEST(SponsorEdit, CodeAndSaveRules) {
  EXPECT_EQ(checkSponsorTypedCode(" "), "学校举办者代码为空，请输入学校举办者代码！");
  EXPECT_EQ(checkSponsorTypedCode("91"), "学校举办者代码输入不完整，请补充！");
  EXPECT_EQ(checkSponsorTypedCode("870"), std::nullopt);  // in no class, still accepted
  EXPECT_EQ(checkSponsorChosenCode(""),
            "学校举办者代码为空，请重新选择或按《添加学校举办者》按钮后输入学校举办者代码！");
  EXPECT_EQ(checkSponsorChosenCode("9 "), "学校举办者代码不完整，请补充！");
  EXPECT_EQ(checkSponsorSave({{"xxjbz", ""}, {"xxjbzname", "x"}}), "学校举办者代码为空，请输入！");
  EXPECT_EQ(checkSponsorSave({{"xxjbz", "91"}, {"xxjbzname", "x"}}),
            "学校举办者代码输入不完整，请补充！");
  EXPECT_EQ(checkSponsorSave({{"xxjbz", "911"}, {"xxjbzname", "  "}}),
            "学校举办者名称为空，请输入学校举办者名称！");
  EXPECT_EQ(checkSponsorSave({{"xxjbz", "911"}, {"xxjbzname", "dele"}}), std::nullopt);
}

// The base record for training departments, whose codes have 12 digits. The first three attribute
// digits are given either as a full list entry or as the digit alone, since only the first
// character counts. Digits 4 to 10 are left out on purpose: they may be blank.
CodeValues cleanTraining() {
  CodeValues in;
  in["distcode"] = "110105001000";
  in["distname"] = gbk("某乡镇教育办");
  in["sx1"] = gbk("1是国家级贫困县");
  in["sx2"] = gbk("0不是民族自治县");
  in["sx3"] = "0";
  in["yzbm"] = "100020";
  in["xxdz"] = gbk("朝阳区某路1号");
  in["lxdh"] = "010  -12345678";
  in["dzxx"] = "jw@cy.cn";
  in["xxxz"] = gbk("王五");
  in["tbr"] = gbk("赵六");
  return in;
}

TEST(TrainingDepartmentEdit, SaveStepRulesInOrder) {
  struct Case {
    const char* what;
    std::function<void(CodeValues&)> change;
    std::optional<std::string> message;
  };
  // The attribute digits are checked after the name and before the post code. An entry must begin
  // with 0 or 1, so "5" is out of range, and for a Chinese entry the message shows the whole
  // two-byte character. The telephone check differs from the department's: the sixth position may
  // hold any character, as in "01234X5", but something must follow it.
  const std::vector<Case> cases = {
      {"clean", [](CodeValues&) {}, std::nullopt},
      {"code empty", [](CodeValues& i) { i["distcode"] = ""; }, "单位代码为空，请输入单位代码！"},
      {"code of eleven", [](CodeValues& i) { i["distcode"] = "11010500100"; },
       "单位代码输入不完整，请补充！"},
      {"name empty", [](CodeValues& i) { i["distname"] = " "; }, "单位名称为空，请输入单位名称！"},
      {"deletion name",
       [](CodeValues& i) {
         // The emptied first digit would be refused in an ordinary record. The deletion name ends
         // the checks before the attribute rules are reached.
         i["distname"] = "DeLete";
         i["sx1"] = "";
       },
       std::nullopt},
      {"digit 1 empty", [](CodeValues& i) { i["sx1"] = "  "; },
       "属性代码第一位为空，请选择属性代码第一位！"},
      {"digit 2 out of range", [](CodeValues& i) { i["sx2"] = "5"; },
       "属性代码第二位[5]==> 超界！"},
      {"digit 3 Chinese", [](CodeValues& i) { i["sx3"] = gbk("是"); },
       "属性代码第三位[是]==> 超界！"},
      {"digit 3 empty", [](CodeValues& i) { i["sx3"] = ""; },
       "属性代码第三位为空，请选择属性代码第三位！"},
      {"post code", [](CodeValues& i) { i["yzbm"] = ""; }, "邮政编码非法，请输入邮政编码！"},
      {"address of eight bytes", [](CodeValues& i) { i["xxdz"] = gbk("朝阳某路"); },
       "详细地址非法，请输入详细地址！"},
      {"phone: position 6 not looked at", [](CodeValues& i) { i["lxdh"] = "01234X5"; },
       std::nullopt},
      {"phone of five", [](CodeValues& i) { i["lxdh"] = "01234"; }, "电话号码输入不完整，请补充！"},
      {"e-mail", [](CodeValues& i) { i["dzxx"] = "a@b.cn"; }, "电子信箱非法，请输入电子信箱！"},
      {"head", [](CodeValues& i) { i["xxxz"] = ""; }, "单位负责人为空，请输入！"},
      {"filler", [](CodeValues& i) { i["tbr"] = ""; }, "填表人为空，请输入！"},
  };
  for (const Case& c : cases) {
    CodeValues in = cleanTraining();
    c.change(in);
    EXPECT_EQ(checkTrainingDepartmentSave(in), c.message) << c.what;
  }
}

TEST(TrainingDepartmentEdit, ThePrintButtonAsksOnlyThatPostCodeAddressAndEMailAreGiven) {
  // With the second argument true, post code, address and e-mail need only be non-empty: "1000"
  // passes here, although a normal save demands a full post code. The rules for the telephone, the
  // required attribute digits and the person filling in the form remain as strict as before.
  const std::vector<std::pair<std::function<void(CodeValues&)>, std::optional<std::string>>> cases =
      {
          {[](CodeValues& i) { i["yzbm"] = "1000"; }, std::nullopt},
          {[](CodeValues& i) { i["yzbm"] = "  "; }, "邮政编码为空，请输入邮政编码！"},
          {[](CodeValues& i) { i["xxdz"] = gbk("某路"); }, std::nullopt},
          {[](CodeValues& i) { i["xxdz"] = ""; }, "详细地址为空，请输入详细地址！"},
          {[](CodeValues& i) { i["dzxx"] = "a@b"; }, std::nullopt},
          {[](CodeValues& i) { i["dzxx"] = ""; }, "电子信箱为空，请输入电子信箱！"},
          {[](CodeValues& i) { i["lxdh"] = "01234"; }, "电话号码输入不完整，请补充！"},
          {[](CodeValues& i) { i["sx1"] = ""; }, "属性代码第一位为空，请选择属性代码第一位！"},
          {[](CodeValues& i) { i["tbr"] = ""; }, "填表人为空，请输入！"},
      };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    CodeValues in = cleanTraining();
    cases[k].first(in);
    EXPECT_EQ(checkTrainingDepartmentSave(in, true), cases[k].second) << k;
  }
}

// The check changes the record it is given: blank digits 4 to 10 are filled with 0 before the
// later rules run, so they stay filled even if the record is refused.
TEST(TrainingDepartmentEdit, BlankDigitsBecomeZeroEvenWhenALaterRuleFails) {
  CodeValues in = cleanTraining();
  in["sx5"] = gbk("1是");
  in["tbr"] = "";
  EXPECT_EQ(checkTrainingDepartmentSave(in), "填表人为空，请输入！");
  EXPECT_EQ(in["sx4"], "0");
  EXPECT_EQ(in["sx10"], "0");
  // Only the first character of each entry goes into the code. Digits 1 and 5 are 1 and the rest
  // are 0, giving 1000100000.
  EXPECT_EQ(attributeCode(in), "1000100000");
  // A deletion name leaves the digits as they stand.
  CodeValues del = cleanTraining();
  del["distname"] = "dele";
  EXPECT_EQ(checkTrainingDepartmentSave(del), std::nullopt);
  // Without the filling step the missing digits appear as blanks, so the code still has ten
  // places: "100" and seven blanks.
  EXPECT_EQ(attributeCode(del), "100       ");
}

TEST(TrainingDepartmentEdit, ChooserCodeTests) {
  struct Case {
    const char* code;
    model::AreaFilter area;
    std::optional<std::string> message;
  };
  // The prefix tests follow the department's, but here the last three digits must be 0 and the
  // area codes have 12 digits. Depths 4 and 6 both compare the first six digits with the county:
  // 110106 against 110105 is refused at either depth.
  const std::vector<Case> cases = {
      {"", trainingAreaOf("1", "", "", ""), "单位代码为空，请输入单位代码！"},
      {"11010500100", trainingAreaOf("1", "", "", ""), "单位代码输入不完整，请补充！"},
      {"110105001001", trainingAreaOf("6", "", "", ""),
       "单位代码输入错误，后3位不全为0，请重新输入！"},
      {"110106001000", trainingAreaOf("6", "", "", "110105000000"),
       "单位代码前6位与您选择的县级码不一致,请重新输入！"},
      {"110106001000", trainingAreaOf("4", "", "", "110105000000"),
       "单位代码前6位与您选择的县级码不一致,请重新输入！"},
      {"110201001000", trainingAreaOf("3", "", "110100000000", ""),
       "单位代码前4位与您选择的地级码不一致,请重新输入！"},
      {"120101001000", trainingAreaOf("2", "110000000000", "", ""),
       "单位代码前2位与您选择的省级码不一致,请重新输入！"},
      // The country may type any area's code, whatever province the set-up last held.
      {"120101001000", trainingAreaOf("1", "110000000000", "", ""), std::nullopt},
      {"110105001000", trainingAreaOf("6", "", "", "110105000000"), std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(checkTrainingDepartmentTypedCode(c.code, c.area), c.message)
        << c.code << " depth " << c.area.depth();
  EXPECT_EQ(checkTrainingDepartmentChosenCode(""),
            "单位代码为空，请重新选择或按《添加单位》按钮后输入单位代码！");
  EXPECT_EQ(checkTrainingDepartmentChosenCode("11010500100"), "单位代码不完整，请补充！");
}

// Each entry begins with its digit, which is why the code can later be built from the first
// character alone. Digits with a meaning of their own carry it in the entry; digit 7 has none and
// offers plain yes and no.
TEST(TrainingDepartmentEdit, AttributeListsAndCaptions) {
  EXPECT_EQ(attributeCaption(1), "属性代码第一位");
  EXPECT_EQ(attributeCaption(10), "属性代码第十位");
  EXPECT_EQ(attributeEntries(1),
            (std::vector<std::string>{"1是国家级贫困县", "0不是国家级贫困县"}));
  EXPECT_EQ(attributeEntries(3), (std::vector<std::string>{"1是边疆县", "0不是边疆县"}));
  EXPECT_EQ(attributeEntries(7), (std::vector<std::string>{"1是", "0否"}));
}

class CodeTables : public ::testing::Test {
 protected:
  // The shipped department tables are emptied: each case adds the rows it needs.
  void SetUp() override {
    velm::test::installFresh(inst);
    for (const char* name : {"xxjdm", "xxjdmzp"}) {
      dbf::Table t = model::openTable(inst, name);
      t.zap();
      t.save();
    }
  }
  test::TempDir dir;
  model::Installation inst{dir.path()};
};

TEST_F(CodeTables, CommitAndLeavingCleanUp) {
  dbf::Table t = model::openTable(inst, "xxjdmzp");
  dbf::EditBuffer buf(t);
  std::size_t kept = buf.appendBlank();
  CodeValues in = cleanTraining();
  // The check must run before the commit, because it fills the blank digits. The "0" read back
  // from sx4 further down depends on it.
  ASSERT_EQ(checkTrainingDepartmentSave(in), std::nullopt);
  commitTrainingDepartmentRecord(buf, kept, in);
  std::size_t gone = buf.appendBlank();
  CodeValues del = cleanTraining();
  del["distcode"] = "110105002000";
  del["distname"] = "  Dele";
  // This record is committed without the save check. Writing it does not delete anything yet; the
  // row is only marked by the next step.
  commitTrainingDepartmentRecord(buf, gone, del);
  // Only the rows listed are examined, and the result counts those marked: one of the two has a
  // deletion name.
  EXPECT_EQ(markDeletionNames(buf, {kept, gone}, t.field("distname")), 1u);
  buf.commit();

  // The table is opened anew, so the values come from the file and not from the buffer. The
  // combined code in sxcode is stored beside the single digits.
  dbf::Table back = model::openTable(inst, "xxjdmzp");
  std::size_t before = back.size();
  EXPECT_EQ(text::toUtf8(back.text(0, back.field("sxcode"))), "1000000000");
  EXPECT_EQ(back.text(0, back.field("sx4")), "0");

  // Held by another: refused, nothing removed.
  {
    // The exclusive hold ends with this block. Otherwise the openings that follow would meet the
    // same lock.
    dbf::Table held = model::openTable(inst, "xxjdmzp", dbf::OpenMode::Exclusive);
    EXPECT_THROW(leavingCleanUp(inst, "xxjdmzp"), Error);
  }
  EXPECT_EQ(model::openTable(inst, "xxjdmzp").size(), before);

  // The clean-up removes the row marked at the commit and any row that carries a deletion
  // name now, however it got there.
  dbf::Table again = model::openTable(inst, "xxjdmzp");
  // This row carries a deletion name but is not marked, as if it had been written outside the
  // editor. With the row marked earlier, the clean-up must find two.
  std::size_t r = again.appendBlank();
  again.setText(r, again.field("distcode"), "110105003000");
  again.setText(r, again.field("distname"), "DELETE me");
  again.save();
  EXPECT_EQ(leavingCleanUp(inst, "xxjdmzp"), 2u);  // the marked row and the named one
  dbf::Table packed = model::openTable(inst, "xxjdmzp");
  ASSERT_EQ(packed.size(), 1u);
  EXPECT_EQ(packed.text(0, packed.field("distcode")), "110105001000");
  // A second run finds nothing left to remove and returns 0 without an error.
  EXPECT_EQ(leavingCleanUp(inst, "xxjdmzp"), 0u);
}

TEST_F(CodeTables, HandOversWriteTheirRecords) {
  dbf::Table t = model::openTable(inst, "xxjdm");
  std::size_t r = t.appendBlank();
  t.setText(r, t.field("distcode"), "1101050000");
  t.setText(r, t.field("distname"), gbk("朝阳区教委"));
  t.setText(r, t.field("xz"), "12345");
  t.save();
  // Recognisable old values are stored first, so the next lines can tell a field left alone from
  // one that was written.
  model::writeFlags(inst, "xxflag1", {{"combdist", "keep"}, {"xz", "old"}});
  // With false, the name is written but combdist and xz keep their old values. With true, those
  // two are replaced as well and the code also goes to xxdm1.
  handOverDepartment(inst, "1101050000", false);
  EXPECT_EQ(model::readFlag(inst, "xxflag1", "distname"), gbk("朝阳区教委"));
  EXPECT_EQ(model::readFlag(inst, "xxflag1", "combdist"), "keep");
  EXPECT_EQ(model::readFlag(inst, "xxflag1", "xz"), "old");
  handOverDepartment(inst, "1101050000", true);
  EXPECT_EQ(model::readFlag(inst, "xxflag1", "combdist"), "1101050000");
  EXPECT_EQ(model::readFlag(inst, "xxflag1", "xz"), "12345");
  EXPECT_EQ(model::readFlag(inst, "xxdm1", "chkdist"), "1101050000");

  // The sponsor's name comes from the installed sponsor table, which SetUp does not empty.
  handOverSponsor(inst, "911");
  EXPECT_EQ(model::readFlag(inst, "xxflag1", "xxjbz"), "911");
  EXPECT_EQ(text::toUtf8(model::readFlag(inst, "xxflag1", "xxjbzname")), "地方教育部门");
  EXPECT_EQ(model::readFlag(inst, "xxflag1", "combdist"), "1101050000");  // left alone

  // No department has this code, because SetUp emptied the table. The code is still handed over,
  // and the name is stored empty.
  handOverTrainingDepartment(inst, "110105009000", true);
  EXPECT_EQ(model::readFlag(inst, "xxflagzp1", "distcode"), "110105009000");
  EXPECT_EQ(model::readFlag(inst, "xxflagzp1", "distname"), "");
  EXPECT_EQ(model::readFlag(inst, "xxdmzp1", "deldist"), "110105009000");
}

}  // namespace
}  // namespace velm::codes
