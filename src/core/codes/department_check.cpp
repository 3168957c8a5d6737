/*
 * Checks the department code tables of both editions and writes a report line for each rule a
 * record breaks. The four public functions differ only in the edition, program bit and flags they
 * pass to check, which opens the table, plans the rows to visit and runs the rule table over each
 * of them. A rule applies when its program bits include the running program. Findings go to the
 * run's shared report, and the return value is the number of lines added by this call. Duplicate
 * detection compares neighbours and so depends on the rows being visited in code order.
 */
#include "codes/department_check.h"

#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codes/check_support.h"
#include "dbf/table.h"
#include "model/flags.h"
#include "model/report.h"
#include "base/text.h"

namespace velm::codes {
namespace {

using text::byteRange;
using text::trim;

// The two editions' tables, code scheme and texts.
struct Edition {
  const char* table;      // the department table and its tag
  model::Edition edition; // whose settings hold the level and area codes
  const char* handover;   // chkdist, the department checked alone
  std::size_t codeWidth;  // digits of a department code
  std::size_t zeroTail;   // the code's last digits, always zero
  const char* prefix;     // of every finding line
  const char* notFound;   // of the line for a chosen department the table lacks
  const char* title;
};

const Edition kSchool{.table = "xxjdm",
                      .edition = model::Edition::School,
                      .handover = "xxdm1",
                      .codeWidth = 10,
                      .zeroTail = 4,
                      .prefix = "xxjdm->",
                      .notFound = "XXJDM->单位[",
                      .title = "xxjdm->教育行政主管部门代码检测报告"};
const Edition kTraining{.table = "xxjdmzp",
                        .edition = model::Edition::Training,
                        .handover = "xxdmzp1",
                        .codeWidth = 12,
                        .zeroTail = 3,
                        .prefix = "xxjdmzp->",
                        .notFound = "xxjdmzp->单位[",
                        .title = "xxjdmzp->主 管 代 码 检 测 报 告"};

// The programs, as the columns of the rule table.
enum Program : unsigned { kChk = 1, kBchk = 2, kTrain = 4 };

// The members are views into the table's data, so a Record must not outlive the table. sxcode and
// tDzxx stay empty in a program that does not read them, and next is unset after the last row.
struct Record {
  std::string_view code, sxcode;  // as stored
  std::string_view tCode, tName, tYzbm, tXxdz, tLxdh, tDzxx, tXxxz, tTbr;
  std::optional<std::string_view> next;  // code of the next record in code order, as stored
};

// The tests are lambdas without captures, which is what lets them convert to plain function
// pointers. All they need must come in through the Record and the Edition.
struct Rule {
  int number;
  unsigned programs;  // which programs apply it
  bool (*fires)(const Record&, const Edition&);
  const char* before;
  int shownByte;  // 1-3: the attribute byte shown between before and after; 0: none
  const char* after;
};

// Just the characters "0" and "1" are in range, so a blank byte counts as a fault as well.
bool attributeOutOfRange(const Record& r, std::size_t pos) {
  std::string_view b = byteRange(r.sxcode, pos, pos);
  return b != "1" && b != "0";
}

// In the order they are applied to a record. Rules 5 and 6 have a row per wording.
const Rule kRules[] = {
    {1, kChk | kBchk | kTrain,
     [](const Record& r, const Edition& e) {
       // For the school edition the width is 10 and the zero tail 4, so bytes 7 to 10 must be
       // "0000": 3201020000 passes, 3201020001 is reported. For training, 12 and 3 give bytes 10
       // to 12.
       return r.tCode.size() != e.codeWidth ||
              byteRange(r.code, e.codeWidth - e.zeroTail + 1, e.codeWidth) !=
                  std::string(e.zeroTail, '0');
     },
     "->单位代码 ==>非法代码", 0, ""},
    {2, kChk | kBchk | kTrain, [](const Record& r, const Edition&) { return r.tName.empty(); },
     "->单位名称 ==>非法", 0, ""},
    {3, kChk | kBchk | kTrain, [](const Record& r, const Edition&) { return r.tYzbm.size() != 6; },
     "->邮政编码==> 非法代码", 0, ""},
    {4, kChk | kBchk | kTrain, [](const Record& r, const Edition&) { return r.tXxdz.size() < 10; },
     "->详细地址==> 非法", 0, ""},
    {5, kChk | kTrain, [](const Record& r, const Edition&) { return r.tLxdh.empty(); },
     "->电话号码==> 非法代码", 0, ""},
    {5, kBchk, [](const Record& r, const Edition&) { return r.tLxdh.empty(); },
     "->电话号码==> 非法", 0, ""},
    {6, kChk, [](const Record& r, const Edition&) { return r.tDzxx.empty(); }, "->电子信箱==> 非法",
     0, ""},
    {6, kBchk, [](const Record& r, const Edition&) { return r.tDzxx.size() < 4; },
     "->电子信箱==> 非法", 0, ""},
    {7, kChk | kBchk | kTrain, [](const Record& r, const Edition&) { return r.tXxxz.size() < 4; },
     "->单位负责人项==> 非法", 0, ""},
    {8, kChk | kBchk | kTrain, [](const Record& r, const Edition&) { return r.tTbr.size() < 4; },
     "->填表人项==> 非法", 0, ""},
    {9, kTrain, [](const Record& r, const Edition&) { return attributeOutOfRange(r, 1); },
     "->单位属性码中第一位码[", 1, "] ==> 超界"},
    {10, kTrain, [](const Record& r, const Edition&) { return attributeOutOfRange(r, 2); },
     "->单位属性码中第二位码[", 2, "] ==> 超界"},
    {11, kTrain, [](const Record& r, const Edition&) { return attributeOutOfRange(r, 3); },
     "->单位属性码中第三位码[", 3, "] ==> 超界"},
    {12, kChk | kBchk | kTrain,
     [](const Record& r, const Edition&) { return r.next && *r.next == r.code; }, "===>代码重复", 0,
     ""},
};

struct Texts {
  std::string before, after;
};
// Entry i holds the converted texts of kRules[i], and check uses one index for both. They are
// converted once rather than for each finding.
const std::vector<Texts>& ruleTexts() {
  static const std::vector<Texts> texts = [] {
    std::vector<Texts> out;
    for (const Rule& r : kRules) out.push_back({gbk(r.before), gbk(r.after)});
    return out;
  }();
  return texts;
}

// chkFlag starts the report afresh; without it the lines are appended to what is there. flag set
// to true checks all departments of the area, while false checks only the one named in the
// hand-over record.
std::size_t check(model::RunContext& run, const Edition& e, unsigned program, bool chkFlag,
                  bool flag) {
  const model::Installation& inst = run.installation();
  model::MessageReport& report = run.report();
  if (chkFlag) report.start(gbk(e.title), 30);
  // Taken after a possible start and before the table is opened, so lines of earlier checks are
  // not counted but a line about a table that cannot be opened is.
  const std::size_t before = report.rowCount();
  auto finish = [&] { return report.rowCount() - before; };

  std::optional<dbf::Table> table = openChecked(inst, e.table, e.table, report);
  if (!table) return finish();

  // At the school level ("5", "6") the departments of every area are checked.
  const std::string level(
      trim(model::FlagRecord(inst, e.edition == model::Edition::Training ? "flagzp1" : "flag1")
               .text("level1")));
  const bool schoolLevel = level == (e.edition == model::Edition::Training ? "6" : "5");
  const model::AreaFilter area = schoolLevel ? model::AreaFilter::everything()
                                             : model::AreaFilter::fromSettings(inst, e.edition);
  std::optional<std::string> chosen;
  if (!flag) {
    chosen = model::FlagRecord(inst, e.handover).stored("chkdist");
  }

  const dbf::Table& t = *table;
  const int fCode = t.field("distcode"), fName = t.field("distname"), fYzbm = t.field("yzbm"),
            fXxdz = t.field("xxdz"), fLxdh = t.field("lxdh"), fXxxz = t.field("xxxz"),
            fTbr = t.field("tbr");
  const bool training = program == kTrain;
  // -1 marks a field the program does not read: no training rule looks at the mailbox and no
  // school rule at the attribute code. Giving such a rule to the other edition means looking the
  // field up here too.
  const int fDzxx = training ? -1 : t.field("dzxx");
  const int fSxcode = training ? t.field("sxcode") : -1;

  Visit visit = planVisit(t, e.table, fCode, area, chosen);
  // An empty range is reported only when one department was asked for. With no department chosen,
  // it simply leaves the loop without work.
  if (chosen && visit.first == visit.last) {
    report.add(gbk(e.notFound) + *chosen + gbk("] 不存在  无法校验"));
    return finish();
  }

  const std::string head = gbk(std::string(e.prefix) + "单位(");
  const std::vector<Texts>& texts = ruleTexts();
  // Zero only when the range is empty, and then the loop that divides by it does not run.
  const double span = static_cast<double>(visit.last - visit.first);
  for (std::size_t pos = visit.first; pos < visit.last; ++pos) {
    if ((pos - visit.first) % kProgressEvery == 0) run.fraction(static_cast<double>(pos - visit.first) / span);
    const std::size_t row = visit.rows[pos];
    Record r;
    r.code = t.raw(row, fCode);
    r.tCode = trim(r.code);
    r.tName = trim(t.raw(row, fName));
    r.tYzbm = trim(t.raw(row, fYzbm));
    r.tXxdz = trim(t.raw(row, fXxdz));
    r.tLxdh = trim(t.raw(row, fLxdh));
    if (fDzxx >= 0) r.tDzxx = trim(t.raw(row, fDzxx));
    r.tXxxz = trim(t.raw(row, fXxxz));
    r.tTbr = trim(t.raw(row, fTbr));
    if (fSxcode >= 0) r.sxcode = t.raw(row, fSxcode);
    // Looks beyond visit.last, up to the end of the ordered rows, so a department checked alone is
    // still compared with the row after it. Of three equal codes the first two are reported, as
    // the third has a different successor or none.
    if (pos + 1 < visit.rows.size()) r.next = t.raw(visit.rows[pos + 1], fCode);

    for (std::size_t i = 0; i < std::size(kRules); ++i) {
      const Rule& rule = kRules[i];
      // The loop goes on after a finding, so one record can give several lines. The program bits
      // also pick the wording: rule 5 has a row with bits 1 and 4 and another with bit 2, so kBchk
      // skips the first and uses the second.
      if (!(rule.programs & program) || !rule.fires(r, e)) continue;
      std::string line = head;
      line.append(r.code).append(")").append(texts[i].before);
      // With shownByte 1 and an attribute code starting with "2", the line ends in "[2] ==> 超界".
      if (rule.shownByte > 0)
        line.append(byteRange(r.sxcode, static_cast<std::size_t>(rule.shownByte),
                              static_cast<std::size_t>(rule.shownByte)));
      line.append(texts[i].after);
      report.add(line);
    }
  }
  return finish();
}

}  // namespace

// Passes true for flag, so the hand-over record is never read and all departments of the area are
// checked.
std::size_t chkxxjdm(model::RunContext& run, bool chkFlag) {
  return check(run, kSchool, kChk, chkFlag, true);
}

// Runs under its own program bit, which changes rules 5 and 6: the phone text differs, and a
// mailbox needs at least 4 bytes instead of merely being filled.
std::size_t bchkxxjdm(model::RunContext& run, bool chkFlag, bool flag) {
  return check(run, kSchool, kBchk, chkFlag, flag);
}

std::size_t chkxxjdmzp(model::RunContext& run, bool chkFlag) {
  return check(run, kTraining, kTrain, chkFlag, true);
}

// Applies the same rules as chkxxjdmzp, since both pass kTrain; only the choice of a single
// department is added.
std::size_t bchkxxjdmzp(model::RunContext& run, bool chkFlag, bool flag) {
  return check(run, kTraining, kTrain, chkFlag, flag);
}

}  // namespace velm::codes
