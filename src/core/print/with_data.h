#pragma once
// "只打印有数据的综表": the summary forms of "全部综表打印" whose table holds data, that is a
// record with a non-zero value. Nothing is emptied: a table without data is only left out.
#include <string>
#include <vector>

#include "core/model/run_context.h"
#include "core/print/batches.h"

namespace velm::print {

struct FormsWithData {
  std::vector<BatchForm> forms;  // in the batch's order
  std::vector<std::string>
      missed;  // "<path> 不存在" or the engine's reason, a table a line (UTF-8)
};

// Whether a table holds a non-zero value in any of its value columns x1..xK.
bool holdsData(const dbf::Table& t);

FormsWithData summaryFormsWithData(model::RunContext& run);

}  // namespace velm::print
