#pragma once
// What a fill of a print work table did: the rows it wrote, the tables as written, and what it
// could not read.
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/dbf/table.h"

namespace velm::print {

struct FillResult {
  std::size_t rows = 0;
  // "<path> 不存在" or the engine's reason for each source or catalogue not read (UTF-8).
  std::vector<std::string> missed;
  // The source itself could not be read: there is nothing to print (a missing catalogue still
  // prints its form without rows).
  bool skip = false;
  // What the print's title adds to its form's when the rows are another table's than the form's
  // own (UTF-8, "过录表"), so that its print is named and titled after that table.
  std::string titleSuffix;
  // The work tables this fill wrote, as written, by name: the layouts run over them without
  // reading them back.
  std::map<std::string, std::shared_ptr<const dbf::Table>, std::less<>> tables;
  bool ok() const { return missed.empty(); }
  // The work table of that name as this fill wrote it, or null when it wrote none.
  const dbf::Table* table(std::string_view name) const {
    const auto it = tables.find(name);
    return it == tables.end() ? nullptr : it->second.get();
  }
};

}  // namespace velm::print
