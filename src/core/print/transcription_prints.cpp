/*
 * Copies chosen records of a transcription table into a print work table and reports the outcome
 * as a FillResult. For printing by number, byNumber reads the stored choice, turns its number into
 * a NumberRule, checked against the catalogue's line count or a fixed range, and hands the rule to
 * chosenRows; wholeTranscription goes there directly with a rule that takes all records. Missing
 * or unreadable tables are noted in result.missed with skip set, while an unknown work table
 * throws. layoutDocument appends the title suffix set here to the title of a grid form.
 */
#include "core/print/transcription_prints.h"

#include <cctype>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/ops.h"
#include "core/model/flags.h"
#include "core/model/source_tables.h"
#include "core/model/structures.h"
#include "core/print/work_tables.h"

namespace velm::print {
namespace {

bool twoDigits(std::string_view n) {
  return n.size() == 2 && std::isdigit(static_cast<unsigned char>(n[0])) &&
         std::isdigit(static_cast<unsigned char>(n[1]));
}

std::string twoDigitsOf(std::size_t n) {
  return n < 10 ? "0" + std::to_string(n) : std::to_string(n);
}

struct ChoiceFields {
  const char* number;
  const char* zero;
};

// Summary and base forms keep separate choices side by side in the same unit record.
ChoiceFields choiceFields(TranscriptionKind kind) {
  return kind == TranscriptionKind::Summary ? ChoiceFields{"glbh1", "glzero1"}
                                            : ChoiceFields{"glbh", "glzero"};
}

// zjz91's lines print whatever they hold.
bool leavesOutZeros(const TranscriptionChoice& choice, std::string_view code) {
  return code != "zjz91" && !choice.keepZeros;
}

FillResult byNumber(model::RunContext& run, std::string_view glTable, std::string_view workTable,
                    std::string_view code, TranscriptionKind kind, bool specialty,
                    model::Edition edition) {
  const model::Installation& inst = run.installation();
  const TranscriptionChoice choice = readTranscriptionChoice(inst, edition, kind);
  const std::string& number = choice.number;
  FillResult result;
  NumberRule rule;
  // A specialty number is checked against a fixed range, so the catalogue is read only on the
  // other branch.
  if (specialty) {
    rule = specialtyRule(number);
  } else {
    const std::size_t lines = catalogueLines(run, code, edition, result);
    if (!result.ok()) {
      // The reason is already in result.missed; without this stop the count of 0 would pass for a
      // number that has no line.
      result.skip = true;
      return result;
    }
    rule = lineRule(number, lines);
  }
  if (rule.kind == NumberRule::Kind::None) {
    result.skip = true;  // a number this form has no line of prints nothing
    return result;
  }
  FillResult chosen = chosenRows(run, glTable, workTable, rule, leavesOutZeros(choice, code));
  chosen.titleSuffix = "过录表";
  return chosen;
}

}  // namespace

TranscriptionChoice readTranscriptionChoice(const model::Installation& inst, model::Edition edition,
                                            TranscriptionKind kind) {
  const ChoiceFields f = choiceFields(kind);
  const model::FlagRecord unit(inst, model::codeScheme(edition).unitRecord);
  // "2" keeps the all-zero records; anything else, blank included, leaves them out.
  return {printNumber(unit.text(f.number)), text::trim(unit.text(f.zero)) == "2"};
}

void writeTranscriptionChoice(const model::Installation& inst, model::Edition edition,
                              TranscriptionKind kind, const TranscriptionChoice& choice) {
  const ChoiceFields f = choiceFields(kind);
  // The number is normalised before it is stored, and the zeros flag is written as the value
  // readTranscriptionChoice tests for.
  model::writeFlags(
      inst, model::codeScheme(edition).unitRecord,
      {{f.number, printNumber(choice.number)}, {f.zero, choice.keepZeros ? "2" : "1"}});
}

// Drops every space and pads a lone digit: " 5" and "5 " give 05, "1 2" gives 12, and blank gives
// an empty string. Text that is not a number passes through here and gets Kind::None from lineRule
// and specialtyRule.
std::string printNumber(std::string_view stored) {
  std::string n;
  for (char c : stored)
    if (c != ' ') n += c;
  if (n.size() == 1 && std::isdigit(static_cast<unsigned char>(n[0]))) n = "0" + n;
  return n;
}

// With 12 lines, 01 to 12 select one line, 00 and 13 give None, and 99 means all whatever the
// count. Both sides then have two digits, so text order is number order. With no lines the bound
// is 00 and only 99 passes.
NumberRule lineRule(std::string_view number, std::size_t lines) {
  if (number == "99") return {NumberRule::Kind::All, {}};
  if (twoDigits(number) && number >= std::string_view("01") &&
      number <= std::string_view(twoDigitsOf(lines)))
    return {NumberRule::Kind::Line, std::string(number)};
  return {};
}

NumberRule specialtyRule(std::string_view number) {
  if (number == "99") return {NumberRule::Kind::All, {}};
  if (twoDigits(number) && number >= std::string_view("01") && number <= std::string_view("62"))
    return {NumberRule::Kind::Prefix, std::string(number)};
  return {};
}

// A table without the field the rule needs has no chosen rows. Line compares the whole trimmed bh;
// Prefix also removes inner spaces and compares only the start of zydm, so 05 chooses 0512 but not
// 1052.
bool chooses(const NumberRule& rule, const dbf::Table& t, std::size_t row) {
  switch (rule.kind) {
    case NumberRule::Kind::None:
      return false;
    case NumberRule::Kind::All:
      return true;
    case NumberRule::Kind::Line: {
      const int bh = t.findField("bh");
      return bh >= 0 && text::trim(t.raw(row, bh)) == rule.number;
    }
    case NumberRule::Kind::Prefix: {
      const int zydm = t.findField("zydm");
      if (zydm < 0) return false;
      std::string code;
      for (char c : t.raw(row, zydm))
        if (c != ' ') code += c;
      return code.rfind(rule.number, 0) == 0;
    }
  }
  return false;
}

// Picks numeric fields named x followed by digits alone: x1 and x12 qualify; x, xxmc and x1a do
// not. The result holds field indexes of the given structure.
std::vector<int> valueFields(const dbf::Structure& s) {
  std::vector<int> out;
  for (int i = 0; i < s.fieldCount(); ++i) {
    const dbf::Field& f = s.field(i);
    if (f.type != 'N' && f.type != 'F') continue;
    if (f.name.size() < 2 || f.name[0] != 'x') continue;
    bool digits = true;
    for (std::size_t k = 1; k < f.name.size(); ++k)
      digits = digits && std::isdigit(static_cast<unsigned char>(f.name[k]));
    if (digits) out.push_back(i);
  }
  return out;
}

// A blank counts as zero. With an empty field list the answer is true, so under dropZeros a table
// without value fields yields no rows.
bool allZero(const dbf::Table& t, std::size_t row, const std::vector<int>& fields) {
  for (int f : fields)
    if (!t.isBlank(row, f) && !t.number(row, f).isZero()) return false;
  return true;
}

// A return of 0 can mean no lines or a catalogue that could not be read; the caller tells them
// apart by result.
std::size_t catalogueLines(model::RunContext& run, std::string_view code, model::Edition edition,
                           FillResult& result) {
  const model::Installation& inst = run.installation();
  const std::filesystem::path p = model::tableFile(inst, model::codeScheme(edition).catalogue);
  if (!inst.io().exists(p)) {
    result.missed.push_back(model::missingLine(inst, p));
    return 0;
  }
  try {
    const dbf::Table cat = dbf::Table::open(p, dbf::OpenMode::Shared, inst.io());
    const int tab = cat.field("tabcode"), bh = cat.field("bh");
    std::size_t n = 0;
    cat.forEachLive([&](std::size_t r) {
      if (text::trim(cat.raw(r, tab)) == code && !text::trim(cat.raw(r, bh)).empty()) ++n;
    });
    return n;
  } catch (const Error& e) {
    result.missed.push_back(inst.shown(e));
    return 0;
  }
}

FillResult chosenRows(model::RunContext& run, std::string_view glTable, std::string_view workTable,
                      const NumberRule& rule, bool dropZeros) {
  const model::Installation& inst = run.installation();
  FillResult result;
  if (rule.kind == NumberRule::Kind::None) {
    result.skip = true;
    return result;
  }
  // A transcription table not declared yet (built by a later run) is looked for in local\.
  const std::filesystem::path p = model::findTableDecl(glTable)
                                      ? model::tableFile(inst, glTable)
                                      : inst.tablePath("local", std::string(glTable));
  std::optional<dbf::Table> src;
  if (!inst.io().exists(p)) {
    result.missed.push_back(model::missingLine(inst, p));
  } else {
    try {
      src = dbf::Table::open(p, dbf::OpenMode::Shared, inst.io());
    } catch (const Error& e) {
      result.missed.push_back(inst.shown(e));
    }
  }
  if (!src) {
    result.skip = true;
    return result;
  }
  const WorkTableDecl* w = findWorkTable(workTable);
  if (!w) throw Error("未知的打印工作表 " + std::string(workTable));
  dbf::Table out(w->decl.structure);
  // Indexes into the source's structure, so they hold for rows of src and not for those of out.
  const std::vector<int> values = valueFields(src->structure());
  dbf::appendFrom(out, *src, [&](const dbf::Table& t, std::size_t r) {
    return chooses(rule, t, r) && !(dropZeros && allZero(t, r, values));
  });
  // Counted before out is moved away. When no record is chosen the empty table still goes to
  // writeWorkTable, and rows is 0.
  result.rows = out.liveCount();
  writeWorkTable(inst, workTable, std::move(out), result);
  return result;
}

FillResult glprglqb(model::RunContext& run, std::string_view glTable, std::string_view workTable,
                    std::string_view code, model::Edition edition) {
  return byNumber(run, glTable, workTable, code, TranscriptionKind::Summary, false, edition);
}

FillResult glprjgqb(model::RunContext& run, std::string_view glTable, std::string_view workTable,
                    std::string_view code, model::Edition edition) {
  // Only zjj21 in the School edition is chosen by specialty prefix; other forms go by line number.
  return byNumber(run, glTable, workTable, code, TranscriptionKind::Base,
                  edition == model::Edition::School && code == "zjj21", edition);
}

FillResult wholeTranscription(model::RunContext& run, std::string_view glTable,
                              std::string_view workTable, std::string_view code,
                              model::Edition edition) {
  // The overlay tables are base tables: the base transcriptions' choice holds for them.
  const TranscriptionChoice choice =
      readTranscriptionChoice(run.installation(), edition, TranscriptionKind::Base);
  // The stored number plays no part here; only the choice about zeros applies.
  FillResult whole = chosenRows(run, glTable, workTable, {NumberRule::Kind::All, {}},
                                leavesOutZeros(choice, code));
  whole.titleSuffix = "迭加表";
  return whole;
}

}  // namespace velm::print
