#pragma once
// Printing the transcription and overlay tables: the records a print number chooses (a line's
// records, "99" all of them), less the records whose values are all zero unless the zero
// choice keeps them. The transcription tables themselves never change: the choice only
// filters what goes into the print work table.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/dbf/table.h"
#include "core/model/edition.h"
#include "core/model/run_context.h"
#include "core/print/fill_result.h"

namespace velm::print {

// The print number as stored: blanks removed, one digit taken as "0d".
std::string printNumber(std::string_view stored);

// The summary and the base transcription prints each keep their own number and zero choice in
// the unit under work of the edition, so choosing for one never changes what the other prints.
enum class TranscriptionKind { Summary, Base };
struct TranscriptionChoice {
  std::string number;      // GBK, as printNumber() makes it
  bool keepZeros = false;  // all-zero records print too
};
TranscriptionChoice readTranscriptionChoice(const model::Installation& inst, model::Edition edition,
                                            TranscriptionKind kind);
void writeTranscriptionChoice(const model::Installation& inst, model::Edition edition,
                              TranscriptionKind kind, const TranscriptionChoice& choice);

// How a number chooses the records of one table.
struct NumberRule {
  enum class Kind { None, All, Line, Prefix } kind = Kind::None;
  std::string number;  // Line: the whole `bh`; Prefix: the leading characters of `zydm`
};

// A form of `lines` catalogue lines: "01" to the line count chooses that line, "99" all.
NumberRule lineRule(std::string_view number, std::size_t lines);
// The transcription of zjj21, by its specialty codes: "01" to "62" chooses the codes beginning
// with it, "99" all.
NumberRule specialtyRule(std::string_view number);
bool chooses(const NumberRule& rule, const dbf::Table& t, std::size_t row);

// The value columns x1..xK of a table, the ones the zero choice judges.
std::vector<int> valueFields(const dbf::Structure& s);
bool allZero(const dbf::Table& t, std::size_t row, const std::vector<int>& fields);

// The number of lines of a form in the edition's row catalogue (rows of the exact table code
// with a row code); the catalogue's reason in `result` when it cannot be read.
std::size_t catalogueLines(model::RunContext& run, std::string_view code, model::Edition edition,
                           FillResult& result);

// Fills a work table from a transcription table by a rule: the chosen records, in stored order,
// less the all-zero ones when `dropZeros`. `skip` when the rule chooses nothing or the table
// cannot be read; then the work table is left as it was.
FillResult chosenRows(model::RunContext& run, std::string_view glTable, std::string_view workTable,
                      const NumberRule& rule, bool dropZeros);

// A summary transcription table by the number glbh1 (glprglqb; training glprglqbzp, whose
// lines are counted under the county form's code, "zpfj21").
FillResult glprglqb(model::RunContext& run, std::string_view glTable, std::string_view workTable,
                    std::string_view code, model::Edition edition = model::Edition::School);
// A base transcription table by the number glbh (glprjgqb, glprjgqbzp); zjj21's specialty rule
// is chosen by the code, never by the path.
FillResult glprjgqb(model::RunContext& run, std::string_view glTable, std::string_view workTable,
                    std::string_view code, model::Edition edition = model::Edition::School);
// A whole transcription or overlay table, less its all-zero records by the zero choice (the
// overlay batch; summary code zjz91 is never filtered).
FillResult wholeTranscription(model::RunContext& run, std::string_view glTable,
                              std::string_view workTable, std::string_view code,
                              model::Edition edition = model::Edition::School);

}  // namespace velm::print
