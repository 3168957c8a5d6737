#pragma once
// The school chooser's rules: which school the list starts on, and what choosing a school
// writes (the current selection, the unit under work, the current school).
#include <optional>
#include <string>
#include <string_view>

#include "core/entry/entry_tables.h"
#include "core/model/edition.h"
#include "core/model/form.h"
#include "core/model/installation.h"

namespace velm::entry {

// The preset of the school list by the user level: the last chosen school when it lies in the
// user's area (the same first 6, 4 or 2 digits as the list's first school at levels 5 and 4,
// 3, 2; always at level 1, even when the list does not hold it), else the list's first
// school. An empty list presets nothing.
// The levels are the code scheme's (its school level counts as a county).
std::string presetSchool(
    std::string_view level, std::string_view lastChosen, std::string_view firstOfList,
    bool listEmpty, const model::CodeScheme& scheme = model::codeScheme(model::Edition::School));

// Sponsor's name without its code: bytes 4 to 29 of the register's xxjbzname, cut at a
// character boundary.
std::string sponsorName(std::string_view xxjbzname);

// Looks the code up in the register (first record in stored order); found, writes xxflag1,
// then xxdm1, then flag1, and removes the stray rows of the base table (one atomic save, only
// when there are any). Returns false, writing nothing, when the register does not hold the
// code (an empty code included).
bool chooseSchool(EntryTables& tables, std::string_view code, std::string_view baseTable,
                  std::string_view keyField);
// The same for any form: its register, its header fields into the edition's selection record
// with the last chosen code, its unit record's fields, and the settings' current school only
// when the form says so.
bool chooseUnit(EntryTables& tables, std::string_view code, const model::FormDescription& form);

}  // namespace velm::entry
