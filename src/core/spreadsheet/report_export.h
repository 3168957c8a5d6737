#pragma once
// The check messages to a workbook ("数据校验信息.xlsx") in a chosen folder, under the exports'
// overwrite rule: an existing workbook is asked about (Yes: replaced; No: asked once more for the
// file; Cancel: kept), and it goes to the trash only once the new one is complete.
#include <filesystem>

#include "core/exchange/common.h"
#include "core/model/installation.h"

namespace velm::spreadsheet {

// True when the workbook was written; false when the user kept the old one. Throws velm::Error
// when it cannot be written (the old one then stays).
bool exportCheckMessages(const model::Installation& inst, const std::filesystem::path& folder,
                         exchange::Host& host);

}  // namespace velm::spreadsheet
