#pragma once
// The two registers of the training edition and their editors, without the screens: the
// institution register zpxj11 of the school-base variant and the county unit register zpfj11
// of the county-base variant. The choosers' code tests and hand-overs, the save steps' rules,
// what a saved record receives, and the replacement and deletion of a code in every table of
// the variant, through the register cascades of the code tables.
//
// Boxes and cells are GBK bytes as typed; messages are UTF-8.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/codes/code_editing.h"
#include "core/codes/register_edit.h"
#include "core/dbf/edit_buffer.h"
#include "core/model/area_filter.h"
#include "core/model/installation.h"
#include "core/model/run_context.h"

namespace velm::training {

using codes::CodeValues;

// ---- Institution register zpxj11 (school-base variant) ----

// zpxj11 and the tables of local\bhzjjzp1 beginning with "zpxj"; the replacement leaves the
// register to the editor's commit.
const codes::RegisterFamily& institutionFamily();

// The area a typed institution code is tested against: the user's area of flagzp1 when the
// base tables are the institutions' (level2 "2") or the user is an institution (level1 "6"),
// else none.
model::AreaFilter institutionTypedArea(const model::Installation& inst);
// The chooser's test of a typed code (trimmed): empty, shorter than twelve, ending in "000"
// (an area's code, never an institution's), outside the area.
std::optional<std::string> checkInstitutionTypedCode(std::string_view codeGbk,
                                                     const model::AreaFilter& area);
// The chooser's test of a code chosen from the pick list: empty, shorter than twelve.
std::optional<std::string> checkInstitutionChosenCode(std::string_view codeGbk);
// The hand-over of a code that passed its test (either path): the register gets its closing
// pack; xxflagzp1 gets xxdm, combxxdm and the stored xxmc and xz (blank for a new code) and
// savecod1 false; xxdmzp1 gets chkxxdm, delxxdm and xxdm; flagzp1 gets xxdm. The screen
// closes its own view of the register first.
void handOverInstitution(const model::Installation& inst, std::string_view codeGbk, bool fromList);
// The nine rules of the save step in their order (code, name, then unless a deletion name:
// post code, address, phone, e-mail, head, filler). The first failure's message, or nothing.
std::optional<std::string> checkInstitutionSave(const CodeValues& values);
// What the record receives on commit: every field from its box, the code and the name
// trimmed.
void commitInstitutionRecord(dbf::EditBuffer& buffer, std::size_t row, const CodeValues& values);
// "保存置换" answered Yes: the trimmed name and nature into xxmc and xz of every row of the
// institution in the variant's base tables. Returns the rows found.
std::size_t replaceInstitution(model::RunContext& run, const CodeValues& values);
// "保存置换" on a deletion name, confirmed: the institution out of every table of the variant,
// the register last. Returns the rows removed.
std::size_t deleteInstitution(model::RunContext& run, std::string_view codeGbk);

// ---- County unit register zpfj11 (county-base variant) ----

// zpfj11 and the tables of local\bhzjjzp beginning with "zpfj"; the replacement includes the
// register where the catalogue lists it.
const codes::RegisterFamily& countyUnitFamily();

// The area a typed unit code is tested against: the user's area of flagzp1 when the base
// tables are the counties' (level2 "1"), else none. At country level there is none either.
model::AreaFilter countyUnitTypedArea(const model::Installation& inst);
// Typed code (trimmed): empty, shorter than twelve, last three not "000", outside the area.
std::optional<std::string> checkCountyUnitTypedCode(std::string_view codeGbk,
                                                    const model::AreaFilter& area);
// Chosen code: empty, shorter than twelve.
std::optional<std::string> checkCountyUnitChosenCode(std::string_view codeGbk);
// The hand-over into xxflagzp1: distcode and the stored distname and sxcode (blank for a new
// code), savecod1 false; from the list also combdist, and chkdist, deldist, distcode of
// xxdmzp1. The register is not packed.
void handOverCountyUnit(const model::Installation& inst, std::string_view codeGbk, bool fromList);
// The seventeen steps of the save step: code, name, then unless a deletion name: attribute
// digits 1 to 3 (empty, or neither "1" nor "0"), digits 4 to 10 (a blank one becomes "0" in
// `values` at once, kept when a later rule fails: the screen shows it), post code, address
// (ten bytes), phone, e-mail (eight bytes), head, filler. The first failure's message, or
// nothing.
std::optional<std::string> checkCountyUnitSave(CodeValues& values);
// What the record receives on commit: every field from its cell, the code and the name
// trimmed, and sxcode from the first characters of the ten digits.
void commitCountyUnitRecord(dbf::EditBuffer& buffer, std::size_t row, const CodeValues& values);
// "保存置换" answered Yes: the code, the trimmed name, the attribute code and the trimmed
// nature into distcode, distname, sxcode and xz of every row of the unit in every county table
// of the catalogue. Returns the rows found.
std::size_t replaceCountyUnit(model::RunContext& run, const CodeValues& values);
// "保存置换" on a deletion name, confirmed: the unit out of every county table, the register
// last. Returns the rows removed.
std::size_t deleteCountyUnit(model::RunContext& run, std::string_view codeGbk);

}  // namespace velm::training
