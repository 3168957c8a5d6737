#include "core/spreadsheet/workbook_reader.h"

#include "core/base/error.h"
#include "core/dbf/io.h"

namespace velm::spreadsheet {

std::unique_ptr<WorkbookReader> openWorkbook(const fs::path& path, const ReadLimits& limits) {
  dbf::Io& io = dbf::systemIo();
  if (!io.exists(path)) throw Error::atPath(path, " 不存在", Error::Kind::Io);
  // The system's reads refuse a pipe or a device before they could wait on it.
  const std::string magic = io.readPrefix(path, 4);
  if (magic == std::string_view("PK\x03\x04", 4)) return openXlsx(path, limits);
  if (magic == "\xD0\xCF\x11\xE0") return openXls(path, limits);
  throw Error::atPath(path, " 不是可读的工作簿文件", Error::Kind::Malformed);
}

}  // namespace velm::spreadsheet
