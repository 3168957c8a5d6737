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
// "数据清空完成：本机数据库中 12 张表已改写。"; nothing changed: "数据清空完成：没有需要改动的数据。"
std::string tablesChangedLine(std::string_view work, std::size_t tables);

}  // namespace velm::model
