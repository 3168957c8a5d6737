#pragma once
// The grid of the chooser-and-editor screens: records of a table shown one per row, edited in
// place through an edit buffer (see RecordGridModel); the cell editors refuse input beyond the
// field's width in bytes, so a cut never happens behind the user's back. Columns at their
// widths, no row header (no deletion marks), greyed while read-only.
#include <vector>

#include "app/ui/cell_grid.h"
#include "app/ui/grid_column.h"

namespace velm::app {

class RecordGridModel;

class RecordGrid : public CellGrid {
  Q_OBJECT
 public:
  RecordGrid(std::vector<GridColumn> columns, QWidget* parent = nullptr);
  RecordGridModel* gridModel() const { return model_; }
  void setReadOnly(bool readOnly);

 signals:
  // Enter in the last column, so a screen can move the focus on.
  void enterOnLastColumn();

 protected:
  void enterPressed(const QModelIndex& at) override;
  bool isDropDown(const QModelIndex& index) const override;

 private:
  RecordGridModel* model_;
};

}  // namespace velm::app
