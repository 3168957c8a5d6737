/*
 * Puts a finished scratch file in the target's place by way of a ".tmp" neighbour, so that the
 * target is touched by the rename alone.
 */
#include "core/spreadsheet/file_commit.h"

#include "core/base/error.h"
#include "core/spreadsheet/workbook_output.h"

namespace velm::spreadsheet {

void commitFile(dbf::Io& io, const fs::path& scratch, const fs::path& target) {
  fs::path beside = target;
  beside += ".tmp";
  std::error_code ec;
  try {
    const std::string bytes = io.readAll(scratch);
    fs::remove(scratch, ec);
    {
      auto out = io.create(beside);
      out->write(bytes);
      out->flush();
    }
    io.rename(beside, target);
  } catch (const Error& e) {
    fs::remove(scratch, ec);
    try {
      if (io.exists(beside)) io.remove(beside);
    } catch (const Error&) {
    }
    throw Error::atPath(target, " 写入失败：" + writeFailure(e), e.kind());
  }
  io.syncDir(target.parent_path());
}

}  // namespace velm::spreadsheet
