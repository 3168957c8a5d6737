#pragma once
// The completeness check (chkzjint): which schools of the data lack a head row in each base
// table, with the census by school type of the data and of each table. Writes the message
// report; the first table that can't be read stops it with its one line.
#include "core/model/run_context.h"

namespace velm::history {

void checkCompleteness(model::RunContext& ctx);

}  // namespace velm::history
