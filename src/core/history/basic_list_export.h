#pragma once
// The basic-situation list as a workbook: \Velmarcorine\xls\中职学校基本情况一览表.xlsx filled
// from its template (history/basic_list_template.h) with the rows of jbqk in stored order, from
// row 7, all 46 exported fields. Text fields are text cells, so codes and phone numbers keep
// their form; figures are numbers. The old workbook is replaced only once the new one is
// complete, and goes to the trash.
#include <filesystem>

#include "core/exchange/common.h"
#include "core/model/installation.h"

namespace velm::history {

// Returns the workbook written. Throws velm::Error "<template> 不存在。" without the template, or
// naming the file when it can't be written; the old workbook then stays.
std::filesystem::path exportBasicList(const model::Installation& inst, exchange::Host& host);

}  // namespace velm::history
