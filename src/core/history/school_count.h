#pragma once
// The school count (datacl): the schools with rows in zjj231 or a head row in zjj25, zjj31,
// zjj36 or zjj42, in total (all but type 79) and by school type, into the message report.
#include "core/model/run_context.h"

namespace velm::history {

void countSchools(model::RunContext& ctx);

}  // namespace velm::history
