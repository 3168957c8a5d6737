/*
 * Makes and runs the editors of the entry grid's cells: a list box for row codes when choices are
 * supplied, a line box otherwise, each with a validator on what can be typed. Text goes from the
 * model into the editor and back as plain strings. The event filter sees the editor's keys and
 * focus changes before the base delegate does; by swallowing an event it keeps the base from
 * committing and closing a cell whose text the model says does not fit. holding_ remembers that
 * cell until its text fits, Esc is pressed or release is called for it.
 */
#include "app/entry/entry_cell_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTimer>

#include "app/entry/entry_grid_model.h"
#include "app/ui/cell_grid.h"
#include "app/ui/code_pick_list.h"
#include "app/ui/frozen_split.h"
#include "app/ui/input_guard.h"
#include "app/ui/widget_text.h"

namespace velm::app {

// The index is tested before its column is used: column -1 would become a huge number and make
// at() throw.
bool EntryCellDelegate::offersChoices(const QModelIndex& index) const {
  return keyChoices && index.isValid() &&
         model_->form().columns.at(static_cast<std::size_t>(index.column())).role ==
             model::ColumnRole::Key;
}

QWidget* EntryCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                         const QModelIndex& index) const {
  const model::FormColumn& c = model_->form().columns.at(static_cast<std::size_t>(index.column()));
  if (offersChoices(index)) {
    auto* box = new CodeCellBox(parent);
    // The choices are asked for each time an editor opens, for the row being edited, so the list
    // can differ from row to row.
    const KeyChoices choices = keyChoices(index.row());
    box->setRows(choices.rows);
    box->setStartRow(choices.start);
    auto* v = new InputGuard(InputKind::Text, model_->fieldWidth(index.column()), box);
    if (!c.allowed.empty()) v->setAllowed(fromUtf8(c.allowed));
    box->setValidator(v);
    connect(v, &InputGuard::refused, this, &EntryCellDelegate::refused);
    CellGrid::markEditor(box, index);
    return box;
  }
  auto* edit = new QLineEdit(parent);
  edit->setFrame(false);
  // The event filter is given only the widget, so the column it needs for the fits check travels
  // with the box.
  edit->setProperty("column", index.column());
  CellGrid::markEditor(edit, index);
  InputGuard* v;
  if (c.role == model::ColumnRole::Value) {
    // The column's width is not handed over here; the event filter checks it when the cell is
    // left.
    v = new InputGuard(InputKind::Number, 0, edit);
    v->setDecimals(model_->decimals(index.column()));
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  } else {
    v = new InputGuard(InputKind::Text, model_->fieldWidth(index.column()), edit);
    if (!c.allowed.empty()) v->setAllowed(fromUtf8(c.allowed));
  }
  // A mask of 3 digits stops typing at three characters; with 0 the box sets no such limit.
  if (c.maskDigits > 0) edit->setMaxLength(c.maskDigits);
  if (model_->mendable(index)) {
    // A protected cell holding a value takes nothing but 0.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("0*")), edit));
    // The pattern accepts an empty text as well. The guard goes before its refused signal is
    // connected, so a key rejected in such a cell brings no message.
    delete v;
    return edit;
  }
  edit->setValidator(v);
  connect(v, &InputGuard::refused, this, &EntryCellDelegate::refused);
  return edit;
}

void EntryCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  if (!FrozenSplit::cutByPane(option)) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  // The item is still drawn, so background and selection stay whole, but without text.
  // initStyleOption fills the text in, so clearing has to come after it.
  QStyleOptionViewItem bare = option;
  initStyleOption(&bare, index);
  bare.text.clear();
  const QWidget* w = option.widget;
  (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &bare, painter, w);
}

// The code is set as text and not by its place in the list, so one the list lacks is still shown.
void EntryCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* box = qobject_cast<QComboBox*>(editor))
    box->setEditText(index.data(Qt::EditRole).toString());
  else if (auto* e = qobject_cast<QLineEdit*>(editor))
    e->setText(index.data(Qt::EditRole).toString());
}

void EntryCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                     const QModelIndex& index) const {
  if (auto* box = qobject_cast<QComboBox*>(editor))
    model->setData(index, box->currentText());
  else if (auto* e = qobject_cast<QLineEdit*>(editor))
    model->setData(index, e->text());
}

bool EntryCellDelegate::eventFilter(QObject* watched, QEvent* event) {
  if (auto* box = qobject_cast<QComboBox*>(watched); box && event->type() == QEvent::KeyPress) {
    // Up and Down leave the code cell for the row above or below, as in every other cell; the
    // list is opened with Alt+Down.
    auto* press = static_cast<QKeyEvent*>(event);
    // While the list is open the arrows are left to it, to move among the codes.
    if ((press->key() == Qt::Key_Up || press->key() == Qt::Key_Down) &&
        press->modifiers() == Qt::NoModifier && !box->view()->isVisible()) {
      CellGrid::leaveWithKey(this, box, press);
      return true;
    }
  }
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (edit) {
    bool leaving = event->type() == QEvent::FocusOut;
    // Returning true keeps the base class from seeing the lost focus, so it neither commits nor
    // closes. If the focus only went away for a while and the text fits, the base class handles
    // the event as usual.
    if (leaving) {
      const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
      const bool away = why == Qt::ActiveWindowFocusReason || why == Qt::PopupFocusReason ||
                        why == Qt::MenuBarFocusReason || QApplication::activeModalWidget() ||
                        QApplication::activePopupWidget();
      // The focus went to a box (the refusal's own), a popup or another window: the cell is
      // not being left, so a refused text stays open and no second message follows.
      if (away && !model_->fits(edit->property("column").toInt(), edit->text())) return true;
      if (away) leaving = false;
      // Toward the exit key, whose work reverts the edit: nothing to refuse.
      QWidget* to = QApplication::focusWidget();
      if (to && to->property(kDiscardsEdit).toBool()) return true;
    }
    int step = 0;  // an arrow that leaves the cell sideways
    if (event->type() == QEvent::KeyPress) {
      auto* press = static_cast<QKeyEvent*>(event);
      int key = press->key();
      if (key == Qt::Key_Escape) holding_ = nullptr;  // the edit is reverted
      step = CellGrid::arrowPastEdge(edit, press);
      leaving = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab ||
                key == Qt::Key_Backtab || key == Qt::Key_Up || key == Qt::Key_Down || step != 0;
    }
    if (leaving) {
      const int column = edit->property("column").toInt();
      // Asked on every way out, by key or by focus, before the base class can commit the text.
      if (!model_->fits(column, edit->text())) {
        // The typed text stays in the open cell; the message follows the keystroke.
        holding_ = edit;
        QPointer<QLineEdit> keep(edit);
        // Waits until the current key or focus event is done. The focus returns to the cell before
        // the message is emitted, so a message box that then takes it counts as going away and the
        // cell stays open. The box may be deleted in the meantime, hence the guarded pointer.
        QTimer::singleShot(0, this, [this, keep] {
          if (keep) keep->setFocus(Qt::OtherFocusReason);
          emit refused(fromUtf8(kNumberTooWide));
        });
        return true;
      }
      if (holding_ == edit) holding_ = nullptr;
      // The sideways step is made here and the key swallowed, so the line box does not act on the
      // arrow too.
      if (step != 0) {
        CellGrid::stepToNeighbour(this, edit, step);
        return true;
      }
    }
  }
  // Tab, Enter and a real loss of focus end here once the text fits: the base class commits and
  // closes the editor.
  return QStyledItemDelegate::eventFilter(watched, event);
}

}  // namespace velm::app
