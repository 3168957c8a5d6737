/*
 * Parses the shipped emptiness rules, finds the one for a table code and tests a table's value
 * columns against it. The parsed list is a function-local static: a bad line throws from the first
 * call, and the pointers emptinessRule() returns stay valid until the program ends.
 */
#include "core/spreadsheet/summary_emptiness.h"

#include "core/base/error.h"
#include "core/model/shipped.h"
#include "core/spreadsheet/descriptor_text.h"

namespace velm::spreadsheet {

namespace {

std::vector<EmptinessRule> parse(std::string_view bytes, const std::string& name) {
  std::vector<EmptinessRule> out;
  for (const DescriptorLine& line : descriptorLines(bytes, name, "empty", 2)) {
    EmptinessRule r;
    r.code = line.words[0];
    // A trailing star makes a prefix rule and is cut off: "ab*" is kept as "ab" and matches "ab1".
    if (!r.code.empty() && r.code.back() == '*') {
      r.prefix = true;
      r.code.pop_back();
    }
    try {
      r.lastColumn = std::stoi(line.words[1]);
    } catch (const std::exception&) {
      throw line.place.error("不是数字：" + line.words[1]);
    }
    if (!line.options.empty()) throw line.unknown(line.options.front());
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace

const std::vector<EmptinessRule>& emptinessRules() {
  static const std::vector<EmptinessRule> all =
      parse(model::shippedFile("spreadsheet/emptiness.txt"), "spreadsheet/emptiness.txt");
  return all;
}

// The first matching rule wins, so an exact code has to stand before a prefix that also covers it.
const EmptinessRule* emptinessRule(std::string_view code) {
  for (const EmptinessRule& r : emptinessRules())
    if (r.prefix ? code.substr(0, r.code.size()) == r.code : code == r.code) return &r;
  return nullptr;
}

bool holdsNoData(const dbf::Table& t, const EmptinessRule& rule) {
  std::vector<int> columns;
  for (int i = 1; i <= rule.lastColumn; ++i) {
    std::string name = "x";
    name += std::to_string(i);
    if (int f = t.findField(name); f >= 0) columns.push_back(f);
  }
  // Every record is read: a summary's first row may be zero while a later one holds counts.
  bool empty = true;
  t.forEachLive([&](std::size_t r) {
    // One non-zero value settles the answer; the records after it are passed over without reading
    // their values.
    if (!empty) return;
    for (int f : columns) {
      bool zero = false;
      try {
        zero = t.number(r, f).units() == 0;
      } catch (const Error&) {
        zero = false;  // a value that is no number is shown, not dropped
      }
      if (!zero) {
        empty = false;
        return;
      }
    }
  });
  return empty;
}

}  // namespace velm::spreadsheet
