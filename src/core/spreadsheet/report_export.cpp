/*
 * Writes the check report under its fresh name beside the target, then has WorkbookOutput flush it
 * and move it into place. A No needs a second yes before anything is written.
 */
#include "core/spreadsheet/report_export.h"

#include "core/base/error.h"
#include "core/checks/export.h"
#include "core/spreadsheet/workbook_output.h"

namespace velm::spreadsheet {

bool exportCheckMessages(const model::Installation& inst, const std::filesystem::path& folder,
                         exchange::Host& host) {
  const std::filesystem::path target = checks::reportWorkbook(folder);
  if (inst.io().exists(target)) {
    switch (host.askYesNoCancel("数据校验信息的EXCEL文件已存在！是否覆盖？")) {
      case exchange::Host::Answer::Cancel:
        return false;
      case exchange::Host::Answer::No:
        if (!host.askYesNo("文件已存在，是否替换？")) return false;
        break;
      case exchange::Host::Answer::Yes:
        break;
    }
  }
  WorkbookOutput output(inst, folder, host);
  try {
    checks::exportReport(inst, WorkbookOutput::fresh(target));
    output.replace(target);
  } catch (...) {
    output.drop(target);
    throw;
  }
  // One target was queued, so a non-empty result of finish() means this workbook, and reason()
  // holds the cause noted for it.
  if (!output.finish().empty())
    throw Error::atPath(target, " 写入失败：" + output.reason(target), Error::Kind::Io);
  return true;
}

}  // namespace velm::spreadsheet
