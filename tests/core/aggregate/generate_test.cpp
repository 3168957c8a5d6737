/*
 * Runs the generators on small hand-made source tables and compares the rows they store and the
 * lines they report with worked results. A test sets the level and the departments, adds source
 * rows, calls run() or runAll(), then reads the summary tables and the report back. Rows added
 * earlier in a test still count in its later runs unless the table is cleared. Further tests
 * compare whole runs with each other: batch against single runs, one worker against four, grouped
 * against plain passes. The number decoding and the adding of buckets are also tested directly,
 * without tables.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include "core/aggregate/classify.h"
#include "core/aggregate/definition.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>
#include <utility>

#include "core/aggregate/aggregate_fixture.h"
#include "core/dbf/ops.h"

namespace velm::aggregate::testing {
namespace {

using Lines = std::vector<std::string>;
using Col = std::vector<long long>;

const std::string kSchool = "1101010001";  // a school of county 110101
const std::string kOther = "1101010002";

TEST_F(AggregateTest, RangeRuleTakesOneBlankButNotBlankOneAndSkipsOutside) {
  // Registers the county of kSchool. Without it the run would report a unit not found and the
  // empty report expected below would fail.
  department("1101010000", "东城区教委");
  // As text, "1 " sorts between "01" and "14", while " 1" sorts before "01" and "15" after "14".
  // "0a" sorts inside the range as well, but codeValue() reads 0 from it, so it feeds no row.
  add("zjj31", {row(kSchool, "74", "01", {"10"}), row(kSchool, "74", "1 ", {"1"}),
                row(kSchool, "74", " 1", {"100"}), row(kSchool, "74", "15", {"1000"}),
                row(kSchool, "74", "0a", {"1000"}), row(kSchool, "74", "14", {"7"})});
  add("zjj32", {row(kSchool, "74", "1 ", {"5"}), row(kSchool, "74", "07", {"3"}),
                row(kSchool, "74", "08", {"9"})});
  run("zjz311");
  EXPECT_EQ(table("zjz311").size(), 14u);
  EXPECT_EQ(cell("zjz311", 1, 1), "11");  // "01" and "1 "
  EXPECT_EQ(cell("zjz311", 14, 1), "7");
  long long all = 0;
  for (long long v : column("zjz311", 1)) all += v;
  // 10 + 1 + 7: none of the 100 and 1000 values may turn up in any row.
  EXPECT_EQ(all, 18);
  EXPECT_EQ(lines(), Lines{});
  EXPECT_EQ(title(), std::string(45, ' ') + "zjz311->数 据 汇 总 报 告");
  // Here the range ends at "07", and "1 " sorts after that, so the 5 is left out along with the 9
  // of "08".
  run("zjz321");  // with a last code below "10", "1 " lies outside the range
  EXPECT_EQ(column("zjz321", 1), (Col{0, 0, 0, 0, 0, 0, 3}));
}

TEST_F(AggregateTest, LabelSlotsExactCodeLaterRowWinsOutsidePassedOver) {
  // The blank before "zjz361" in the second row is disregarded, but "zjz3611" is the code of
  // another table. "01" and "1" both mean slot 1, so the later of the two labels replaces the
  // earlier.
  add("bhzjj", {{{"tabcode", "zjz361"}, {"bh", "01"}, {"bhname", "上学年初"}},
                {{"tabcode", " zjz361"}, {"bh", "02"}, {"bhname", "本学年初"}},
                {{"tabcode", "zjz3611"}, {"bh", "01"}, {"bhname", "别的表"}},
                {{"tabcode", "zjz361"}, {"bh", "1"}, {"bhname", "后来的"}},
                {{"tabcode", "zjz361"}, {"bh", "31"}, {"bhname", "超界"}},
                {{"tabcode", "zjz361"}, {"bh", ""}, {"bhname", "空编号"}}});
  run("zjz361");
  EXPECT_EQ(table("zjz361").size(), 2u);  // N from the definition
  EXPECT_EQ(text("zjz361", 1, "bhname"), "后来的");
  // The catalogue's own spelling is stored, "1" and not "01".
  EXPECT_EQ(text("zjz361", 1, "bh"), "1");
  EXPECT_EQ(text("zjz361", 2, "bhname"), "本学年初");
}

TEST_F(AggregateTest, SpecialtyKindsOfTheStudentTotals) {
  // One specialty row per category, the category female rows, and rows that add nothing.
  std::vector<Fields> rows;
  for (char c = '1'; c <= '6'; ++c) {
    std::string k(1, c);
    rows.push_back(zrow(kSchool, "70", k + "2010100",
                        {"1", "0", "2", "0", "0", "3", "0", "0", "0", "0", "4"}));
    // A category digit followed by 1 marks the female row of that category. It feeds zjz212, where
    // the specialty rows above feed zjz211.
    rows.push_back(zrow(kSchool, "70", k + "1", {"10", "0", "20", "0", "0", "30"}));
    // The bare kinds ending in 0 and the kind "01" below carry large values, so a single one
    // counted by mistake would stand out in the sums.
    rows.push_back(zrow(kSchool, "70", k + "0", {"500"}));
  }
  rows.push_back(zrow(kSchool, "70", "01", {"900"}));
  rows.push_back(zrow(kSchool, "70", "42", {"900"}));  // specialty blank: nothing
  rows.push_back(
      zrow(kSchool, "70", "41050100", {"900"}));  // female kind with a code: nothing in 212
  add("zjj21", rows);
  add("zjj25", {row(kSchool, "70", "01", {"10", "4", "30", "12"}),
                row(kSchool, "70", "02", {"99", "99", "99", "99"})});
  add("zjj26", {row(kSchool, "70", "01", {"1", "1", "2", "2"})});
  run("zjz211");
  // categories 1..6 -> buckets 1,2,3,5,6,7; rows 1-7, 1-7/2, 2-6/4, 1-2, 1, 2, 3, 5-6, 5, 6, 7, 8,
  // 9
  EXPECT_EQ(column("zjz211", 1), (Col{6, 4, 2, 2, 1, 1, 1, 2, 1, 1, 1, 10, 1}));
  EXPECT_EQ(column("zjz211", 6), (Col{18, 12, 6, 6, 3, 3, 3, 6, 3, 3, 3, 30, 2}));
  EXPECT_EQ(column("zjz211", 11), (Col{24, 16, 8, 8, 4, 4, 4, 8, 4, 4, 4, 0, 0}));
  run("zjz212");
  EXPECT_EQ(column("zjz212", 1), (Col{60, 40, 20, 20, 10, 10, 10, 20, 10, 10, 10, 4, 1}));
  EXPECT_EQ(column("zjz212", 6), (Col{180, 120, 60, 60, 30, 30, 30, 60, 30, 30, 30, 12, 2}));
  // By subject class: the "41" row with a code counts by its class in the total and in category 4.
  run("zjz231");
  // A class stands two rows below its number, since the total and the female line come first:
  // class 01 is row 3, at index 2, and class 05 is row 7, at index 6.
  Col c1 = column("zjz231", 1);
  EXPECT_EQ(c1[0], 6 + 900);              // row 1: subject classes 01..19
  EXPECT_EQ(c1[1], 60);                   // row 2: the female rows
  EXPECT_EQ(c1[2], 6);                    // class 01
  EXPECT_EQ(c1[6], 900);                  // class 05
  EXPECT_EQ(column("zjz231", 7)[0], 24);  // x7 takes the source's x11
  // zjz235 holds category 4 alone, so one specialty row of 1, the coded "41" row of 900 and one
  // female row of 10 are left.
  run("zjz235");
  EXPECT_EQ(column("zjz235", 1)[0], 1 + 900);
  EXPECT_EQ(column("zjz235", 1)[1], 10);
}

TEST_F(AggregateTest, SteppedRowsOfTheAgeTable) {
  std::vector<Fields> rows;
  const char* odd[] = {"03", "05", "07", "09", "11", "13"};
  const char* even[] = {"04", "06", "08", "10", "12", "14"};
  for (int i = 0; i < 6; ++i) {
    // Powers of two let a sum show which categories went into it: 18 can be 2 + 16 and nothing
    // else. The even codes carry multiples of 100, so a mix-up of the two tables shows as well.
    rows.push_back(row(kSchool, "70", odd[i], {std::to_string(1 << i)}));
    rows.push_back(row(kSchool, "70", even[i], {std::to_string(100 << i)}));
  }
  // The code "01" belongs to neither series, and its 9999 must not appear in a result.
  rows.push_back(row(kSchool, "70", "01", {"9999"}));
  add("zjj22", rows);
  run("zjz241");
  // categories 1..6 carry 1,2,4,8,16,32
  EXPECT_EQ(column("zjz241", 1), (Col{63, 1 + 4 + 8 + 32, 2 + 16, 3, 1, 2, 4, 24, 8, 16, 32}));
  run("zjz242");
  // Index 8 is the line of category 4 alone, which the even code "10" fills with 100 << 3 = 800.
  EXPECT_EQ(column("zjz242", 1)[8], 800);
}

TEST_F(AggregateTest, ChangesAndOtherStudentDataRegroupCategories) {
  // Both schools feed the same lines: "07" gives 5 + 3 = 8 in row 6, "09" gives 2 + 4 = 6 in row
  // 7, and row 5 is their sum 14. The 50 of "08" goes to zjz252 instead.
  add("zjj231",
      {row(kSchool, "70", "07", {"0", "0", "5"}), row(kOther, "70", "07", {"0", "0", "3"}),
       row(kSchool, "70", "09", {"0", "0", "2"}), row(kOther, "70", "09", {"0", "0", "4"}),
       row(kSchool, "70", "08", {"0", "0", "50"})});
  run("zjz251");
  EXPECT_EQ(column("zjz251", 3), (Col{0, 0, 0, 0, 14, 8, 6, 0}));
  run("zjz252");
  EXPECT_EQ(column("zjz252", 3), (Col{0, 0, 0, 0, 50, 50, 0, 0}));
  // The code "01" is matched exactly here, so the 70 of "1 " is not taken, unlike in the range
  // rule of zjz311.
  add("zjj24", {row(kSchool, "70", "01", {"7"}), row(kSchool, "70", "1 ", {"70"}),
                row(kSchool, "70", "04", {"2"}), row(kSchool, "70", "06", {"3"})});
  run("zjz26");
  EXPECT_EQ(column("zjz26", 1), (Col{7, 0, 2, 0, 2, 0, 3, 3, 0, 0}));
}

TEST_F(AggregateTest, TypeAndSponsorDimsRefusalOrderAndLines) {
  add("zjj21",
      {zrow(kSchool, "72", "12010100", {"1", "0", "2", "0", "0", "3"}, "999"),
       zrow(kSchool, "72", "11", {"1", "0", "1", "0", "0", "1"}, "999"),
       zrow(kOther, "75", "22010100", {"10", "0", "20", "0", "0", "30"}, "900"),  // both refused
       zrow("1101010003", "79", "52010100", {"100", "0", "200", "0", "0", "300"},
            "866"),                                     // sponsor refused
       zrow("1101010004", "70", "01", {"5"}, "   ")});  // adds nothing, blank sponsor below 800
  add("zjj31", {row(kSchool, "72", "01", {"40", "0", "0", "0", "0", "0", "0", "0", "4"}, "999"),
                row(kSchool, "72", "02", {"20", "0", "0", "0", "0", "0", "0", "0", "2"}, "999")});
  add("zjj35", {row(kSchool, "72", "01", {"8", "0", "1", "2", "3", "4", "5"}, "999")});
  run("zjz22");
  // Refusals follow the order of the source rows, with the type before the sponsor for the same
  // school. The county line comes last, as no department was registered.
  EXPECT_EQ(lines(), (Lines{"zjj21->学校(1101010002)的办学类型码==>超界",
                            "zjj21->学校(1101010002)的学校举办者码==>超界",
                            "zjj21->学校(1101010003)的学校举办者码==>超界",
                            "请在主管代码库中输入[县级 ]代码及相关信息方可生成正确综表!."}));
  // rows: 1-5, 10, 1, 2, 3, 4, 5, 6, 7-8, 7, 8, 9
  EXPECT_EQ(column("zjz22", 4),
            (Col{1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}));  // graduates, categories 1,3,4,6
  // A refused sponsor does not remove the row from the type lines: its 100 counts in rows 1 and 7,
  // while the sponsor rows 9 to 12 stay at 0. With the type refused too, as for the school
  // "1101010002", its 10 reaches no line at all.
  EXPECT_EQ(column("zjz22", 7),
            (Col{100, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0}));  // type 79 kept, sponsor refused
  EXPECT_EQ(column("zjz22", 1), (Col{101, 1, 0, 1, 0, 0, 100, 0, 0, 0, 0, 1}));  // derived 4 + 7
  // zjj31 supplies columns 10 and 17 from its x1 and x9. Its code "01" fills the total, type and
  // sponsor lines and its code "02" the female line, row 2.
  EXPECT_EQ(column("zjz22", 10), (Col{40, 20, 0, 40, 0, 0, 0, 0, 0, 0, 0, 40}));
  EXPECT_EQ(column("zjz22", 17), (Col{4, 2, 0, 4, 0, 0, 0, 0, 0, 0, 0, 4}));
  EXPECT_EQ(column("zjz22", 16), (Col{5, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 5}));
}

TEST_F(AggregateTest, InstitutionCountsFromTheSchoolList) {
  // A school counts once however many rows it has, and "1101010005" has two here. Its blank
  // sponsor puts "1101010001" among those below 800 without a line.
  add("zjj231", {row("1101010005", "71", "01", {}, "911"), row("1101010005", "71", "02", {}, "911"),
                 row("1101010001", "70", "01", {}, "   "), row("1101010009", "7 ", "01", {}, "911"),
                 row("1101010008", "74", "01", {}, "866")});
  add("zjj31",
      {row("1101010005", "74", "01", {}, "999"),  // the zjj231 rows decide
       row("1101010006", "79", "01", {}, "999"), row("1101010007", "73", "02", {}, "811")});
  add("zjj42", {row("1101010007", "73", "01", {}, "811")});
  run("zjz12");
  // The lines come in order of school code, not as stored: "1101010009" was added before
  // "1101010008". The prefix is spelled "zjJ231" in these two messages and compared as such.
  EXPECT_EQ(lines(), (Lines{"zjJ231->学校(1101010008)的学校举办者码==>超界",
                            "zjJ231->学校(1101010009)的办学类型代码==>超界",
                            "请在主管代码库中输入[县级 ]代码及相关信息方可生成正确综表!."}));
  EXPECT_EQ(table("zjz12").size(), 7u);
  // rows 1-5, 1, 2, 3, 4, 5, 6; columns: 1 = 2+4+5+6, 2 below 800, 3 = 4+5, 4 911-965, 5 811-865, 6
  // 999
  EXPECT_EQ(column("zjz12", 1), (Col{3, 1, 1, 0, 1, 0, 1}));
  EXPECT_EQ(column("zjz12", 2), (Col{1, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(column("zjz12", 3), (Col{2, 0, 1, 0, 1, 0, 0}));
  EXPECT_EQ(column("zjz12", 5), (Col{1, 0, 0, 0, 1, 0, 0}));
  EXPECT_EQ(column("zjz12", 6), (Col{0, 0, 0, 0, 0, 0, 1}));
}

TEST_F(AggregateTest, SplitMembersAddUpToTheirTotal) {
  department("1101010000", "东城区教委");
  const char* types[] = {"70", "71", "72", "73", "74", "79"};
  std::vector<Fields> r42, r25;
  for (int i = 0; i < 6; ++i) {
    // Codes "1101010010" to "1101010015", one school for each type and all in the county
    // registered above.
    std::string code = "11010100" + std::to_string(10 + i);
    for (int b = 1; b <= 15; ++b) {
      char bh[12];
      std::snprintf(bh, sizeof bh, "%02d", b);
      r42.push_back(
          row(code, types[i], bh,
              {std::to_string(b * (i + 1)) + ".25", "1", "2", "3", "4", "500", "300.5", "200"}));
    }
    r25.push_back(row(code, types[i], "03", {"0", "0", std::to_string(12 + i)}));
  }
  add("zjj42", r42);
  add("zjj25", r25);
  runAll();
  for (int col = 1; col <= 6; ++col) {
    Col total = column("zjz421", col), sum(15, 0);
    for (int m = 2; m <= 6; ++m) {
      // Five members cover the six types, since "71" and "72" share zjz423.
      Col part = column("zjz42" + std::to_string(m), col);
      for (std::size_t r = 0; r < 15; ++r) sum[r] += part[r];
    }
    EXPECT_EQ(total, sum) << "column " << col;
  }
  EXPECT_EQ(cell("zjz421", 1, 1), "22.50");    // 1.25 + 2.25 + ... + 6.25, exactly
  EXPECT_EQ(cell("zjz421", 1, 6), "1803.00");  // x7 of the source
  // Row 3 of the schools at i = 1 and i = 2: 3 * 2 + 0.25 and 3 * 3 + 0.25 make 15.50.
  EXPECT_EQ(cell("zjz423", 3, 1), "15.50");    // types 71 and 72 together
  EXPECT_EQ(column("zjz271", 3)[2], 12 + 13 + 14 + 15 + 16 + 17);
  EXPECT_EQ(text("zjz425", 1, "provname"), "东城区教委");
}

TEST_F(AggregateTest, StampByLevelFoundNotFoundAndBlankCode) {
  // One department for each level from country to county. The code looked up is the school's, cut
  // to 0, 2, 4 or 6 digits and filled up with zeros; level 5 looks in the register zjj11 instead.
  department("0000000000", "全国");
  department("1100000000", "北京市");
  department("1101000000", "北京市市辖区");
  department("1101010000", "东城区");
  add("zjj11", {{{"xxdm", kSchool}, {"xxmc", "第一职业学校"}, {"xz", "2"}}});
  struct Case {
    std::string level, code, provcode, line;
  };
  const std::string miss = "请在主管代码库中输入[";
  const std::string tail = " ]代码及相关信息方可生成正确综表!.";
  const std::string noData = "zjj37 表中无数据，生成后的zjz371表为空!.";
  std::vector<Case> cases{
      {"1", kSchool, "0000000000", ""},
      {"1", "", "0000000000", ""},
      {"2", kSchool, "1100000000", ""},
      {"2", "1201010001", "", miss + "省级" + tail},
      {"2", "", "", noData},
      {"3", kSchool, "1101000000", ""},
      {"3", "1102010001", "", miss + "地市级" + tail},
      {"4", kSchool, "1101010000", ""},
      {"4", "1101020001", "", miss + "县级" + tail},
      {"4", "", "", noData},
      {"5", kSchool, kSchool, ""},
      {"5", "1101010002", "", "请在学校代码库中输入[学校级" + tail},
      {"5", "", "", noData},
      {"", kSchool, "", ""},
      {"7", kSchool, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + c.level + " code " + c.code);
    // The previous case's row must go, because the unit is taken from the rows of the source.
    clear("zjj37");
    if (!c.code.empty()) add("zjj37", {row(c.code, "70", "01", {"1"})});
    level(c.level);
    run("zjz371");
    EXPECT_EQ(text("zjz371", 4, "provcode"), c.provcode);
    EXPECT_EQ(lines(), c.line.empty() ? Lines{} : Lines{c.line});
  }
  // Without the country's record the empty table gives the no-data line at country level.
  clear("xxjdm");
  clear("zjj37");
  level("1");
  run("zjz371");
  EXPECT_EQ(lines(), Lines{noData});
  // The missing department table is a unit not found.
  std::filesystem::remove(model::tableFile(inst, "xxjdm"));
  // The source needs a row again, or the no-data line would be expected in place of the unit not
  // found.
  add("zjj37", {row(kSchool, "70", "01", {"1"})});
  run("zjz371");
  EXPECT_EQ(lines(), Lines{miss + "国家级" + tail});
}

TEST_F(AggregateTest, ReportingUnitOfASplitMemberComesFromItsLastRow) {
  department("1100000000", "北京市");
  department("1200000000", "天津市");
  level("2");
  // The rows of type "74" end with the one from Beijing, whose code "99" belongs to no line, while
  // the whole table ends with one from Tianjin. Total and member therefore get different units
  // from the same source.
  add("zjj33", {row("1201010001", "74", "01", {"1"}), row("1101010001", "74", "99", {"1"}),
                row("1201010002", "70", "01", {"1"})});
  runAll();
  EXPECT_EQ(text("zjz331", 1, "provname"), "天津市");
  EXPECT_EQ(text("zjz335", 1, "provname"), "北京市");  // its last row fed no line, yet decides
  EXPECT_EQ(text("zjz332", 1, "provname"), "天津市");
  Lines l = lines();
  EXPECT_NE(std::find(l.begin(), l.end(), "zjj33  表中无普通中专学校数据，生成后的zjz333表为空!."),
            l.end());
}

TEST_F(AggregateTest, MissingSourceCatalogueAndTable) {
  add("zjj21", {zrow(kSchool, "70", "12010100", {"1"}, "9x9")});
  add("zjj31", {row(kSchool, "70", "01", {"40"}, "9x9")});
  run("zjz22");  // the sponsor line of zjj21 was written before zjj31 went missing
  dbf::Table before = table("zjz22");
  // zjj35 is read after zjj21 and zjj31, so their sponsor lines are already in the report when the
  // missing file is found. The summary table has to stay as the first run left it.
  std::filesystem::remove(model::tableFile(inst, "zjj35"));
  run("zjz22");
  EXPECT_EQ(lines(), (Lines{"zjj21->学校(1101010001)的学校举办者码==>超界",
                            "zjj31->学校(1101010001)的学校举办者码==>超界",
                            "\\Velmarcorine\\data\\zjj35.dbf 不存在，zjz22表未生成!."}));
  EXPECT_EQ(table("zjz22").size(), before.size());
  // An unreadable source: the engine's message in place of "<path> 不存在".
  {
    // Creates the file anew with content that is no table header. It has to be closed before the
    // run so that the text is on disk.
    std::FILE* f = std::fopen(model::tableFile(inst, "zjj35").c_str(), "wb");
    std::fputs("not a table", f);
    std::fclose(f);
  }
  run("zjz351");
  EXPECT_EQ(
      lines(),
      Lines{"\\Velmarcorine\\data\\zjj35.dbf 不是有效的数据表：文件头不完整，zjz351表未生成!."});
  // The catalogue missing: every generator but the cover sheet says so.
  std::filesystem::remove(model::tableFile(inst, "bhzjj"));
  run("zjz311");
  EXPECT_EQ(lines(), Lines{"\\Velmarcorine\\local\\bhzjj.dbf 不存在，zjz311表未生成!."});
  // A missing summary table is created.
  std::filesystem::path p = model::tableFile(inst, "zjz91");
  std::filesystem::remove(p);
  model::install(inst);  // brings the catalogue back (empty)
  clear("bhzjj");
  // Removed a second time, so that it must be the run that creates the table, whatever install()
  // has put back.
  std::filesystem::remove(p);
  run("zjz91");
  EXPECT_EQ(table("zjz91").size(), 1u);
}

TEST_F(AggregateTest, DeletedRowsAreNotTotalledAndNonNumericCountsZeroWithALine) {
  department("1101010000", "东城区");
  add("zjj34", {row(kSchool, "70", "01", {"5", "2"}), row(kOther, "70", "01", {"7"})});
  {
    dbf::Table t = model::openTable(inst, "zjj34");
    // Records count from 0, so this marks the row of kOther. Its 7 must be missing from the total,
    // which stays at 5.
    t.setDeleted(1, true);
    std::size_t r = t.appendBlank();
    t.setText(r, t.field("xxdm"), kSchool);
    t.setText(r, t.field("bh"), "02");
    std::string rec(t.record(r));
    int x2 = t.structure().field(t.field("x2")).offset;
    // Puts bytes that are no number directly into x2. The row remains in use, and that one column
    // counts as 0 and is named in the report.
    rec.replace(static_cast<std::size_t>(x2), 3, "1a2");
    t.setRecord(r, rec);
    t.save();
  }
  run("zjz341");
  EXPECT_EQ(column("zjz341", 1), (Col{5, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(lines(), Lines{"zjj34->学校(1101010001)->编号(02)->列[2]==>非数值,按0汇总"});
}

TEST_F(AggregateTest, TotalTooWideLeavesTheTableAndSaysSo) {
  // Two rows give 19999999998, which still fits, so there is a stored table to compare with after
  // the failing run.
  add("zjj91", {row(kSchool, "70", "01", {"9999999999"}), row(kOther, "70", "01", {"9999999999"})});
  run("zjz91");
  dbf::Table before = table("zjz91");
  // 10002 rows of 9999999999 no longer fit N 14 0.
  add("zjj91", std::vector<Fields>(10000, row(kSchool, "70", "01", {"9999999999"})));
  run("zjz91");
  // No line about the county is expected beside this one, although no department is registered.
  EXPECT_EQ(lines(), Lines{"zjz91->列[1]==>合计值超出字段宽度，zjz91表未生成!."});
  dbf::Table after = table("zjz91");
  // 10002 * 9999999999 = 100019999989998 has 15 digits for a field of 14. The record must still
  // hold the total of the first two rows.
  EXPECT_EQ(std::string(after.record(0)), std::string(before.record(0)));
}

TEST_F(AggregateTest, UnchangedTablesAreNotRewritten) {
  add("zjj37", {row(kSchool, "70", "01", {"1"})});
  run("zjz371");
  auto p = model::tableFile(inst, "zjz371");
  // The inode number tells whether the file was replaced. This relies on a save putting a new file
  // in the old one's place; writing into the existing file would keep the number and make the last
  // check fail.
  auto ino = [&] {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_ino;
  };
  auto first = ino();
  run("zjz371");
  EXPECT_EQ(ino(), first);
  // The added row changes the totals, so this run has something to write.
  add("zjj37", {row(kSchool, "70", "02", {"1"})});
  run("zjz371");
  EXPECT_NE(ino(), first);
}

TEST_F(AggregateTest, CoverSheetFromTheFirstRecord) {
  department("1101010000", "东城区", "3");
  // The two rows lie in different counties and the first decides here, whereas the other summaries
  // take the unit from the last row.
  add("zjj231", {row(kSchool, "70", "01", {}), row("1102010001", "70", "01", {})});
  run("zjz11");
  // The cover sheet indents its title by 30 blanks, the other summaries by 45.
  EXPECT_EQ(title(), std::string(30, ' ') + "zjz11->数 据 汇 总 报 告");
  EXPECT_EQ(lines(), Lines{});
  EXPECT_EQ(text("zjz11", 1, "provname"), "东城区");
  EXPECT_EQ(text("zjz11", 1, "dwdz"), "某路1号");
  // Found with a blank address: the line, and the record is still copied.
  clear("xxjdm");
  // Added by hand because department() always fills in the address.
  add("xxjdm", {{{"distcode", "1101010000"}, {"distname", "东城区"}, {"yzbm", "100000"}}});
  run("zjz11");
  // This message says 代码表 where the one for a unit not found says 代码库.
  EXPECT_EQ(lines(), Lines{"请在主管代码表中输入[县级 ]代码及相关信息方可生成正确综表!."});
  EXPECT_EQ(text("zjz11", 1, "provcode"), "1101010000");
  // Empty source: the no-data line and one blank record.
  clear("zjj231");
  run("zjz11");
  EXPECT_EQ(lines(), Lines{"zjj231 表中无数据，生成后的zjz11表为空!."});
  EXPECT_EQ(table("zjz11").size(), 1u);
  // School level copies the register, principal included, without testing the address.
  level("5");
  // The source was emptied for the previous step and needs a row again to supply the school code.
  add("zjj231", {row(kSchool, "70", "01", {})});
  add("zjj11", {{{"xxdm", kSchool}, {"xxmc", "第一职业学校"}, {"xxxz", "王五"}}});
  run("zjz11");
  EXPECT_EQ(lines(), Lines{});
  EXPECT_EQ(text("zjz11", 1, "dwfzr"), "王五");
  // An unknown level leaves the cover sheet without any record, while an empty source above left
  // one blank record.
  level("9");
  run("zjz11");
  EXPECT_EQ(table("zjz11").size(), 0u);
}

TEST_F(AggregateTest, OnePassBatchEqualsTheGeneratorsRunOneByOne) {
  department("1100000000", "北京市");
  level("2");
  fillCountry(*this, [this](const std::string& t, const std::vector<Fields>& r) { add(t, r); });
  std::filesystem::remove(model::tableFile(inst, "zjj36"));  // one source missing as well
  runAll();
  std::vector<std::string> batchLines = lines();
  std::map<std::string, std::string> batchTables;
  for (const Definition& d : definitions()) {
    std::string bytes;
    dbf::Table t = table(d.code);
    for (std::size_t r = 0; r < t.size(); ++r) bytes += t.record(r);
    batchTables[d.code] = bytes;
    // Leave stale rows behind so the single runs must rebuild every table.
    if (t.size()) {
      // Spoils the first field of the first record, so a single run that wrongly took its table
      // for up to date would be caught by the comparison below.
      t.setText(0, 0, "stale");
      t.save();
    }
  }
  // The batch started its own report inside runAll(). Here one report is started for all single
  // runs, and provFlag false keeps them from starting new ones, so the lines gather in the same
  // way.
  model::startReport(inst, text::fromUtf8("[数据汇总报告]"), 45);
  for (const Definition& d : definitions()) run(d.code, false);
  EXPECT_EQ(lines(), batchLines);
  for (const Definition& d : definitions()) {
    std::string bytes;
    dbf::Table t = table(d.code);
    for (std::size_t r = 0; r < t.size(); ++r) bytes += t.record(r);
    // Their source zjj36 was removed, so neither run wrote them and the "stale" mark from above is
    // still there.
    if (d.code.rfind("zjz36", 0) == 0) continue;  // kept their (stale) rows in both runs
    EXPECT_EQ(bytes, batchTables[d.code]) << d.code;
  }
  // Makes sure that the comparison of the report lines was not one of two nearly empty reports.
  EXPECT_GT(batchLines.size(), 10u);
}

// A source table rewritten in place or cut short by another program while its rows are read
// (its records may be mapped from the file): the summaries and the report are those of a run
// over the file as it then is, never of a mix, on one worker and on four.
TEST_F(AggregateTest, ASourceChangedWhileItIsReadIsReadAgainWhole) {
  department("1100000000", "北京市");
  level("2");
  fillCountry(*this, [this](const std::string& t, const std::vector<Fields>& r) { add(t, r); });
  const std::filesystem::path file = model::tableFile(inst, "zjj34");
  const std::string original = dbf::systemIo().readAll(file);
  std::string other;
  {
    dbf::Table t = table("zjj34");
    // Gives different totals while the file keeps its length, because a field is filled to its
    // fixed width.
    for (std::size_t r = 0; r < t.size(); ++r) t.setFromText(r, t.field("x1"), "7");
    const std::filesystem::path aside = file.parent_path() / "other.dbf";
    t.save(aside);
    other = dbf::systemIo().readAll(aside);
    std::filesystem::remove(aside);
  }
  // Needed for the case "rewritten in place": with another length it would also be a change of
  // size, and the harder case of an equal size would go untested.
  ASSERT_EQ(other.size(), original.size());
  // The summaries reading zjj34, then those reading zjj35.
  std::vector<const Definition*> defs;
  // The order matters: zjj34 has to be announced before zjj35, since the announcement after zjj34
  // is what sets off the change.
  for (const char* t : {"zjj34", "zjj35"})
    for (const Definition& d : definitions())
      if (!d.sources.empty() && d.sources[0].table == t) defs.push_back(&d);
  // The summaries and the report of a run; `change` is done once the table after zjj34 is
  // reached, while zjj34's rows are still being read.
  auto generated = [&](int workers, const std::function<void()>& change) {
    struct Sink : model::ProgressSink {
      std::function<void()> change;
      bool seen = false;
      void step(std::string_view name) override {
        // step("zjj34") only sets seen; the next step finds it set and makes the change. The
        // exchange empties the function first, so later steps cannot make the change a second
        // time.
        if (seen && change) std::exchange(change, nullptr)();
        seen = seen || name == "zjj34";
      }
    } sink;
    sink.change = change;
    model::startReport(inst, "title", 1);
    {
      model::RunContext ctx(inst, &sink);
      generate(ctx, defs, Workers{workers, 16, 7});
    }
    std::vector<std::string> out = lines();
    for (const Definition* d : defs) out.push_back(d->code + ": " + bytes(d->code));
    return out;
  };
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const std::vector<Case> cases = {
      {"rewritten in place",
       [&] {
         // Later than the file's time of writing can tell apart.
         std::this_thread::sleep_for(std::chrono::milliseconds(20));
         // Opening with in and out together keeps the file and writes over its bytes. With out
         // alone it would be cut to nothing first.
         std::ofstream(file, std::ios::binary | std::ios::in | std::ios::out) << other;
       }},
      {"cut short", [&] { std::filesystem::resize_file(file, 700); }},
  };
  { std::ofstream(file, std::ios::binary | std::ios::trunc) << original; }
  // The result for the untouched file, used at the end of each case to show that the change
  // mattered.
  const std::vector<std::string> before = generated(1, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> after;
    for (int workers : {1, 4}) {
      { std::ofstream(file, std::ios::binary | std::ios::trunc) << original; }
      const std::vector<std::string> changed = generated(workers, c.change);
      // Worked out once, after the first changed run, and used again for four workers. That holds
      // because the file is restored before each run and the change leaves the same bytes.
      if (after.empty()) after = generated(1, nullptr);  // the file as the change left it
      EXPECT_EQ(changed, after) << workers << " workers";
    }
    // If the change made no difference to the results, the comparison above would prove nothing.
    EXPECT_NE(after, before);
  }
  { std::ofstream(file, std::ios::binary | std::ios::trunc) << original; }
}

TEST_F(AggregateTest, GroupedPassEqualsOneRunPerGroupAndOneOverAll) {
  fillCountry(*this, [this](const std::string& t, const std::vector<Fields>& r) { add(t, r); });
  // One cell that is no number, in a school of the 1201 group, so the non-numeric lines have
  // something to report.
  badCell("zjj31", "1201019999", "01", 1);
  for (const char* code : {"zjz22", "zjz313", "zjz211"}) {
    SCOPED_TRACE(code);
    const Definition& d = *findDefinition(code);
    // Columns count from 1, so the vector has one entry more than there are columns.
    std::vector<int> dec(kMaxColumns + 1, 0);
    Classifier c(d, dec);
    std::vector<dbf::Table> tables;
    for (const Source& s : d.sources) tables.push_back(model::openTable(inst, s.table));
    // Groups by the first four digits of the school code. The data uses 1101 and 1201, hence the
    // two groups expected below, found under "1101000000" and "1201000000".
    GroupIndex groups(4);
    GroupedClassification grouped(c, true);
    for (std::size_t i = 0; i < tables.size(); ++i)
      classifyByGroup(tables[i], d.sources[i].table, {{&grouped, static_cast<int>(i)}}, groups);
    ASSERT_EQ(groups.size(), 2u);
    // A plain run over the rows whose code starts with `prefix` (all rows for "").
    auto plain = [&](const std::string& prefix, bool numberLines) {
      GroupedClassification::Group out;
      for (std::size_t i = 0; i < tables.size(); ++i) {
        SourceReader reader(tables[i], d.sources[i].table);
        reader.setNeeded(c.columnsOf(static_cast<int>(i)));
        RowView row;
        tables[i].forEachLive([&](std::size_t r) {
          reader.read(r, row);
          if (row.xxdm.substr(0, prefix.size()) != prefix || !c.passes(static_cast<int>(i), row))
            return;
          c.addPassed(out.buckets, static_cast<int>(i), row, d.sources[i].table,
                      out.lines.emplace_back(), numberLines);
        });
      }
      std::vector<std::string> lines;
      for (const auto& l : out.lines) lines.insert(lines.end(), l.begin(), l.end());
      return std::make_pair(out.buckets, lines);
    };
    // Joins the lists of lines in order, so the lines are compared whatever way the two passes
    // divide them into lists.
    auto flat = [](const GroupedClassification::Group& g) {
      std::vector<std::string> lines;
      for (const auto& l : g.lines) lines.insert(lines.end(), l.begin(), l.end());
      return lines;
    };
    for (const char* prefix : {"1101", "1201"}) {
      const GroupedClassification::Group* g =
          grouped.group(groups.find(std::string(prefix) + "000000"));
      ASSERT_NE(g, nullptr);
      // The groups are compared with a run that leaves out the non-numeric lines; these are
      // expected in the overall total alone, which is compared with numberLines true.
      auto [b, lines] = plain(prefix, false);
      EXPECT_EQ(g->buckets.v, b.v);
      EXPECT_EQ(g->buckets.lastCode, b.lastCode);
      EXPECT_EQ(flat(*g), lines);
    }
    auto [b, lines] = plain("", true);
    // zjz22 reads zjj31, where the bad cell is. This check keeps the comparison of lines below
    // from passing merely because both passes missed it.
    if (d.code == "zjz22") {
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return text::toUtf8(l).find("非数值") != std::string::npos;
      }));
    }
    EXPECT_EQ(grouped.total.buckets.v, b.v);
    EXPECT_EQ(grouped.total.buckets.lastCode, b.lastCode);
    EXPECT_EQ(flat(grouped.total), lines);
  }
}

// Reading stops at the first byte that is no digit, so "0a" gives 0. " 1" gives 1 here although
// the range rule refuses that code: the text comparison comes on top of this value.
TEST(CodeValue, LeadingDigitsAfterBlanks) {
  EXPECT_EQ(codeValue("01"), 1);
  EXPECT_EQ(codeValue("1 "), 1);
  EXPECT_EQ(codeValue(" 1"), 1);
  EXPECT_EQ(codeValue("0a"), 0);
  EXPECT_EQ(codeValue("15"), 15);
}

// The result counts units of the last decimal: "12.50" with two decimals is 1250 and "-3" is -300.
// Surplus decimals are rounded, so "1.255" becomes 126. A blank field is a valid 0, but a lone
// sign or a row of asterisks is no number.
TEST(DecodeUnits, ExactScaledIntegers) {
  std::int64_t v = 0;
  EXPECT_TRUE(decodeUnits("     12.50", 2, v));
  EXPECT_EQ(v, 1250);
  EXPECT_TRUE(decodeUnits("  -3", 2, v));
  EXPECT_EQ(v, -300);
  EXPECT_TRUE(decodeUnits("          ", 0, v));
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(decodeUnits("1.255", 2, v));
  EXPECT_EQ(v, 126);
  EXPECT_FALSE(decodeUnits("1a2", 0, v));
  EXPECT_FALSE(decodeUnits("**********", 0, v));
  EXPECT_FALSE(decodeUnits(" - ", 0, v));
}

// The word-at-a-time reading of the forms tables write, at its edges: seven digits in a word,
// eight (the word is all digits), bytes next to the digits in code order (':' and '/'), a
// sign, a blank behind, and decimals that differ from the field's.
TEST(DecodeUnits, WrittenFormsAtTheirEdges) {
  struct Case {
    const char* raw;
    int decimals;
    bool ok;
    std::int64_t units;
  };
  // Accepted and refused forms stand side by side: "12.345" rounds to 1235 and "12" gains its
  // decimals as 1200, while a blank inside the digits or a stray byte at either end of the field
  // refuses the whole field.
  const Case cases[] = {
      {"   1234567", 0, true, 1234567},
      {"  12345678", 0, true, 12345678},
      {"123456789012", 0, true, 123456789012},
      {"         0", 0, true, 0},
      {"        7:", 0, false, 0},
      {"       /12", 0, false, 0},
      {"    12 345", 0, false, 0},
      {"       -12", 0, true, -12},
      {"       12 ", 0, true, 12},
      {"   1234567.89", 2, true, 123456789},
      {"  12345678.90", 2, true, 1234567890},
      {"          0.00", 2, true, 0},
      {"         12.5", 2, true, 1250},
      {"        12.345", 2, true, 1235},
      {"          12.3:", 2, false, 0},
      {"        1 2.50", 2, false, 0},
      {"      12", 2, true, 1200},
      {"       .50", 2, true, 50},
      {"\xb0\xa1      12", 0, false, 0},
      {"         9", 0, true, 9},
      {"x        5", 0, false, 0},
      {"        5:", 0, false, 0},
  };
  for (const Case& c : cases) {
    // Starts at -1 so that a case expecting 0 fails if the function reports success without
    // storing a value.
    std::int64_t v = -1;
    EXPECT_EQ(decodeUnits(c.raw, c.decimals, v), c.ok) << "[" << c.raw << "]";
    // After a refusal the value is not looked at, so callers may not count on it either.
    if (c.ok) {
      EXPECT_EQ(v, c.units) << "[" << c.raw << "]";
    }
  }
}

// Blocks of rows added in order: sums, codes in order of first meeting (a code's first row from
// the earlier block), the first key code of the earliest block with rows and the last of the
// latest; a sum leaving the 64-bit range is refused.
TEST(AddBuckets, BlocksAddUpAsOneRunAndRefuseASumOutOfRange) {
  Buckets into, part, empty;
  into.v[1][1] = 5;
  into.byCode.push_back({"01", "first", {}});
  into.byCode[0].v[2] = 3;
  // codeIndex gives the position of a code in byCode. The two are filled by hand here and have to
  // agree.
  into.codeIndex["01"] = 0;
  into.anyPrimaryRow = true;
  into.firstCode = "A";
  into.lastCode = "B";
  part.v[1][1] = 7;
  part.byCode.push_back({"02", "second", {}});
  // Meets the codes in the opposite order to `into`, so adding by position instead of by code
  // would mix up "01" and "02".
  part.byCode.push_back({"01", "later", {}});
  part.byCode[1].v[2] = 4;
  part.codeIndex = {{"02", 0}, {"01", 1}};
  part.anyPrimaryRow = true;
  part.firstCode = "C";
  part.lastCode = "D";
  // Asked first, because addBuckets() is handed the block by move and it should not be used
  // afterwards.
  ASSERT_TRUE(bucketsFit(into, part));
  ASSERT_TRUE(addBuckets(into, std::move(part)));
  EXPECT_EQ(into.v[1][1], 12);
  ASSERT_EQ(into.byCode.size(), 2u);
  EXPECT_EQ(into.byCode[0].record, "first");
  // 3 + 4 for the code "01", whose record stays "first" since the earlier block met it first. "02"
  // is new and goes behind it.
  EXPECT_EQ(into.byCode[0].v[2], 7);
  EXPECT_EQ(into.byCode[1].code, "02");
  EXPECT_EQ(into.firstCode, "A");
  EXPECT_EQ(into.lastCode, "D");
  ASSERT_TRUE(
      addBuckets(into, std::move(empty)));  // a block without primary rows keeps the key codes
  EXPECT_EQ(into.lastCode, "D");

  Buckets big, one;
  big.v[3][4] = INT64_MAX;
  one.v[3][4] = 1;
  // INT64_MAX + 1 does not fit, and both functions have to say so.
  EXPECT_FALSE(bucketsFit(big, one));
  EXPECT_FALSE(addBuckets(big, std::move(one)));
  // The same overflow in the sums kept by code, which bucketsFit() has to look at as well as the
  // fixed buckets.
  Buckets code, more;
  code.byCode.push_back({"05", "", {}});
  code.byCode[0].v[1] = INT64_MAX;
  code.codeIndex["05"] = 0;
  more.byCode.push_back({"05", "", {}});
  more.byCode[0].v[1] = 1;
  more.codeIndex["05"] = 0;
  EXPECT_FALSE(bucketsFit(code, more));
}

}  // namespace
}  // namespace velm::aggregate::testing

namespace velm::aggregate::testing {
namespace {

TEST_F(AggregateTest, ShippedCatalogueLabelsEveryRow) {
  // SetUp() emptied the catalogue. With the file gone, install() puts the shipped one back, and
  // its labels are what this test is about.
  std::filesystem::remove(model::tableFile(inst, "bhzjj"));
  model::install(inst);
  runAll();
  for (const Definition& d : definitions()) {
    if (d.kind == DefKind::Cover) continue;
    SCOPED_TRACE(d.code);
    dbf::Table t = table(d.code);
    // The number of rows comes from the definition and not from the data, as no source rows were
    // added at all.
    ASSERT_EQ(t.size(), static_cast<std::size_t>(d.n()));
    for (std::size_t r = 0; r < t.size(); ++r) {
      char bh[24];
      std::snprintf(bh, sizeof bh, "%02zu", r + 1);
      EXPECT_EQ(t.text(r, t.field("bh")), bh);
      EXPECT_FALSE(t.text(r, t.field("bhname")).empty());
    }
  }
  EXPECT_EQ(text("zjz4111", 2, "bhname"), "非学校产权独立使用");
  EXPECT_EQ(text("zjz231", 4, "bhname"), "资源环境类");  // class 02
}

}  // namespace
}  // namespace velm::aggregate::testing

namespace velm::aggregate::testing {
namespace {

// The sums the forms rely on, over data touching every table.
TEST_F(AggregateTest, TheTablesIdentitiesHold) {
  fillCountry(*this, [this](const std::string& t, const std::vector<Fields>& r) { add(t, r); });
  runAll();
  // Rows are given as they are numbered on the form, from 1, and turned into indexes here.
  auto sumRows = [&](const std::string& code, int col, std::initializer_list<int> rows) {
    Col c = column(code, col);
    long long s = 0;
    for (int r : rows) s += c[static_cast<std::size_t>(r - 1)];
    return s;
  };
  for (int col = 1; col <= 7; ++col) {
    Col total = column("zjz231", col);
    Col parts(total.size(), 0);
    for (int m = 2; m <= 7; ++m) {
      Col p = column("zjz23" + std::to_string(m), col);
      // The members zjz232 to zjz237 hold one category each and have to add up to zjz231 in every
      // row.
      for (std::size_t r = 0; r < p.size(); ++r) parts[r] += p[r];
    }
    EXPECT_EQ(total, parts) << col;
    // Row 1 is the sum of the nineteen class lines, rows 3 to 21. Row 2 is the female line and is
    // not part of it.
    EXPECT_EQ(total[0],
              sumRows("zjz231", col,
                      {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}));
  }
  for (int col = 1; col <= 17; ++col) {
    EXPECT_EQ(sumRows("zjz22", col, {9}), sumRows("zjz22", col, {10, 11})) << col;
    EXPECT_EQ(sumRows("zjz22", col, {1}), sumRows("zjz22", col, {3, 4, 5, 6, 7})) << col;
  }
  for (const char* code : {"zjz211", "zjz212", "zjz241", "zjz242"})
    for (int col = 1; col <= 10; ++col) {
      SCOPED_TRACE(std::string(code) + " x" + std::to_string(col));
      // The same total is split in two ways, into rows 2 and 3 and into rows 4, 7, 8 and 11, where
      // 4 and 8 are subtotals themselves. In the age table test above, 63 = 45 + 18 and also 3 + 4
      // + 24 + 32.
      EXPECT_EQ(sumRows(code, col, {1}), sumRows(code, col, {2, 3}));
      EXPECT_EQ(sumRows(code, col, {1}), sumRows(code, col, {4, 7, 8, 11}));
      EXPECT_EQ(sumRows(code, col, {4}), sumRows(code, col, {5, 6}));
      EXPECT_EQ(sumRows(code, col, {8}), sumRows(code, col, {9, 10}));
    }
  for (const char* code : {"zjz251", "zjz252", "zjz253"})
    for (int col = 1; col <= 6; ++col) {
      EXPECT_EQ(sumRows(code, col, {1}), sumRows(code, col, {2, 3})) << code;
      EXPECT_EQ(sumRows(code, col, {5}), sumRows(code, col, {6, 7})) << code;
    }
  for (int col = 1; col <= 6; ++col) {
    EXPECT_EQ(sumRows("zjz26", col, {3}), sumRows("zjz26", col, {4, 5}));
    EXPECT_EQ(sumRows("zjz26", col, {7}), sumRows("zjz26", col, {8, 9}));
  }
}

}  // namespace
}  // namespace velm::aggregate::testing

namespace velm::aggregate::testing {
namespace {

// One cell of a summary table from a few source rows whose columns all differ, so that a cell
// fed from the wrong row or column shows.
TEST_F(AggregateTest, EachCellTakesItsOwnRowsAndColumns) {
  // x1..x11 = 1, 2, 4, .. 1024: any sum of columns is told apart from any other.
  const std::vector<std::string> powers{"1",  "2",   "4",   "8",   "16",  "32",
                                        "64", "128", "256", "512", "1024"};
  struct Case {
    const char* what;
    std::string source;
    std::vector<Fields> rows;
    std::string code;
    std::size_t line;
    int col;
    long long want;
  };
  const std::vector<Case> cases{
      {"female row: x11 into line 2 column 7, not x7",
       "zjj21",
       {zrow(kSchool, "70", "11", powers)},
       "zjz231",
       2,
       7,
       1024},
      {"female row of category 2 in its member",
       "zjj21",
       {zrow(kSchool, "70", "21", powers)},
       "zjz233",
       2,
       7,
       1024},
      {"female row of category 2 not in category 1",
       "zjj21",
       {zrow(kSchool, "70", "21", powers)},
       "zjz232",
       2,
       7,
       0},
      {"specialty row: x11 into its class line",
       "zjj21",
       {zrow(kSchool, "70", "32050100", powers)},
       "zjz234",
       7,
       7,
       1024},
      {"specialty row: x11 into line 1",
       "zjj21",
       {zrow(kSchool, "70", "32050100", powers)},
       "zjz231",
       1,
       7,
       1024},
      {"class \"1 \" is no class",
       "zjj21",
       {zrow(kSchool, "70", "121 0100", powers)},
       "zjz231",
       1,
       1,
       0},
      {"class \"0A\" is no class",
       "zjj21",
       {zrow(kSchool, "70", "120A0100", powers)},
       "zjz231",
       1,
       1,
       0},
      {"class \"1:\" is not the female line",
       "zjj21",
       {zrow(kSchool, "70", "121:0100", powers)},
       "zjz231",
       2,
       1,
       0},
      {"trainees completed beside the graduates",
       "zjj25",
       {row(kSchool, "70", "01", {"1", "2", "4", "8"})},
       "zjz211",
       12,
       1,
       1},
      {"female trainees registered beside the enrolled",
       "zjj25",
       {row(kSchool, "70", "01", {"1", "2", "4", "8"})},
       "zjz212",
       12,
       6,
       8},
      {"female category row: enrolled into line 2",
       "zjj21",
       {zrow(kSchool, "70", "41", powers)},
       "zjz22",
       2,
       6,
       32},
      {"buildings: column 6 from x7",
       "zjj42",
       {row(kSchool, "70", "03", {"1", "2", "4", "8", "16", "32", "64", "128"})},
       "zjz421",
       3,
       6,
       6400},
      {"assets: line 2 from the rows \"03\"",
       "zjj411",
       {row(kSchool, "70", "03", powers), row(kSchool, "70", "04", powers)},
       "zjz4111",
       2,
       8,
       128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the case's own source alone. Rows of earlier cases remain in the other tables, so a
    // new case has to pick a cell that is fed from its own source and from no other.
    clear(c.source);
    add(c.source, c.rows);
    run(c.code);
    // at() throws if the table has fewer lines than the case expects, so a missing row fails the
    // test instead of reading past the end.
    EXPECT_EQ(column(c.code, c.col).at(c.line - 1), c.want);
  }
}

}  // namespace
}  // namespace velm::aggregate::testing
