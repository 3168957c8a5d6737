#include <gtest/gtest.h>

#include "core/history/history_fixture.h"
#include "history/basic_list.h"
#include "history/basic_list_export.h"
#include "model/flags.h"

namespace velm::history::test {
namespace {

const std::string k1 = "1101010001", k2 = "1101010002", k3 = "1101010003", k4 = "1101010004", k5 = "1101010005";

class BasicList : public HistoryTest {
 protected:
  // 1 of the ministry Ostrel (360) with students, 2 of another ministry, 3 of a local education
  // office with staff, 4 private of type 79 with a building, 5 of no class and no type.
  void SetUp() override {
    HistoryTest::SetUp();
    add("data", "zjj11", {{{"xxdm", k1}, {"xxmc", "学校甲"}, {"xxdz", "北京路1号"}, {"xxxz", "张三"}}});
    add("data", "zjj231", {row(k1, "学校甲", "74", "360", "01", {{"x8", "5"}, {"x3", "6"}, {"x16", "7"}}),
                           row(k1, "学校甲", "74", "360", "03", {{"x8", "1"}, {"x3", "1"}, {"x16", "1"}})});
    Fields s10 = row(k1, "学校甲", "74", "360", "", {{"zydm", "10"}, {"x11", "3"}}), s20 = s10;
    s10.erase("bh"), s20.erase("bh");
    s20["zydm"] = "20", s20["x11"] = "4";
    add("data", "zjj21", {s10, s20});
    add("data", "zjj25", {row(k2, "学校乙", "71", "211", "01")});
    add("data", "zjj31", {row(k3, "学校丙", "74", "911", "01", {{"x1", "30"}, {"x2", "20"}, {"x3", "10"}})});
    add("data", "zjj42", {row(k4, "学校丁", "79", "999", "01", {{"x1", "100.5"}})});
    add("data", "zjj411", {row(k5, "学校戊", "", "805", "01", {{"x1", "50"}, {"x4", "60"}})});
  }

  // The list's rows as "xxmc|xxdm|xxjbz|bxlx|xs|zy|x9|x12|x25|x43|x3|x6", texts trimmed.
  Lines list() {
    Lines out;
    dbf::Table t = model::openTable(inst, "jbqk");
    t.forEachLive([&](std::size_t r) {
      std::string l;
      for (const char* f : {"xxmc", "xxdm", "xxjbz", "bxlx", "xs", "zy", "x9", "x12", "x25", "x43", "x3", "x6"})
        l += (l.empty() ? "" : "|") + text::toUtf8(text::trimRight(text::trimLeft(t.raw(r, t.field(f)))));
      out.push_back(l);
    });
    return out;
  }

