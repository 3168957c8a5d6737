#pragma once
// The field rules of the editors' save step, read from data/codes/save_rules.txt: per editor,
// rows of (field, test, width, message) tested in order.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/codes/code_editing.h"

namespace velm::codes {

struct SaveRule {
  enum class Test { Blank, Short, Phone };
  std::string editor, field;
  Test test = Test::Blank;
  std::size_t width = 0;  // Short: the fewest bytes the trimmed value may have
  std::string message;    // UTF-8
};

// Parses a rules file; `name` names it in errors.
std::vector<SaveRule> parseSaveRules(std::string_view text, const std::string& name);
// The field a shipped rule's message is about; empty when no rule gives that message.
std::string refusedField(std::string_view message);
// The message of the first shipped rule of `editor` that the values fail, or nothing.
std::optional<std::string> checkSaveRules(std::string_view editor, const CodeValues& values);

}  // namespace velm::codes
