#pragma once
// The check of the school register zjj11: the national coding rules and the form's filling
// rules, one line in the message report per finding. One table of rules serves the full
// check and the check that leaves the institution code aside.
#include <cstddef>
#include <string_view>

#include "model/run_context.h"

namespace velm::codes {

// The switches of every check program:
//   chkFlag  true: empty the message report and write the check's own title first;
//            false: append to the report a batch driver has started.
//   flag     true: every register record of the user's area; false: only the school in
//            xxdm1.chkxxdm, with every record that repeats its code. At school level the
//            check always takes one school.
// Each writes into the run's message report and returns the number of lines it appended after
// the title (findings, or the one line that says why nothing could be checked). The owner of
// the run saves the report once the batch is done.
std::size_t chkzjj11(model::RunContext& run, bool chkFlag, bool flag);
// The same without the three rules on the institution code jgdm.
std::size_t chkzjj11_nj(model::RunContext& run, bool chkFlag, bool flag);
// The register editor's check of one school; the editor passes (true, false). It is the full
// check with the same switches.
std::size_t bchkzjj11(model::RunContext& run, bool chkFlag, bool flag);

// The shape test of the filler's e-mail address (value without leading and trailing
// blanks): an at sign that is not the last byte, and after it, from the second byte on, a
// full stop followed by at least two bytes.
bool emailShapeOk(std::string_view email);

}  // namespace velm::codes
