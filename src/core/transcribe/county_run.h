#pragma once
// The training edition's summary transcription over the county base tables (gglzpzal): for
// zpz21 (zpz31) the rows of data\zpfj21 (zpfj31) into local\glzpz21 (glzpz31). Per row code a
// total line over every unit, captioned by the code's first row, then one line per area of the
// transcription level (flagzp1.gllevel) with that code, named from xxjdmzp; every area of that
// level inside the user's own area that the department table holds gets a line of zeros under
// each catalogue row it has no line for. Lines run by row code, then area code, the total first.
// It runs only over county base tables (flagzp1.level2 "1").
//
// Each table is read once and totalled by key; the tables of one call are committed as one
// group (a failed write leaves them all as they were) and the findings appended to the report.
#include <string>
#include <string_view>

#include "core/model/run_context.h"

namespace velm::transcribe {

// One table by itself: the report is emptied and gets its title line. Throws velm::Error for
// a code other than zpz21 and zpz31.
void gglzpzal(model::RunContext& ctx, std::string_view code);
// Both tables, appending to the report.
void gglzpzalAll(model::RunContext& ctx);

// 45 blanks, "glzpz21.dbf" and " ->过 录 表 生 成 报 告" (GBK).
std::string countyTitleLine(std::string_view code);

}  // namespace velm::transcribe
