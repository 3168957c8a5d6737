/*
 * Carries a unit's code through an editing session for two registers and holds the rules of each
 * step. The code is tested as typed or as chosen, handed over through the flag records, checked
 * with the other values on save, put into the edit buffer, and then spread to or removed from the
 * variant's tables by the cascades in codes. Each register has its own function for each step, but
 * both take the code width and the flag record names from scheme(), so a change there affects
 * both.
 */
#include "core/training/register_editors.h"

#include <map>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/codes/code_rules.h"
#include "core/codes/department_edit.h"
#include "core/codes/save_rules.h"
#include "core/model/edition.h"
#include "core/model/flags.h"
#include "core/model/structures.h"
#include "core/model/user_scope.h"

namespace velm::training {

namespace {

const model::CodeScheme& scheme() { return model::codeScheme(model::Edition::Training); }

using text::trimmed;
bool blank(std::string_view s) { return text::trim(s).empty(); }

// The stored values of a code's first live record (stored order), blank when there is none.
std::map<std::string, std::string> storedValues(const model::Installation& inst, const char* table,
                                                const char* keyField, std::string_view code,
                                                std::initializer_list<const char*> fields) {
  dbf::Table t = model::openTable(inst, table);
  const int key = t.field(keyField);
  std::map<std::string, std::string> out;
  // Each requested field starts blank, so for a new code the hand-over overwrites what the
  // previous unit left in the selection record.
  for (const char* f : fields) out[f] = std::string();
  for (std::size_t r = 0; r < t.size(); ++r) {
    // The code must come in trimmed, since it is compared with the trimmed cell. A code whose sole
    // record is deleted counts as new.
    if (t.isDeleted(r) || text::trim(t.text(r, key)) != code) continue;
    for (const char* f : fields) out[f] = std::string(t.text(r, t.field(f)));
    break;
  }
  return out;
}

// The first character of a trimmed cell: one byte, two for a double-byte character.
std::string_view firstChar(std::string_view cell) {
  std::string_view t = text::trim(cell);
  if (t.empty()) return t;
  // Half of a double-byte character could not be shown: checkCountyUnitSave converts this result
  // to UTF-8 for its message.
  return t.substr(0, text::startsDoubleByte(t) ? 2 : 1);
}

std::string digitField(int digit) { return "sx" + std::to_string(digit); }

// A typed code's area test, where the variant's menu makes one.
model::AreaFilter typedArea(const model::UserScope& user, bool applies) {
  if (!applies) return model::AreaFilter::everything();
  return user.areaFilter();
}

}  // namespace

// ---- Institution register ----

const codes::RegisterFamily& institutionFamily() {
  static const codes::RegisterFamily f{"zpxj11", "xxdm", "bhzjjzp1", "zpxj", true};
  return f;
}

model::AreaFilter institutionTypedArea(const model::Installation& inst) {
  const model::UserScope user = model::UserScope::read(inst, model::Edition::Training);
  return typedArea(user, trimmed(user.kind) == "2" || user.atSchool());
}

std::optional<std::string> checkInstitutionTypedCode(std::string_view codeGbk,
                                                     const model::AreaFilter& area) {
  return codes::checkTypedCode(codes::codeRule("zpxj11"), codeGbk, area);
}

std::optional<std::string> checkInstitutionChosenCode(std::string_view codeGbk) {
  std::string_view code = text::trim(codeGbk);
  if (code.empty())
    return std::string("学校代码为空，请重新选择或按《添加学校》按钮后输入学校代码！");
  // Only a short code is refused here: with a width of 12, 11 bytes fail and 12 or more pass. The
  // area and the ending 000 are tested on the typed path alone.
  if (code.size() < scheme().codeWidth) return std::string("学校代码不完整，请补充！");
  return std::nullopt;
}

// The unnamed last argument is ignored: a typed and a chosen code write the same fields, unlike in
// handOverCountyUnit.
void handOverInstitution(const model::Installation& inst, std::string_view codeGbk, bool) {
  const std::string code = trimmed(codeGbk);
  // The closing pack first: when the register is held by another, nothing has been handed over.
  codes::leavingCleanUp(inst, "zpxj11");
  std::map<std::string, std::string> stored =
      storedValues(inst, "zpxj11", "xxdm", code, {"xxmc", "xz"});
  model::FlagRecord sel(inst, scheme().selection);
  sel.set("xxdm", code);
  sel.set("xxmc", stored["xxmc"]);
  sel.set("xz", stored["xz"]);
  sel.set("combxxdm", code);
  sel.setLogical("savecod1", false);
  sel.save();
  // chkxxdm is the field chkzpxj11 reads when its flag is false, so this also makes the
  // institution the one a single-unit check visits.
  model::writeFlags(inst, scheme().unitRecord,
                    {{"chkxxdm", code}, {"delxxdm", code}, {"xxdm", code}});
  model::writeFlags(inst, scheme().settings, {{"xxdm", code}});
}

std::optional<std::string> checkInstitutionSave(const CodeValues& v) {
  static const codes::FrameMessages frame{"学校代码为空，请输入学校代码！",
                                          "学校代码输入不完整，请补充！",
                                          "学校名称为空，请输入学校名称！"};
  auto in = [&](const char* field) -> const std::string& { return codes::valueOf(v, field); };
  if (auto m = codes::checkFrameRules(in("xxdm"), scheme().codeWidth, in("xxmc"), frame)) return m;
  // A deletion name marks a record to be removed, so its address, phone and other details need not
  // pass. The code is tested before this, since the deletion works by code.
  if (codes::isDeletionName(in("xxmc"))) return std::nullopt;
  return codes::checkSaveRules("zpxj11", v);
}

void commitInstitutionRecord(dbf::EditBuffer& buffer, std::size_t row, const CodeValues& values) {
  const dbf::Table& t = buffer.table();
  codes::putFields(buffer, row, values);
  // These two follow putFields, which stores the boxes as typed; in the other order the untrimmed
  // code and name would win.
  buffer.setText(row, t.field("xxdm"), text::trim(codes::valueOf(values, "xxdm")));
  buffer.setText(row, t.field("xxmc"), text::trim(codes::valueOf(values, "xxmc")));
}

std::size_t replaceInstitution(model::RunContext& run, const CodeValues& values) {
  // xxdm is the search key and is not among the replaced fields. The name is trimmed as in
  // commitInstitutionRecord, so the other tables agree with the register.
  return codes::replaceCodeFields(run, institutionFamily(), codes::valueOf(values, "xxdm"),
                                  {{"xxmc", trimmed(codes::valueOf(values, "xxmc"))},
                                   {"xz", trimmed(codes::valueOf(values, "xz"))}});
}

std::size_t deleteInstitution(model::RunContext& run, std::string_view codeGbk) {
  return codes::deleteCode(run, institutionFamily(), codeGbk);
}

// ---- County unit register ----

const codes::RegisterFamily& countyUnitFamily() {
  static const codes::RegisterFamily f{"zpfj11", "distcode", "bhzjjzp", "zpfj", false};
  return f;
}

model::AreaFilter countyUnitTypedArea(const model::Installation& inst) {
  const model::UserScope user = model::UserScope::read(inst, model::Edition::Training);
  return typedArea(user, trimmed(user.kind) == "1");
}

std::optional<std::string> checkCountyUnitTypedCode(std::string_view codeGbk,
                                                    const model::AreaFilter& area) {
  // No area test at country level: every unit of the country is the user's.
  return codes::checkTypedCode(codes::codeRule("zpfj11"), codeGbk, area);
}

std::optional<std::string> checkCountyUnitChosenCode(std::string_view codeGbk) {
  std::string_view code = text::trim(codeGbk);
  if (code.empty())
    return std::string("单位代码为空，请重新选择或按《添加单位》按钮后输入单位代码！");
  if (code.size() < scheme().codeWidth) return std::string("单位代码不完整，请补充！");
  return std::nullopt;
}

void handOverCountyUnit(const model::Installation& inst, std::string_view codeGbk, bool fromList) {
  const std::string code = trimmed(codeGbk);
  std::map<std::string, std::string> stored =
      storedValues(inst, "zpfj11", "distcode", code, {"distname", "sxcode"});
  model::FlagRecord sel(inst, scheme().selection);
  sel.set("distcode", code);
  sel.set("distname", stored["distname"]);
  sel.set("sxcode", stored["sxcode"]);
  if (fromList) sel.set("combdist", code);
  sel.setLogical("savecod1", false);
  sel.save();
  // After a typed code the unit record keeps its earlier chkdist, so a single-unit check still
  // visits that earlier unit.
  if (fromList)
    model::writeFlags(inst, scheme().unitRecord,
                      {{"chkdist", code}, {"deldist", code}, {"distcode", code}});
}

std::optional<std::string> checkCountyUnitSave(CodeValues& v) {
  static const codes::FrameMessages frame{"单位代码为空，请输入单位代码！",
                                          "单位代码输入不完整，请补充！",
                                          "单位名称为空，请输入单位名称！"};
  auto in = [&](const char* field) -> const std::string& { return codes::valueOf(v, field); };
  if (auto m = codes::checkFrameRules(in("distcode"), scheme().codeWidth, in("distname"), frame))
    return m;
  if (codes::isDeletionName(in("distname"))) return std::nullopt;
  for (int d = 1; d <= 3; ++d) {
    // Only the first character counts, so a cell holding 1 followed by a label passes as 1. A
    // blank among these three is refused, not filled in.
    std::string_view digit = firstChar(codes::valueOf(v, digitField(d)));
    const std::string caption = codes::attributeCaption(d);
    if (digit.empty()) return caption + "为空，请选择" + caption + "！";
    if (digit != "1" && digit != "0") return caption + "[" + text::toUtf8(digit) + "]==> 超界！";
  }
  // Reached only when digits 1 to 3 have passed. With 1, 0, 1 and seven blanks, sxcode becomes
  // 1010000000, the ten bytes chkzpfj11 demands.
  for (int d = 4; d <= 10; ++d)
    if (blank(codes::valueOf(v, digitField(d)))) v[digitField(d)] = "0";
  return codes::checkSaveRules("zpfj11", v);
}

void commitCountyUnitRecord(dbf::EditBuffer& buffer, std::size_t row, const CodeValues& values) {
  const dbf::Table& t = buffer.table();
  codes::putFields(buffer, row, values);
  buffer.setText(row, t.field("distcode"), text::trim(codes::valueOf(values, "distcode")));
  buffer.setText(row, t.field("distname"), text::trim(codes::valueOf(values, "distname")));
  // sxcode is built from the ten digits and written last, so it replaces any sxcode among the
  // values. Pass the values that checkCountyUnitSave has filled, not an earlier copy.
  buffer.setText(row, t.field("sxcode"), codes::attributeCode(values));
}

std::size_t replaceCountyUnit(model::RunContext& run, const CodeValues& values) {
  // The code is both the search key and a replacement value, so the rows found receive it in
  // trimmed form.
  const std::string code = trimmed(codes::valueOf(values, "distcode"));
  return codes::replaceCodeFields(run, countyUnitFamily(), code,
                                  {{"distcode", code},
                                   {"distname", trimmed(codes::valueOf(values, "distname"))},
                                   {"sxcode", codes::attributeCode(values)},
                                   {"xz", trimmed(codes::valueOf(values, "xz"))}});
}

// Takes the code alone, so it also works for a unit whose digits are still blank:
// checkCountyUnitSave lets a deletion name through before it looks at them.
std::size_t deleteCountyUnit(model::RunContext& run, std::string_view codeGbk) {
  return codes::deleteCode(run, countyUnitFamily(), codeGbk);
}

}  // namespace velm::training
