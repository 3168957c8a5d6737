#pragma once
// The catalogues the entry screens read: the row catalogue bhzjj (captions of the fixed rows),
// the row names of the specialty table bhzydm with the national specialty catalogue zzzydm
// (naming a typed row code), and the subtotal rows bhzydm2. Values are GBK.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/model/installation.h"
#include "core/model/source_tables.h"

namespace velm::entry {

namespace fs = std::filesystem;

struct CatalogueRow {
  std::string bh;
  std::string bhname;
};

// The row catalogue's rows whose tabcode is exactly the code (blank-padded to the field), in
// stored order. Throws velm::Error with the run's line when the catalogue can't be read.
std::vector<CatalogueRow> catalogueRows(model::SourceTables& sources, std::string_view code,
                                        std::string_view catalogue = "bhzjj");

// Names a typed row code of the specialty table from bhzydm and zzzydm.
class SpecialtyNaming {
 public:
  // Reads both catalogues once; one that can't be read is noted in missing() and names nothing.
  explicit SpecialtyNaming(model::SourceTables& sources);

  struct Result {
    std::string code;   // the code, blanks removed, to write back left-aligned
    std::string name1;  // the standard name (zydmname1)
    std::string name2;  // the own name (zydmname2) after naming
  };
  // `typed` the row code cell, `own` the own-name cell as they stand.
  Result name(std::string_view typed, std::string_view own) const;
  // "\Velmarcorine\local\bhzydm.dbf 不存在" (or the reason it can't be read) for each
  // catalogue that can't be read (UTF-8).
  const std::vector<std::string>& missing() const { return missing_; }

 private:
  struct Entry {
    std::string code;  // zydmcode, blanks removed
    std::string name;
  };
  std::vector<Entry> rowNames_;  // bhzydm rows of the table, stored order
  std::unordered_map<std::string, std::string> byCatalogueCode_;  // zzzydm: first 4 -> name
  std::vector<std::string> missing_;
};

}  // namespace velm::entry
