#pragma once
// The installer's part for the header templates: every table of the shipped registers gets
// help\bt<tabcode>.xlsx when it is missing; a template that carries our mark is written anew
// when its design changed; a template without our mark is an office's own and stays.
#include <string>
#include <vector>

#include "core/dbf/io.h"
#include "core/model/installation.h"

namespace velm::spreadsheet {

namespace fs = std::filesystem;

// The tables that have a header template: the shipped registers' tables, in register order.
std::vector<std::string> templateTables();
// The template file of a table in an installation.
fs::path templateFile(const model::Installation& inst, std::string_view table);
struct TemplateDesign;
// Writes one template when it is missing or carries our mark of another design; returns
// whether it was written.
bool installTemplate(const fs::path& p, const TemplateDesign& d, dbf::Io& io);
// A template kept elsewhere than help\bt<tabcode>.xlsx (the basic list's), by its design's name.
struct PlacedTemplate {
  fs::path file;
  std::string design;
};
// Writes the missing and the outdated templates, the tables' and `more`, under one stamp of the
// data they are designed from; returns their file names from the root ("help/btzjj21.xlsx").
std::vector<std::string> installTemplates(const model::Installation& inst,
                                          const std::vector<PlacedTemplate>& more = {});

}  // namespace velm::spreadsheet
