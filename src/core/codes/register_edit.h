#pragma once
// The school register zjj11 and its editor, without the screens: the chooser's code tests and
// hand-over, the save step's rules, what a saved record receives, the copy of a school's
// header fields into every base table, the deletion of a school from the register and every
// base table, and the sponsor list the editor offers.
//
// Boxes are GBK bytes as typed; messages are UTF-8.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/codes/code_editing.h"
#include "core/dbf/edit_buffer.h"
#include "core/dbf/table.h"
#include "core/model/installation.h"
#include "core/model/run_context.h"

namespace velm::codes {

// The register editor's values (CodeValues): every box under its field; for school type,
// sponsor and location a list ("将…修改为：") under "bxlxnameList", "xxjbznameList",
// "xxszdList" and a read-only box showing the stored value under "bxlxnameBox",
// "xxjbznameBox", "xxszdBox". The list wins when it is not blank.

// The school type, sponsor and location as the save step resolves them.
struct RegisterChoices {
  std::string bxlxname;     // type text, trimmed (list, else box)
  std::string bxlx;         // its first two characters
  std::string xxjbzname;    // sponsor text, trimmed: code and name
  std::string xxjbz;        // its first three characters
  std::string sponsorName;  // its characters 4 to 29: the name without the code
  std::string xxszd;        // first five characters of the trimmed location text
};
RegisterChoices resolveRegisterChoices(const CodeValues& values);

// The six school types offered by the type list (UTF-8), "70调整后中等职业学校" ... "79其他机构".
const std::vector<std::string>& schoolTypeEntries();
// The location list (UTF-8): "1城市", "2县镇", "3农村".
const std::vector<std::string>& locationEntries();

// The chooser's test of a typed code (trimmed): empty, shorter than ten, a serial of "0000",
// outside the user's area. The first failure's message, or nothing.
std::optional<std::string> checkRegisterTypedCode(std::string_view codeGbk,
                                                  const model::AreaFilter& area);
// The chooser's test of a code chosen from the pick list: empty, shorter than ten.
std::optional<std::string> checkRegisterChosenCode(std::string_view codeGbk);

// The chooser's hand-over of a code that passed its test: the register's values for it go
// into xxflag1 (xxdm, combxxdm, xxmc, bxlxname, xxjbz, xxjbzname, xz; with fromList also
// xxszd; blank when the register lacks the code), the register gets its leaving clean-up,
// savecod1 becomes false, and the code goes into chkxxdm, delxxdm and xxdm of xxdm1 and xxdm
// of flag1. The screen closes its own view of the register first.
void handOverSchool(const model::Installation& inst, std::string_view codeGbk, bool fromList);

// The save step's rules in their order, with the deletion-name shortcut after rule 3. The
// first failure's message, or nothing.
std::optional<std::string> checkRegisterSave(const CodeValues& values);

// What the record receives on commit (the name not a deletion name): every field from its
// box, then the trimmed code, the trimmed name, and bxlx, bxlxname, xxjbz, xxjbzname, xxszd
// of the resolved choices. The caller then marks the deletion-named rows in view and commits
// the buffer.
void commitRegisterRecord(dbf::EditBuffer& buffer, std::size_t row, const CodeValues& values);

// The header fields the base-table rows of a school carry (GBK). xxjbzname is the sponsor's
// name without its code.
struct SchoolHeader {
  std::string xxdm, xxmc, xxqhm, bxlx, xxjbz, xxjbzname, xxszd, xz;
};
// The header of a saved record's boxes: trimmed code, name and address code, the nature box,
// and the resolved type code, sponsor code, sponsor name and location.
SchoolHeader headerFromValues(const CodeValues& values);

// ---- The cascades of a register over the tables that carry its codes ----

// A register and its family of tables: the rows of the catalogue (a table register or a row
// catalogue in local\) whose tabcode begins with `prefix` and whose bh is "01" name them, by
// their file names in data\.
struct RegisterFamily {
  const char* registerTable;  // zjj11, zpxj11, zpfj11
  const char* keyField;       // xxdm, distcode
  const char* catalogue;      // bhzjj1, bhzjjzp1, bhzjjzp
  const char* prefix;         // zjj, zpxj, zpfj
  bool replaceSkipsRegister;  // the replacement leaves the register to the editor's commit
};
// The school register zjj11 and the base tables of local\bhzjj1.
const RegisterFamily& schoolFamily();

// The family's tables in catalogue order, trimmed and lower case, each once; the register
// only with includeRegister (where the catalogue lists it).
std::vector<std::string> listedTables(const model::Installation& inst, const RegisterFamily& family,
                                      bool includeRegister);
// Field values (GBK) a replacement writes into every row of a code, in this order.
using FieldValues = std::vector<std::pair<std::string, std::string>>;
// Every row whose key equals the code (trimmed), in every listed table (not the register when
// the family skips it), gets the values: the walk "<register>.replace" of
// data/maintenance/walks.txt. All or nothing: every table is first locked and checked
// (velm::Error names a missing or held one, "\Velmarcorine\data\zpxj31.dbf 不存在", and
// nothing has changed); then the changed tables are saved as one group. Returns the number
// of rows of the code found.
std::size_t replaceCodeFields(model::RunContext& run, const RegisterFamily& family,
                              std::string_view codeGbk, const FieldValues& values);
// Every row of the code out of every listed table and out of the register (all its records),
// each changed table packed: the walk "<register>.delete", all or nothing as above, the
// register renamed last. Returns the number of rows removed, register records included.
std::size_t deleteCode(model::RunContext& run, const RegisterFamily& family,
                       std::string_view codeGbk);

// The school register's cascades: the tables of bhzjj1 beginning with "zjj".
std::vector<std::string> listedTables(const model::Installation& inst, bool includeRegister);

// The replacement of "保存置换": every row whose xxdm equals the code in every listed base
// table (not zjj11) gets the header's eight fields (replaceCodeFields). Returns the number of
// rows of the school found in the base tables.
std::size_t replaceSchoolHeader(model::RunContext& run, const SchoolHeader& header);

// The deletion of a school: every row with that code out of every listed base table and of
// the register (all its records), each table packed (deleteCode). The editor calls it instead
// of committing its deletion-named record, after closing its own view of the register.
// Returns the number of rows removed, register records included.
std::size_t deleteSchool(model::RunContext& run, std::string_view codeGbk);

// The sponsor list local\xxjbzcode: every live record of local\xxjbz in stored order, with
// xxjbzname the trimmed code and the trimmed name run together, cut at the declared width.
// Replaces the previous list atomically. Returns the number of records.
std::size_t rebuildSponsorList(const model::Installation& inst);
// The entries the register editor's sponsor list offers: xxjbzname of every live record of
// local\xxjbzcode in stored order (GBK, trimmed); the list is built first when it is missing.
// A list that cannot be read is an error (velm::Error), never an empty list.
std::vector<std::string> sponsorChoices(const model::Installation& inst);

}  // namespace velm::codes
