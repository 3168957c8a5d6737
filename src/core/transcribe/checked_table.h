#pragma once
// A table a base-table run reads, opened shared once it is known to exist, to read and to have
// the fields the run needs; otherwise the reason it can't be used, worded for the report.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "model/installation.h"

namespace velm::transcribe {

// `why` (UTF-8) is "<path> 不存在", "<path> 缺少字段 <field>" or the engine's message.
std::optional<dbf::Table> openChecked(const model::Installation& inst, const std::filesystem::path& p,
                                      const std::vector<std::string>& fields, std::string& why);

}  // namespace velm::transcribe
