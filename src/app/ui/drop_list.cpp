#include "app/ui/drop_list.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

namespace velm::app {

DropList::DropList(QWidget* parent) : QComboBox(parent) { setEditable(false); }

bool DropList::byUser(Qt::FocusReason r) {
  return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason &&
         r != Qt::MenuBarFocusReason;
}

void DropList::focusInEvent(QFocusEvent* event) {
  QComboBox::focusInEvent(event);
  if (!byUser(event->reason())) return;
  if (hook_ && !hook_()) return;
  if (opensOnFocus_) openSoon();
}

void DropList::openSoon() {
  // Queued, as a key pressed in the list would be: the focus change finishes first. A click
  // has opened the entries by then, and a list left meanwhile stays closed.
  QPointer<DropList> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self && self->hasFocus() && self->isVisible() && self->isEnabled() && self->count() > 0 &&
        !self->view()->isVisible())
      self->showPopup();
  });
}

void DropList::showPopup() {
  watchView();
  QComboBox::showPopup();
  // The current entry is highlighted, or the first when none is chosen, so Down and Up move
  // from what the user sees and Enter takes it.
  QAbstractItemView* v = view();
  const QModelIndex at =
      model()->index(currentIndex() >= 0 ? currentIndex() : 0, modelColumn(), rootModelIndex());
  if (!at.isValid() || !v->selectionModel()) return;
  v->selectionModel()->setCurrentIndex(
      at,
      QItemSelectionModel::ClearAndSelect | (v->selectionBehavior() == QAbstractItemView::SelectRows
                                                 ? QItemSelectionModel::Rows
                                                 : QItemSelectionModel::NoUpdate));
  v->scrollTo(at);
}

void DropList::watchView() {
  if (view() == watchedView_) return;
  watchedView_ = view();
  view()->installEventFilter(this);
}

bool DropList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view() && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      // Tab in the open list takes the highlighted entry and goes on as in the closed list.
      const QModelIndex at = view()->currentIndex();
      if (at.isValid() && at.row() != currentIndex()) {
        setCurrentIndex(at.row());
        emit activated(at.row());
      }
      hidePopup();
      QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers());
      QApplication::sendEvent(this, &again);
      return true;
    }
  }
  return QComboBox::eventFilter(watched, event);
}

}  // namespace velm::app
