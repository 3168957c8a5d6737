#pragma once
// The training edition's summary transcription over the school base tables (gglzpz21, gglzpz31)
// and the county base tables built from them (县级基表生成: gglzpz11, and gglzpz21/31 with glyf
// false). Tables 21 and 31 are members of the summary transcription (transcribe.h), classified
// by the summaries' own definitions (row codes "01" to "26", "01" to "04") in one grouped pass
// over zpxj21 (zpxj31), each row into its area and the total.
//
//   glyf true:  local\glzpz21 (glzpz31): per row number the total of the user's area, then each
//               area of the transcription level (flagzp1.gllevel) in code order, every line
//               stamped with the user's area from xxjdmzp (from the last stored row's code);
//   glyf false: data\zpfj21 (zpfj31): each county (six digits) in code order with its rows, under
//               the county's own code, name and attribute code;
//   gglzpz11:   data\zpfj11: one register record per county of zpxj21, copied from xxjdmzp.
//
// Both run only over school base tables (flagzp1.level2 "2").
#include <string>
#include <string_view>

#include "core/model/run_context.h"

namespace velm::transcribe {

// One table: code "zpz21" or "zpz31". With provFlag the report is emptied and titled first.
// A file that can't be used or a result that can't be written gives its report line and
// changes nothing. Throws velm::Error for another code.
void gglzpz(model::RunContext& ctx, std::string_view code, bool provFlag, bool glyf);
// gglzpz21 and gglzpz31 as a transcription within a batch, in one pass, appending to the report.
void gglzpzAll(model::RunContext& ctx);
void gglzpz11(model::RunContext& ctx, bool provFlag);

// The county generation batch: zpfj11, zpfj21 and zpfj31 at once, appending to the report.
// Every source and the catalogue are read and the three targets locked before anything is
// built; one that can't be is refused with velm::Error naming its file and nothing changes.
// The three tables are committed as one group.
void generateCountyTables(model::RunContext& ctx);

// 24 blanks and "[职业技术培训机构县级基表生成报告]"; 30 blanks and
// "[职业技术培训机构综表过录表生成报告]" (GBK).
std::string countyGenerationTitleLine();
std::string trainingSummaryTitleLine();

}  // namespace velm::transcribe
