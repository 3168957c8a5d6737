#pragma once
// The result tables of one call of a transcription run. Each is made ready (anew when missing or
// of another structure) and found lockable before the run works on it; a complete one is written
// beside its file and flushed; at the end all are committed as one group, so a failed write
// leaves every one of them as it was.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/base/error.h"
#include "core/dbf/table.h"
#include "core/dbf/write_set.h"
#include "core/model/installation.h"

namespace velm::transcribe {

class ResultGroup {
 public:
  explicit ResultGroup(const model::Installation& inst);

  // The result table's file, ready for the run. Throws velm::Error when it cannot be made or
  // locked; nothing of the call has been written then.
  std::filesystem::path prepare(const std::string& table);
  // An empty result table in memory with the declared structure (the structure prepare() left
  // in the file), to be filled and handed to write().
  static dbf::Table blank(const std::string& table);
  // Writes a complete result beside its file; `ending` ends the report line that names the
  // table should the group fail. Throws velm::Error when it cannot be written.
  void write(dbf::Table&& out, const std::string& table, const std::string& ending);
  // The same for a result formed in parts, each a blank() table, written as one end to end.
  void write(std::vector<dbf::Table>&& parts, const std::string& table, const std::string& ending);
  // A result that could not be formed or written: the group is not committed. Returns the
  // report line (UTF-8): the error's text and `ending`.
  std::string failed(const Error& e, const std::string& ending);
  // Commits what was written: "" or the line naming the table that failed (UTF-8).
  std::string commit();

 private:
  const model::Installation& inst_;
  dbf::WriteSet writes_;
  std::vector<std::pair<std::string, std::string>> written_;  // table, its line's ending
  bool failed_ = false;
};

}  // namespace velm::transcribe
