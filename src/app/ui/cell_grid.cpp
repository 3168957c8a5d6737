#include "app/ui/cell_grid.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace velm::app {

namespace {
const char* const kCell = "gridCell";
}

CellGrid::CellGrid(QWidget* parent) : QTableView(parent) {
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
  horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  horizontalHeader()->setHighlightSections(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  // No cell opens by itself: moving only moves; a key or a click on the current cell opens it.
  setEditTriggers(cellTriggers());
  setTabKeyNavigation(false);
  // Away from the keyboard the current cell keeps its place in a pale blue-grey (apart from the
  // grey of cells that take nothing), never in the colour of the cell being typed into.
  QPalette p = palette();
  p.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0xC6, 0xD4, 0xE4));
  p.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
  setPalette(p);
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* from, QWidget* to) {
    auto mine = [this](QWidget* w) { return w && (w == this || isAncestorOf(w)); };
    if (mine(from) != mine(to)) viewport()->update();
  });
}

bool CellGrid::holdsKeyboard() const {
  const QWidget* f = QApplication::focusWidget();
  return f && (f == this || isAncestorOf(f));
}

void CellGrid::initViewItemOption(QStyleOptionViewItem* option) const {
  QTableView::initViewItemOption(option);
  if (!holdsKeyboard()) option->state &= ~QStyle::State_Active;
}

QAbstractItemView::EditTriggers CellGrid::cellTriggers() {
  // F2 is no edit key here: the screens give it to the calculator.
  return QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed;
}

void CellGrid::setModel(QAbstractItemModel* model) {
  QTableView::setModel(model);
  if (model)
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &CellGrid::dropOpenEditor);
}

void CellGrid::markEditor(QWidget* editor, const QModelIndex& index) {
  editor->setProperty(kCell, QPoint(index.column(), index.row()));
}

int CellGrid::currentViewRow() const {
  const QModelIndex i = currentIndex();
  return i.isValid() ? i.row() : 0;
}

bool CellGrid::editable(const QModelIndex& index) const {
  return index.isValid() && (model()->flags(index) & Qt::ItemIsEditable);
}

bool CellGrid::ownsEditor(QWidget* editor) const {
  const QVariant cell = editor ? editor->property(kCell) : QVariant();
  if (!cell.isValid() || !model()) return false;
  const QPoint at = cell.toPoint();
  return indexWidget(model()->index(at.y(), at.x())) == editor;
}

