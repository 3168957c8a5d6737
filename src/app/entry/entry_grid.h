#pragma once
// The grid of the base-table chooser and row editor, over a school's rows as core holds them:
// text cells in GBK, number cells right-aligned with zero shown blank, the always read-only
// columns grey, the form's protected cells, and (free rows) blank rows that become rows only
// once something is typed into them.
#include <QAbstractTableModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

#include "model/form.h"

namespace velm::dbf {
class Table;
}
namespace velm::entry {
class SchoolRows;
}

namespace velm::app {

// Property of a button whose work reverts every edit (the exit key): the focus going there
// is no leave of a cell.
inline constexpr const char* kDiscardsEdit = "discardsEdit";

class EntryGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  EntryGridModel(const model::FormDescription& form, QObject* parent = nullptr);

  const model::FormDescription& form() const { return *form_; }
  // The editor: the school's rows, editable.
  void attach(entry::SchoolRows* rows);
  // The chooser: one blank row of a table without a file, every cell disabled.
  void attachBlank(dbf::Table* blank);
  void detach();
  void refresh();

  // The protected-cell rule of the current cell: the whole grid refuses edits while it is on.
  void setProtected(bool on);
  bool isProtected() const { return protected_; }
  // The own-name column (free rows) is open only while a row is being entered.
  void setOwnNameOpen(bool open);
  bool ownNameOpen() const { return ownOpen_; }
  // Whether a cell's number text fits its field.
  bool fits(int column, const QString& text) const;
  int fieldWidth(int column) const;
  int decimals(int column) const;

  // Header texts as shown, broken into lines that fit their columns.
  void setShownHeaders(std::vector<QString> headers) { wrapped_ = std::move(headers); }

  // The form's protected cells. One already holding a non-zero value is shown marked and takes
  // only 0 (typed, or Delete), so the value can be mended; after that it is closed like the rest.
  std::function<bool(int viewRow, int column)> protectedCell;
  bool mendable(const QModelIndex& index) const;

  // Called once a row code typed into the key column has been taken into the row.
  std::function<void(int viewRow)> keyTaken;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 private:
  dbf::Table* table() const;
  const model::FormDescription* form_;
  entry::SchoolRows* rows_ = nullptr;
  dbf::Table* blank_ = nullptr;
  std::vector<int> fields_;
  std::vector<QString> wrapped_;
  bool protected_ = false;
  bool ownOpen_ = false;
};

// Cell editors: GBK text within the field's bytes, numbers as the field takes them. A number
// too wide for its column is refused when the cell is left: one message per attempt, and the
// cell stays in editing with the typed text. The focus going to a box, a popup or another
// window is no leave.
class EntryCellDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit EntryCellDelegate(EntryGridModel* model, QObject* parent = nullptr)
      : QStyledItemDelegate(parent), model_(model) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;
  // A refused number is being held in its open cell.
  bool holding() const { return holding_ != nullptr; }
  // The cell editor closed (Esc, a revert, the rows reset): nothing is held any more.
  void release(QWidget* editor) {
    if (holding_ == editor) holding_ = nullptr;
  }

 signals:
  void refused(const QString& message) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  EntryGridModel* model_;
  QPointer<QWidget> holding_;
};

class EntryGrid : public QTableView {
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
  // Drops the open cell's typed text without taking it in (the exit key reverts anyway).
  void abandonEdit();

 signals:
  // Enter in the form's Enter column.
  void enterInLastColumn(int viewRow);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // Late reports of a cell editor the grid has let go (its rows were reset) are dropped.
  void commitData(QWidget* editor) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  // Tab and Backtab go from value cell to value cell as Enter does; past the grid's last
  // (first) cell they leave it along the screen's tab order.
  bool focusNextPrevChild(bool next) override;

 private:
  bool ownsEditor(QWidget* editor) const;
  // Moves the current cell for Tab (forward) or Backtab; false when the move leaves the grid.
  bool tabMove(bool forward);
  int forwardTarget(int column) const;
  void dropOpenEditor();
  EntryGridModel* model_;
  EntryCellDelegate* delegate_;
};

}  // namespace velm::app
