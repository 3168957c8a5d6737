#pragma once
// The department code tables (xxjdm of the school edition, xxjdmzp of the training edition)
// and the sponsor codes (xxjbz) without their screens: the choosers' code tests and
// hand-overs, the save steps' rules, what a saved record receives, and the training
// edition's attribute digits.
//
// Boxes and cells are GBK bytes as typed; messages are UTF-8.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/codes/code_editing.h"
#include "core/dbf/edit_buffer.h"
#include "core/dbf/table.h"
#include "core/model/installation.h"

namespace velm::codes {

// ---- Department codes of the school edition (local\xxjdm, ten digits) ----

// The chooser's test of a typed code (trimmed): empty, shorter than ten, last four digits not
// "0000", outside the user's area (levels "5"/"4" by dist3, "3" by dist2, "2" by dist1).
std::optional<std::string> checkDepartmentTypedCode(std::string_view codeGbk,
                                                    const model::AreaFilter& area);
// The chooser's test of a code chosen from the pick list: empty, shorter than ten.
std::optional<std::string> checkDepartmentChosenCode(std::string_view codeGbk);
// The hand-over into xxflag1: distcode and the stored distname (blank for a new code); from
// the list also the stored xz, combdist, and chkdist, deldist, distcode of xxdm1.
void handOverDepartment(const model::Installation& inst, std::string_view codeGbk, bool fromList);

// The editor's values (CodeValues): the code box under distcode, the grid row's cells under
// their fields. The save step: code, name, then (unless a deletion name) post code, address (ten
// bytes), phone, e-mail (eight bytes), head, filler. The first failure's message, or nothing.
std::optional<std::string> checkDepartmentSave(const CodeValues& values);
// What the record receives on commit: every field from its cell, the code and the name
// trimmed. No derived fields.
void commitDepartmentRecord(dbf::EditBuffer& buffer, std::size_t row, const CodeValues& values);

// ---- Sponsor codes (local\xxjbz, three digits) ----

// Typed code (trimmed): empty, shorter than three. Any three digits pass, whatever class.
std::optional<std::string> checkSponsorTypedCode(std::string_view codeGbk);
// Chosen code: empty, shorter than three.
std::optional<std::string> checkSponsorChosenCode(std::string_view codeGbk);
// The hand-over into xxflag1: xxjbz and the stored xxjbzname (blank for a new code). The
// department fields (combdist of xxflag1, the unit under work xxdm1) are left alone.
void handOverSponsor(const model::Installation& inst, std::string_view codeGbk);

// The save step over the values xxjbz (the code box) and xxjbzname: code empty, shorter than
// three, name empty.
std::optional<std::string> checkSponsorSave(const CodeValues& values);
// The record receives the trimmed code and the name.
void commitSponsorRecord(dbf::EditBuffer& buffer, std::size_t row, const CodeValues& values);

// ---- Department codes of the training edition (local\xxjdmzp, twelve digits) ----

// Typed code (trimmed): empty, shorter than twelve, last three not "000", outside the user's
// area (levels "6"/"4" by dist3, "3" by dist2, "2" by dist1; no test at "1").
std::optional<std::string> checkTrainingDepartmentTypedCode(std::string_view codeGbk,
                                                            const model::AreaFilter& area);
// Chosen code: empty, shorter than twelve.
std::optional<std::string> checkTrainingDepartmentChosenCode(std::string_view codeGbk);
// The hand-over into xxflagzp1: distcode, the stored distname and sxcode (blank for a new
// code); from the list also combdist, and chkdist, deldist, distcode of xxdmzp1.
void handOverTrainingDepartment(const model::Installation& inst, std::string_view codeGbk,
                                bool fromList);

// The ten attribute digits: captions "属性代码第一位" ... "属性代码第十位" and the entries
// of their lists (UTF-8). Digits are numbered 1 to 10.
std::string attributeCaption(int digit);
const std::vector<std::string>& attributeEntries(int digit);

// The editor's values (CodeValues): the code box under distcode, the grid row's cells under
// their fields, the attribute digits under sx1 .. sx10.
// The save step: code, name, then (unless a deletion name) digits 1 to 3 (empty, or neither
// "1" nor "0"), digits 4 to 10 (a blank cell becomes "0" in `values` at once, kept even when a
// later rule fails: the screen shows it), post code, address (ten bytes), phone, e-mail
// (eight bytes), head, filler. Every saving button runs these rules; the print button
// (`forPrint`) asks of post code, address and e-mail only that they are not empty
// ("邮政编码为空，请输入邮政编码！", "详细地址为空，请输入详细地址！",
// "电子信箱为空，请输入电子信箱！").
std::optional<std::string> checkTrainingDepartmentSave(CodeValues& values, bool forPrint = false);
// The attribute code: the first character of each trimmed digit cell, digit 1 first; a blank
// cell, or one that begins with a double-byte character, gives a blank position.
std::string attributeCode(const CodeValues& values);
// What the record receives on commit: every field from its cell, the code and the name
// trimmed, and sxcode.
void commitTrainingDepartmentRecord(dbf::EditBuffer& buffer, std::size_t row,
                                    const CodeValues& values);

}  // namespace velm::codes
