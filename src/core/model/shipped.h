#pragma once
// The shipped data files (data/ of the source tree), compiled into the program.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velm::model {

// Path relative to data/ ("model/tables.txt", "graphics/aaaa.gif") to the file's bytes.
const std::map<std::string, std::string_view>& embeddedData();

// The bytes of one shipped file; throws velm::Error when there is none.
std::string_view shippedFile(const std::string& path);
bool hasShippedFile(const std::string& path);

// A shipped UTF-8 text table: tab-separated, first line the field names, lines starting with
// '#' are comments. Values stay UTF-8.
struct TextTable {
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
  int column(std::string_view name) const;
};
TextTable parseTextTable(std::string_view text, const std::string& name);

}  // namespace velm::model
