/*
 * Holds the fixed rows of the viewer screens and finds the files a row's pattern covers.
 * matchingFiles judges by name and file type alone, so a damaged table is listed like a sound one.
 */
#include "core/maintenance/viewers.h"

#include <algorithm>

#include "core/base/error.h"
#include "core/base/text.h"

namespace velm::maintenance {

const std::vector<ViewerRow>& viewerRows() {
  static const std::vector<ViewerRow> rows = {
      {"dabrowj", "查看数据库中的基表内容", "data", "zjj"},
      {"dabrowz", "查看数据库中的综表内容", "data", "zjz"},
      {"dabrowjg", "查看数据库中的基表过录(迭加)表内容", "local", "glzjj"},
      {"dabrowzg", "查看综表过录表的内容", "local", "glzjz"},
      {"dabrows", "查看上报文件夹的内容", "上报", ""},
      {"dabrowjs", "查看接收文件夹的内容", "接收", ""},
      {"dabrowa", "查看A盘上的'.dbf'文件内容", "", ""},
      {"dabrowjzp", "查看数据库中的基表内容", "data", "zpxj"},
      {"dabrowfzp", "查看数据库中的基表内容", "data", "zpfj"},
      {"dabrowzzp", "查看数据库中的综表内容", "data", "zpz"},
      {"dabrowjgzp", "查看数据库中的基表过录(迭加)表内容", "local", "glzpxj"},
      {"dabrowzgzp", "查看综表过录表的内容", "local", "glzpz"},
  };
  return rows;
}

std::vector<std::string> matchingFiles(dbf::Io& io, const std::filesystem::path& folder,
                                       std::string_view prefix) {
  std::vector<std::string> out;
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return out;
  const std::string want = text::asciiLower(prefix);
  for (const std::string& name : io.list(folder)) {
    const std::string lower = text::asciiLower(name);
    // The length test keeps prefix and ending from overlapping and the subtraction below from
    // wrapping: with prefix zjj the shortest match is zjj.dbf, seven characters. An empty prefix
    // passes every name.
    if (lower.size() < want.size() + 4 || lower.rfind(want, 0) != 0) continue;
    if (lower.compare(lower.size() - 4, 4, ".dbf") != 0) continue;
    // Drops a folder named like a table; a file that vanished since the listing is passed over,
    // not thrown on.
    if (!std::filesystem::is_regular_file(folder / name, ec)) continue;
    out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace velm::maintenance
