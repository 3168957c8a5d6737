#pragma once
// The fillers of the form prints: each empties a print work table and refills it for one
// print, written as a new file renamed over the old (a work table is rebuilt before every
// print, so it is never read stale). Sources are copied by field name; what could not be read
// is named in the result, and the work table is left empty for it.
#include <string_view>

#include "core/model/edition.h"
#include "core/model/run_context.h"
#include "core/print/fill_result.h"

namespace velm::print {

// A blank form: one row per row of the edition's row catalogue under the exact table code,
// its code `bh` and caption `bhname`.
FillResult genpremp(model::RunContext& run, std::string_view workTable, std::string_view tableCode,
                    model::Edition edition = model::Edition::School);
// The blank specialty form: the specialty rows of bhzydm1 for the code, then 14 blank rows.
FillResult genprepz(model::RunContext& run, std::string_view workTable, std::string_view tableCode);
// The continuation sheet of the blank specialty form: 21 blank rows.
FillResult genprep1(model::RunContext& run, std::string_view workTable);
// One unit's rows of a source table: those whose `xxdm` (over its whole width) equals the unit
// under work's (xxdm1 / xxdmzp1), in stored order.
FillResult genprdax(model::RunContext& run, std::string_view source, std::string_view workTable,
                    model::Edition edition = model::Edition::School);
// One county unit's rows: those whose `distcode` equals the unit under work's (xxdmzp1).
FillResult genprdafzp(model::RunContext& run, std::string_view source, std::string_view workTable);
// The rows of a source table whose unit field equals a unit code over its whole width.
FillResult unitRows(model::RunContext& run, std::string_view source, std::string_view workTable,
                    std::string_view unitField, std::string_view unitCode);
// Every row of a source table; with the cover, also the cover sheet (zjz11 into pzjz11).
FillResult genprdaz(model::RunContext& run, std::string_view source, std::string_view workTable,
                    bool cover = false);

}  // namespace velm::print
