#pragma once
// The summary transcription (综表过录): rebuilds the transcription tables local\gl<code>. Per line
// of its form a table holds the total record over every row the member's filter passes (the
// summary generator's line, caption, row code and header included), then one record per area
// of the transcription level (flag1.gllevel: provinces, prefectures or counties) in ascending
// code order, named from the department code table.
//
// Any set of members runs as one plan: each base table (and the school list) is read once and
// every row goes to each member reading it, into its area and the total. A member's table is
// built, written beside its file and freed once its last source is read; the run commits its
// tables as one group at its end (a failed write leaves them all as they were) and saves the
// report once. Tables and report end as the members run one after another would leave them.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/run_context.h"
#include "core/transcribe/members.h"

namespace velm::transcribe {

// Runs the members in that order, appending to the context's message report. The members of one
// call are of one kind; tables are handed to the context's write set and committed with it.
void transcribe(model::RunContext& ctx, const std::vector<const Member*>& members);
// Shown each source table the pass reads once its rows are classified: its name, the table and
// the areas its live rows lie in (the pass's groups, twelve digits in the training edition),
// ascending, each once; so a caller building another table from the same rows need not read them
// again. It runs on a helper thread while the members the table completes are finished, and may
// add to the report and the write set, which the pass leaves alone until it has returned. Rows
// another program changes meanwhile fail the table's members, as during the classification.
using SourceRead = std::function<void(const std::string& name, const dbf::Table& table,
                                      const std::vector<std::string>& areas)>;
// The same, all or nothing: when a member fails, nothing of the context's write set is committed
// (the set is dropped). Returns the first failure's words (UTF-8), empty when all were written.
std::string transcribeAllOrNothing(model::RunContext& ctx,
                                   const std::vector<const Member*>& members,
                                   const SourceRead& read = {});

// The 85 members, each as within the all-tables batch.
void transcribeAll(model::RunContext& ctx);

// One member. With provFlag the report is emptied first and the member's title line written.
// Throws velm::Error for a code without a member.
void transcribeOne(model::RunContext& ctx, std::string_view code, bool provFlag);

}  // namespace velm::transcribe
