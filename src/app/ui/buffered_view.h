#pragma once
// A table opened for one screen with buffered editing, and the rows the screen shows of it.
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "core/dbf/edit_buffer.h"
#include "core/dbf/table.h"
#include "core/model/installation.h"

namespace velm::app {

class Dialogs;

// Runs a commit; a failure is shown in "信息窗口" with its reason in the user's words (files
// under the root as the installation shows them), and what was typed stays: returns false then.
bool commitShown(Dialogs& dialogs, const model::Installation& inst,
                 const std::function<void()>& commit);

// A table opened for one screen with buffered editing, and the rows the screen shows of it.
class BufferedView {
 public:
  // Opens the declared table (shared: the screen's own copy; exclusive: its lock held until
  // discard()) and starts buffering.
  void open(const model::Installation& inst, std::string_view table,
            dbf::OpenMode mode = dbf::OpenMode::Shared);
  bool isOpen() const { return buffer_ != nullptr; }

  dbf::Table& table() { return *table_; }
  dbf::EditBuffer& buffer() { return *buffer_; }
  std::vector<std::size_t>& rows() { return rows_; }
  const std::vector<std::size_t>& rows() const { return rows_; }

  // Live rows whose field, trimmed, equals the value, in stored order.
  std::vector<std::size_t> rowsWhere(std::string_view field, std::string_view value) const;

  // Commits every buffered change as one atomic save. A failure is shown in "信息窗口" and
  // keeps the buffer, so what was typed stays on the screen; returns false then.
  bool commit(Dialogs& dialogs);
  // Drops the view, reverts every change still buffered, ends buffering and closes the table.
  void discard();

 private:
  const model::Installation* inst_ = nullptr;
  std::unique_ptr<dbf::Table> table_;
  std::unique_ptr<dbf::EditBuffer> buffer_;
  std::vector<std::size_t> rows_;
};

}  // namespace velm::app
