/*
 * Lists the areas and schools a user can choose from, stores each choice at once and checks the
 * whole at the end. The lists narrow step by step, each filtered by the code chosen one level up.
 * The choose functions write the edition's settings record, or its scratch record for the school.
 * The confirm functions read that state back through readSetup, run checkAreas and copy the school
 * code into further flag tables only when nothing was refused.
 */
#include "core/model/setup.h"

#include <algorithm>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/model/area_filter.h"
#include "core/model/flags.h"
#include "core/model/structures.h"

namespace velm::model {
namespace {

// A code of another width is never a match. from must not exceed width; when they are equal
// nothing is left to test and the answer is true. For example, "110000" with from 2 and width 6 is
// true, and "110100" is not.
bool zerosFrom(std::string_view code, std::size_t from, std::size_t width) {
  if (code.size() != width) return false;
  return std::all_of(code.begin() + static_cast<std::ptrdiff_t>(from), code.end(),
                     [](char c) { return c == '0'; });
}

// Department rows of the areas of a depth (1 province, 2 prefecture, 3 county): the code lies
// in `within`, is zero after the area's own digits but not after those of the area above.
std::vector<Entry> areas(const Installation& inst, Edition e, int depth, const AreaFilter& within,
                         bool sorted) {
  const CodeScheme& t = codeScheme(e);
  const std::size_t zeroFrom = CodeScheme::areaDigits(depth),
                    notZeroFrom = CodeScheme::areaDigits(depth - 1);
  dbf::Table dept = openTable(inst, t.departments);
  int code = dept.field("distcode"), name = dept.field("distname");
  std::vector<Entry> out;
  dept.forEachLive([&](std::size_t r) {
    std::string_view c = dept.text(r, code);
    if (!within.selects(c)) return;
    // Taking two digits a level, depth 2 wants zeros after digit 4 but not already after digit 2:
    // 1101 followed by zeros passes, 11 followed by zeros is the province itself, and 110105 is a
    // county. A code of the wrong width fails the first test.
    if (!zerosFrom(c, zeroFrom, t.codeWidth) || zerosFrom(c, notZeroFrom, t.codeWidth)) return;
    out.push_back({std::string(c), std::string(dept.text(r, name))});
  });
  // Unsorted lists keep the order of the department table; in sorted ones, rows with equal codes
  // keep that order among themselves.
  if (sorted)
    std::stable_sort(out.begin(), out.end(),
                     [](const Entry& a, const Entry& b) { return a.code < b.code; });
  return out;
}

}  // namespace

std::vector<Entry> provinces(const Installation& inst, Edition e) {
  return areas(inst, e, 1, AreaFilter::everything(), false);
}

std::vector<Entry> prefectures(const Installation& inst, Edition e, std::string_view province) {
  return areas(inst, e, 2, AreaFilter::within(1, province), true);
}

std::vector<Entry> counties(const Installation& inst, Edition e, std::string_view prefecture) {
  return areas(inst, e, 3, AreaFilter::within(2, prefecture), true);
}

std::vector<Entry> schools(const Installation& inst, Edition e, std::string_view county) {
  dbf::Table reg = openTable(inst, codeScheme(e).registry);
  int code = reg.field("xxdm"), name = reg.field("xxmc");
  // The county's code is the filter, so only register rows whose code lies in that county are
  // listed.
  const AreaFilter inCounty = AreaFilter::within(3, county);
  std::vector<Entry> out;
  reg.forEachLive([&](std::size_t r) {
    std::string_view c = reg.text(r, code);
    if (inCounty.selects(c)) out.push_back({std::string(c), std::string(reg.text(r, name))});
  });
  std::stable_sort(out.begin(), out.end(),
                   [](const Entry& a, const Entry& b) { return a.code < b.code; });
  return out;
}

// The areas come from the settings record but the school from the scratch record, which is why
// chooseArea has to clear the school separately.
SetupState readSetup(const Installation& inst, Edition e) {
  const CodeScheme& t = codeScheme(e);
  const UserScope scope = UserScope::read(inst, e);
  return SetupState{scope.levelCode,
                    scope.level,
                    scope.kind,
                    scope.areas[0],
                    scope.areas[1],
                    scope.areas[2],
                    readFlag(inst, t.scratch, "xxdm")};
}

// Writes the level alone; areas and school chosen earlier stay stored.
void chooseLevel(const Installation& inst, Edition e, std::string_view level) {
  writeFlags(inst, codeScheme(e).settings, {{"level1", std::string(level)}});
}

void chooseKind(const Installation& inst, std::string_view kind) {
  writeFlags(inst, codeScheme(Edition::Training).settings, {{"level2", std::string(kind)}});
}

// Stores the area and drops what hung on the previous one. Another province at depth 1 blanks
// dist2, dist3 and their names, then the school; picking the same province again keeps them all.
void chooseArea(const Installation& inst, Edition e, int depth, const Entry& area) {
  if (depth < 1 || depth > 3) throw Error("行政辖区级别不合法");
  const CodeScheme& t = codeScheme(e);
  FlagRecord f(inst, t.settings);
  std::string code = "dist" + std::to_string(depth), name = "distna" + std::to_string(depth);
  // Compared before the new code is set, or no change would ever be seen.
  bool changed = f.text(code) != area.code;
  f.set(code, area.code);
  f.set(name, area.name);
  if (changed)
    for (int d = depth + 1; d <= 3; ++d) {
      f.set("dist" + std::to_string(d), "");
      f.set("distna" + std::to_string(d), "");
    }
  f.save();
  // The school sits in another table, so it takes a write of its own after the settings are saved.
  if (changed) writeFlags(inst, t.scratch, {{"xxdm", ""}});
}

void chooseSchool(const Installation& inst, Edition e, std::string_view code) {
  writeFlags(inst, codeScheme(e).scratch, {{"xxdm", std::string(code)}});
}

namespace {

// Whether the register holds any school of the county.
bool countyHasSchools(const Installation& inst, Edition e, std::string_view county) {
  return !schools(inst, e, county).empty();
}

// The refusals shared by both editions: an empty area of the chosen level or above it, an
// all-zero province (school edition), an area that does not lie inside the one above, a missing
// school at school level while the county's register holds schools. A fresh installation whose
// register holds none passes without a school: the school is entered in the register editor
// first and then chosen here.
std::optional<std::string> checkAreas(const Installation& inst, Edition e, const SetupState& s,
                                      bool refuseZeroProvince) {
  const CodeScheme& t = codeScheme(e);
  // The country level covers every area, so there is nothing to check.
  if (s.levelKind == Level::Country) return std::nullopt;
  std::string_view p = text::trim(s.dist1);
  if (p.empty()) return std::string("学校(机构)行政辖区省级设定为空，请选择！");
  // Only the first codeWidth characters are compared, so anything after them does not hide an
  // all-zero code.
  if (refuseZeroProvince && p.substr(0, t.codeWidth) == std::string(t.codeWidth, '0'))
    return std::string("学校(机构)行政辖区选择错误！请选择省市。");
  // Levels 3 (prefecture), 4 (county) and the school level need the areas down to their own.
  const bool school = s.levelKind == Level::School || s.levelKind == Level::Institution;
  // The needs add up going down: a county setup must have its prefecture too, and a school setup
  // all three areas.
  const bool needsPrefecture =
      s.levelKind == Level::Prefecture || s.levelKind == Level::County || school;
  const bool needsCounty = s.levelKind == Level::County || school;
  if (needsPrefecture && text::trim(s.dist2).empty())
    return std::string("学校(机构)行政辖区地级设定为空，请选择！");
  if (needsCounty && text::trim(s.dist3).empty())
    return std::string("学校(机构)行政辖区县级设定为空，请选择！");
  auto inside = [](std::string_view lower, std::string_view upper, std::size_t n) {
    // An empty lower area passes here, because the tests above have already refused it at the
    // levels that need it.
    return lower.empty() || lower.substr(0, n) == upper.substr(0, n);
  };
  // The first 2 digits must agree between province and prefecture, the first 4 between prefecture
  // and county: county 130102 under prefecture 110100 is refused. This runs at every level but
  // country, so an area left stored below the chosen level has to fit as well.
  if (!inside(s.dist2, s.dist1, 2) || !inside(s.dist3, s.dist2, 4))
    return std::string("学校(机构)行政辖区选择错误！请选择省市。");
  if (school) {
    std::string_view code = text::trim(s.school);
    if (code.empty()) {
      // The county was found to be filled in above, so the register is searched with a real code.
      if (!countyHasSchools(inst, e, text::trim(s.dist3))) return std::nullopt;
      return std::string("请选择学校(机构)代码！");
    }
    // A code whose serial is all zeros names an area, not a school.
    if (t.namesArea(code)) return std::string("学校(机构)代码不合法！");
    if (!inside(s.school, s.dist3, 6)) return std::string("学校(机构)代码不在所选县级行政辖区内！");
  }
  return std::nullopt;
}

}  // namespace

// An empty result means the setup was accepted. Only the school level goes on to write the flag
// tables; other levels leave them as they are.
std::optional<std::string> confirmSchoolSetup(const Installation& inst) {
  SetupState s = readSetup(inst, Edition::School);
  if (auto refusal = checkAreas(inst, Edition::School, s, true)) return refusal;
  if (s.levelKind == Level::School) {
    // May be blank when the county's register holds no school yet; the flags are then blanked too.
    std::string code(text::trim(s.school));
    writeFlags(inst, "xxdm1", {{"chkxxdm", code}, {"delxxdm", code}, {"xxdm", code}});
    writeFlags(inst, "xxflag1", {{"combxxdm", code}});
    writeFlags(inst, "flag1", {{"xxdm", code}});
  }
  return std::nullopt;
}

TrainingChoice confirmTrainingSetup(const Installation& inst) {
  SetupState s = readSetup(inst, Edition::Training);
  TrainingChoice c;
  const bool institution = s.levelKind == Level::Institution;
  // An institution needs no kind of base table, so the kind is checked for the other levels alone,
  // and before the areas.
  if (!institution && s.kind != "1" && s.kind != "2") {
    c.refusal = "请选择基表类型！";
    return c;
  }
  // Unlike the school edition, an all-zero province is let through here.
  if (auto refusal = checkAreas(inst, Edition::Training, s, false)) {
    c.refusal = refusal;
    return c;
  }
  // An institution gets the school menu whatever kind is stored.
  bool county = !institution && s.kind == "1";
  c.menuBar = county ? "zpnschoo" : "zpschool";
  c.caption = county ? "Trevindal   县级基表   " : "Trevindal   学校基表   ";
  if (institution) {
    std::string code(text::trim(s.school));
    writeFlags(inst, "xxdmzp1", {{"xxdm", code}});
    writeFlags(inst, "xxflagzp1", {{"combxxdm", code}});
    writeFlags(inst, "flagzp1", {{"xxdm", code}});
  }
  return c;
}

// Looks only at the level and the blank code, not at the register. The text holds after an
// accepted confirmation, since checkAreas lets a blank school pass only while the county has none.
std::optional<std::string> missingSchoolNotice(const Installation& inst, Edition e) {
  SetupState s = readSetup(inst, e);
  if ((s.levelKind != Level::School && s.levelKind != Level::Institution) ||
      !text::trim(s.school).empty())
    return std::nullopt;
  return std::string(
      e == Edition::School
          ? "本县的学校代码库中还没有学校。请先在“代码管理”-“学校代码管理”-"
            "“学校代码编辑”中录入本校，"
            "再回到系统设定中选择本校。"
          : "本县的学校基表代码库中还没有学校(机构)。请先在“代码管理”-“学校基表代码管理”-"
            "“学校基表代码编辑”中录入本校，再回到系统设定中选择本校。");
}

const char* const kSchoolNotFound = "您所设定的学校代码不存在，请在学校代码编辑中输入！";

std::optional<std::string> currentSchoolRefusal(const Installation& inst, Edition e) {
  // Reads the settings afresh; a caller that already has a scope can pass it to the other
  // overload.
  return currentSchoolRefusal(UserScope::read(inst, e));
}

std::optional<std::string> currentSchoolRefusal(const UserScope& scope) {
  // Refuses a blank code only; whether a code that is set exists in the register is not tested
  // here.
  if (!scope.atSchool() || !text::trim(scope.school).empty()) return std::nullopt;
  return std::string(
      "尚未选择本校(机构)：请先录入本校代码，再在系统设定中选择本校后进行此项操作。");
}

}  // namespace velm::model
