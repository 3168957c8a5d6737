#include "app/ui/record_grid.h"

#include "app/ui/record_cell_delegate.h"
#include "app/ui/record_grid_model.h"

namespace velm::app {

RecordGrid::RecordGrid(std::vector<GridColumn> columns, QWidget* parent)
    : CellGrid(parent), model_(new RecordGridModel(std::move(columns), this)) {
  setModel(model_);
  auto* delegate = new RecordCellDelegate(model_, this);
  setItemDelegate(delegate);
  connect(delegate, &RecordCellDelegate::refused, this, &CellGrid::refused);
  const auto& cols = model_->columns();
  for (std::size_t i = 0; i < cols.size(); ++i) setColumnWidth(static_cast<int>(i), cols[i].width);
}

void RecordGrid::setReadOnly(bool readOnly) {
  model_->setReadOnly(readOnly);
  setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
}

bool RecordGrid::isDropDown(const QModelIndex& index) const {
  const auto& cols = model_->columns();
  return index.isValid() && static_cast<std::size_t>(index.column()) < cols.size() &&
         !cols[static_cast<std::size_t>(index.column())].entries.isEmpty();
}

void RecordGrid::enterPressed(const QModelIndex& at) {
  // Enter moves to the next cell; in the last column it hands the focus on.
  if (at.column() + 1 < model_->columnCount())
    setCurrentIndex(model_->index(at.row(), at.column() + 1));
  else
    emit enterOnLastColumn();
}

}  // namespace velm::app
