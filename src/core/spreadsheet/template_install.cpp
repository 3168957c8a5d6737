/*
 * Writes the header templates an installation lacks or whose design has changed. A stamp of the
 * shipped data lets a start with unchanged data skip the templates that exist; otherwise the mark
 * inside each existing workbook decides. Both loops of installTemplates() go through
 * installTemplate(), and the stamp file is written after them.
 */
#include "core/spreadsheet/template_install.h"

#include "core/dbf/io.h"
#include "core/model/shipped.h"
#include "core/spreadsheet/header_template.h"
#include "core/spreadsheet/workbook_reader.h"

namespace velm::spreadsheet {

std::vector<std::string> templateTables() {
  std::vector<std::string> out;
  for (const char* reg : {"tables/bhzjj1.txt", "tables/bhzjjzp1.txt"}) {
    model::TextTable t = model::parseTextTable(model::shippedFile(reg), reg);
    const int code = t.needColumn("tabcode"), bh = t.needColumn("bh");
    // Of the register's rows, those whose bh is 01 count. The columns are found by name, so the
    // two registers may order them differently.
    for (const auto& row : t.rows)
      if (row[static_cast<std::size_t>(bh)] == "01")
        out.push_back(row[static_cast<std::size_t>(code)]);
  }
  return out;
}

fs::path templateFile(const model::Installation& inst, std::string_view table) {
  return inst.resolve("help\\bt" + std::string(table) + ".xlsx");
}

namespace {

// A fingerprint of the shipped data the designs are made from; kept in help\bttemplates.txt,
// so a start whose data did not change only looks for missing templates.
std::string inputsStamp() {
  // Names are hashed as well as contents, so renaming a file changes the stamp too. Data outside
  // this filter leaves it unchanged: a new source for the designs has to be added here, or its
  // changes go unnoticed while the templates exist.
  std::uint64_t h = 1469598103934665603ull;
  for (const auto& [name, bytes] : model::embeddedData()) {
    if (name.rfind("forms/", 0) != 0 && name.rfind("layouts/", 0) != 0 &&
        name.rfind("spreadsheet/", 0) != 0 && name != "aggregate/summaries.txt" &&
        name.rfind("model/", 0) != 0 && name.rfind("tables/bhzjj", 0) != 0)
      continue;
    for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  }
  return std::to_string(h) + "\n";
}

}  // namespace

bool installTemplate(const fs::path& p, const TemplateDesign& d, dbf::Io& io) {
  if (io.exists(p)) {
    const std::string mark = xlsxComment(p);
    // An office's own template, or ours as it is now.
    if (mark.rfind("velmarcorine-template ", 0) != 0 || mark == templateMark(d)) return false;
  }
  writeTemplate(p, d, io);
  return true;
}

std::vector<std::string> installTemplates(const model::Installation& inst,
                                          const std::vector<PlacedTemplate>& more) {
  std::vector<std::string> written;
  dbf::Io& io = inst.io();
  const fs::path stampFile = inst.resolve("help\\bttemplates.txt");
  const std::string stamp = inputsStamp();
  const bool same = io.exists(stampFile) && io.readAll(stampFile) == stamp;
  std::error_code ec;
  fs::create_directories(stampFile.parent_path(), ec);
  for (const std::string& table : templateTables()) {
    const fs::path p = templateFile(inst, table);
    // With an unchanged stamp an existing template is not even opened; a deleted one still falls
    // through and is written again.
    if (same && io.exists(p)) continue;
    if (installTemplate(p, designTemplate(table), io))
      written.push_back("help/bt" + table + ".xlsx");
  }
  for (const PlacedTemplate& t : more) {
    if (same && io.exists(t.file)) continue;
    fs::create_directories(t.file.parent_path(), ec);
    if (installTemplate(t.file, designTemplate(t.design), io))
      written.push_back(t.file.lexically_relative(inst.root()).generic_string());
  }
  // The stamp comes last on purpose: if a template above throws, the old stamp stays, and the next
  // start checks the marks again.
  if (!same) {
    auto out = io.create(stampFile);
    out->write(stamp);
    out->flush();
  }
  return written;
}

}  // namespace velm::spreadsheet
