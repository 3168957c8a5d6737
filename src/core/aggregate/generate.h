#pragma once
// The summary generators (gen + table code): rebuild summary tables in data\ from the base
// tables, label their rows from the row catalogue, stamp the reporting unit of the user's level
// and write their warning lines into the message report.
//
// Any set of generators runs as one plan: each base table is loaded once and every row is fed
// to every definition that reads it; the tables and the report end as the generators run one
// after another in the given order would leave them. The rebuilt tables are saved as one group.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/aggregate/definition.h"
#include "core/model/run_context.h"

namespace velm::aggregate {

// How a generation spreads over the cores: the rows of a table are cut into blocks, classified
// side by side and added up in block order, so the tables and the report are those of one
// worker (bench/README.md).
struct Workers {
  int count = 0;  // 0: VELM_WORKERS when set (as workerCount reads it), else one per core
  std::size_t fewestRows = 4096;  // a table of fewer rows is one block
  std::size_t blockRows = 4096;   // the rows of a block, at least
};

// Runs the generators of `defs` in that order, appending to the context's message report
// (which it saves). Progress: one step per source table.
void generate(model::RunContext& ctx, const std::vector<const Definition*>& defs,
              const Workers& workers = {});

// The eighty-six generators of the generation list, each as within the all-tables batch
// (the batch has already started the report with its title).
void generateAll(model::RunContext& ctx, const Workers& workers = {});

// One generator, gen + code. With provFlag the report is emptied first and its title line
// written (45 blanks, or 30 for the cover sheet, the code and "->数 据 汇 总 报 告").
// Throws velm::Error for a code outside the generation list.
void generateOne(model::RunContext& ctx, std::string_view code, bool provFlag);

// The generators of another shipped list (definitionList), in its order, as within its batch.
void generateList(model::RunContext& ctx, std::string_view list);
// One generator of that list, by its table's code, as generateOne.
void generateOne(model::RunContext& ctx, std::string_view list, std::string_view code,
                 bool provFlag);

// The title line of a single-table run (GBK).
std::string titleLine(const Definition& d);

}  // namespace velm::aggregate
