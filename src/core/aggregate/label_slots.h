#pragma once
// The label slots of the summary tables: from the row catalogue of the definition's edition
// (bhzjj, bhzjjzp), the rows whose code (blanks trimmed) is the definition's labels code and
// whose bh is not blank; slot n (the value of bh) takes the row's caption and row code, a later
// row replacing an earlier one. The same rows are kept in catalogue order as well.
#include <array>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/aggregate/definition.h"
#include "core/model/source_tables.h"

namespace velm::aggregate {

// Slot 1..kMaxSlots: caption (bhname, GBK) and row code (bh); slot 0 is unused.
using LabelSlots = std::array<std::pair<std::string, std::string>, kMaxSlots + 1>;

struct LabelCatalogue {
  std::string failure;  // UTF-8: "<path> 不存在", "<path> 缺少字段 <f>" or the engine's message
  std::unordered_map<std::string, LabelSlots> slots;  // by table code
  // (bh, caption) of every such row in catalogue order, by table code
  std::unordered_map<std::string, std::vector<std::pair<std::string, std::string>>> rows;
};

// Reads the catalogue (from the run's source tables) for the definitions given (each up to its own
// slot count).
LabelCatalogue loadLabelSlots(model::SourceTables& sources,
                              const std::vector<const Definition*>& defs);

}  // namespace velm::aggregate
