/*
 * Checks two reports on the data tables: checkCompleteness, which lists per table the schools it
 * lacks, and countSchools, which counts schools by type. The cases add a few rows, pass one of the
 * two programs to run() and compare the whole report line by line. census() and n8() rebuild the
 * expected number lines. Further runs with a table removed or damaged show where each program
 * stops.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/history/completeness.h"
#include "core/history/history_fixture.h"
#include "core/history/school_count.h"

namespace velm::history::test {
namespace {

const std::string k1 = "1101010001", k2 = "1101010002", k3 = "1101010003";

// In the order of the report's sections, since the expected text is built by walking this list.
const char* const kTables[] = {"zjj21", "zjj22", "zjj231", "zjj232", "zjj24", "zjj25",
                               "zjj26", "zjj31", "zjj32",  "zjj33",  "zjj34", "zjj35",
                               "zjj36", "zjj37", "zjj411", "zjj412", "zjj42"};

// Right-aligned in 8 places: 7 becomes seven spaces and the digit. v may have at most 8 digits, as
// the subtraction is unsigned.
std::string n8(int v) {
  std::string s = std::to_string(v);
  return std::string(8 - s.size(), ' ') + s;
}

// The four census lines: counts of types 70, 71, 72, 73, 74, 79.
Lines census(std::array<int, 6> n) {
  // Type 79, the last count, is no school but is in the overall total. {0, 1, 0, 0, 1, 0} gives 2
  // schools and 2 units; a 1 in the last place would make it 2 schools and 3 units.
  const int schools = n[0] + n[1] + n[2] + n[3] + n[4];
  return {"本套数据中收录的单位总数◇◇>[" + n8(schools + n[5]) + "]个   中等职业教育学校☆☆☆☆>[" +
              n8(schools) + "]所",
          "调整后中等职业学校☆☆☆☆☆>[" + n8(n[0]) + "]所   中等技术学校☆☆☆☆☆☆>[" + n8(n[1]) + "]所",
          "中等师范学校☆☆☆☆☆☆☆☆>[" + n8(n[2]) + "]所   成人中等专业学校☆☆☆☆>[" + n8(n[3]) + "]所",
          "职业高中学校☆☆☆☆☆☆☆☆>[" + n8(n[4]) + "]所   其他机构◇◇◇◇◇◇◇◇>[" + n8(n[5]) + "]个"};
}

class Completeness : public HistoryTest {
 protected:
  // A row of zjj21, keyed by its specialty code.
  static Fields specialty(const std::string& code, const std::string& name,
                          const std::string& zydm) {
    Fields f = row(code, name, "74", "911", "");
    // zjj21 rows carry zydm in place of bh, so the field that row() fills in is taken out again.
    f.erase("bh");
    f["zydm"] = zydm;
    return f;
  }
  Lines run(void (*program)(model::RunContext&)) {
    model::RunContext ctx(inst);
    program(ctx);
    ctx.saveReport();
    return report();
  }
};

TEST_F(Completeness, MissingSchoolsPerTableGolden) {
  // 1: head rows in zjj21 (its grand-total row), zjj231 and zjj25; 2: only in zjj31, with a
  // subtotal row of zjj21 and a non-head row of zjj231; 3, of no counted type: in zjj412 and zjj42
  // under two names.
  add("data", "zjj21", {specialty(k1, "学校甲", "01"), specialty(k2, "学校乙", "10")});
  add("data", "zjj231",
      {row(k1, "学校甲", "74", "911", "01"), row(k2, "学校乙", "71", "811", "03")});
  add("data", "zjj25", {row(k1, "学校甲", "74", "911", "01")});
  add("data", "zjj31", {row(k2, "学校乙", "71", "811", "01")});
  add("data", "zjj412", {row(k3, "丙校", "", "999", "01")});
  add("data", "zjj42", {row(k3, "学校丙", "", "999", "01"), row(k3, "学校丙", "", "999", "01")});
  // The schools each table counts as holding. The second school is not under zjj21 or zjj231,
  // because a subtotal or a non-head row does not make it present there.
  const std::map<std::string, std::vector<std::string>> holds = {
      {"zjj21", {k1}}, {"zjj231", {k1}}, {"zjj25", {k1}},
      {"zjj31", {k2}}, {"zjj412", {k3}}, {"zjj42", {k3, k3}}};
  // The third school goes by its name in zjj412, which comes before zjj42 in the table order.
  const std::map<std::string, std::string> names = {{k1, "学校甲"}, {k2, "学校乙"}, {k3, "丙校"}};
  Lines expected = {std::string(40, ' ') + "《中等职业教育（学校）基层统计报表》数据完整性检测报告",
                    ""};
  // One school of type 71 and one of type 74. The third has a blank type, so it is missing from
  // the overall total too.
  for (const std::string& l : census({0, 1, 0, 0, 1, 0})) expected.push_back(l);
  expected.push_back("");
  std::string rule;
  for (int i = 0; i < 28; ++i) rule += "≈";
  for (const char* t : kTables) {
    const auto it = holds.find(t);
    const std::vector<std::string> here =
        it == holds.end() ? std::vector<std::string>{} : it->second;
    std::array<int, 6> n{};
    // The third school adds 0, so the section of zjj42 shows zeros although the table has two
    // rows.
    for (const std::string& s : here) n[s == k1 ? 4 : 1] += s == k3 ? 0 : 1;
    for (const std::string& l : Lines{"", std::string(t) + ".dbf===>数据完整性检测报告", rule, ""})
      expected.push_back(l);
    for (const std::string& l : census(n)) expected.push_back(l);
    bool heading = false;
    for (const std::string& s : {k1, k2, k3}) {
      if (std::find(here.begin(), here.end(), s) != here.end()) continue;
      // The heading comes once, before the first missing school. For zjj42 it is followed by the
      // first and second schools.
      if (!heading) expected.push_back("%%本表中不包含下列单位数据，请检查是否合理或遗漏%%");
      heading = true;
      expected.push_back("学校(" + s + ")┄┄>" + names.at(s));
    }
  }
  EXPECT_EQ(run(checkCompleteness), expected);
}

TEST_F(Completeness, AMissingOrDamagedTableStopsTheCheck) {
  add("data", "zjj21", {specialty(k1, "学校甲", "01")});
  fs::remove(file("data", "zjj22"));
  const std::string title =
      std::string(40, ' ') + "《中等职业教育（学校）基层统计报表》数据完整性检测报告";
  // The report ends after the title and the reason, with no census lines, even though zjj21 has
  // data.
  EXPECT_EQ(run(checkCompleteness),
            (Lines{title, "\\Velmarcorine\\data\\zjj22.dbf 不存在  无法检测"}));
  // A damaged table: the engine's reason, naming the file, in place of 不存在.
  { std::ofstream(file("data", "zjj22"), std::ios::binary | std::ios::trunc) << "not a table"; }
  const Lines lines = run(checkCompleteness);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].rfind("\\Velmarcorine\\data\\zjj22.dbf", 0), 0u) << lines[1];
  EXPECT_EQ(lines[1].find("不存在"), std::string::npos) << lines[1];
  const std::string tail = "  无法检测";
  // Guards the subtraction below, which would wrap around on a line shorter than the tail.
  ASSERT_GT(lines[1].size(), tail.size());
  EXPECT_EQ(lines[1].substr(lines[1].size() - tail.size()), tail);
}

TEST_F(Completeness, SchoolCount) {
  // 1 by a non-head row of zjj231, whose type stands over zjj36's; 2 of type 79; 3 of a blank
  // type; 4 only in zjj21 is not counted.
  add("data", "zjj231", {row(k1, "学校甲", "74", "911", "03")});
  add("data", "zjj36", {row(k1, "学校甲", "71", "911", "01")});
  add("data", "zjj25", {row(k2, "学校乙", "79", "911", "01")});
  add("data", "zjj31", {row(k3, "学校丙", "", "911", "01")});
  add("data", "zjj21", {specialty("1101010004", "学校丁", "01")});
  // The 2 schools are the first and the third. The third has a blank type, so it shows in no type
  // line and the lines add up to 1. The second is of type 79 and counts only in the last line.
  const Lines counts = {std::string(30, ' ') + "数 据 查 漏 报 告",
                        "",
                        " 中等职业教育(学校)计校数学校总数    2 所",
                        "   其中调整后中等职业学校校数    0 所",
                        "   其中中等技术学校校数    0 所",
                        "   其中中等师范学校校数    0 所",
                        "   其中成人中等专业学校校数    0 所",
                        "   其中职业高中学校校数    1 所",
                        " 其他机构(教学点)数    1 所"};
  EXPECT_EQ(run(countSchools), counts);
  fs::remove(file("data", "zjj42"));
  // Without zjj42 the counts still come out, with the reason added at the end.
  Lines withMissing = counts;
  withMissing.push_back("\\Velmarcorine\\data\\zjj42.dbf 不存在  无法检测");
  EXPECT_EQ(run(countSchools), withMissing);
  // Without zjj231 no counts are given. The report stops at that table and does not mention zjj42,
  // which is still missing.
  fs::remove(file("data", "zjj231"));
  EXPECT_EQ(run(countSchools),
            (Lines{counts[0], "", "\\Velmarcorine\\data\\zjj231.dbf 不存在  无法检测"}));
}

}  // namespace
}  // namespace velm::history::test
