#pragma once
// The catalogues the entry screens read: the row catalogue bhzjj (captions of the fixed rows),
// the row names of the specialty table bhzydm with the national specialty catalogue zzzydm
// (naming a typed row code), and the subtotal rows bhzydm2. Values are GBK.
#include <functional>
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

  // A code the user may write into the row-code cell, as the table needs it: a category's
  // female row (c1), or one of its specialties, c2 + the four-character catalogue code + the
  // suffix ("00" for the standard specialty, "01" upward for one of the school's own and for
  // every catalogue code ending in "99").
  struct Pick {
    std::string code;      // GBK
    std::string category;  // the student category (the name of the row c0)
    std::string name;      // the catalogue's name of the specialty, or the female row's name
  };
  // Every such code, category by category in bhzydm's order; `taken` tells the codes the school
  // already has, so each specialty is offered with the first suffix still free.
  std::vector<Pick> picks(const std::function<bool(std::string_view code)>& taken) const;
  // Whether a row code is a specialty row's (c2 followed by characters).
  static bool isSpecialtyRow(std::string_view code);

 private:
  struct Entry {
    std::string code;  // zydmcode, blanks removed
    std::string name;
  };
  std::vector<Entry> rowNames_;   // bhzydm rows of the table, stored order
  std::vector<Entry> catalogue_;  // zzzydm: catalogue code (first 4) and name, stored order
  std::unordered_map<std::string, std::string> byCatalogueCode_;  // zzzydm: first 4 -> name
  std::vector<std::string> missing_;
};

}  // namespace velm::entry
