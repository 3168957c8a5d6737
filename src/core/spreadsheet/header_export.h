#pragma once
// The header workbook exports (data/spreadsheet/header.txt): each table of a family filled into
// its header template by its header layout and saved in the chosen folder as d<code>.xlsx
// (dgl<code>.xlsx for transcription tables). One engine over the screens' descriptors.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/exchange/common.h"
#include "core/model/installation.h"

namespace velm::spreadsheet {

namespace fs = std::filesystem;

struct HeaderExport {
  std::string name;  // exceljbt
  std::string settings, registerTable, prefix;
  std::vector<std::string> first, last, exclude, keep;
  bool transcription = false;
  enum class Filter { None, School, County } filter = Filter::None;
  std::string runs;                  // the one level that runs; empty: 1 to 4
  std::vector<std::string> refused;  // levels refused with their own message
  std::string test, question, line;  // UTF-8
  // One table chosen from the screen's list (base, basegl, summary, summarygl) instead of a
  // family, with the list's prompt; its one workbook is tested and replaced.
  std::string single, prompt;
  // Page 1 of each workbook printed by the forms of this print batch; pdf names the file the
  // pages go to without a printer.
  std::string printBatch, pdf;
  bool withData = false;  // summary tables that hold no data are left out (the cover stays)
};

const std::vector<HeaderExport>& headerExports();
const HeaderExport& headerExport(std::string_view name);

// The level gate at OK: the refusal to show, or nothing when the run may go on.
std::optional<std::string> headerGate(const model::Installation& inst, const HeaderExport& e);

// The tables written, in order (the codes of the templates: "zjj21", not "glzjj21").
std::vector<std::string> headerTables(const model::Installation& inst, const HeaderExport& e);

struct HeaderResult {
  bool cancelled = false;
  std::vector<std::string> written;   // file names
  std::vector<std::string> skipped;   // tables not written: source missing, too many rows, failure
  std::vector<std::string> reasons;   // why, one a skipped table (the engine's words; may be empty)
  std::vector<std::string> deletion;  // codes whose earlier workbooks the user allowed to replace
  // The closing notice: "完成！", or the tables not written with their reasons.
  std::string closing() const;
};

// The notice of a template that is not there: its full path and the folder to copy it into,
// both as the user finds them on this machine.
std::string missingTemplateNotice(const model::Installation& inst, const fs::path& templ);

// Called after each workbook is in place, with the table's code ("zjj21", not "glzjj21").
using Written = std::function<void(const std::string& code)>;

// The run after the folder checks and the gate: the question when the test file exists (OK: the
// deletion set goes to the trash, each workbook once its new one is complete, the rest at the
// end but those of tables that failed; Cancel: nothing), then every table. A missing template is
// told through host.notice and its table skipped. `maxRows` lowers a sheet's size for tests.
HeaderResult runHeaderExport(const model::Installation& inst, const HeaderExport& e,
                             const fs::path& folder, exchange::Host& host,
                             std::uint32_t maxRows = 0, const Written& written = {});

// A single-table export of the chosen code: the question when its workbook exists (OK: that one
// file to the trash), then the table.
HeaderResult runHeaderTable(const model::Installation& inst, const HeaderExport& e,
                            const std::string& code, const fs::path& folder, exchange::Host& host,
                            std::uint32_t maxRows = 0, const Written& written = {});

}  // namespace velm::spreadsheet
