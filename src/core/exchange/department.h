#pragma once
// The department-code receive: the exchange file merged by code into the local department
// code table, which gets only updates of its first record of a code and additions.
#include <string_view>

#include "core/exchange/common.h"
#include "core/exchange/descriptors.h"
#include "core/model/run_context.h"

namespace velm::exchange {

// Throws velm::Error before anything changes when the local table is missing or in use.
void receiveDepartments(model::RunContext& ctx, const DepartmentSet& set,
                        std::string_view folderTextUtf8);

}  // namespace velm::exchange
