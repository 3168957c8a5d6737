/*
 * Checks the school register's editor from typed values to stored tables. The rule tests pass
 * plain values to the checks and compare the message, with no files involved. The fixture tests
 * work on a fresh installation in a temporary folder: they put rows into its tables, run one
 * operation and open the tables again, so they judge what reached the disk. The operations share
 * one school header, which a commit writes to the register and a replacement or deletion carries
 * through the base tables. Input values are GBK bytes, and stored text is turned into UTF-8 before
 * it is compared with the Chinese literals.
 */
#include "core/codes/register_edit.h"
#include "core/codes/run_helper.h"
#include "core/fresh_installation.h"

#include <gtest/gtest.h>

#include <fstream>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/edit_buffer.h"
#include "core/dbf/table.h"
#include "core/model/flags.h"
#include "core/model/installer.h"
#include "core/model/structures.h"
#include "core/test_support.h"

namespace velm::codes {
namespace {

namespace fs = std::filesystem;
using test::gbk;

// Boxes that pass every rule of the save step.
CodeValues cleanInput() {
  CodeValues in;
  in["xxdm"] = "1101050001";
  in["xxmc"] = gbk("北京市朝阳区职业学校");
  in["xxqhm"] = "110105";
  in["xxdz"] = gbk("北京市朝阳区某某路1号");
  in["yzbm"] = "100020";
  // The area code fills five places, position 6 holds a separator and the number starts at
  // position 7, so 010 is padded with two spaces.
  in["lxdh"] = "010  -12345678";
  in["czdh"] = "010  -12345679";
  in["tbrdzxx"] = "tbr@school.cn";
  in["xxxz"] = gbk("张三");
  in["tbr"] = gbk("李四");
  // Choices carry code and name in one text; the type code has two digits here (71), the sponsor
  // code three (911).
  in["bxlxnameBox"] = gbk("71中等技术学校");
  in["xxjbznameBox"] = gbk("911地方教育部门");
  in["xxszdBox"] = gbk("1城市");
  return in;
}

struct SaveCase {
  const char* what;
  // Applied to a fresh cleanInput(), so a case breaks only what it changes itself and no case
  // depends on another.
  std::function<void(CodeValues&)> change;
  // No value means the input must pass; otherwise this is the exact message of the first rule that
  // fails.
  std::optional<std::string> message;
};

// Only one message comes back per check, so a case that breaks two fields at once also fixes the
// order in which the rules run.
TEST(RegisterEdit, SaveStepRulesInOrder) {
  const std::vector<SaveCase> cases = {
      {"clean", [](CodeValues&) {}, std::nullopt},
      {"code empty", [](CodeValues& i) { i["xxdm"] = "   "; }, "学校代码为空，请输入学校代码！"},
      {"code of nine", [](CodeValues& i) { i["xxdm"] = " 110105000"; },
       "学校代码输入不完整，请补充！"},
      {"name empty before other rules",
       [](CodeValues& i) {
         // Name and address code are both blank here; getting the name's message shows that the
         // name is tested first.
         i["xxmc"] = "  ";
         i["xxqhm"] = "";
       },
       "学校名称为空，请输入学校名称！"},
      {"deletion name skips the field rules",
       [](CodeValues& i) {
         // Everything but code and name is wiped, so the later rules would refuse this input if
         // the deletion name did not end the checks. The name also has leading spaces and mixed
         // case.
         i = CodeValues{};
         i["xxdm"] = "1101050001";
         i["xxmc"] = "  Dele";
       },
       std::nullopt},
      {"address code",
       [](CodeValues& i) {
         i["xxqhm"] = " ";
         i["xxdz"] = "";
       },
       "学校(机构)地址代码为空，请输入学校(机构)地址代码！"},
      {"address", [](CodeValues& i) { i["xxdz"] = ""; },
       "学校(机构)地址为空，请输入学校(机构)地址！"},
      {"post code of five", [](CodeValues& i) { i["yzbm"] = " 10002"; },
       "邮政编码非法，请输入邮政编码！"},
      {"phone of six", [](CodeValues& i) { i["lxdh"] = "010-12"; }, "电话号码输入不完整，请补充！"},
      {"phone without area code", [](CodeValues& i) { i["lxdh"] = "      12345678"; },
       "电话号码输入不完整，请补充！"},
      {"phone: position 6 not looked at", [](CodeValues& i) { i["lxdh"] = "01012X3"; },
       std::nullopt},
      {"fax", [](CodeValues& i) { i["czdh"] = "01012"; }, "传真号码输入不完整，请补充！"},
      {"filler e-mail", [](CodeValues& i) { i["tbrdzxx"] = ""; }, "填表人电子信箱为空，请输入！"},
      {"principal", [](CodeValues& i) { i["xxxz"] = ""; }, "校长为空，请输入！"},
      {"filler", [](CodeValues& i) { i["tbr"] = " "; }, "填表人为空，请输入！"},
      {"type empty", [](CodeValues& i) { i["bxlxnameBox"] = ""; },
       "办学类型为空，请选择办学类型！"},
      {"type 75 typed into the list", [](CodeValues& i) { i["bxlxnameList"] = "75"; },
       "办学类型码[75]==> 超界！"},
      {"the list wins over the box",
       [](CodeValues& i) {
         // The box alone would be refused, as 75 is out of range; passing shows that a filled list
         // replaces the box before the range test.
         i["bxlxnameBox"] = "75";
         i["bxlxnameList"] = gbk("79其他机构");
       },
       std::nullopt},
      {"sponsor empty", [](CodeValues& i) { i["xxjbznameBox"] = " "; },
       "学校举办者为空，请选择学校举办者！"},
      {"location empty", [](CodeValues& i) { i["xxszdBox"] = ""; },
       "学校所在地为空，请选择学校所在地！"},
      {"untested fields may be empty",
       [](CodeValues& i) { i["zydz"] = i["dzxx"] = i["jgdm"] = i["xz"] = ""; }, std::nullopt},
  };
  for (const SaveCase& c : cases) {
    CodeValues in = cleanInput();
    c.change(in);
    EXPECT_EQ(checkRegisterSave(in), c.message) << c.what;
  }
}

// A typed code must be present, ten digits long, not end in 0000, and lie in the user's area. A
// chosen code is tested only for presence and length here, with messages of its own.
TEST(RegisterEdit, ChooserCodeTests) {
  // areaOf keeps just the area that belongs to the level: level 4 takes the third one, so codes
  // are compared on the six digits 110105, and 1101060001 is refused.
  model::AreaFilter county = areaOf("4", "1100000000", "1101000000", "1101050000");
  // The country level has no area to compare with, so a code from another province such as
  // 6501010001 passes.
  model::AreaFilter country = areaOf("1", "", "", "");
  // Level 3 compares four digits (1101 against 1102) and level 2 compares two (11 against 12).
  model::AreaFilter prefecture = areaOf("3", "1100000000", "1101000000", "");
  model::AreaFilter province = areaOf("2", "1100000000", "", "");
  struct Case {
    const char* code;
    model::AreaFilter area;
    std::optional<std::string> message;
  };
  const std::vector<Case> cases = {
      {"  ", country, "学校代码为空，请输入学校代码！"},
      {"110105000", country, "学校代码输入不完整，请补充！"},
      {"1101050000", country, "学校代码输入错误，后4位不能全为0，请重新输入！"},
      {"1101060001", county, "学校代码前6位与您选择的县级码不一致,请重新输入！"},
      {"1101050002", county, std::nullopt},
      {"1102010001", prefecture, "学校代码前4位与您选择的地级码不一致,请重新输入！"},
      {"1201010001", province, "学校代码前2位与您选择的省级码不一致,请重新输入！"},
      {"6501010001", country, std::nullopt},
      {"1101060001", areaOf("5", "", "", "1101050000"),
       "学校代码前6位与您选择的县级码不一致,请重新输入！"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(checkRegisterTypedCode(c.code, c.area), c.message) << c.code;
  EXPECT_EQ(checkRegisterChosenCode(""),
            "学校代码为空，请重新选择或按《添加学校》按钮后输入学校代码！");
  EXPECT_EQ(checkRegisterChosenCode("11010500"), "学校代码不完整，请补充！");
  EXPECT_EQ(checkRegisterChosenCode("1101050001"), std::nullopt);
}

class RegisterFixture : public ::testing::Test {
 protected:
  void SetUp() override { velm::test::installFresh(inst); }

  // Header field values of a school (UTF-8) as the base tables hold them.
  std::map<std::string, std::string> oldHeader(const std::string& code) {
    // The address code is the first six digits of the school code: 1101050001 gives 110105. The
    // other values differ from those of cleanInput(), so a rewritten row can be told from an
    // untouched one.
    return {{"xxdm", code},
            {"xxmc", "旧名称" + code},
            {"xxqhm", code.substr(0, 6)},
            {"bxlx", "74"},
            {"xxjbz", "811"},
            {"xxjbzname", "地方非教育部门"},
            {"xxszd", "3农村"},
            {"xz", "11111"}};
  }
  // Two rows of school A and one of school B in every base table; two register records of A
  // and one of B.
  void seed() {
    for (const std::string& name : listedTables(inst, true)) {
      dbf::Table t = model::openTable(inst, name);
      // The register keeps code and name joined in xxjbzname, while the base tables keep the bare
      // name, so the bare name is not written to the register.
      const bool reg = name == "zjj11";
      // School B sits between the two rows of A, so an operation that stopped after the first
      // match or took only adjacent rows would miss one.
      for (const std::string& code : {kA, kB, kA}) {
        std::size_t r = t.appendBlank();
        for (const auto& [k, v] : oldHeader(code))
          if (t.findField(k) >= 0 && !(reg && k == "xxjbzname"))
            t.setText(r, t.field(k), gbk(v.c_str()));
      }
      t.save();
    }
  }
  // Maps each data file's path to its full bytes, so comparing two snapshots reveals changed,
  // added and removed files alike.
  std::map<std::string, std::string> snapshot() {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir.path() / "data"))
      // Lock files (".name.lck") come and go with every exclusive open; they hold no data.
      if (e.is_regular_file() && e.path().filename().string()[0] != '.')
        out[e.path().string()] = inst.io().readAll(e.path());
    return out;
  }
  // Deleted rows are skipped, so an empty result alone does not prove that a table was packed.
  std::vector<std::size_t> rowsOf(const dbf::Table& t, const std::string& code) {
    std::vector<std::size_t> out;
    t.forEachLive([&](std::size_t r) {
      if (t.text(r, t.field("xxdm")) == code) out.push_back(r);
    });
    return out;
  }
  std::string field(const dbf::Table& t, std::size_t r, const char* f) {
    return text::toUtf8(t.text(r, t.field(f)));
  }

  // The two codes differ only in the last digit, so matching on the area part alone would hit both
  // schools.
  const std::string kA = "1101050001";
  const std::string kB = "1101050002";
  // Must stay ahead of inst: members are built in declaration order and inst takes its path from
  // dir. Destruction runs the other way, so inst goes before the folder.
  test::TempDir dir;
  model::Installation inst{dir.path()};
};

TEST_F(RegisterFixture, ListedTablesAreTheRegisterAndTheBaseTablesInOrder) {
  const std::vector<std::string> base = {"zjj21", "zjj22", "zjj231", "zjj232", "zjj24", "zjj25",
                                         "zjj26", "zjj31", "zjj32",  "zjj33",  "zjj34", "zjj35",
                                         "zjj36", "zjj37", "zjj411", "zjj412", "zjj42", "zjj91"};
  EXPECT_EQ(listedTables(inst, false), base);
  std::vector<std::string> all = listedTables(inst, true);
  // Eighteen base tables plus the register. The test has to stop here on a mismatch, since front()
  // on an empty vector is undefined.
  ASSERT_EQ(all.size(), 19u);
  EXPECT_EQ(all.front(), "zjj11");
}

TEST_F(RegisterFixture, CommitWritesTheResolvedChoices) {
  dbf::Table t = model::openTable(inst, "zjj11");
  dbf::EditBuffer buf(t);
  std::size_t r = buf.appendBlank();
  CodeValues in = cleanInput();
  in["xxdm"] = "1101050001 ";
  in["xxmc"] = gbk("  新学校");
  // The box still holds 911 from cleanInput(), so a stored 360 shows that the list won. The
  // leading space must not end up in the code.
  in["xxjbznameList"] = gbk(" 360Ostrel");
  in["xxszdList"] = gbk("2县镇");
  in["jgdm"] = "3611000001";
  commitRegisterRecord(buf, r, in);
  buf.commit();
  // Opened anew, so the values below come from the file and not from the edit buffer.
  dbf::Table back = model::openTable(inst, "zjj11");
  ASSERT_EQ(back.liveCount(), 1u);
  EXPECT_EQ(field(back, 0, "xxdm"), "1101050001");
  EXPECT_EQ(field(back, 0, "xxmc"), "新学校");
  EXPECT_EQ(field(back, 0, "bxlxname"), "71中等技术学校");
  // No type list was filled in, so the code 71 is cut from the box text.
  EXPECT_EQ(field(back, 0, "bxlx"), "71");
  EXPECT_EQ(field(back, 0, "xxjbzname"), "360Ostrel");
  EXPECT_EQ(field(back, 0, "xxjbz"), "360");
  EXPECT_EQ(field(back, 0, "xxszd"), "2县镇");
  EXPECT_EQ(field(back, 0, "jgdm"), "3611000001");
  SchoolHeader h = headerFromValues(in);
  // The header for the base tables drops the code that the register's field keeps: 360Ostrel
  // becomes Ostrel.
  EXPECT_EQ(h.xxjbzname, "Ostrel");
  EXPECT_EQ(h.xxmc, gbk("新学校"));
}

TEST_F(RegisterFixture, ReplacementRewritesTheSchoolsRowsInEveryBaseTableOnly) {
  seed();
  const std::string regBefore = inst.io().readAll(model::tableFile(inst, "zjj11"));
  CodeValues in = cleanInput();
  in["xxmc"] = gbk("新名称");
  // Differs from the first six digits of the school code, which shows that the value is taken from
  // the input and not derived from the code.
  in["xxqhm"] = "110106";
  in["bxlxnameList"] = gbk("72中等师范学校");
  in["xxjbznameList"] = gbk("911地方教育部门");
  in["xxszdList"] = gbk("1城市");
  in["xz"] = "22222";
  // Two rows of school A in each of 18 base tables make 36; the register's two rows are not
  // counted. The temporary OneRun saves the run's report when this statement ends.
  EXPECT_EQ(replaceSchoolHeader(OneRun(inst), headerFromValues(in)), 36u);
  for (const std::string& name : listedTables(inst, false)) {
    dbf::Table t = model::openTable(inst, name);
    std::vector<std::size_t> a = rowsOf(t, kA), b = rowsOf(t, kB);
    ASSERT_EQ(a.size(), 2u) << name;
    for (std::size_t r : a) {
      EXPECT_EQ(field(t, r, "xxmc"), "新名称") << name;
      EXPECT_EQ(field(t, r, "xxqhm"), "110106") << name;
      EXPECT_EQ(field(t, r, "bxlx"), "72") << name;
      EXPECT_EQ(field(t, r, "xxjbz"), "911") << name;
      EXPECT_EQ(field(t, r, "xxjbzname"), "地方教育部门") << name;
      EXPECT_EQ(field(t, r, "xxszd"), "1城市") << name;
      EXPECT_EQ(field(t, r, "xz"), "22222") << name;
    }
    ASSERT_EQ(b.size(), 1u) << name;
    EXPECT_EQ(field(t, b[0], "xxmc"), "旧名称" + kB) << name;
    EXPECT_EQ(field(t, b[0], "xxjbzname"), "地方非教育部门") << name;
  }
  // A byte comparison, so even rewriting the register with equal field values but another header
  // would show.
  EXPECT_EQ(inst.io().readAll(model::tableFile(inst, "zjj11")), regBefore);
}

TEST_F(RegisterFixture, DeletionRemovesTheSchoolFromTheRegisterAndEveryBaseTable) {
  seed();
  // The trailing space must not prevent a match. The count is 2 rows in each of 18 base tables
  // plus 2 register rows, 38 in all.
  EXPECT_EQ(deleteSchool(OneRun(inst), kA + " "), 2u * 18u + 2u);
  for (const std::string& name : listedTables(inst, true)) {
    dbf::Table t = model::openTable(inst, name);
    EXPECT_TRUE(rowsOf(t, kA).empty()) << name;
    EXPECT_EQ(rowsOf(t, kB).size(), 1u) << name;
    // size() counts rows marked as deleted as well, so equality with liveCount() means that none
    // are left behind.
    EXPECT_EQ(t.size(), t.liveCount()) << name << " is packed";
  }
}

TEST_F(RegisterFixture, DeletionOfACodeTheRegisterLacksStillClearsTheBaseTables) {
  seed();
  dbf::Table zjj22 = model::openTable(inst, "zjj22");
  std::size_t r = zjj22.appendBlank();
  // The seeded tables hold only the two other schools, so this single row is the whole expected
  // count of 1.
  zjj22.setText(r, zjj22.field("xxdm"), "1101050009");
  zjj22.save();
  EXPECT_EQ(deleteSchool(OneRun(inst), "1101050009"), 1u);
  EXPECT_TRUE(rowsOf(model::openTable(inst, "zjj22"), "1101050009").empty());
}

// A table that can't be locked, or is missing, leaves every table as it was.
TEST_F(RegisterFixture, CascadesChangeNothingWhenOneTableIsHeldOrMissing) {
  seed();
  const SchoolHeader header = headerFromValues(cleanInput());
  const std::vector<std::function<void()>> cascades = {
      [&] { replaceSchoolHeader(OneRun(inst), header); }, [&] { deleteSchool(OneRun(inst), kA); }};
  for (const auto& run : cascades) {
    // Both cascades are expected to fail without a trace, which is why one seeding serves the two
    // rounds.
    const auto before = snapshot();
    {
      // Sixteen base tables come before zjj42 in the list, so a cascade that stored table by table
      // would already have changed them when it met the lock.
      dbf::Table held = model::openTable(inst, "zjj42", dbf::OpenMode::Exclusive);
      try {
        run();
        ADD_FAILURE() << "a held table was not refused";
      } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("\\Velmarcorine\\data\\zjj42.dbf"), std::string::npos)
            << e.what();
      }
    }
    EXPECT_EQ(snapshot(), before);

