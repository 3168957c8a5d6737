/*
 * Names the export workbook and fills it: the report's lines are read in order, converted one by
 * one to UTF-8 and handed to the spreadsheet writer with the installation's io.
 */
#include "core/checks/export.h"

#include "core/base/text.h"
#include "core/model/report.h"
#include "core/spreadsheet/xlsx_writer.h"

namespace velm::checks {

std::filesystem::path reportWorkbook(const std::filesystem::path& folder) {
  return folder / std::filesystem::u8path("数据校验信息.xlsx");
}

void exportReport(const model::Installation& inst, const std::filesystem::path& target) {
  std::vector<std::string> lines;
  for (const std::string& l : model::readReport(inst)) lines.push_back(text::toUtf8(l));
  spreadsheet::writeLines(target, "xx", lines, spreadsheet::XlsxWriter::kMaxRow + 1, inst.io());
}

}  // namespace velm::checks
