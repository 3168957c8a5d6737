#include "core/model/done_words.h"

namespace velm::model {

std::string filesWrittenLine(const Installation& inst, std::size_t files, const fs::path& folder) {
  return "已写入 " + std::to_string(files) + " 个文件，在 " + inst.locationPath(folder);
}

std::string tablesChangedLine(std::string_view work, std::size_t tables) {
  std::string line(work);
  line += "完成：";
  if (tables == 0) return line + "没有需要改动的数据。";
  return line + "本机数据库中 " + std::to_string(tables) + " 张表已改写。";
}

}  // namespace velm::model
