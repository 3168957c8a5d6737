#pragma once
// The entry rule of each code table's key, read from data/codes/code_rules.txt: the width of
// the edition's codes and whether the serial must be zero (an area's code) or must not (a
// school's or a unit's). The editors test typed codes by it and every code replacement tests
// the new code by it, so a replacement never writes a code the editor would refuse.
//
// Codes are GBK bytes; messages UTF-8.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/area_filter.h"
#include "core/model/edition.h"

namespace velm::codes {

struct CodeRule {
  enum class Tail { Serial, Area };
  std::string table;  // zjj11, zpxj11, zpfj11, xxjdm, xxjdmzp
  model::Edition edition = model::Edition::School;
  std::string subject;  // "学校代码", "单位代码"
  Tail tail = Tail::Serial;
  std::string message;  // the refusal of a code whose tail breaks the rule

  std::size_t width() const { return model::codeScheme(edition).codeWidth; }
};

// Parses a rules file; `name` names it in errors.
std::vector<CodeRule> parseCodeRules(std::string_view text, const std::string& name);
// The shipped rule of a code table (letter case ignored); throws velm::Error for a table
// without one.
const CodeRule& codeRule(std::string_view table);

// The tail test of a trimmed code of full width: the rule's message when it fails. A code of
// another length passes: the length rules come first and word their own refusals.
std::optional<std::string> checkCodeForm(const CodeRule& rule, std::string_view codeGbk);

// A code typed into the table's editor, in the editor's order: empty (subject + "为空，请输入" +
// subject + "！"), shorter than the width (subject + "输入不完整，请补充！"), the tail test, then
// the area test against the user's area (code_editing.h, checkCodeArea).
std::optional<std::string> checkTypedCode(const CodeRule& rule, std::string_view codeGbk,
                                          const model::AreaFilter& area);

}  // namespace velm::codes
