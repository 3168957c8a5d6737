#pragma once
// The import of base tables from plain workbooks (data/spreadsheet/import.txt): each table's
// workbook <code>.xlsx (else .xls, letter case ignored) in one folder, its rows of the user's
// area appended to data\<code>. Every target table must exist and be lockable, else nothing
// loads. Each workbook is checked whole before anything is appended: its first row names every
// field once, every cell converts to its field; a workbook that fails keeps its table unchanged
// with a report line, and the others load. Rows of a school the table already holds are skipped.
// A workbook is read within what its table can still hold: one that would make the table (or
// its memo file) larger than the dBASE limit is refused with its line, early where its parts
// say so, else at the row that reaches the limit.
// The workbooks are read side by side; the report is as when they are read one after another.
// The loaded tables commit as one group.
#include <string>
#include <string_view>
#include <vector>

#include "core/model/run_context.h"

namespace velm::spreadsheet {

namespace fs = std::filesystem;

struct BaseImport {
  std::string name;  // recxlsqb
  std::string settings, key;
  std::vector<std::string> tables;
  std::string allScreen, chosenScreen;  // xls_dbf, xls1tabn
};

const std::vector<BaseImport>& baseImports();
const BaseImport& baseImport(std::string_view name);

struct ImportResult {
  bool refused = false;              // a target table missing or locked: nothing loaded
  std::vector<std::string> loaded;   // tables that received their rows
  std::vector<std::string> failed;   // tables refused (workbook missing, damaged, foreign)
  std::vector<std::string> missing;  // of those, the tables without a workbook
  std::size_t duplicates = 0;        // (table, school) pairs skipped
  std::vector<std::string> lines;    // the report lines (UTF-8; "" a blank line), in order
};

struct ImportOptions {
  bool toReport = true;       // the lines also go into the run's message report
  bool allOrNothing = false;  // one table refused loads none (the chosen tables' screen)
  // The size past which no table file is saved (the dBASE limit); tests lower it.
  std::uint64_t tableLimit = std::uint64_t{1} << 31;
  // The workers the tables are read on (0: VELM_WORKERS, else one per core).
  int workers = 0;
};

// Loads `tables` (the import's own when empty) from `folder`, writing the report lines into the
// run's report (which the caller has emptied). Throws velm::Error when the commit fails; nothing
// is then loaded.
ImportResult importBaseTables(model::RunContext& run, const BaseImport& imp, const fs::path& folder,
                              const std::vector<std::string>& tables = {},
                              ImportOptions options = {});

// The operation line of an import screen, by the level of the import's settings record; the
// chosen tables' screen (`chosen`) names its selection.
std::string importLine(const model::Installation& inst, const BaseImport& imp, bool chosen);

}  // namespace velm::spreadsheet
