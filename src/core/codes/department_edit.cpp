/*
 * Tests, hands over and stores the codes of departments in both editions and of school sponsors. A
 * test returns a message for the screen, or nothing when the code or record passes. A hand-over
 * looks the code up in its table and writes it with the stored fields into the selection record.
 * The commit functions copy the editor's values into an edit buffer and test nothing themselves,
 * so the matching save test has to come first. Both department editions run through the same
 * helpers and differ in table, code width and attribute digits.
 */
#include "core/codes/department_edit.h"

#include <map>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/codes/code_rules.h"
#include "core/codes/save_rules.h"
#include "core/model/edition.h"
#include "core/model/flags.h"
#include "core/model/structures.h"

namespace velm::codes {

namespace {

using text::trimmed;
bool blank(std::string_view s) { return text::trim(s).empty(); }

// A table without the field gives an empty string, so a hand-over still writes that name, with a
// blank value.
std::string fieldText(const dbf::Table& t, std::size_t row, const char* name) {
  int f = t.findField(name);
  return f < 0 ? std::string() : std::string(t.text(row, f));
}

// The first live row whose key, trimmed, equals the code, in stored order.
std::optional<std::size_t> findCode(const dbf::Table& t, const char* keyField,
                                    std::string_view code) {
  // Only the stored key is trimmed in the loop, so callers must pass a code that is trimmed
  // already.
  const int key = t.field(keyField);
  for (std::size_t r = 0; r < t.size(); ++r)
    if (!t.isDeleted(r) && text::trim(t.text(r, key)) == code) return r;
  // Finding no live row is no error: a new code has none yet, and its hand-over writes blank
  // fields.
  return std::nullopt;
}

// The tests of a typed department code: empty, short, zero tail, area.
std::optional<std::string> typedDepartmentCode(std::string_view codeGbk,
                                               const model::AreaFilter& area, bool training) {
  return checkTypedCode(codeRule(training ? "xxjdmzp" : "xxjdm"), codeGbk, area);
}

// Tests only emptiness and length; the zero tail and the area are tested for typed codes alone.
// With a width of 10, nine bytes are refused and ten or more pass.
std::optional<std::string> chosenDepartmentCode(std::string_view codeGbk, std::size_t width) {
  std::string_view code = text::trim(codeGbk);
  if (code.empty())
    return std::string("单位代码为空，请重新选择或按《添加单位》按钮后输入单位代码！");
  if (code.size() < width) return std::string("单位代码不完整，请补充！");
  return std::nullopt;
}

// The texts name no width, so one set serves both editions; the width goes to checkFrameRules
// separately.
const FrameMessages kDepartmentFrame{"单位代码为空，请输入单位代码！",
                                     "单位代码输入不完整，请补充！",
                                     "单位名称为空，请输入单位名称！"};

// Indexed by digit - 1, so the number of words must match the upper bound 10 in attributeCaption.
const char* const kDigitWords[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};

}  // namespace

// ---- Department codes of the school edition ----

std::optional<std::string> checkDepartmentTypedCode(std::string_view codeGbk,
                                                    const model::AreaFilter& area) {
  return typedDepartmentCode(codeGbk, area, false);
}

std::optional<std::string> checkDepartmentChosenCode(std::string_view codeGbk) {
  return chosenDepartmentCode(codeGbk, model::codeScheme(model::Edition::School).codeWidth);
}

namespace {

// The department chooser's hand-over of both editions: code and name (and the fields the
// edition adds) into the current selection record; from the list also the last choice and the
// unit under work.
void handOverArea(const model::Installation& inst, std::string_view codeGbk, bool fromList,
                  const char* table, const char* selection, const char* unit,
                  std::initializer_list<const char*> fields,
                  std::initializer_list<const char*> listFields) {
  // Trimmed once, because the same bytes serve the search and every field written below.
  const std::string code = trimmed(codeGbk);
  dbf::Table t = model::openTable(inst, table);
  std::optional<std::size_t> row = findCode(t, "distcode", code);
  // Without a row each field becomes an empty string, which overwrites the previous selection's
  // value instead of leaving it beside the new code.
  auto value = [&](const char* f) { return row ? fieldText(t, *row, f) : std::string(); };
  std::map<std::string, std::string> sel = {{"distcode", code}};
  for (const char* f : fields) sel[f] = value(f);
  // A typed code never puts these keys into the map, so the record's last choice is not written
  // then.
  if (fromList) {
    for (const char* f : listFields) sel[f] = value(f);
    sel["combdist"] = code;
  }
  model::writeFlags(inst, selection, sel);
  if (fromList)
    model::writeFlags(inst, unit, {{"chkdist", code}, {"deldist", code}, {"distcode", code}});
}

}  // namespace

void handOverDepartment(const model::Installation& inst, std::string_view codeGbk, bool fromList) {
  handOverArea(inst, codeGbk, fromList, "xxjdm", "xxflag1", "xxdm1", {"distname"}, {"xz"});
}

std::optional<std::string> checkDepartmentSave(const CodeValues& v) {
  auto in = [&](const char* field) -> const std::string& { return valueOf(v, field); };
  if (auto m = checkFrameRules(in("distcode"), model::codeScheme(model::Edition::School).codeWidth,
                               in("distname"), kDepartmentFrame))
    return m;
  // The frame rules come first, so even a deletion name needs a complete code; the remaining
  // fields are then not tested.
  if (isDeletionName(in("distname"))) return std::nullopt;
  return checkSaveRules("xxjdm", v);
}

void commitDepartmentRecord(dbf::EditBuffer& buffer, std::size_t row, const CodeValues& values) {
  const dbf::Table& t = buffer.table();
  putFields(buffer, row, values);
  // Must follow putFields, which would otherwise put the untrimmed cells back over the trimmed
  // code and name.
  buffer.setText(row, t.field("distcode"), text::trim(valueOf(values, "distcode")));
  buffer.setText(row, t.field("distname"), text::trim(valueOf(values, "distname")));
}

// ---- Sponsor codes ----

std::optional<std::string> checkSponsorTypedCode(std::string_view codeGbk) {
  std::string_view code = text::trim(codeGbk);
  if (code.empty()) return std::string("学校举办者代码为空，请输入学校举办者代码！");
  // Measured after trimming, so "31" followed by a blank counts as two bytes and is refused.
  if (code.size() < 3) return std::string("学校举办者代码输入不完整，请补充！");
  return std::nullopt;
}

std::optional<std::string> checkSponsorChosenCode(std::string_view codeGbk) {
  std::string_view code = text::trim(codeGbk);
  if (code.empty())
    return std::string(
        "学校举办者代码为空，请重新选择或按《添加学校举办者》按钮后输入学校举办者代码！");
  if (code.size() < 3) return std::string("学校举办者代码不完整，请补充！");
  return std::nullopt;
}

void handOverSponsor(const model::Installation& inst, std::string_view codeGbk) {
  const std::string code = trimmed(codeGbk);
  dbf::Table t = model::openTable(inst, "xxjbz");
  std::optional<std::size_t> row = findCode(t, "xxjbz", code);
  model::writeFlags(
      inst, "xxflag1",
      {{"xxjbz", code}, {"xxjbzname", row ? fieldText(t, *row, "xxjbzname") : std::string()}});
}

std::optional<std::string> checkSponsorSave(const CodeValues& v) {
  static const FrameMessages frame{"学校举办者代码为空，请输入！",
                                   "学校举办者代码输入不完整，请补充！",
                                   "学校举办者名称为空，请输入学校举办者名称！"};
  // The frame rules are the whole test here, so a deletion name needs no early exit as it does for
  // departments.
  return checkFrameRules(valueOf(v, "xxjbz"), 3, valueOf(v, "xxjbzname"), frame);
}

void commitSponsorRecord(dbf::EditBuffer& buffer, std::size_t row, const CodeValues& values) {
  putFields(buffer, row, values);
  // Only the code is written a second time, trimmed; the name stays as putFields stored it.
  buffer.setText(row, buffer.table().field("xxjbz"), text::trim(valueOf(values, "xxjbz")));
}

// ---- Department codes of the training edition ----

std::optional<std::string> checkTrainingDepartmentTypedCode(std::string_view codeGbk,
                                                            const model::AreaFilter& area) {
  return typedDepartmentCode(codeGbk, area, true);
}

std::optional<std::string> checkTrainingDepartmentChosenCode(std::string_view codeGbk) {
  return chosenDepartmentCode(codeGbk, model::codeScheme(model::Edition::Training).codeWidth);
}

void handOverTrainingDepartment(const model::Installation& inst, std::string_view codeGbk,
                                bool fromList) {
  // sxcode stands in the first list and so is handed over for a typed code too, unlike xz of the
  // school edition, which goes only with a choice from the list.
  handOverArea(inst, codeGbk, fromList, "xxjdmzp", "xxflagzp1", "xxdmzp1", {"distname", "sxcode"},
               {});
}

std::string attributeCaption(int digit) {
  // Guards the array index below; digit 3 gives "属性代码第三位".
  if (digit < 1 || digit > 10) throw Error("属性代码位数超界");
  return std::string("属性代码第") + kDigitWords[digit - 1] + "位";
}

// The lists are static, so the returned reference stays valid. Every entry begins with its digit,
// the one character firstChar keeps of a cell.
const std::vector<std::string>& attributeEntries(int digit) {
  static const std::vector<std::string> e1 = {"1是国家级贫困县", "0不是国家级贫困县"};
  static const std::vector<std::string> e2 = {"1是民族自治县", "0不是民族自治县"};
  static const std::vector<std::string> e3 = {"1是边疆县", "0不是边疆县"};
  static const std::vector<std::string> rest = {"1是", "0否"};
  // Without this test a number such as 0 or 11 would fall through to the list shared by digits 4
  // to 10.
  if (digit < 1 || digit > 10) throw Error("属性代码位数超界");
  return digit == 1 ? e1 : digit == 2 ? e2 : digit == 3 ? e3 : rest;
}

namespace {
// The first character of a trimmed cell: one byte, two for a double-byte character.
std::string_view firstChar(std::string_view cell) {
  // The result is a view into the caller's bytes and must not outlive the cell.
  std::string_view t = text::trim(cell);
  if (t.empty()) return t;
  return t.substr(0, text::startsDoubleByte(t) ? 2 : 1);
}
}  // namespace

// No zero padding: digit 1 is "sx1" and digit 10 is "sx10", the names the attributes line of the
// editor descriptions gives its columns.
static std::string digitField(int digit) { return "sx" + std::to_string(digit); }

std::optional<std::string> checkTrainingDepartmentSave(CodeValues& v, bool forPrint) {
  auto in = [&](const char* field) -> const std::string& { return valueOf(v, field); };
  if (auto m =
          checkFrameRules(in("distcode"), model::codeScheme(model::Edition::Training).codeWidth,
                          in("distname"), kDepartmentFrame))
    return m;
  // Leaves before the digits are looked at, so with a deletion name the blank cells in `v` stay
  // blank.
  if (isDeletionName(in("distname"))) return std::nullopt;
  for (int d = 1; d <= 3; ++d) {
    std::string_view digit = firstChar(valueOf(v, digitField(d)));
    const std::string caption = attributeCaption(d);
    if (digit.empty()) return caption + "为空，请选择" + caption + "！";
    // Only the first character is judged: "1是边疆县" passes as "1", while "2" is refused. It is
    // converted because cells are GBK and messages UTF-8.
    if (digit != "1" && digit != "0") return caption + "[" + text::toUtf8(digit) + "]==> 超界！";
  }
  // Digits 4 to 10 have a default where 1 to 3 demand a choice; a cell that is not blank is left
  // as it is.
  for (int d = 4; d <= 10; ++d)
    if (blank(valueOf(v, digitField(d)))) v[digitField(d)] = "0";
  // An ordinary save shares the rule set of the school edition; only printing has its own.
  return checkSaveRules(forPrint ? "xxjdmzp.print" : "xxjdm", v);
}

std::string attributeCode(const CodeValues& values) {
  std::string code;
  for (int d = 1; d <= 10; ++d) {
    std::string_view c = firstChar(valueOf(values, digitField(d)));
    // Each digit must give exactly one byte, or the later ones would shift. With sx1 "1", sx2 "0",
    // sx3 blank and the rest "0" the code is "10 0000000".
    code += c.size() == 1 ? c[0] : ' ';
  }
  return code;
}

void commitTrainingDepartmentRecord(dbf::EditBuffer& buffer, std::size_t row,
                                    const CodeValues& values) {
  const dbf::Table& t = buffer.table();
  putFields(buffer, row, values);
  buffer.setText(row, t.field("distcode"), text::trim(valueOf(values, "distcode")));
  buffer.setText(row, t.field("distname"), text::trim(valueOf(values, "distname")));
  // Derived from the digit cells and written last, so it replaces any sxcode that putFields took
  // from the values.
  buffer.setText(row, t.field("sxcode"), attributeCode(values));
}

}  // namespace velm::codes
