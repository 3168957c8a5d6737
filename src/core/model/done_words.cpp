/*
 * Joins fixed wording with the caller's count or name of the work; a folder goes through
 * Installation::locationPath() first, so it is never printed as the raw path.
 */
#include "core/model/done_words.h"

namespace velm::model {

std::string filesWrittenLine(const Installation& inst, std::size_t files, const fs::path& folder) {
  return "已写入 " + std::to_string(files) + " 个文件，在 " + inst.locationPath(folder);
}

std::string tablesChangedLine(std::string_view work) {
  return std::string(work) + "完成：本机数据库中的表已改写。";
}

std::string folderChangedLine(const Installation& inst, std::string_view work,
                              const fs::path& folder) {
  return std::string(work) + "完成：" + inst.locationPath(folder) + " 中的表已改写。";
}

}  // namespace velm::model