  Lines run(const std::string& grouping) {
    model::writeFlags(inst, "flag1", {{"level3", grouping}});
    model::RunContext ctx(inst);
    buildBasicList(ctx);
    ctx.saveReport();
    return report();
  }
};

const std::string kTitle = std::string(30, ' ') + "《中职学校基本情况表一览表》生成报告";

TEST_F(BasicList, BySponsorClass) {
  EXPECT_EQ(run("1"), Lines{kTitle});
  EXPECT_EQ(list(), (Lines{
                        "总   计|00000|000|00|4|2|6|7|30|100.50||",
                        "一、中央部委所属|00000|001|00|2|2|6|7|0|0.00||",
                        "1、Ostrel|00000|002|00|1|1|6|7|0|0.00||",
                        "学校甲|" + k1 + "|002|74|1|1|6|7|0|0.00|北京路1号|张三",
                        "2、其他部委|00000|003|00|1|1|0|0|0|0.00||",
                        "学校乙|" + k2 + "|211|71|1|1|0|0|0|0.00||",
                        "二、地方所属|00000|800|00|1|0|0|0|30|0.00||",
                        "2、地方教育部门|00000|911|00|1|0|0|0|30|0.00||",
                        "学校丙|" + k3 + "|911|74|1|0|0|0|30|0.00||",
                        "三、民    办|00000|999|00|0|0|0|0|0|100.50||",
                        "学校丁|" + k4 + "|999|79|0|0|0|0|0|100.50||",
                        "四、其他|00000||00|1|0|0|0|0|0.00||",
                        "学校戊|" + k5 + "|805||1|0|0|0|0|0.00||",
                    }));
}

TEST_F(BasicList, BySchoolType) {
  run("2");
  EXPECT_EQ(list(), (Lines{
                        "总   计|00000|000|00|4|2|6|7|30|100.50||",
                        "中等技术学校|00000||71|1|1|0|0|0|0.00||",
                        "学校乙|" + k2 + "|211|71|1|1|0|0|0|0.00||",
                        "职业高中学校|00000||74|2|1|6|7|30|0.00||",
                        "学校甲|" + k1 + "|360|74|1|1|6|7|0|0.00|北京路1号|张三",
                        "学校丙|" + k3 + "|911|74|1|0|0|0|30|0.00||",
                        "其他机构|00000||79|0|0|0|0|0|100.50||",
                        "学校丁|" + k4 + "|999|79|0|0|0|0|0|100.50||",
                        "其他类型|00000|||1|0|0|0|0|0.00||",
                        "学校戊|" + k5 + "|805||1|0|0|0|0|0.00||",
                    }));
}

TEST_F(BasicList, ADamagedGroupingOrAnOverflowingSumLeavesTheListAsItWas) {
  run("1");
  const Lines before = list();
  EXPECT_EQ(run("3"), (Lines{kTitle, "请先选择按何种方式分类！"}));
  EXPECT_EQ(list(), before);
  // A received zjj231 with a wider column: its sum no longer fits x9.
  std::vector<dbf::FieldDecl> wide = model::tableDecl("zjj231").structure.decls();
  for (dbf::FieldDecl& f : wide)
    if (f.name == "x8") f.width = 20;
  dbf::Table::create(file("data", "zjj231"), dbf::Structure(wide));
  add("data", "zjj231", {row(k1, "学校甲", "74", "360", "01", {{"x8", "99999999999999"}}),
                         row(k3, "学校丙", "74", "911", "01", {{"x8", "1"}})});
  EXPECT_EQ(run("1"), (Lines{kTitle, "jbqk->列[x9]==>合计值超出字段宽度，jbqk表未生成!."}));
  EXPECT_EQ(list(), before);
}

TEST_F(BasicList, AMissingTableEmptiesTheList) {
  run("1");
  fs::remove(file("data", "zjj231"));
  EXPECT_EQ(run("1"), (Lines{kTitle, "\\Velmarcorine\\DATA\\zjj231.DBF 不存在  无法检测"}));
  EXPECT_TRUE(list().empty());
}


TEST_F(BasicList, TheWorkbookHoldsTheHeadingsAndTheListFromRow7) {
  run("1");
  ScriptedHost host;
  const fs::path book = exportBasicList(inst, host);
  EXPECT_EQ(book, inst.resolve("xls") / "中职学校基本情况一览表.xlsx");
  EXPECT_TRUE(host.trashed.empty());
  // Title, group captions, headings, then the 13 rows of the list from row 7; the school code a
  // text cell, the principal's heading over column H.
  const velm::test::CommandOutput r = velm::test::runCommand(
      "python3 -c \"import zipfile,sys,re; z=zipfile.ZipFile(sys.argv[1]); "
      "s=z.read('xl/worksheets/sheet1.xml').decode(); "
      "t=''.join(z.read(n).decode() for n in z.namelist() if n.endswith('.xml')); "
      "print(s.count('<row '), re.findall(r'<row r=\\\"(\\d+)\\\"', s)[3], '校长' in t, '" + k1 + "' in t, "
      "'<c r=\\\"H6\\\"' in s)\" '" + book.string() + "'");
  EXPECT_EQ(r.out, "16 7 True True True\n");
  exportBasicList(inst, host);
  EXPECT_EQ(host.trashed, std::vector<fs::path>{book});
  EXPECT_TRUE(fs::exists(book));
}

}  // namespace
}  // namespace velm::history::test
