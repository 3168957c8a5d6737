/*
 * Turns the rules text into SaveRule records and applies them to an editor's values. The shipped
 * rules are parsed on first use and then kept; checkSaveRules runs those of one editor in file
 * order until one fails, and refusedField leads from that message back to its field.
 */
#include "core/codes/save_rules.h"

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/model/shipped.h"

namespace velm::codes {

std::vector<SaveRule> parseSaveRules(std::string_view text, const std::string& name) {
  const model::TextTable t = model::parseTextTable(text, name);
  const int editor = t.needColumn("editor"), field = t.needColumn("field"),
            test = t.needColumn("test"), width = t.needColumn("width"),
            message = t.needColumn("message");
  std::vector<SaveRule> out;
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    const std::vector<std::string>& row = t.rows[r];
    auto cell = [&](int c) -> const std::string& { return row[static_cast<std::size_t>(c)]; };
    SaveRule rule{cell(editor), cell(field), SaveRule::Test::Blank, 0, cell(message)};
    if (cell(test) == "short") {
      rule.test = SaveRule::Test::Short;
      const std::string& w = cell(width);
      // At most three digits keeps stoi in range, up to 999: "10" gives 10, while "", "1000" and
      // "-5" are refused with the row's place.
      if (w.empty() || w.size() > 3 || w.find_first_not_of("0123456789") != std::string::npos)
        throw t.places[r].error("short 需要宽度: " + w);
      rule.width = static_cast<std::size_t>(std::stoi(w));
    } else if (cell(test) == "phone") {
      rule.test = SaveRule::Test::Phone;
    } else if (cell(test) != "blank") {
      throw t.places[r].error("未知的检验: " + cell(test));
    }
    if (rule.editor.empty() || rule.field.empty() || rule.message.empty())
      throw t.places[r].error("缺少编辑器、字段或提示");
    out.push_back(std::move(rule));
  }
  return out;
}

namespace {

const std::vector<SaveRule>& shippedRules() {
  static const std::vector<SaveRule> rules =
      parseSaveRules(model::shippedFile("codes/save_rules.txt"), "codes/save_rules.txt");
  return rules;
}

}  // namespace

// Compares the message text alone, across all editors, so when two rules share a message the
// earlier one's field is returned.
std::string refusedField(std::string_view message) {
  for (const SaveRule& r : shippedRules())
    if (r.message == message) return r.field;
  return {};
}

std::optional<std::string> checkSaveRules(std::string_view editor, const CodeValues& values) {
  for (const SaveRule& r : shippedRules()) {
    if (r.editor != editor) continue;
    const std::string& v = valueOf(values, r.field);
    bool fails = false;
    switch (r.test) {
      case SaveRule::Test::Blank:
        fails = text::trim(v).empty();
        break;
      case SaveRule::Test::Short:
        // With width 6, " 123 " counts 3 bytes and fails. A blank value counts 0 and fails too, so
        // a blank rule must stand earlier to give its own message.
        fails = text::trim(v).size() < r.width;
        break;
      case SaveRule::Test::Phone:
        fails = phoneIncomplete(v);
        break;
    }
    if (fails) return r.message;
  }
  return std::nullopt;
}

}  // namespace velm::codes
