/*
 * Places the list's workbook template within an installation and writes it from the "jbqk" design,
 * which also supplies the start row.
 */
#include "core/history/basic_list_template.h"

#include <system_error>

#include "core/spreadsheet/header_template.h"
#include "core/spreadsheet/template_install.h"

namespace velm::history {

std::filesystem::path basicListTemplate(const model::Installation& inst) {
  return inst.resolve("help\\Excel表头\\jbqk.xlsx");
}

spreadsheet::PlacedTemplate basicListPlacedTemplate(const model::Installation& inst) {
  return {basicListTemplate(inst), "jbqk"};
}

int basicListStartRow() { return spreadsheet::designTemplate("jbqk").startRow; }

bool installBasicListTemplate(const model::Installation& inst) {
  const std::filesystem::path p = basicListTemplate(inst);
  std::error_code ec;
  // Passing ec keeps a folder that can't be created from throwing here; the install below is
  // attempted either way.
  std::filesystem::create_directories(p.parent_path(), ec);
  return spreadsheet::installTemplate(p, spreadsheet::designTemplate("jbqk"), inst.io());
}

}  // namespace velm::history
