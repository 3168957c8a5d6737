/*
 * Cuts descriptor text into lines of fixed words and trailing options; splitOn does the cutting at
 * tabs, and callers reuse it for comma lists inside a value.
 */
#include "core/spreadsheet/descriptor_text.h"

namespace velm::spreadsheet {

// An empty part in the middle is kept but one after a final separator is dropped: "a,,b," gives a,
// "", b.
std::vector<std::string> splitOn(std::string_view s, char sep) {
  std::vector<std::string> out;
  while (!s.empty()) {
    std::size_t c = s.find(sep);
    out.emplace_back(s.substr(0, c));
    if (c == std::string_view::npos) break;
    s.remove_prefix(c + 1);
  }
  return out;
}

std::vector<DescriptorLine> descriptorLines(std::string_view bytes, const std::string& file,
                                            std::string_view kind, std::size_t words) {
  text::LineFile lines(bytes, file);
  std::vector<DescriptorLine> out;
  for (const text::Line& line : lines.lines()) {
    std::vector<std::string> v = splitOn(line.text, '\t');
    if (v.size() < words + 1 || v[0] != kind)
      throw line.error("应为 " + std::string(kind) + " 开头，其后 " + std::to_string(words) +
                       " 项");
    DescriptorLine d;
    d.place = line;
    d.words.assign(v.begin() + 1, v.begin() + 1 + static_cast<std::ptrdiff_t>(words));
    for (std::size_t i = words + 1; i < v.size(); ++i) {
      // The first '=' divides, so a value may itself hold one: "k=a=b" has key k and value a=b.
      std::size_t eq = v[i].find('=');
      if (eq == std::string::npos)
        d.options.push_back({v[i], "", true});
      else
        d.options.push_back({v[i].substr(0, eq), v[i].substr(eq + 1), false});
    }
    out.push_back(std::move(d));
  }
  return out;
}

}  // namespace velm::spreadsheet