void CellGrid::dropOpenEditor() {
  if (state() != EditingState) return;
  // The rows are about to go: the value typed cannot be stored any more (a button takes it in
  // before, by taking the focus).
  if (QWidget* editor = indexWidget(currentIndex())) {
    editorClosing(editor);
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
}

void CellGrid::abandonEdit() {
  if (state() != EditingState) return;
  QWidget* editor = indexWidget(currentIndex());
  if (!editor) return;
  editorClosing(editor);
  editor->removeEventFilter(itemDelegate());  // no refusal on the way out
  QTableView::closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void CellGrid::commitData(QWidget* editor) {
  if (ownsEditor(editor)) QTableView::commitData(editor);
}

void CellGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  editorClosing(editor);
  if (!ownsEditor(editor)) return;
  if (hint == QAbstractItemDelegate::EditNextItem ||
      hint == QAbstractItemDelegate::EditPreviousItem) {
    // Tab in a cell: the value is taken in (the delegate committed it), then the move goes as
    // the grid's own Tab goes, opening nothing.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    tab(hint == QAbstractItemDelegate::EditNextItem);
    return;
  }
  QTableView::closeEditor(editor, hint);
  // Back on the cell it was (after Esc too), highlighted and ready for the next key.
  const QModelIndex at = currentIndex();
  if (at.isValid() && selectionModel() && !selectionModel()->isSelected(at))
    selectionModel()->select(at, QItemSelectionModel::ClearAndSelect);
}

QModelIndex CellGrid::nextEditable(const QModelIndex& from, bool forward) const {
  if (!from.isValid() || !model()) return {};
  const int columns = model()->columnCount(), rows = model()->rowCount();
  for (int at = from.row() * columns + from.column() + (forward ? 1 : -1);
       at >= 0 && at < rows * columns; at += forward ? 1 : -1) {
    const QModelIndex i = model()->index(at / columns, at % columns);
    if (editable(i)) return i;
  }
  return {};
}

QModelIndex CellGrid::scanEditable(int row, int column, int dRow, int dColumn) const {
  if (!model()) return {};
  const int rows = model()->rowCount(), columns = model()->columnCount();
  for (int r = row + dRow, c = column + dColumn; r >= 0 && r < rows && c >= 0 && c < columns;
       r += dRow, c += dColumn) {
    const QModelIndex i = model()->index(r, c);
    if (editable(i)) return i;
  }
  return {};
}

QModelIndex CellGrid::firstEditable(int row) const { return scanEditable(row, -1, 0, 1); }

QModelIndex CellGrid::lastEditable(int row) const {
  return model() ? scanEditable(row, model()->columnCount(), 0, -1) : QModelIndex();
}

QModelIndex CellGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  const QModelIndex at = currentIndex();
  if (!at.isValid() || !model()) return QTableView::moveCursor(action, modifiers);
  const bool ctrl = modifiers & Qt::ControlModifier;
  const int rows = model()->rowCount();
  QModelIndex to;
  switch (action) {
    case MoveLeft:
      to = scanEditable(at.row(), at.column(), 0, -1);
      break;
    case MoveRight:
      to = scanEditable(at.row(), at.column(), 0, 1);
      break;
    case MoveUp:
      to = scanEditable(at.row(), at.column(), -1, 0);
      break;
    case MoveDown:
      to = scanEditable(at.row(), at.column(), 1, 0);
      break;
    case MoveHome:
      to = ctrl ? nextEditable(model()->index(0, 0), true) : firstEditable(at.row());
      if (ctrl && editable(model()->index(0, 0))) to = model()->index(0, 0);
      break;
    case MoveEnd:
      if (ctrl && rows > 0) {
        const QModelIndex last = model()->index(rows - 1, model()->columnCount() - 1);
        to = editable(last) ? last : nextEditable(last, false);
      } else {
        to = lastEditable(at.row());
      }
      break;
    default:
      return QTableView::moveCursor(action, modifiers);
  }
  if (to.isValid()) return to;
  // Nothing that takes input that way: stay, unless the grid takes no input at all there.
  return editable(at) ? at : QTableView::moveCursor(action, modifiers);
}

bool CellGrid::openDropDown(const QModelIndex& at) {
  if (!editable(at) || !isDropDown(at)) return false;
  edit(at);
  auto* box = qobject_cast<QComboBox*>(indexWidget(at));
  if (!box) return false;
  box->setFocus(Qt::OtherFocusReason);
  box->showPopup();
  return true;
}

bool CellGrid::isDropKey(const QKeyEvent* key) const {
  return (key->key() == Qt::Key_Down && key->modifiers() == Qt::AltModifier) ||
         (key->key() == Qt::Key_F4 && key->modifiers() == Qt::NoModifier && f4OpensDropDown());
}

bool CellGrid::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    const QModelIndex at = currentIndex();
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_F4 && isDropKey(key) && state() != EditingState && editable(at) &&
        isDropDown(at)) {
      event->accept();
      return true;
    }
  }
  return QTableView::event(event);
}

bool CellGrid::tabMove(bool forward) {
  const QModelIndex to = nextEditable(currentIndex(), forward);
  if (!to.isValid()) return false;
  setCurrentIndex(to);
  return true;
}

void CellGrid::tab(bool forward) {
  if (tabMove(forward)) {
    if (!hasFocus()) setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return;
  }
  // Past the grid's last (first) cell: on along the screen's tab order. The view itself would
  // wrap round to the first cell, where typing on would overwrite it.
  QTableView::focusNextPrevChild(forward);
}

bool CellGrid::focusNextPrevChild(bool next) {
  if (hasFocus() && state() != EditingState && currentIndex().isValid()) {
    tab(next);
    return true;
  }
  return QTableView::focusNextPrevChild(next);
}

