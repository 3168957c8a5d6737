#pragma once
// The check-message export: the message report as a plain workbook "数据校验信息.xlsx".
#include <filesystem>

#include "core/model/installation.h"

namespace velm::checks {

// The workbook in a chosen folder.
std::filesystem::path reportWorkbook(const std::filesystem::path& folder);

// Writes the report as it stands: row 1 the field name "xx", then one row per line, title
// first, as text with its leading blanks. Written beside the target and renamed over it;
// throws velm::Error on failure, leaving an existing file as it was.
void exportReport(const model::Installation& inst, const std::filesystem::path& target);

}  // namespace velm::checks
