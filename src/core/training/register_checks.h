#pragma once
// The checks of the training edition's registers: the school register zpxj11 (with and
// without the institution-code rules), the county unit register zpfj11 and the summary cover
// zpz11. Length rules only, one line per finding, "===>代码重复" for adjacent records of one
// code. The switches are those of every check program:
//   chkFlag  true: empty the report and write the check's title behind 45 blanks first;
//   flag     true: every record of the table, whatever the user's area; false: only the code
//            in xxdmzp1 (chkxxdm for zpxj11, chkdist for the others).
// Each returns the number of lines written after the title.
#include <cstddef>

#include "model/run_context.h"

namespace velm::training {

std::size_t chkzpxj11(model::RunContext& run, bool chkFlag, bool flag);
std::size_t chkzpxj11_nj(model::RunContext& run, bool chkFlag, bool flag);
std::size_t chkzpfj11(model::RunContext& run, bool chkFlag, bool flag);
std::size_t chkzpz11(model::RunContext& run, bool chkFlag, bool flag);

}  // namespace velm::training
