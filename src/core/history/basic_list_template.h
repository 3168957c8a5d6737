#pragma once
// The template of the basic-situation list's workbook, help\Excel表头\jbqk.xlsx: designed by the
// header-template writer from the list's form (data/forms/jbqk.txt): the title, the group
// captions merged over their columns and the headings, the list's rows from row 7.
#include <filesystem>

#include "core/model/installation.h"
#include "core/spreadsheet/template_install.h"

namespace velm::history {

// The template's place in an installation.
std::filesystem::path basicListTemplate(const model::Installation& inst);
// The row (from 1) of the list's first row in the template.
int basicListStartRow();
// The template as the start installs it with the tables' header templates.
spreadsheet::PlacedTemplate basicListPlacedTemplate(const model::Installation& inst);
// Writes the template when it is missing, or when it carries our mark of an earlier design; an
// office's own template (without our mark) stays. Returns whether it was written.
bool installBasicListTemplate(const model::Installation& inst);

}  // namespace velm::history
