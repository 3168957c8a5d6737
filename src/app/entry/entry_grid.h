#pragma once
// The grid of the base-table chooser and row editor (see EntryGridModel): moved about and edited
// as every grid is (CellGrid), with Enter going from value cell to value cell as the form says,
// Tab left to right over the cells that take input, and a number too wide for its column held
// in its open cell (EntryCellDelegate).
#include <functional>

#include "app/entry/entry_cell_delegate.h"
#include "app/entry/entry_grid_model.h"
#include "app/ui/cell_grid.h"
#include "core/model/form.h"

namespace velm::app {

class EntryGrid : public CellGrid {
  Q_OBJECT
 public:
  EntryGrid(const model::FormDescription& form, QWidget* parent = nullptr);
  EntryGridModel* gridModel() const { return model_; }
  EntryCellDelegate* cellDelegate() const { return delegate_; }
  // Greys the whole grid and takes no focus (the chooser).
  void setDisabledLook(bool on);
  // Where Enter goes from a column (default: the next one).
  std::function<int(int column)> enterTarget;
  // The widest text a value column can hold (its mask or its field's width in digits).
  static QString widestValue(const model::FormDescription& form, int column);
  // The room a cell takes around its text: the item margins, the grid line.
  int cellPadding() const;

 signals:
  // Enter in the form's Enter column.
  void enterInLastColumn(int viewRow);

 protected:
  void enterPressed(const QModelIndex& at) override;
  // Tab and Backtab go left to right (right to left) over the cells that take input; from the
  // Enter column Tab goes as Enter does, and past the grid's last (first) cell they leave it.
  bool tabMove(bool forward) override;
  void editorClosing(QWidget* editor) override { delegate_->release(editor); }
  bool isDropDown(const QModelIndex& index) const override {
    return delegate_->offersChoices(index);
  }
  // F4 is the editors' next-school key everywhere, the code cells too.
  bool f4OpensDropDown() const override { return false; }

 private:
  int forwardTarget(int column) const;
  EntryGridModel* model_;
  EntryCellDelegate* delegate_;
};

}  // namespace velm::app
