#pragma once
// The twelve table viewers: a caption, a folder and a file pattern each. Listing never opens
// or locks a file.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/dbf/io.h"

namespace velm::maintenance {

struct ViewerRow {
  const char* name;     // dabrowj ...
  const char* caption;  // UTF-8
  const char* folder;   // "data", "local", "上报", "接收"; empty: the removable-media folder
  const char* prefix;   // the pattern <prefix>*.dbf; empty for *.dbf
};
const std::vector<ViewerRow>& viewerRows();

// The names of the files in the folder that match the pattern, letter case ignored, sorted
// by their bytes; an empty list when the folder is missing.
std::vector<std::string> matchingFiles(dbf::Io& io, const std::filesystem::path& folder,
                                       std::string_view prefix);

}  // namespace velm::maintenance
