#include "app/ui/record_cell_delegate.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include "app/ui/cell_grid.h"
#include "app/ui/input_guard.h"
#include "app/ui/record_grid_model.h"

namespace velm::app {

QWidget* RecordCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                          const QModelIndex& index) const {
  const GridColumn& c = model_->columns().at(static_cast<std::size_t>(index.column()));
  auto* guard = new InputGuard(c.input, model_->maxBytes(index.column()));
  connect(guard, &InputGuard::refused, this, &RecordCellDelegate::refused);
  QWidget* editor;
  if (!c.entries.isEmpty()) {
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(c.entries);
    box->setValidator(guard);
    editor = box;
  } else {
    auto* edit = new QLineEdit(parent);
    edit->setValidator(guard);
    edit->setFrame(false);
    editor = edit;
  }
  guard->setParent(editor);
  CellGrid::markEditor(editor, index);
  return editor;
}

bool RecordCellDelegate::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride && qobject_cast<QComboBox*>(watched)) {
    // F4 in an open drop-down cell opens its list, as on the closed cell.
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_F4 && key->modifiers() == Qt::NoModifier) {
      event->accept();
      return true;
    }
  }
  if (event->type() == QEvent::KeyPress) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (int step = CellGrid::arrowPastEdge(edit, static_cast<QKeyEvent*>(event))) {
      CellGrid::stepToNeighbour(this, edit, step);
      return true;
    }
  }
  return QStyledItemDelegate::eventFilter(watched, event);
}

void RecordCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  QString value = index.data(Qt::EditRole).toString();
  if (auto* box = qobject_cast<QComboBox*>(editor))
    box->setCurrentText(value);
  else if (auto* edit = qobject_cast<QLineEdit*>(editor))
    edit->setText(value);
}

void RecordCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                      const QModelIndex& index) const {
  if (auto* box = qobject_cast<QComboBox*>(editor))
    model->setData(index, box->currentText());
  else if (auto* edit = qobject_cast<QLineEdit*>(editor))
    model->setData(index, edit->text());
}

}  // namespace velm::app
