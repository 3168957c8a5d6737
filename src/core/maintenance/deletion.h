#pragma once
// Deleting and clearing as the screens run them: the checks in their order and texts, then
// one walk (maintenance/walk_run.h). Codes GBK, messages UTF-8.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/maintenance/walk_run.h"
#include "core/model/installation.h"
#include "core/model/run_context.h"

namespace velm::maintenance {

// One edition's (or variant's) deletion and clearing screens.
struct DeletionFamily {
  std::string name;           // delx, delxzp, delfzp
  std::string registerTable;  // zjj11, zpxj11, zpfj11
  std::string keyField;       // xxdm, distcode
  std::string selection, unitRecord, settings, remembered;
  std::vector<std::string>
      unitFields;             // chkxxdm, delxxdm, xxdm (deldist: the chosen-tables screen's code)
  std::string unitCodeField;  // delxxdm, deldist
  std::string oneWalk, allWalk, chosenWalk, emptyCodeWalk;  // delx.1, delx.2, del1tabn, del1kall
  std::string clearWalk;            // delall, delallzpx, delallzpf: ".1", ".2", ".4"
  std::string chosenClearWalk;      // deltabn, ...
  std::vector<std::string> tables;  // the chosen-tables screens' list
};
// delx (school edition), delxzp (training school base), delfzp (training county base).
const DeletionFamily& deletionFamily(std::string_view name);

// "确定" of the one-school screen with `code` shown: "请选择学校代码！" for an empty code,
// "您所设定的学校代码不存在，请在学校代码编辑中输入！" when the register lacks it; else the code
// goes into the unit record and the settings (all scopes), and nothing is refused.
std::optional<std::string> chooseForDeletion(const model::Installation& inst,
                                             const DeletionFamily& f, std::string_view code);
// Scope 1 (keeps the register entry) or 2 (the register too): every row of the code.
std::size_t deleteSchoolRows(model::RunContext& run, const DeletionFamily& f, int scope,
                             std::string_view code);
// The chosen-tables screen: the code the one-school screen handed over, out of the chosen
// tables; "请选择要删除的表！" when none is chosen.
std::optional<std::string> deleteFromChosen(model::RunContext& run, const DeletionFamily& f,
                                            const std::vector<std::string>& chosen);
// The school code the chosen-tables screen works on (trimmed).
std::string handedOverCode(const model::Installation& inst, const DeletionFamily& f);

// Every row with an all-blank code, register included.
std::size_t deleteEmptyCodes(model::RunContext& run, const DeletionFamily& f);

// Clearing: scope 1, 2 or 4 of the family's clearing screen. Returns the walk's result (the
// files that could not go to the trash among it).
WalkResult clearScope(model::RunContext& run, const DeletionFamily& f, int scope,
                      std::function<bool(const fs::path&)> trash = {});
// The chosen-tables clearing; "请选择要清空的表！" when none is chosen.
std::optional<std::string> clearChosen(model::RunContext& run, const DeletionFamily& f,
                                       const std::vector<std::string>& chosen, WalkResult& result,
                                       std::function<bool(const fs::path&)> trash = {});

// ---- Outside the user's scope ----

// The province prefix of the settings, or nothing when it is not a province ("11" to "65").
std::optional<std::string> provincePrefix(const model::UserScope& scope);
extern const char* const kNoProvince;  // 学校(机构)行政辖区省级设定为空，请选择！

// delbswda: every row outside the province, register and base tables. delbswzd, delbswzdzp:
// the department codes outside it. Refused without a province.
std::optional<std::string> deleteOutsideProvince(model::RunContext& run, std::string_view walkName,
                                                 model::Edition e);
// The second line of the question of delbswda, delbxwcd, delbswzd, delbswzdzp.
std::string outsideQuestion(const model::Installation& inst, std::string_view screen);
// delbxwcd: every register record but the current school's. Refused when the current school is
// blank (model::currentSchoolRefusal) or not in the register.
std::optional<std::string> deleteOtherSchools(model::RunContext& run);

// ---- One area of the training edition (delsdxzpx, delsdxzpx1) ----

// The recorded deletion level's code, digits and word; nothing when the choice is not usable.
struct AreaChoice {
  std::string code;  // as stored
  std::size_t digits = 0;
  std::string word;  // 省, 地, 县
};
std::optional<AreaChoice> areaChoice(const model::Installation& inst);
extern const char* const kNoAreaChoice;  // 请先进行省地县删除选择！
// The areas the choice screen offers at one level (0 province, 1 prefecture, 2 county), code and
// name as stored in xxjdmzp: a code of the level is its own digits then zeros only (the own two
// digits not "00" below the province). Provinces come in the table's order; a lower level's
// areas lie within `above` (the area chosen a level up) and come by code.
std::vector<std::pair<std::string, std::string>> areasOfLevel(const model::Installation& inst,
                                                              int level, std::string_view above);
// The deletion of the area's rows from every table of the family ("zpxj" or "zpfj").
std::optional<std::string> deleteArea(model::RunContext& run, std::string_view familyPrefix);

}  // namespace velm::maintenance
