/*
 * Exercises replacing one code by another: a whole code in the installation, the leading digits of
 * many codes, and a code in the tables of an incoming folder. The checks run before the first
 * write, so a refusal, which carries a message and the input to return to, must leave the tables
 * as they were. An accepted replacement returns std::nullopt and reaches the tables, and in the
 * installation also the flag fields that held the old code.
 */
#include "core/maintenance/replace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/text.h"
#include "core/maintenance/walk_fixture.h"
#include "core/model/flags.h"
#include "core/model/run_context.h"

namespace velm::maintenance {
namespace {

class ReplaceFixture : public WalkFixture {
 protected:
  // The base SetUp comes first because it creates the installation these flags are written to. One
  // field holds B while the others hold A, so a test can tell a replacement of matching codes from
  // a blind overwrite.
  void SetUp() override {
    WalkFixture::SetUp();
    model::writeFlags(inst, "flag1", {{"xxdm", code('A')}});
    model::writeFlags(inst, "xxflag1", {{"combxxdm", code('A')}, {"xxdm", code('B')}});
    model::writeFlags(inst, "xxdm1",
                      {{"chkxxdm", code('A')}, {"delxxdm", code('A')}, {"xxdm", code('A')}});
  }
  static std::string code(char c) { return letterCodes().at(c); }
  std::string flag(const char* table, const char* field) {
    return model::readFlag(inst, table, field);
  }
  std::optional<Refusal> replace(const char* screen, const std::string& from,
                                 const std::string& to) {
    model::RunContext run(inst);
    return replaceCode(run, codeReplacement(screen), from, to);
  }
};

TEST_F(ReplaceFixture, TheChecksRefuseInTheirOrderAndChangeNothing) {
  // D goes into zjj22 and not into the register, for the last case below. The snapshot is taken
  // afterwards so that it includes this row.
  seed("zjj22", "D");
  const auto before = filesUnder(dir.path() / "data");
  struct Case {
    const char* from;
    const char* to;
    Refusal refusal;
  };
  // With a blank old code and a one-digit new one, the blank is what gets reported, so the old
  // code is checked first. " 110105000 " has eleven characters but nine once trimmed, hence too
  // short.
  const std::vector<Case> cases = {
      {"  ", "1", {"原10位学校代码为空，请选择！", Focus::Stay}},
      {"1101050001", " 110105000 ", {"置换的学校代码位数不够，请输入！", Focus::NewCode}},
      // A county's code is no school's: the register's editor refuses it, so does the replacement.
      {"1101050001",
       "1101060000",
       {"学校代码输入错误，后4位不能全为0，请重新输入！", Focus::NewCode}},
      {"1101050001", "1101050002", {"置换的学校代码已存在，请重新输入！", Focus::NewCode}},
      {"1101050001", "1101050001", {"置换的学校代码已存在，请重新输入！", Focus::NewCode}},
      // Only a base table's rows carry it: refused all the same.
      {"1101050001", "1101050005", {"置换的学校代码已存在，请重新输入！", Focus::NewCode}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(replace("repx10", c.from, c.to), c.refusal) << c.from << " " << c.to;
  EXPECT_EQ(filesUnder(dir.path() / "data"), before);
  EXPECT_EQ(flag("flag1", "xxdm"), code('A'));
}

TEST_F(ReplaceFixture, AReplacedCodeLeavesEveryTableAndTheHandOversThatHeldIt) {
  // Both codes are trimmed before use; the blanks must not reach the tables.
  EXPECT_EQ(replace("repx10", " 1101050001", "1101050009 "), std::nullopt);
  for (const char* t : {"zjj11", "zjj21", "zjj91"}) EXPECT_EQ(letters(t), "NBC_SN") << t;
  EXPECT_EQ(flag("flag1", "xxdm"), code('N'));
  EXPECT_EQ(flag("xxflag1", "combxxdm"), code('N'));
  EXPECT_EQ(flag("xxflag1", "xxdm"), code('B')) << "another school's code stays";
  for (const char* f : {"chkxxdm", "delxxdm", "xxdm"}) EXPECT_EQ(flag("xxdm1", f), code('N')) << f;
}

TEST_F(ReplaceFixture, DepartmentCodes) {
  dbf::Table t = model::openTable(inst, "xxjdm");
  const std::size_t rows = t.liveCount();
  const std::string first(text::trim(t.text(t.live()[0], t.field("distcode"))));
  const std::string second(text::trim(t.text(t.live()[1], t.field("distcode"))));
  // The school screen refuses a blank old code; this one accepts it and reports success.
  EXPECT_EQ(replace("repxxjdm", "", "1234560000"), std::nullopt) << "no old code matches nothing";
  EXPECT_EQ(replace("repxxjdm", first, second),
            (Refusal{"置换的单位代码已存在，请重新输入！", Focus::NewCode}));
  EXPECT_EQ(replace("repxxjdm", first, "123456789"),
            (Refusal{"置换的单位代码位数不够，请输入！", Focus::NewCode}));
  // A school's code is no department's.
  EXPECT_EQ(replace("repxxjdm", first, "1234567890"),
            (Refusal{"单位代码输入错误，后4位不全为0，请重新输入！", Focus::NewCode}));
  EXPECT_EQ(replace("repxxjdm", first, "9999990000"), std::nullopt);
  dbf::Table after = model::openTable(inst, "xxjdm");
  // The same number of rows, with the name unchanged, shows that the code was rewritten in place.
  EXPECT_EQ(after.liveCount(), rows);
  EXPECT_EQ(after.text(after.live()[0], after.field("distcode")), "9999990000");
  EXPECT_EQ(after.text(after.live()[0], after.field("distname")),
            t.text(t.live()[0], t.field("distname")));
}

// A training code has twelve digits, and the last three tell a unit from a school: 000 for a unit,
// anything else for a school. 110103001001 is therefore refused as a unit and 110103001000 as a
// school.
TEST_F(ReplaceFixture, TrainingCodesKeepTheirRegistersRules) {
  auto add = [&](const char* table, const char* field, const char* code) {
    dbf::Table t = model::openTable(inst, table);
    t.setText(t.appendBlank(), t.field(field), code);
    t.save();
  };
  for (const char* t : {"zpfj11", "zpfj21"}) add(t, "distcode", "110101000000");
  for (const char* t : {"zpxj11", "zpxj21"}) add(t, "xxdm", "110101001001");
  const auto before = filesUnder(dir.path() / "data");
  struct Case {
    const char* screen;
    const char* from;
    const char* to;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"repf12zp", "110101000000", "110103001001", "单位代码输入错误，后3位不全为0，请重新输入！"},
      {"repx12zp", "110101001001", "110103001000",
       "学校代码输入错误，后3位不能全为0，请重新输入！"},
      {"repxxjdmzp", "110101000000", "110103001001",
       "单位代码输入错误，后3位不全为0，请重新输入！"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(replace(c.screen, c.from, c.to), (Refusal{c.message, Focus::NewCode})) << c.screen;
  EXPECT_EQ(filesUnder(dir.path() / "data"), before);
  EXPECT_EQ(replace("repf12zp", "110101000000", "110103000000"), std::nullopt);
  for (const char* t : {"zpfj11", "zpfj21"}) {
    dbf::Table after = model::openTable(inst, t);
    EXPECT_EQ(after.text(after.live()[0], after.field("distcode")), "110103000000") << t;
  }
}

TEST_F(ReplaceFixture, PrefixesOfNDigits) {
  model::RunContext run(inst);
  auto prefix = [&](int n, const char* from, const char* to) {
    return replacePrefix(run, n, from, to, {}, {});
  };
  EXPECT_EQ(prefix(6, "11010", "110106"),
            (Refusal{"原10位学校代码前几位位数不够，请输入！", Focus::OldCode}));
  EXPECT_EQ(prefix(6, "110105", "1101"),
            (Refusal{"置换的学校代码前几位位数不够，请输入！", Focus::NewCode}));
  // A would become 1201010001, which is already C's code, so the run is refused before a row
  // changes.
  EXPECT_EQ(prefix(6, "110105", "120101"),
            (Refusal{"置换后的学校代码[1201010001]已存在，请重新输入！", Focus::NewCode}));
  EXPECT_EQ(letters("zjj21"), "ABC_SA");
  {
    // A code the register's editor refuses is not produced from another either.
    dbf::Table reg = model::openTable(inst, "zjj91");
    // This row would become 1101060000, whose last four digits are zero. One such row in zjj91
    // stops the run for zjj21 too.
    reg.setText(reg.appendBlank(), reg.field("xxdm"), "1101050000");
    reg.save();
    EXPECT_EQ(prefix(6, "110105", "110106"),
              (Refusal{"学校代码输入错误，后4位不能全为0，请重新输入！", Focus::NewCode}));
    EXPECT_EQ(letters("zjj21"), "ABC_SA");
    // The appended row is the last one. It is marked and then packed away, or the next run would
    // be refused as well.
    reg = model::openTable(inst, "zjj91");
    reg.setDeleted(reg.size() - 1, true);
    reg.pack();
    reg.save();
  }
  EXPECT_EQ(prefix(6, "110105", "110106"), std::nullopt);
  // A, B and S begin with 110105 and become P, Q and R; S is the bare prefix with no digits after
  // it. C and the blank code do not match and stay.
  EXPECT_EQ(letters("zjj21"), "PQC_RP");
  EXPECT_EQ(flag("flag1", "xxdm"), code('P'));
  EXPECT_EQ(flag("xxflag1", "xxdm"), code('Q'));
  EXPECT_EQ(prefixCaption(3), "请输入原10位学校代码的前3位");
  EXPECT_EQ(prefixWarningLine(6), "前6位，后4位保持不变");
}

TEST_F(ReplaceFixture, AnIncomingFolder) {
  test::TempDir incoming;
  const std::string folder = incoming.path().string();
  EXPECT_EQ(lookUpOldCode(inst, " ", code('A')).refusal, (Refusal{kNoIncomingFolder, Focus::Stay}));
  EXPECT_EQ(lookUpOldCode(inst, folder + "/none", code('A')).refusal,
            (Refusal{kIncomingFolderMissing, Focus::Stay}));
  const std::string noRegister =
      folder + "/zjj11.dbf 不存在，请将其拷贝到 " + folder + "/ 文件夹后再做置换。";
  // The lookup gives an absent register as a notice, whereas the replacement turns the same text
  // into a refusal.
  EXPECT_EQ(lookUpOldCode(inst, folder, code('A')).notice, noRegister);
  model::RunContext run(inst);
  EXPECT_EQ(replaceCodeInFolder(run, folder, code('A'), code('N'), {}),
            (Refusal{noRegister, Focus::Stay, true}));

  // The upper-case name is deliberate: the register has to be found whatever the case of its file
  // name.
  fs::copy_file(dir.path() / "data" / "zjj11.dbf", incoming.path() / "ZJJ11.DBF");
  fs::copy_file(dir.path() / "data" / "zjj21.dbf", incoming.path() / "zjj21.dbf");
  EXPECT_EQ(lookUpOldCode(inst, folder, "1101050007").refusal,
            (Refusal{"您输入的原10位学校代码不存在，请重新输入！", Focus::OldCode}));
  EXPECT_EQ(lookUpOldCode(inst, folder, code('A')).refusal, std::nullopt);
  EXPECT_EQ(replaceCodeInFolder(run, folder, "110105000", code('N'), {}),
            (Refusal{"学校代码位数不够，请输入！", Focus::OldCode}));
  EXPECT_EQ(replaceCodeInFolder(run, folder, code('A'), code('B'), {}),
            (Refusal{"置换的学校代码已存在，请重新输入！", Focus::NewCode}));
  EXPECT_EQ(replaceCodeInFolder(run, folder, code('A'), "1101050000", {}),
            (Refusal{"学校代码输入错误，后4位不能全为0，请重新输入！", Focus::NewCode}));
  // A code only the installation's register holds is free in the folder.
  seed("zjj11", "D");
  std::vector<std::string> notices;
  EXPECT_EQ(replaceCodeInFolder(run, folder, code('A'), code('D'),
                                [&](const std::string& n) { notices.push_back(n); }),
            std::nullopt);
  // An absent table brings a notice and the run goes on to success. ASSERT stops the test here on
  // a wrong count, since notices[0] is read next.
  ASSERT_EQ(notices.size(), 17u);
  EXPECT_EQ(notices[0],
            folder + "/zjj22.dbf 不存在，请将其拷贝到 " + folder + "/ 文件夹后再做置换。");
  EXPECT_EQ(lettersOf(dbf::Table::open(incoming.path() / "zjj21.dbf")), "DBC_SD");
  EXPECT_EQ(lettersOf(dbf::Table::open(incoming.path() / "ZJJ11.DBF")), "DBC_SD");
  // The installation's own zjj21 keeps its A rows; the change stayed in the folder.
  EXPECT_EQ(letters("zjj21"), "ABC_SA");
}

}  // namespace
}  // namespace velm::maintenance
