#pragma once
// What every code-table editor shares: the deletion name, the leaving clean-up, the first
// three rules of the save step, the phone test, the area test of a typed code and the commit of
// deletion-named rows. The rule of a typed code's form is in codes/code_rules.h.
//
// Inputs are GBK bytes as the tables hold them; messages are UTF-8, ready to show in the
// "信息窗口" box. A check returns the message of the first rule that fails, or nothing.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dbf/edit_buffer.h"
#include "core/dbf/table.h"
#include "core/model/area_filter.h"
#include "core/model/installation.h"

namespace velm::codes {

// A record's values by field name, GBK bytes as typed: the code box under the table's key
// field, each grid cell and box under its field, a list beside a read-only box under the
// field + "List" and the field + "Box". Every editor's rules and commit take it.
using CodeValues = std::map<std::string, std::string>;
// The value under a name; empty when there is none.
const std::string& valueOf(const CodeValues& values, std::string_view name);
// Writes every value whose name is a field of the buffer's table into the row, by name;
// values of lists and boxes are left aside. The member's commit then writes what it derives.
void putFields(dbf::EditBuffer& buffer, std::size_t row, const CodeValues& values);

// True when the name, with leading and trailing blanks removed and in lower case, begins with
// "dele". Further characters may follow ("Delete", "dele123"); "del" is no deletion name.
bool isDeletionName(std::string_view nameGbk);

// One member table of the code editors: its key and name fields and the key's width.
struct CodeTableInfo {
  const char* table;      // "zjj11", "xxjdm", "xxjbz", "xxjdmzp", "zpxj11", "zpfj11"
  const char* keyField;   // "xxdm", "distcode", "xxjbz"
  const char* nameField;  // "xxmc", "distname", "xxjbzname"
  std::size_t keyWidth;   // 10, 10, 3, 12, 12, 12
};
// The member of that table name (letter case ignored), or nullptr.
const CodeTableInfo* codeTableInfo(std::string_view table);

// The leaving clean-up after the screen has closed its own view of the table: opens the
// declared table exclusively, marks deleted every record whose name is a deletion name (and,
// with dropEmptyKeys, every record whose key is blank), packs and saves it. Saves only when
// something is to be removed. Returns the number of records removed (records marked deleted
// before included). Throws velm::Error when the table is missing or another holder has it;
// the table is then unchanged.
std::size_t leavingCleanUp(const model::Installation& inst, const CodeTableInfo& member,
                           bool dropEmptyKeys = false);
std::size_t leavingCleanUp(const model::Installation& inst, std::string_view table,
                           bool dropEmptyKeys = false);

// The commit's marking: every row of `rows` (the rows in the screen's view) whose name is a
// deletion name is marked deleted through the buffer. Returns how many were marked.
std::size_t markDeletionNames(dbf::EditBuffer& buffer, const std::vector<std::size_t>& rows,
                              int nameField);

// The member's texts for the first three rules of the save step.
struct FrameMessages {
  std::string_view codeEmpty;       // the code box is blank
  std::string_view codeIncomplete;  // the trimmed code is shorter than the key
  std::string_view nameEmpty;       // the trimmed name is empty
};
// Rules 1 to 3 of the save step: code blank, trimmed code shorter than keyWidth bytes, name
// blank (after trimming). The first failure's message, or nothing.
std::optional<std::string> checkFrameRules(std::string_view codeGbk, std::size_t keyWidth,
                                           std::string_view nameGbk, const FrameMessages& m);

// The phone (and fax) test of the editors: true when positions 1 to 5 are all blank or
// positions 7 to 20 are all blank. Positions past the end of the text count as blank;
// position 6 (the separator) is not looked at.
bool phoneIncomplete(std::string_view phoneGbk);

// The area test of a code typed into a chooser, against the user's area (AreaFilter::
// fromSettings of the edition). `subject` is the code's word in the messages ("学校代码" or
// "单位代码"). At the county and school levels the first 6 bytes must lie in the county, at
// the prefecture level the first 4, at the province level the first 2; a blank area refuses
// every code. The country level and a level the edition does not have make no test.
// Messages: subject + "前6位与您选择的县级码不一致,请重新输入！", "前4位…地级码…", "前2位…省级码…".
std::optional<std::string> checkCodeArea(std::string_view codeGbk, const model::AreaFilter& area,
                                         std::string_view subject);

}  // namespace velm::codes