void CellGrid::focusInEvent(QFocusEvent* event) {
  QTableView::focusInEvent(event);
  // Coming into the grid with no current cell: the first one that takes input.
  if (!currentIndex().isValid() && model() && model()->rowCount() > 0) {
    const QModelIndex first = model()->index(0, 0);
    const QModelIndex open = editable(first) ? first : nextEditable(first, true);
    setCurrentIndex(open.isValid() ? open : first);
  }
}

void CellGrid::enterPressed(const QModelIndex& at) {
  const QModelIndex next = at.sibling(at.row(), at.column() + 1);
  if (next.isValid()) setCurrentIndex(next);
}

void CellGrid::mousePressEvent(QMouseEvent* event) {
  const QModelIndex before = currentIndex();
  const QModelIndex at = indexAt(event->position().toPoint());
  QTableView::mousePressEvent(event);
  // A click on the cell already current opens it at once, the cursor where the click was, so
  // that keys typed right after it land in the cell.
  if (event->button() != Qt::LeftButton || !at.isValid() || at != before || at != currentIndex() ||
      state() == EditingState || !editable(at))
    return;
  edit(at);
  if (auto* line = qobject_cast<QLineEdit*>(indexWidget(at))) {
    line->deselect();
    line->setCursorPosition(
        line->cursorPositionAt(line->mapFrom(viewport(), event->position().toPoint())));
  }
}

void CellGrid::inputMethodEvent(QInputMethodEvent* event) {
  const QModelIndex at = currentIndex();
  if (at.isValid() && state() != EditingState && event->preeditString().isEmpty() &&
      !event->commitString().isEmpty()) {
    if (!editable(at)) {
      QApplication::beep();
      event->accept();
      return;
    }
    if (edit(at, AnyKeyPressed, event)) {
      if (QWidget* editor = indexWidget(at)) QApplication::sendEvent(editor, event);
      return;
    }
  }
  QTableView::inputMethodEvent(event);
}

void CellGrid::keyPressEvent(QKeyEvent* event) {
  const QModelIndex at = currentIndex();
  const int key = event->key();
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && at.isValid()) {
    enterPressed(at);
    event->accept();
    return;
  }
  if (isDropKey(event) && at.isValid() && state() != EditingState && openDropDown(at)) {
    event->accept();
    return;
  }
  if (at.isValid() && state() != EditingState) {
    const bool printable = !event->text().isEmpty() && event->text().at(0).isPrint() &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (printable && !editable(at)) {
      // A grey cell takes nothing: say so rather than drop the keystroke silently.
      QApplication::beep();
      event->accept();
      return;
    }
    if (key == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && editable(at)) {
      // Delete empties the cell (a number becomes 0).
      model()->setData(at, QString(), Qt::EditRole);
      event->accept();
      return;
    }
  }
  QTableView::keyPressEvent(event);
}

int CellGrid::arrowPastEdge(const QLineEdit* edit, const QKeyEvent* key) {
  if (!edit || edit->hasSelectedText() || key->modifiers() != Qt::NoModifier) return 0;
  if (key->key() == Qt::Key_Left && edit->cursorPosition() == 0) return -1;
  if (key->key() == Qt::Key_Right && edit->cursorPosition() == edit->text().size()) return 1;
  return 0;
}

void CellGrid::leaveWithKey(QAbstractItemDelegate* delegate, QWidget* editor,
                            const QKeyEvent* key) {
  QAbstractItemView* view = nullptr;
  for (QWidget* w = editor->parentWidget(); w && !view; w = w->parentWidget())
    view = qobject_cast<QAbstractItemView*>(w);
  if (!view) return;
  emit delegate->commitData(editor);
  emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
  QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
  QApplication::sendEvent(view, &again);
}

void CellGrid::stepToNeighbour(QAbstractItemDelegate* delegate, QWidget* editor, int step) {
  QAbstractItemView* view = nullptr;
  for (QWidget* w = editor->parentWidget(); w && !view; w = w->parentWidget())
    view = qobject_cast<QAbstractItemView*>(w);
  if (!view) return;
  const QModelIndex at = view->currentIndex();
  emit delegate->commitData(editor);
  emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
  const QModelIndex next = at.sibling(at.row(), at.column() + step);
  if (next.isValid()) view->setCurrentIndex(next);
}

}  // namespace velm::app
