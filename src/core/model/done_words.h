#pragma once
// The lines that close a batch whose own texts end without saying what was written and where.
// Where a batch has a closing text of its own ("上报完成！", "完成！"), these stand under it.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/model/installation.h"

namespace velm::model {

// "已写入 19 个文件，在 /home/li/Velmarcorine/上报": the folder as the user finds it.
std::string filesWrittenLine(const Installation& inst, std::size_t files, const fs::path& folder);
// "数据清空完成：本机数据库中的表已改写。"
std::string tablesChangedLine(std::string_view work);
// "代码置换完成：/media/u/接收 中的表已改写。"
std::string folderChangedLine(const Installation& inst, std::string_view work,
                              const fs::path& folder);

}  // namespace velm::model
