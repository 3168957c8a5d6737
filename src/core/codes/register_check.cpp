/*
 * Checks the school register zjj11 and adds a line to the run's message report for each rule a
 * record breaks. The shared routine opens the division table and the register, settles the area or
 * the single school to visit, then fills one Record per row and passes it through the rule table
 * in order. Rules see only that Record and the division index, so a comparison with the following
 * record needs its code put there beforehand. The entry points differ only in whether the
 * institution code rules run.
 */
#include "codes/register_check.h"

#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "codes/check_support.h"
#include "dbf/index.h"
#include "dbf/table.h"
#include "model/flags.h"
#include "model/report.h"
#include "base/text.h"

namespace velm::codes {
namespace {

using text::byteRange;
using text::trim;

// The fields of one register record the rules read: stored values (full width) where a rule
// compares bytes or a line shows the value, values without blanks where a rule measures.
struct Record {
  // These are views, so the table must stay open and unchanged while a Record is in use. jgdm
  // stays empty when institution codes are left aside, and the rules reading it are skipped then.
  std::string_view code, jgdm, bxlx, xxqhm;  // as stored
  std::string_view tCode, tJgdm, tYzbm, tXxqhm, tXxdz, tXxszd, tLxdh, tCzdh, tEmail, tXxxz, tTbr;
  // Empty for the last record in code order, which has nothing to be compared with.
  std::optional<std::string_view> next;  // code of the next record in code order, as stored
};

// What a line shows between its two texts.
enum class Shown { Nothing, SchoolType, AddressCode };

// A line is built as "zjj11->", unit, the code in brackets, before, the shown value, after.
// `fires` is a plain function pointer, so a rule cannot capture anything and gets all it needs as
// arguments.
struct Rule {
  int number;
  bool institutionCode;  // left aside by the check without institution codes
  const char* unit;      // "学校" or "单位": the lines keep the word the users know
  bool (*fires)(const Record&, const dbf::Index& divisions);
  const char* before;
  Shown shown;
  const char* after;
};

// Shared by rules 3 and 4, so a code that breaks both gives the same line twice.
const char* const kTail1 = "->机构代码 ==>非法代码,请从 Quellmara 的 Codrella 中获取";
// Shared by rules 11 and 12: "a@b" is shorter than 8 bytes and has no full stop, so it gives two
// equal lines.
const char* const kEmail = "->填表人电子邮件==> 非正规电子邮件";

// In the order they are applied to a record. The last compares the record with the next
// one in code order, so a code held by n records gives n-1 duplicate lines.
const Rule kRules[] = {
    {1, false, "学校", [](const Record& r, const dbf::Index&) { return r.tCode.size() != 10; },
     "->学校代码 ==>非国家标准中等职业学校(机构)代码", Shown::Nothing, ""},
    {2, true, "学校", [](const Record& r, const dbf::Index&) { return r.tJgdm.size() != 10; },
     "->机构代码 ==>非法代码", Shown::Nothing, ""},
    {3, true, "学校",
     [](const Record& r, const dbf::Index&) { return byteRange(r.jgdm, 1, 2) != "36"; }, kTail1,
     Shown::Nothing, ""},
    {4, true, "学校",
     [](const Record& r, const dbf::Index&) {
       // Positions count from 1 and include both ends: a school code beginning "5101" needs an
       // institution code whose bytes 3 and 4 are "51".
       return byteRange(r.jgdm, 3, 4) != byteRange(r.code, 1, 2);
     },
     kTail1, Shown::Nothing, ""},
    {5, false, "学校", [](const Record& r, const dbf::Index&) { return r.tYzbm.size() != 6; },
     "->邮政编码==> 非正规编码", Shown::Nothing, ""},
    {6, false, "单位", [](const Record& r, const dbf::Index&) { return r.tXxqhm.size() != 6; },
     "->学校（机构）行政辖区代码==> 非正规编码", Shown::Nothing, ""},
    {7, false, "单位",
     [](const Record& r, const dbf::Index&) {
       // Five Chinese characters make ten GBK bytes and just pass; an address beginning with a
       // digit fires at any length.
       return r.tXxdz.size() < 10 || !text::startsDoubleByte(r.tXxdz);
     },
     "->学校（机构）地址==> 非正规", Shown::Nothing, ""},
    {8, false, "单位", [](const Record& r, const dbf::Index&) { return r.tXxszd.size() != 5; },
     "->学校所在地==> 非正规", Shown::Nothing, ""},
    {9, false, "学校", [](const Record& r, const dbf::Index&) { return r.tLxdh.empty(); },
     "-> 电话号码 ==> 非正规号码", Shown::Nothing, ""},
    {10, false, "学校", [](const Record& r, const dbf::Index&) { return r.tCzdh.empty(); },
     "-> 传真号码 ==> 非正规号码", Shown::Nothing, ""},
    {11, false, "单位", [](const Record& r, const dbf::Index&) { return r.tEmail.size() < 8; },
     kEmail, Shown::Nothing, ""},
    {12, false, "单位", [](const Record& r, const dbf::Index&) { return !emailShapeOk(r.tEmail); },
     kEmail, Shown::Nothing, ""},
    {13, false, "学校", [](const Record& r, const dbf::Index&) { return r.tXxxz.empty(); },
     "->校长项==> 未填学校校长", Shown::Nothing, ""},
    {14, false, "学校", [](const Record& r, const dbf::Index&) { return r.tXxxz.size() < 4; },
     "->校长项==> 非正规校长名", Shown::Nothing, ""},
    {15, false, "学校", [](const Record& r, const dbf::Index&) { return r.tTbr.size() < 4; },
     "->填表人项==> 非正规编码", Shown::Nothing, ""},
    {16, false, "学校",
     [](const Record& r, const dbf::Index&) {
       // Compared as stored, so only the bare two bytes match; a value with blanks beside them
       // fires.
       for (const char* t : {"70", "71", "72", "73", "74", "79"})
         if (r.bxlx == t) return false;
       return true;
     },
     "->办学类型码 [", Shown::SchoolType, "]==> 非正规编码"},
    {17, false, "学校",
     [](const Record& r, const dbf::Index&) {
       // Code "5101040001" agrees with "510104" and fires with "510105".
       return byteRange(r.xxqhm, 1, 6) != byteRange(r.code, 1, 6);
     },
     "->学校地址代码(", Shown::AddressCode, ") ==>与学校代码前6位不一致,是否异地办学?"},
    {18, false, "学校",
     [](const Record& r, const dbf::Index&) {
       // "510100" fires through bytes 5 and 6; "510000" meets both conditions but still gives one
       // line.
       return byteRange(r.xxqhm, 3, 4) == "00" || byteRange(r.xxqhm, 5, 6) == "00";
     },
     "->学校地址代码(", Shown::AddressCode, ") ==>应填入县级代码"},
    {19, false, "学校",
     [](const Record& r, const dbf::Index& divisions) {
       // A blank code is left to rule 6, which already reports it, and is not looked up.
       return !r.tXxqhm.empty() && divisions.seek(byteRange(r.xxqhm, 1, 6)) == dbf::Index::npos;
     },
     "->地址代码(", Shown::AddressCode, ")超界"},
    {20, false, "学校",
     [](const Record& r, const dbf::Index&) { return r.next && *r.next == r.code; }, "===>代码重复",
     Shown::Nothing, ""},
};

// The rule texts in GBK, converted once.
struct Texts {
  std::string head, before, after;
};
// Entry i belongs to kRules[i]; the loop in check relies on the two having the same order.
const std::vector<Texts>& ruleTexts() {
  static const std::vector<Texts> texts = [] {
    std::vector<Texts> out;
    for (const Rule& r : kRules)
      out.push_back({gbk(std::string("zjj11->") + r.unit + "("), gbk(r.before), gbk(r.after)});
    return out;
  }();
  return texts;
}

std::size_t check(model::RunContext& run, bool chkFlag, bool flag, bool institutionCodes) {
  const model::Installation& inst = run.installation();
  model::MessageReport& report = run.report();
  if (chkFlag) report.start(gbk("zjj11->数 据 检 测 报 告"), 45);
  // Taken after the title is written, so the title is not part of the returned count.
  const std::size_t before = report.rowCount();
  auto finish = [&] { return report.rowCount() - before; };

  // openChecked receives the report, so a line it adds there is counted even when the check ends
  // here.
  std::optional<dbf::Table> divisions = openChecked(inst, "dqdm1", "dqdm1", report);
  if (!divisions) return finish();
  std::optional<dbf::Table> reg = openChecked(inst, "zjj11", "zjj11", report);
  if (!reg) return finish();
  const dbf::Index& divisionIndex = divisions->tag("dqdm1");

  const std::string level(trim(model::FlagRecord(inst, "flag1").text("level1")));
  // At school level the check reaches the chosen school wherever it lies.
  const model::AreaFilter area =
      level == "5" ? model::AreaFilter::everything() : model::AreaFilter::fromSettings(inst);
  std::optional<std::string> chosen;
  // Level "5" visits the single chosen school even when `flag` asks for the whole area.
  if (!flag || level == "5") {
    chosen = model::FlagRecord(inst, "xxdm1").stored("chkxxdm");
  }

  const dbf::Table& t = *reg;
  const int fCode = t.field("xxdm"), fYzbm = t.field("yzbm"), fXxqhm = t.field("xxqhm"),
            fXxdz = t.field("xxdz"), fXxszd = t.field("xxszd"), fLxdh = t.field("lxdh"),
            fCzdh = t.field("czdh"), fEmail = t.field("tbrdzxx"), fXxxz = t.field("xxxz"),
            fTbr = t.field("tbr"), fBxlx = t.field("bxlx");
  // jgdm is not looked up when its rules are left aside; -1 marks that for the loop below.
  const int fJgdm = institutionCodes ? t.field("jgdm") : -1;

  Visit visit = planVisit(t, "zjj11", fCode, area, chosen);
  // An empty range is a finding only when one school was asked for; an area without schools adds
  // no line.
  if (chosen && visit.first == visit.last) {
    report.add(gbk("zjj11->学校[") + *chosen + gbk("] 不存在  无法校验"));
    return finish();
  }

  const std::vector<Texts>& texts = ruleTexts();
  // The span is 0 for an empty range, but the loop then never runs and nothing is divided by it.
  const double span = static_cast<double>(visit.last - visit.first);
  for (std::size_t pos = visit.first; pos < visit.last; ++pos) {
    // Progress is relative to the visited range: with first 100 and last 300, position 150 stands
    // for 0.25.
    if ((pos - visit.first) % kProgressEvery == 0) run.fraction(static_cast<double>(pos - visit.first) / span);
    const std::size_t row = visit.rows[pos];
    Record r;
    r.code = t.raw(row, fCode);
    r.bxlx = t.raw(row, fBxlx);
    r.xxqhm = t.raw(row, fXxqhm);
    if (fJgdm >= 0) r.jgdm = t.raw(row, fJgdm);
    r.tCode = trim(r.code);
    r.tJgdm = trim(r.jgdm);
    r.tXxqhm = trim(r.xxqhm);
    r.tYzbm = trim(t.raw(row, fYzbm));
    r.tXxdz = trim(t.raw(row, fXxdz));
    r.tXxszd = trim(t.raw(row, fXxszd));
    r.tLxdh = trim(t.raw(row, fLxdh));
    r.tCzdh = trim(t.raw(row, fCzdh));
    r.tEmail = trim(t.raw(row, fEmail));
    r.tXxxz = trim(t.raw(row, fXxxz));
    r.tTbr = trim(t.raw(row, fTbr));
    // Bounded by all rows, not by visit.last, so the last visited record is still compared with
    // its neighbour outside the range. Equal codes are adjacent because the rows are in code
    // order.
    if (pos + 1 < visit.rows.size()) r.next = t.raw(visit.rows[pos + 1], fCode);

    // Rules do not exclude one another: an empty xxxz breaks rule 13 and rule 14 and gives two
    // lines.
    for (std::size_t i = 0; i < std::size(kRules); ++i) {
      const Rule& rule = kRules[i];
      if (rule.institutionCode && !institutionCodes) continue;
      if (!rule.fires(r, divisionIndex)) continue;
      std::string line = texts[i].head;
      // The code goes in as stored, blanks included, and the texts around it are already GBK, so
      // the line holds one encoding.
      line.append(r.code).append(")").append(texts[i].before);
      if (rule.shown == Shown::SchoolType) line.append(r.bxlx);
      if (rule.shown == Shown::AddressCode) line.append(r.xxqhm);
      line.append(texts[i].after);
      report.add(line);
    }
  }
  return finish();
}

}  // namespace

bool emailShapeOk(std::string_view s) {
  const std::size_t n = s.size();
  // The first at sign before the last byte; the second byte of a Chinese character is
  // never taken for one.
  std::size_t at = std::string_view::npos;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (s[i] == '@') {
      at = i;
      break;
    }
    // In GBK a second byte can be 0x40, the value of the at sign, so it is stepped over together
    // with its lead byte.
    if (text::isLeadByte(static_cast<unsigned char>(s[i]))) ++i;
  }
  // Needed before the next loop: npos + 2 would wrap round to 1 and the search would go on without
  // an at sign.
  if (at == std::string_view::npos) return false;
  // A full stop with at least one byte between it and the at sign and two bytes after it.
  for (std::size_t i = at + 2; i + 2 < n; ++i)
    if (s[i] == '.') return true;
  return false;
}

// Runs the full table, including rules 2 to 4 on the institution code.
std::size_t chkzjj11(model::RunContext& run, bool chkFlag, bool flag) {
  return check(run, chkFlag, flag, true);
}

// Skips rules 2 to 4; every other rule, the order and the count work as in chkzjj11.
std::size_t chkzjj11_nj(model::RunContext& run, bool chkFlag, bool flag) {
  return check(run, chkFlag, flag, false);
}

// Passes its arguments on unchanged, so a change to chkzjj11 changes this check too.
std::size_t bchkzjj11(model::RunContext& run, bool chkFlag, bool flag) {
  return chkzjj11(run, chkFlag, flag);
}

}  // namespace velm::codes
