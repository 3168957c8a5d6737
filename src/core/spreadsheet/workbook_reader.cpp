#include "core/spreadsheet/workbook_reader.h"

#include <fstream>

#include "core/base/error.h"

namespace velm::spreadsheet {

std::unique_ptr<WorkbookReader> openWorkbook(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error::atPath(path, " 不存在", Error::Kind::Io);
  char magic[4] = {};
  in.read(magic, 4);
  if (in.gcount() == 4 && magic[0] == 'P' && magic[1] == 'K' && magic[2] == 3 && magic[3] == 4) return openXlsx(path);
  if (in.gcount() == 4 && static_cast<unsigned char>(magic[0]) == 0xD0 && static_cast<unsigned char>(magic[1]) == 0xCF &&
      static_cast<unsigned char>(magic[2]) == 0x11 && static_cast<unsigned char>(magic[3]) == 0xE0)
    return openXls(path);
  throw Error::atPath(path, " 不是可读的工作簿文件", Error::Kind::Malformed);
}

}  // namespace velm::spreadsheet
