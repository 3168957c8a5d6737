#pragma once
// Receiving without tests: every incoming file of the register and the base tables appended to
// its local table by field name, or only the rows of the user's area with a sponsor code above
// "810"; the message report holds only the tables not received.
#include <string_view>

#include "core/exchange/common.h"
#include "core/exchange/descriptors.h"
#include "core/model/run_context.h"

namespace velm::exchange {

// Throws velm::Error before anything changes when a local table is missing or in use, or
// the school level has no current school.
void receiveUnconditional(model::RunContext& ctx, const AppendSet& set,
                          std::string_view folderTextUtf8);

}  // namespace velm::exchange