    const fs::path zjj91 = model::tableFile(inst, "zjj91");
    // Lies outside the data folder, so the snapshots do not pick it up.
    const fs::path aside = dir.path() / "zjj91.keep";
    fs::rename(zjj91, aside);
    // Taken after the table is moved away, so the later comparison also fails if the cascade
    // creates an empty replacement.
    auto missing = snapshot();
    try {
      run();
      ADD_FAILURE() << "a missing table was not refused";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), "\\Velmarcorine\\data\\zjj91.dbf 不存在");
    }
    EXPECT_EQ(snapshot(), missing);
    // The next cascade needs the full set of tables again.
    fs::rename(aside, zjj91);
  }
  // The register is checked too before a deletion touches any base table.
  const auto before = snapshot();
  {
    dbf::Table held = model::openTable(inst, "zjj11", dbf::OpenMode::Exclusive);
    EXPECT_THROW(deleteSchool(OneRun(inst), kA), Error);
  }
  EXPECT_EQ(snapshot(), before);
}

TEST_F(RegisterFixture, SponsorListJoinsTrimmedCodeAndName) {
  dbf::Table s = model::openTable(inst, "xxjbz");
  std::size_t r = s.appendBlank();
  s.setText(r, s.field("xxjbz"), "12");
  s.setText(r, s.field("xxjbzname"), gbk("  某部委"));
  r = s.appendBlank();
  s.setText(r, s.field("xxjbz"), "999");
  s.setText(r, s.field("xxjbzname"), gbk("已删除"));
  // A sponsor marked as deleted must stay out of the list; only the shipped 999 entry may appear.
  s.setDeleted(r, true);
  s.save();
  // Four shipped sponsors plus the live new one; the deleted row is not counted.
  EXPECT_EQ(rebuildSponsorList(inst), 5u);
  dbf::Table list = model::openTable(inst, "xxjbzcode");
  std::vector<std::string> names;
  list.forEachLive([&](std::size_t i) { names.push_back(field(list, i, "xxjbzname")); });
  // The list follows the order of the sponsor table: 12 was appended last and stays last, though
  // it would sort first by code.
  EXPECT_EQ(names, (std::vector<std::string>{"360Ostrel", "811地方非教育部门", "911地方教育部门",
                                             "999民办", "12某部委"}));
  EXPECT_EQ(field(list, 4, "xxjbz"), "12");
}

