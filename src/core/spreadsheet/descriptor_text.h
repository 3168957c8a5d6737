#pragma once
// Small helpers of the spreadsheet descriptors' line format (layouts, plain and header exports).
#include <string>
#include <string_view>
#include <vector>

namespace velm::spreadsheet {

// The parts of a text between separators ("a,b" → a, b; "" → none).
std::vector<std::string> splitOn(std::string_view s, char sep);

}  // namespace velm::spreadsheet
