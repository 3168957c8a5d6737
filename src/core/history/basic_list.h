#pragma once
// The basic-situation list (genjbqk): one row per school of the data with its register
// particulars and key figures, and the group rows of the grouping chosen in flag1.level3
// ("1" by sponsor class, "2" by school type), sorted into local\jbqk. Writes its title and any
// failure into the message report; the list is replaced only by a complete run.
#include "core/model/run_context.h"

namespace velm::history {

void buildBasicList(model::RunContext& ctx);

}  // namespace velm::history
