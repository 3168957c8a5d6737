#pragma once
// The shipped data files (data/ of the source tree), compiled into the program.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/lines.h"

namespace velm::model {

// Path relative to data/ ("model/tables.txt", "graphics/aaaa.gif") to the file's bytes.
const std::map<std::string, std::string_view>& embeddedData();

// The bytes of one shipped file; throws velm::Error when there is none.
std::string_view shippedFile(const std::string& path);
bool hasShippedFile(const std::string& path);

// A shipped UTF-8 text table: tab-separated, first line the field names, lines starting with
// '#' are comments. Values stay UTF-8. Each row keeps its line for errors.
struct TextTable {
  std::string name;
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
  std::vector<text::Place> places;  // one per row
  int column(std::string_view name) const;
  // The column's index; a table without it is an error naming the file.
  int needColumn(std::string_view name) const;
};
TextTable parseTextTable(std::string_view text, const std::string& name);

}  // namespace velm::model