TEST_F(RegisterFixture, TheSponsorChoicesAreBuiltWhenMissingAndNeverSilentlyEmpty) {
  const fs::path list = model::tableFile(inst, "xxjbzcode");
  if (fs::exists(list)) fs::remove(list);
  EXPECT_EQ(sponsorChoices(inst).size(), 4u);  // built from the shipped sponsor codes
  EXPECT_TRUE(fs::exists(list));
  // The file exists but is no table, so the choices must fail with an error and not come back as
  // an empty list.
  std::ofstream(list, std::ios::trunc) << "garbage";
  EXPECT_THROW(sponsorChoices(inst), Error);
}

TEST_F(RegisterFixture, HandOverWritesTheSelectionAndCleansTheRegister) {
  dbf::Table reg = model::openTable(inst, "zjj11");
  // The second row carries a deletion name with leading spaces; the hand-over is expected to clear
  // it from the register.
  for (const char* name : {"某学校", "  DELE"}) {
    std::size_t r = reg.appendBlank();
    reg.setText(r, reg.field("xxdm"), name[0] == ' ' ? "1101050009" : kA);
    reg.setText(r, reg.field("xxmc"), gbk(name));
    reg.setText(r, reg.field("xxszd"), gbk("1城市"));
    reg.setText(r, reg.field("xxjbzname"), gbk("911地方教育部门"));
  }
  reg.save();
  // A marker value that shows whether the hand-over touches the location: it survives the first
  // call and is blanked by the second.
  model::writeFlags(inst, "xxflag1", {{"xxszd", "x"}});
  model::FlagRecord gate(inst, "xxflag1");
  gate.setLogical("savecod1", true);
  gate.save();

  handOverSchool(inst, kA, false);
  // Read anew, because the record opened above still holds the values from before the hand-over.
  model::FlagRecord sel(inst, "xxflag1");
  EXPECT_EQ(sel.text("xxdm"), kA);
  EXPECT_EQ(sel.text("combxxdm"), kA);
  EXPECT_EQ(sel.utf8("xxmc"), "某学校");
  EXPECT_EQ(sel.utf8("xxjbzname"), "911地方教育部门");
  EXPECT_EQ(sel.text("xxszd"), "x");  // only the enter button takes the location
  EXPECT_FALSE(sel.logical("savecod1"));
  EXPECT_EQ(model::readFlag(inst, "xxdm1", "chkxxdm"), kA);
  EXPECT_EQ(model::readFlag(inst, "xxdm1", "delxxdm"), kA);
  EXPECT_EQ(model::readFlag(inst, "flag1", "xxdm"), kA);
  // Two rows were stored and size() includes deleted ones, so 1 means that the deletion row was
  // physically removed.
  EXPECT_EQ(model::openTable(inst, "zjj11").size(), 1u);

  // The register has no such school, so the name left by the first hand-over must be blanked and
  // not linger beside the new code.
  handOverSchool(inst, "1101050003", true);
  model::FlagRecord fresh(inst, "xxflag1");
  EXPECT_EQ(fresh.text("xxmc"), "");
  EXPECT_EQ(fresh.text("xxszd"), "");
}

}  // namespace
}  // namespace velm::codes
