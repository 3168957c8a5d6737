/*
 * Turns each deletion or clearing screen's action into one table walk: the input is checked first,
 * then runWalk gets the walk's name and its arguments. The family picked by deletionFamily
 * supplies the table, field and walk names, so the same functions serve the school edition and
 * both training bases. Screens hand state to each other through stored flag records:
 * chooseForDeletion saves the code that deleteFromChosen reads back, and deleteArea works from the
 * level and area that areaChoice finds recorded. Where an optional string is returned, it holds
 * the refusal to show, and nothing means the action went through.
 */
#include "core/maintenance/deletion.h"

#include <algorithm>
#include <map>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/model/flags.h"
#include "core/model/setup.h"
#include "core/model/structures.h"

namespace velm::maintenance {

const char* const kNoProvince = "学校(机构)行政辖区省级设定为空，请选择！";
const char* const kNoAreaChoice = "请先进行省地县删除选择！";

namespace {

WalkArgs codeArgs(std::string_view code) {
  WalkArgs a;
  a.code = text::trimmed(code);
  return a;
}

// Compares whole trimmed codes, so a register code that merely begins with the wanted one does not
// count. Once a match is met, the or keeps found true and skips the remaining reads.
bool registerHolds(const model::Installation& inst, const std::string& table,
                   const std::string& field, const std::string& code) {
  dbf::Table reg = model::openTable(inst, table);
  const int key = reg.field(field);
  bool found = false;
  reg.forEachLive([&](std::size_t r) { found = found || text::trim(reg.text(r, key)) == code; });
  return found;
}

}  // namespace

const DeletionFamily& deletionFamily(std::string_view name) {
  // The values are positional and must keep the member order of DeletionFamily. In each entry
  // unitCodeField is also one of unitFields; handedOverCode depends on that to find what
  // chooseForDeletion saved. The table is built once, so the returned references stay valid.
  static const std::vector<DeletionFamily> all = {
      {"delx",
       "zjj11",
       "xxdm",
       "xxflag1",
       "xxdm1",
       "flag1",
       "combxxdm",
       {"chkxxdm", "delxxdm", "xxdm"},
       "delxxdm",
       "delx.1",
       "delx.2",
       "del1tabn",
       "del1kall",
       "delall",
       "deltabn",
       {"zjj11", "zjj21", "zjj22", "zjj231", "zjj232", "zjj24", "zjj25", "zjj26", "zjj31", "zjj32",
        "zjj33", "zjj34", "zjj35", "zjj36", "zjj37", "zjj411", "zjj412", "zjj42", "zjj91"}},
      {"delxzp",
       "zpxj11",
       "xxdm",
       "xxflagzp1",
       "xxdmzp1",
       "flagzp1",
       "combxxdm",
       {"chkxxdm", "delxxdm", "xxdm"},
       "delxxdm",
       "delxzp.1",
       "delxzp.2",
       "del1tabnzpx",
       "del1kallzpx",
       "delallzpx",
       "deltabnzpx",
       {"zpxj11", "zpxj21", "zpxj31"}},
      {"delfzp",
       "zpfj11",
       "distcode",
       "xxflagzp1",
       "xxdmzp1",
       "flagzp1",
       "combdist",
       {"chkdist", "deldist", "distcode"},
       "deldist",
       "delfzp.1",
       "delfzp.2",
       "del1tabnzpf",
       "del1kallzpf",
       "delallzpf",
       "deltabnzpf",
       {"zpfj11", "zpfj21", "zpfj31"}},
  };
  for (const DeletionFamily& f : all)
    if (f.name == name) return f;
  throw Error("没有这个数据删除: " + std::string(name));
}

std::optional<std::string> chooseForDeletion(const model::Installation& inst,
                                             const DeletionFamily& f, std::string_view codeGbk) {
  const std::string code = text::trimmed(codeGbk);
  if (code.empty()) return std::string("请选择学校代码！");
  if (!registerHolds(inst, f.registerTable, f.keyField, code))
    return std::string(model::kSchoolNotFound);
  // The same code goes under each unit field, and the unit record and the settings are saved in
  // one group, so the next screen finds them in agreement.
  std::map<std::string, std::string> unit;
  for (const std::string& u : f.unitFields) unit[u] = code;
  model::writeFlagGroup(inst, {{f.unitRecord, unit}, {f.settings, {{f.keyField, code}}}});
  return std::nullopt;
}

std::size_t deleteSchoolRows(model::RunContext& run, const DeletionFamily& f, int scope,
                             std::string_view code) {
  // The return value is a row count with no room for a message, so a blank code is reported by
  // throwing, before any walk starts.
  if (text::trim(code).empty()) throw Error("代码为空，无法删除");
  // Every scope other than 1 takes allWalk, which removes the register entry too; a caller that
  // wants to keep the entry must pass exactly 1.
  return runWalk(run, walk(scope == 1 ? f.oneWalk : f.allWalk), codeArgs(code)).rows;
}

std::string handedOverCode(const model::Installation& inst, const DeletionFamily& f) {
  return text::trimmed(model::readFlag(inst, f.unitRecord, f.unitCodeField));
}

std::optional<std::string> deleteFromChosen(model::RunContext& run, const DeletionFamily& f,
                                            const std::vector<std::string>& chosen) {
  if (chosen.empty()) return std::string("请选择要删除的表！");
  // The code comes from the unit record, not from the caller, so chooseForDeletion has to have run
  // first. The table choice is tested before it: with nothing chosen the user gets the message
  // even if no code is stored.
  const std::string code = handedOverCode(run.installation(), f);
  if (code.empty()) throw Error("代码为空，无法删除");
  WalkArgs args = codeArgs(code);
  args.chosen = chosen;
  runWalk(run, walk(f.chosenWalk), std::move(args));
  return std::nullopt;
}

std::size_t deleteEmptyCodes(model::RunContext& run, const DeletionFamily& f) {
  // No code is passed; the walk's name alone decides which rows go.
  return runWalk(run, walk(f.emptyCodeWalk), {}).rows;
}

WalkResult clearScope(model::RunContext& run, const DeletionFamily& f, int scope,
                      std::function<bool(const fs::path&)> trash) {
  WalkArgs args;
  args.trash = std::move(trash);
  // The scope number becomes part of the walk's name: scope 2 of delx runs "delall.2".
  return runWalk(run, walk(f.clearWalk + "." + std::to_string(scope)), std::move(args));
}

std::optional<std::string> clearChosen(model::RunContext& run, const DeletionFamily& f,
                                       const std::vector<std::string>& chosen, WalkResult& result,
                                       std::function<bool(const fs::path&)> trash) {
  if (chosen.empty()) return std::string("请选择要清空的表！");
  WalkArgs args;
  args.chosen = chosen;
  args.trash = std::move(trash);
  // result is assigned only once the walk has returned; after a refusal or an exception it still
  // holds what the caller put there.
  result = runWalk(run, walk(f.chosenClearWalk), std::move(args));
  return std::nullopt;
}

// ---- Outside the user's scope ----

std::optional<std::string> provincePrefix(const model::UserScope& scope) {
  const std::string& dist1 = scope.areas[0];
  const std::size_t digits = model::CodeScheme::areaDigits(1);
  if (dist1.size() < digits) return std::nullopt;
  const std::string p = dist1.substr(0, digits);
  // The bounds are compared as text, which limits the first character to 1 through 6 but would let
  // "3x" through, since it sorts between "11" and "65"; hence the digit test on the second
  // character. "33" passes, "10" and "66" do not.
  if (p < "11" || p > "65" || !std::isdigit(static_cast<unsigned char>(p[1]))) return std::nullopt;
  return p;
}

std::optional<std::string> deleteOutsideProvince(model::RunContext& run, std::string_view walkName,
                                                 model::Edition e) {
  const std::optional<std::string> p = provincePrefix(run.scope(e));
  if (!p) return std::string(kNoProvince);
  runWalk(run, walk(walkName), codeArgs(*p));
  return std::nullopt;
}

std::string outsideQuestion(const model::Installation& inst, std::string_view screen) {
  // Only delbswzdzp asks about the training edition's scope; the other screens read the school
  // edition's.
  const model::Edition e =
      screen == "delbswzdzp" ? model::Edition::Training : model::Edition::School;
  const model::UserScope scope = model::UserScope::read(inst, e);
  const std::string& dist1 = scope.areas[0];
  if (screen == "delbswda") return text::toUtf8(dist1) + " 以外的代码和数据？";
  if (screen == "delbxwcd") return text::toUtf8(scope.school) + " 以外的代码？";
  // The remaining screens name the province, by its leading digits and its name. The stored pieces
  // are GBK and the literals UTF-8, so each piece is converted before joining.
  return "本省（" + text::toUtf8(text::cut(dist1, model::CodeScheme::areaDigits(1))) +
         text::toUtf8(text::trim(scope.areaNames[0])) + "）以外的代码？";
}

std::optional<std::string> deleteOtherSchools(model::RunContext& run) {
  const model::UserScope& scope = run.scope(model::Edition::School);
  const std::string school = text::trimmed(scope.school);
  // A blank code must not reach the walk: if currentSchoolRefusal has no text to give, the general
  // not-found message stands in.
  if (school.empty()) {
    if (auto r = model::currentSchoolRefusal(scope)) return r;
    return std::string(model::kSchoolNotFound);
  }
  // The walk keeps only the records of this code. With a code the register lacks there would be
  // nothing to keep, and the whole register would go.
  if (!registerHolds(run.installation(), "zjj11", "xxdm", school))
    return std::string(model::kSchoolNotFound);
  runWalk(run, walk("delbxwcd"), codeArgs(school));
  return std::nullopt;
}

// ---- One area of the training edition ----

// The choice is the one delsdxzpx recorded in the settings record (dellevel, deldist1 to
// deldist3), not the user's own level and areas.
std::optional<AreaChoice> areaChoice(const model::Installation& inst) {
  const model::CodeScheme& scheme = model::codeScheme(model::Edition::Training);
  const model::FlagRecord choice(inst, scheme.settings);
  const std::string level = text::trimmed(choice.text("dellevel"));
  struct Level {
    const char* level;
    const char* field;
    std::size_t digits;
    const char* word;
  };
  // dellevel picks the field to read and the number of leading digits that count: "3" reads
  // deldist2 and takes the digits of a prefecture. A level outside this list gives no choice.
  static const Level levels[] = {{"2", "deldist1", model::CodeScheme::areaDigits(1), "省"},
                                 {"3", "deldist2", model::CodeScheme::areaDigits(2), "地"},
                                 {"4", "deldist3", model::CodeScheme::areaDigits(3), "县"}};
  for (const Level& l : levels) {
    if (level != l.level) continue;
    const std::string code = choice.text(l.field);
    const std::string_view c = text::trim(code);
    // An area code of that level: its own digits not all zero, the rest zeros.
    if (c.size() != scheme.codeWidth || c.find_first_not_of("0123456789") != std::string_view::npos)
      return std::nullopt;
    if (c.find_first_not_of('0', l.digits) != std::string_view::npos) return std::nullopt;
    // With 4 digits, "330100000000" is a prefecture, while "330000000000" has "00" as its own pair
    // and is really the province above, so it is refused.
    if (c.substr(l.digits - 2, 2) == "00") return std::nullopt;
    return AreaChoice{code, l.digits, text::fromUtf8(l.word)};
  }
  return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> areasOfLevel(const model::Installation& inst,
                                                              int level, std::string_view above) {
  const model::CodeScheme& scheme = model::codeScheme(model::Edition::Training);
  // level counts from 0 here and areaDigits from 1, so a prefecture is level 1 with the digits of
  // areaDigits(2); in dellevel the same prefecture is "3".
  const std::size_t own = model::CodeScheme::areaDigits(level + 1),
                    up = model::CodeScheme::areaDigits(level);
  const std::string_view within = text::trim(above).substr(0, up);
  dbf::Table t = model::openTable(inst, "xxjdmzp");
  const int code = t.field("distcode"), name = t.field("distname");
  std::vector<std::pair<std::string, std::string>> rows;
  t.forEachLive([&](std::size_t r) {
    const std::string_view c = text::trim(t.text(r, code));
    // Short codes drop out first, which keeps the substr calls below inside the code.
    if (c.size() < scheme.codeWidth || c.find_first_not_of('0', own) != std::string_view::npos)
      return;
    // With own 4, up 2 and above "330000000000", "330100000000" stays; "330000000000" goes for its
    // "00" pair and "320100000000" for lying in another province.
    if (level > 0 && (c.substr(own - 2, 2) == "00" || c.substr(0, up) != within)) return;
    rows.emplace_back(std::string(c), std::string(t.text(r, name)));
  });
  if (level > 0) std::sort(rows.begin(), rows.end());
  return rows;
}

std::optional<std::string> deleteArea(model::RunContext& run, std::string_view familyPrefix) {
  const std::optional<AreaChoice> choice = areaChoice(run.installation());
  if (!choice) return std::string(kNoAreaChoice);
  // Only the area's significant digits are handed over: "330100000000" with 4 digits becomes
  // "3301", because units inside the area do not share the zeros that follow.
  runWalk(run, walk("delsdxzpx1." + std::string(familyPrefix)),
          codeArgs(choice->code.substr(0, choice->digits)));
  return std::nullopt;
}

}  // namespace velm::maintenance
