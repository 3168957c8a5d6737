#pragma once
// The base-table transcription and overlay run (gglzjjal): for one base table, every row of
// every school grouped by the grouping code the user chose (flag1.djgllevel: "1" row number,
// "2" school type, "3" sponsor) into local\gl<code>. Per group and row code a subtotal line,
// labelled by the group's name; a transcription follows it with that row of every school of the
// group in school-code order, an overlay keeps the subtotals alone. Every line carries the
// reporting area's code and name (the user level's area of the first stored row's school).
//
// Each run reads its source once and appends its findings to the context's message report. A
// table whose source is missing or refused keeps its result with its line while the others go
// on; a result table that another program holds is found before any work and stops the call,
// named, with nothing written. The tables of one call are written beside their files as each is
// complete and committed as one group at its end: a failed write leaves all of them as they were.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/model/run_context.h"

namespace velm::transcribe {

enum class BaseMode { Transcription, Overlay };

// One table by itself: the report is emptied and gets the table's title line. Throws
// velm::Error for a code that is not a base table of the transcription.
void gglzjjal(model::RunContext& ctx, std::string_view code, BaseMode mode);
// The batch: the report is emptied and gets the batch's title line, then every base table in
// batch order appends its lines.
void gglzjjalAll(model::RunContext& ctx, BaseMode mode);

// The transcription with missing schools filled in (gglzjjalbdm): as gglzjjal, but each school
// of zjj231, zjj31 and zjj42 has exactly one line under every catalogue row of the table, zeros
// where it has no row of that code, and one school's rows of one code are merged into one line.
// The subtotals are those of gglzjjal. An overlay is gglzjjal's.
void gglzjjalbdm(model::RunContext& ctx, std::string_view code, BaseMode mode);
void gglzjjalbdmAll(model::RunContext& ctx, BaseMode mode);

// The training edition's base-table transcription and overlay (gglzpxjal) of zpxj21 and zpxj31
// into local\glzpxj21, glzpxj31: the lines grouped by row code alone, institution and area codes
// of twelve digits, the area from xxjdmzp; it runs only over school base tables (flagzp1.level2
// "2"). The batch appends to the report, whose title the caller writes (trainingBatchTitleLine);
// at the institution level it appends a blank line and "学校级用户没有此功能！" and runs nothing.
void gglzpxjal(model::RunContext& ctx, std::string_view code, BaseMode mode);
void gglzpxjalAll(model::RunContext& ctx, BaseMode mode);
// 30 blanks and "[职业技术培训机构基表过录表生成报告]" or "[职业技术培训机构基表迭加表生成报告]"
// (GBK).
std::string trainingBatchTitleLine(BaseMode mode);

// A run of fewer tables than workers totals a source in blocks of rows side by side, of about
// 4 MB each, and forms its result in parts of at least 16,384 lines; a test sets another count
// of records per block and of lines per part (0: the defaults again).
void setBlockRecords(std::size_t records);

// The title line of a single-table run (GBK): 45 blanks, gl<code>.dbf, " ->迭加、过 录 表 生 成 报
// 告".
std::string baseTitleLine(std::string_view code);
// The title line of a batch (GBK): 45 blanks and "[基表过录表生成报告]" or "[基表迭加表生成报告]".
std::string baseBatchTitleLine(BaseMode mode);

}  // namespace velm::transcribe
