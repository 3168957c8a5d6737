#pragma once
// The year-on-year threshold report (format two of the comparison with last year): the message
// report emptied and written anew with the counts of both years, the new, closed and changed
// schools, the carried figures that disagree with last year's, and the schools whose growth
// reaches a threshold of flag2 (a section per threshold that is not 0).
#include <string_view>

#include "core/model/run_context.h"

namespace velm::history {

// chkzzhis with the school descriptor. A table that stops the merge leaves the title and its
// one line.
void writeThresholdReport(model::RunContext& ctx, std::string_view descriptor = "school");

}  // namespace velm::history
