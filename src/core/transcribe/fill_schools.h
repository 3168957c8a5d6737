#pragma once
// What a transcription with missing schools filled in adds: every listed school under every
// catalogue row of the table. The schools are the distinct codes of zjj231, zjj31 and zjj42,
// read in that order, each with the name, type and sponsor of its first row; the catalogue
// rows are the row codes of the table in the catalogue's stored order.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/model/installation.h"

namespace velm::transcribe {

struct FillSchool {
  std::string xxdm, xxmc, bxlx, xxjbz;  // GBK, as stored
};

struct FillSchools {
  std::vector<std::string> failures;  // UTF-8, "<path> 不存在" and the like, one per table
  std::vector<FillSchool> headRows;   // from the head rows (trimmed bh "01"): every table but zjj21
  std::vector<FillSchool> allRows;    // from every row: zjj21
};

// Both lists from one read of the three tables.
FillSchools readFillSchools(const model::Installation& inst);

// The row codes of a row catalogue by table code, in stored order, each once.
struct FillCatalogue {
  std::string failure;  // UTF-8; empty when the catalogue was read
  std::unordered_map<std::string, std::vector<std::string>>
      codes;  // trimmed tabcode -> codes (GBK)
};

// bhzjj (tabcode, bh) or bhzydm2 (tabcode, zydmcode).
FillCatalogue readFillCatalogue(const model::Installation& inst, std::string_view catalogue);

}  // namespace velm::transcribe
