#pragma once
// How a finished workbook reaches its place: its bytes go through the file seam (dbf::Io),
// written beside the target, flushed and renamed over it, so a failure leaves the old file.
#include <filesystem>

#include "core/dbf/io.h"

namespace velm::spreadsheet {

namespace fs = std::filesystem;

// Moves the scratch file's bytes to `target` (the scratch file is removed in every case).
// Throws velm::Error "<target> 写入失败：<reason>"; the target is then unchanged.
void commitFile(dbf::Io& io, const fs::path& scratch, const fs::path& target);

}  // namespace velm::spreadsheet
