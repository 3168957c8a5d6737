#pragma once
// What every grid of the program shares: a cell grid edited in place, moved about as a sheet.
// - The current cell is highlighted and is the one that takes the next key: a printable key
//   starts editing it with that key, a click on it opens it with its text, Delete empties
//   it; a key on a cell that takes nothing beeps.
// - Arrows, Home, End, Tab and Shift+Tab move only over cells that take input, one such cell at
//   a time, and never open one by themselves. Left and Right inside an open cell move its text
//   cursor, and at the edge of its text go on to the neighbouring cell. Tab past the last cell
//   (Shift+Tab before the first) leaves the grid along the screen's tab order.
// - While the keyboard is elsewhere the current cell is drawn inactive (no focus frame, the
//   inactive selection colour), so the one cell that looks current is where typing lands.
// - Alt+Down or F4 on a drop-down cell opens it with its list shown.
// - Enter takes the value in and moves on as the grid's kind says.
// - Input a cell refuses is reported through `refused`, so every grid shows the same messages.
#include <QTableView>

class QKeyEvent;
class QLineEdit;

namespace velm::app {

class CellGrid : public QTableView {
  Q_OBJECT
 public:
  explicit CellGrid(QWidget* parent = nullptr);

  // The view row of the current cell, 0 when there is none.
  int currentViewRow() const;
  // Whether a cell is open for typing.
  bool isEditing() const { return state() == EditingState; }
  // Drops the open cell's typed text without taking it in.
  void abandonEdit();
  // Marks a cell editor made for `index`, so that late reports of an editor the grid has let
  // go can be told apart.
  static void markEditor(QWidget* editor, const QModelIndex& index);
  // An arrow key that would take the text cursor past the edge of a cell's text: -1 (Left at
  // the start), +1 (Right at the end), 0 when the key moves inside the text or is no such arrow.
  static int arrowPastEdge(const QLineEdit* edit, const QKeyEvent* key);
  // Takes the open cell's text in, closes it and makes the neighbouring cell of its row
  // current, so the arrows walk the row as in a sheet.
  static void stepToNeighbour(QAbstractItemDelegate* delegate, QWidget* editor, int step);
  // Takes the open cell's text in, closes it and gives the key to the grid, which moves as
  // for a cell not open.
  static void leaveWithKey(QAbstractItemDelegate* delegate, QWidget* editor, const QKeyEvent* key);
  // What opens a cell: a key typed on it, a double click (a click on the current cell too).
  static EditTriggers cellTriggers();
  // The first (last) cell of a view row that takes input; invalid when none does.
  QModelIndex firstEditable(int row) const;
  QModelIndex lastEditable(int row) const;
  // Whether the keyboard is in the grid or in its open cell.
  bool holdsKeyboard() const;

 signals:
  // A cell refused what was typed; the screen shows the message.
  void refused(const QString& message);

 protected:
  // Tab (forward) or Shift+Tab from the current cell; false when the move leaves the grid. By
  // default to the next (previous) editable cell in row order.
  virtual bool tabMove(bool forward);
  // Enter on the current cell (no editor open): by default the next column.
  virtual void enterPressed(const QModelIndex& at);
  // Whether a cell is edited in a drop-down list (Alt+Down and F4 open it with the list shown).
  virtual bool isDropDown(const QModelIndex& index) const {
    Q_UNUSED(index);
    return false;
  }
  // Whether F4 opens a drop-down cell (else it stays the screen's function key).
  virtual bool f4OpensDropDown() const { return true; }
  // A cell editor is closing (taken in, reverted or dropped with its rows).
  virtual void editorClosing(QWidget* editor) { Q_UNUSED(editor); }

  void setModel(QAbstractItemModel* model) override;
  void keyPressEvent(QKeyEvent* event) override;
  // F4 on a drop-down cell is the cell's, not the screen's function key.
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  // Characters an input method commits at once, with nothing composed before, start editing
  // the current cell with them as a key does.
  void inputMethodEvent(QInputMethodEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void initViewItemOption(QStyleOptionViewItem* option) const override;
  bool focusNextPrevChild(bool next) override;
  // A cell editor the grid has already let go (its row went with a reset) may still report on
  // losing the focus; such a late report is dropped instead of reaching the new rows.
  void commitData(QWidget* editor) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

  bool editable(const QModelIndex& index) const;
  // The first editable cell from (row, column) on, stepping by (dRow, dColumn), the start
  // excluded; invalid at the grid's edge.
  QModelIndex scanEditable(int row, int column, int dRow, int dColumn) const;

 private:
  bool ownsEditor(QWidget* editor) const;
  // Closes the open cell editor before the rows behind it change.
  void dropOpenEditor();
  // The next (previous) editable cell in row order; invalid past the last (first).
  QModelIndex nextEditable(const QModelIndex& from, bool forward) const;
  // Alt+Down or F4 on a drop-down cell: opens it with its list shown.
  bool openDropDown(const QModelIndex& at);
  bool isDropKey(const QKeyEvent* key) const;
  // Tab or Shift+Tab as the grid's kind moves, else on along the screen's tab order.
  void tab(bool forward);
};

}  // namespace velm::app
