/*
 * Keeps a table and an edit buffer built on it together for one screen. Call open() before
 * commit(), which uses the installation pointer and the buffer unchecked. The installation is held
 * by address, so it must outlive the view's use of it.
 */
#include "app/ui/buffered_view.h"

#include "app/ui/dialogs.h"
#include "app/ui/widget_text.h"
#include "core/base/text.h"
#include "core/model/structures.h"

namespace velm::app {

void BufferedView::open(const model::Installation& inst, std::string_view table,
                        dbf::OpenMode mode) {
  discard();
  inst_ = &inst;
  table_ = std::make_unique<dbf::Table>(model::openTable(inst, table, mode));
  buffer_ = std::make_unique<dbf::EditBuffer>(*table_);
}

std::vector<std::size_t> BufferedView::rowsWhere(std::string_view field,
                                                 std::string_view value) const {
  std::vector<std::size_t> out;
  if (!table_) return out;
  const int f = table_->field(field);
  // Both sides are trimmed, so a stored "12  " matches a wanted " 12".
  std::string_view want = text::trim(value);
  table_->forEachLive([&](std::size_t r) {
    if (text::trim(table_->text(r, f)) == want) out.push_back(r);
  });
  return out;
}

bool commitShown(Dialogs& dialogs, const model::Installation& inst,
                 const std::function<void()>& commit) {
  try {
    commit();
    return true;
  } catch (const std::exception& e) {
    dialogs.information(QStringLiteral("数据未能保存，本次输入仍保留在屏幕上。\n") +
                        fromUtf8(inst.shownFailure(e)));
    return false;
  }
}

bool BufferedView::commit(Dialogs& dialogs) {
  return commitShown(dialogs, *inst_, [this] { buffer_->commit(); });
}

void BufferedView::discard() {
  rows_.clear();
  // The buffer works on the table, so it is reverted and freed first.
  if (buffer_) buffer_->revert();
  buffer_.reset();
  table_.reset();
}

}  // namespace velm::app
