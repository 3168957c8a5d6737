#pragma once
// What a fill of a print work table did: the rows it wrote and what it could not read.
#include <cstddef>
#include <string>
#include <vector>

namespace velm::print {

struct FillResult {
  std::size_t rows = 0;
  // "<path> 不存在" or the engine's reason for each source or catalogue not read (UTF-8).
  std::vector<std::string> missed;
  // The source itself could not be read: there is nothing to print (a missing catalogue still
  // prints its form without rows).
  bool skip = false;
  bool ok() const { return missed.empty(); }
};

}  // namespace velm::print
