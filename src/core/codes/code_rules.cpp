/*
 * Loads the entry rules for table keys from a text table and tests codes against them. codeRule
 * parses the shipped rules on first use and hands out references into that list. checkTypedCode
 * runs the whole chain on a typed code, stopping at the first refusal, and checkCodeForm is its
 * tail test, usable alone.
 */
#include "core/codes/code_rules.h"

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/codes/code_editing.h"
#include "core/model/shipped.h"

namespace velm::codes {

std::vector<CodeRule> parseCodeRules(std::string_view text, const std::string& name) {
  const model::TextTable t = model::parseTextTable(text, name);
  const int table = t.needColumn("table"), edition = t.needColumn("edition"),
            subject = t.needColumn("subject"), tail = t.needColumn("tail"),
            message = t.needColumn("message");
  std::vector<CodeRule> out;
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    const std::vector<std::string>& row = t.rows[r];
    auto cell = [&](int c) -> const std::string& { return row[static_cast<std::size_t>(c)]; };
    CodeRule rule;
    rule.table = text::asciiLower(cell(table));
    // "school" here and "serial" below need no assignment because they are the defaults of
    // CodeRule. Any other unknown word throws with the place of its row, so a misspelling cannot
    // pass as a default.
    if (cell(edition) == "training")
      rule.edition = model::Edition::Training;
    else if (cell(edition) != "school")
      throw t.places[r].error("未知的版本: " + cell(edition));
    rule.subject = cell(subject);
    if (cell(tail) == "area")
      rule.tail = CodeRule::Tail::Area;
    else if (cell(tail) != "serial")
      throw t.places[r].error("未知的检验: " + cell(tail));
    rule.message = cell(message);
    if (rule.table.empty() || rule.subject.empty() || rule.message.empty())
      throw t.places[r].error("缺少代码表、代码名称或提示");
    out.push_back(std::move(rule));
  }
  return out;
}

const CodeRule& codeRule(std::string_view table) {
  // If loading throws, the static stays uninitialised and the next call tries again. Once loaded,
  // the list does not change, so returned references stay valid.
  static const std::vector<CodeRule> rules =
      parseCodeRules(model::shippedFile("codes/code_rules.txt"), "codes/code_rules.txt");
  const std::string name = text::asciiLower(table);
  for (const CodeRule& r : rules)
    if (r.table == name) return r;
  throw Error("代码表 " + name + " 没有代码规则");
}

std::optional<std::string> checkCodeForm(const CodeRule& rule, std::string_view codeGbk) {
  const std::string_view code = text::trim(codeGbk);
  if (code.size() != rule.width()) return std::nullopt;
  const bool area = model::codeScheme(rule.edition).namesArea(code);
  // The comparison refuses both ways: an area's code under a Serial rule, and a code that names no
  // area under an Area rule.
  if (area != (rule.tail == CodeRule::Tail::Area)) return rule.message;
  return std::nullopt;
}

std::optional<std::string> checkTypedCode(const CodeRule& rule, std::string_view codeGbk,
                                          const model::AreaFilter& area) {
  const std::string_view code = text::trim(codeGbk);
  if (code.empty()) return rule.subject + "为空，请输入" + rule.subject + "！";
  if (code.size() < rule.width()) return rule.subject + "输入不完整，请补充！";
  if (auto m = checkCodeForm(rule, code)) return m;
  return checkCodeArea(code, area, rule.subject);
}

}  // namespace velm::codes
