#pragma once
// Receiving school by school: the register of the level below merged into the local register
// (new schools appended, schools sent again under their name overwritten, clashing codes
// refused), then each base table merged by the schools' head rows, with marks, counts, legend
// and per-school lines in the message report. Each changed table is written once.
#include <string_view>

#include "core/exchange/common.h"
#include "core/exchange/descriptors.h"
#include "core/model/run_context.h"

namespace velm::exchange {

// The register and every base table of the variant. Before anything changes, every local
// table the run touches must exist and be free, else velm::Error and nothing changes; so
// must the current school at school level.
void receiveAll(model::RunContext& ctx, const ReceiveVariant& v, std::string_view folderTextUtf8);

// One table: the register (its own receive) or one base table.
void receiveOne(model::RunContext& ctx, const ReceiveVariant& v, std::string_view table,
                std::string_view folderTextUtf8);

// The checks before a receive refuse a local table whose file is absent, through the run's
// source tables, in these words: "<path> 不存在  无法接收".
extern const model::FailureWords kLocalMissing;
// Throws velm::Error with that line when the local table (as "data\zjj11") is absent.
void requireLocal(model::RunContext& ctx, std::string_view table);

}  // namespace velm::exchange

namespace velm::exchange {

// The level line of a receiving screen (UTF-8): what a whole receive takes in ("县级接收：接收
// 1101050000朝阳区的全部基表"), or with `single` the shorter line of a one-table receive; empty
// when the level has none (the screen keeps its first text).
std::string receiveLine(const model::Installation& inst, const ReceiveVariant& v, bool single);

}  // namespace velm::exchange
