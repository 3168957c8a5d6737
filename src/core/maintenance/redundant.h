#pragma once
// Redundant codes: register codes for which no base table holds a head row. The detection
// writes its census and findings into the message report and the deletable codes into
// local\zzddm; the deletion removes one register record per listed code.
#include <cstddef>

#include "core/model/run_context.h"

namespace velm::maintenance {

// chkzzddm: empties zzddm first, so a stopped detection leaves nothing to delete; a missing
// register or table stops with its line. The report is started and saved. A redundant code
// that still has rows in some table (only no head row) is reported but not listed in zzddm.
void detectRedundantCodes(model::RunContext& run);
// For each code of zzddm, the first register record holding it, in stored order, removed.
// Returns the records removed.
std::size_t deleteRedundantCodes(model::RunContext& run);

}  // namespace velm::maintenance
