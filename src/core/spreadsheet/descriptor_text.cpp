#include "spreadsheet/descriptor_text.h"

namespace velm::spreadsheet {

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

}  // namespace velm::spreadsheet
