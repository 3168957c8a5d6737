#pragma once
// The checks of the department (area) code tables: xxjdm of the school edition and xxjdmzp
// of the training edition, one line in the message report per finding. One table of rules
// serves the four programs; a column says which of them applies each rule.
#include <cstddef>

#include "model/run_context.h"

namespace velm::codes {

// chkFlag true: empty the message report and write the check's title first; false: append.
// flag true: every department of the user's area; false: only the department in chkdist of
// the hand-over record (xxdm1, xxdmzp1), with every record that repeats its code.
// Each writes into the run's message report and returns the number of lines it appended after
// the title; the owner of the run saves the report.

// School edition, run from the menu: every department of the area.
std::size_t chkxxjdm(model::RunContext& run, bool chkFlag);
// School edition, run from the department editor with (true, false). It differs from
// chkxxjdm in the phone line's wording and in taking an e-mail of 1 to 3 bytes as a finding.
std::size_t bchkxxjdm(model::RunContext& run, bool chkFlag, bool flag);
// Training edition: twelve-digit codes ending "000", the attribute code, no e-mail rule.
std::size_t chkxxjdmzp(model::RunContext& run, bool chkFlag);
std::size_t bchkxxjdmzp(model::RunContext& run, bool chkFlag, bool flag);

}  // namespace velm::codes
