/*
 * Turns the shipped layout lines into records and answers which cells a table's fields fill. The
 * lines are parsed once, on the first lookup, and later lookups share the parsed list. A lookup
 * needs the family, which is taken from the prefix of the table code. The layout found then turns
 * its field items into positions in a structure, and for one-record layouts gives the cell of each
 * position.
 */
#include "core/spreadsheet/header_layout.h"

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/model/shipped.h"
#include "core/spreadsheet/descriptor_text.h"

namespace velm::spreadsheet {

namespace {

// The bound is tested before each multiplication, so a value never passes 1000009 and int cannot
// overflow. A sign or a space is refused like a letter.
int number(std::string_view s, const text::Place& where) {
  int v = 0;
  if (s.empty()) throw where.error("缺少数字");
  for (char c : s) {
    if (c < '0' || c > '9' || v > 100000) throw where.error("不是数字：" + std::string(s));
    v = v * 10 + (c - '0');
  }
  return v;
}

std::uint16_t column(std::string_view s, const text::Place& where) {
  if (s.size() != 1 || s[0] < 'A' || s[0] > 'Z') throw where.error("不是列名：" + std::string(s));
  return static_cast<std::uint16_t>(s[0] - 'A');
}

}  // namespace

std::vector<HeaderLayout> parseHeaderLayouts(std::string_view text, const std::string& name) {
  std::vector<HeaderLayout> out;
  for (const DescriptorLine& line : descriptorLines(text, name, "layout", 2)) {
    HeaderLayout l;
    l.family = line.words[0];
    l.table = line.words[1];
    for (const DescriptorOption& o : line.options) {
      const std::string& key = o.key;
      const std::string& value = o.value;
      if (key == "text") {
        for (const std::string& part : splitOn(value, ',')) {
          std::size_t dash = part.find('-');
          std::uint16_t a = column(part.substr(0, dash), line.place);
          std::uint16_t b =
              dash == std::string::npos ? a : column(part.substr(dash + 1), line.place);
          // Both ends are included: text=A-C,F gives 0, 1, 2, 5. A range written backwards adds
          // nothing.
          for (std::uint16_t c = a; c <= b; ++c) l.textColumns.push_back(c);
        }
      } else if (key == "start") {
        l.startRow = value == "excelh" ? 0 : number(value, line.place);
      } else if (key == "rows") {
        for (const std::string& r : splitOn(value, ','))
          l.blockRows.push_back(number(r, line.place));
        l.firstOnly = true;
      } else if (key == "per-row") {
        l.perRow = number(value, line.place);
      } else if (key == "fields") {
        for (const std::string& f : splitOn(value, ',')) l.fieldItems.emplace_back(f);
      } else if (key == "captions") {
        l.captions = value;
      } else if (key == "first" && o.bare) {
        l.firstOnly = true;
      } else {
        throw line.unknown(o);
      }
    }
    // Checked after the loop because options may come in any order. blockCell divides by perRow,
    // so blocks without it must not get through.
    if (l.fieldItems.empty()) throw line.place.error("缺少 fields=");
    if (!l.blockRows.empty() && l.perRow <= 0) throw line.place.error("rows= 需要 per-row=");
    if (l.blockRows.empty() && l.startRow == 0 && l.firstOnly)
      throw line.place.error("first 需要固定的 start=");
    out.push_back(std::move(l));
  }
  return out;
}

std::vector<int> HeaderLayout::fields(const dbf::Structure& s) const {
  std::vector<int> out;
  auto need = [&](std::string_view n) {
    int f = s.find(n);
    if (f < 0) throw Error("表头布局 " + family + " " + table + "：没有字段 " + std::string(n));
    return f;
  };
  for (const std::string& item : fieldItems) {
    std::size_t dots = item.find("..");
    if (dots == std::string::npos) {
      out.push_back(need(item));
      continue;
    }
    int a = need(item.substr(0, dots));
    // "a.." ends at the structure's last field, so its extent depends on the structure passed in.
    int b = dots + 2 == item.size() ? s.fieldCount() - 1 : need(item.substr(dots + 2));
    for (int f = a; f <= b; ++f) out.push_back(f);
  }
  return out;
}

// With rows 5,9 and perRow 4, field 5 lands in row 9, column 1. Field 9 would fall in block 2, is
// held in block 1 and gets column 9 - 4 = 5.
std::pair<int, int> HeaderLayout::blockCell(std::size_t i) const {
  if (blockRows.empty()) return {startRow, static_cast<int>(i)};
  std::size_t block = i / static_cast<std::size_t>(perRow);
  // Fields past the last block stay in the last block's row.
  if (block >= blockRows.size()) block = blockRows.size() - 1;
  return {blockRows[block], static_cast<int>(i - block * static_cast<std::size_t>(perRow))};
}

const HeaderLayout* headerLayout(std::string_view family, std::string_view table) {
  static const std::vector<HeaderLayout> all =
      parseHeaderLayouts(model::shippedFile("spreadsheet/layouts.txt"), "spreadsheet/layouts.txt");
  const HeaderLayout* any = nullptr;
  for (const HeaderLayout& l : all) {
    if (l.family != family) continue;
    // An exact table line wins wherever it stands; among several "*" lines of a family the last
    // one counts.
    if (l.table == table) return &l;
    if (l.table == "*") any = &l;
  }
  return any;
}

// The match is at the start only, so glzjj21 never counts as zjj; an unlisted prefix gives an
// empty family.
std::string familyOf(std::string_view table) {
  for (const char* f :
       {"glzpxj", "glzjj", "glzjz", "glzpz", "zpxj", "zpfj", "zjj", "zjz", "zpz", "jbqk"})
    if (table.substr(0, std::char_traits<char>::length(f)) == f) return f;
  return {};
}

}  // namespace velm::spreadsheet
