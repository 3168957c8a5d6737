#pragma once
// The plain workbook exports (data/spreadsheet/plain.txt): every table of a family written to
// <code>.xlsx (gl<code>.xlsx for transcription tables) in a chosen folder, field names in row 1
// and one row a record, base tables restricted to the user's area. One engine over the screens'
// descriptors.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dbf/table.h"
#include "core/exchange/common.h"
#include "core/model/installation.h"

namespace velm::spreadsheet {

namespace fs = std::filesystem;

struct PlainExport {
  std::string name;           // excelallj
  std::string registerTable;  // bhzjj1
  std::string prefix;         // zjj
  std::vector<std::string> exclude;
  std::string stop;            // the walk ends at this code's record
  bool transcription = false;  // gl + code in local\ .
  std::string key;             // the area's key field; empty: every record
  std::string settings, selection;
  std::string question;  // UTF-8
  std::string line;      // the fixed operation line; empty: built from the level
};

const std::vector<PlainExport>& plainExports();
const PlainExport& plainExport(std::string_view name);

// Opening a screen: a base-table screen writes the level and area (sendbs, sendname) into the
// selection record and returns its operation line; the others return their fixed line.
std::string openPlainExport(const model::Installation& inst, const PlainExport& e);

// The tables written, in register order: the source table names ("zjj21", "glzjj22").
std::vector<std::string> plainTables(const model::Installation& inst, const PlainExport& e);

struct PlainResult {
  bool cancelled = false;
  std::vector<std::string> written;  // file names
  std::vector<std::string> skipped;  // tables missing or unreadable
  std::vector<std::string> reasons;  // why, one a skipped table (the engine's words)
  // The closing notice: "完成！", or the tables not written with their reasons.
  std::string closing() const;
};

// The run after the folder checks: the overwrite question when the first workbook exists
// (Yes: the family's workbooks to the trash first; No: each existing one confirmed; Cancel:
// nothing), then every workbook. `rowsPerSheet` lowers a sheet's size for tests.
PlainResult runPlainExport(const model::Installation& inst, const PlainExport& e,
                           const fs::path& folder, exchange::Host& host,
                           std::uint32_t rowsPerSheet = 0);

// Writes one table's records to a plain workbook; `keep` chooses the records (all when empty).
void writePlainWorkbook(const dbf::Table& t, const fs::path& target,
                        const std::function<bool(std::size_t)>& keep,
                        std::uint32_t rowsPerSheet = 0, dbf::Io& io = dbf::systemIo());

}  // namespace velm::spreadsheet
