#pragma once
// What the chooser-and-editor screens share (the code-table editors and the base-table
// choosers and row editors): the screen itself (background picture, icon, shortcut edit
// menu, no close box), the buttons with their access keys, tooltips and function keys, the
// calculator, and the table a screen edits through an edit buffer.
#include <QPixmap>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbf/edit_buffer.h"
#include "dbf/table.h"
#include "model/installation.h"
#include "ui/screen.h"

class QAbstractButton;
class QPushButton;

namespace velm::app {

struct AppContext;
class Dialogs;
class Operation;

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
  std::unique_ptr<dbf::Table> table_;
  std::unique_ptr<dbf::EditBuffer> buffer_;
  std::vector<std::size_t> rows_;
};

// One button of a screen's button row.
struct ButtonDef {
  QString caption;  // shown text without the access key ("浏览"); empty for a picture
  QChar accessKey;  // Alt+key; null for none
  QString tooltip;
  QString picture;  // "graphics\\calc2.ico" for a picture button
  QString objectName;
};

class EditorFrame : public Screen {
  Q_OBJECT
 public:
  EditorFrame(AppContext& ctx, QWidget* parent = nullptr);

  AppContext& context() const { return ctx_; }

  // A function key of the screen: it first moves the focus to its button, so that a value
  // being typed in a cell or box is taken in, and then presses the button if it is enabled.
  void bindFunctionKey(int key, QAbstractButton* button);
  // Presses the function key as the user would (tests, and keys forwarded by a child).
  bool pressFunctionKey(int key);

 protected:
  void paintEvent(QPaintEvent* event) override;

  QPushButton* makeButton(const ButtonDef& def);
  // True while a cell holds a refused value in editing: a function key then presses nothing.
  virtual bool editHeld() const { return false; }
  // Starts the system calculator without waiting for it; a message when there is none.
  void startCalculator();
  // Runs a button's work at the operation boundary. A failure closes the screen (after the
  // clean-up the work registered), clears the lock and shows the message: the user is back at
  // the menu and no screen is left over a table the failure may have left open.
  bool act(const std::function<void(Operation&)>& body);

  AppContext& ctx_;

 private:
  QPixmap background_;
  std::vector<std::pair<int, QAbstractButton*>> keys_;
};

}  // namespace velm::app
