#pragma once
// Whether a table a report reads can be used: present, readable and holding the fields the
// report reads. Otherwise the one line that stops the report: the run's line of a missing table
// ("<path> 不存在  无法检测"), the table engine's reason, or "<path> 结构不符  无法检测".
#include <string>
#include <vector>

#include "core/model/run_context.h"

namespace velm::history {

// `name` as SourceTables names it ("上年数据\zjj231"); `shownPath` the path as the line shows it
// (UTF-8). Returns the stop line (GBK), empty when the table can be used.
std::string tableProblem(model::RunContext& ctx, const std::string& name,
                         const std::string& shownPath, const std::vector<std::string>& fields);

}  // namespace velm::history
