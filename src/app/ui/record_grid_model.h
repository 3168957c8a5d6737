#pragma once
// The records of a table shown one per row, edited through an edit buffer. A cell edit goes
// into the buffer at once (as a bound grid does); nothing reaches the file before the screen
// commits the buffer. Text stays GBK in the table; the model converts at the cell.
#include <QAbstractTableModel>
#include <string>
#include <vector>

#include "app/ui/grid_column.h"

namespace velm::dbf {
class EditBuffer;
class Table;
}  // namespace velm::dbf

namespace velm::app {

class RecordGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit RecordGridModel(std::vector<GridColumn> columns, QObject* parent = nullptr);

  // Shows the rows of a table (in the given order). Without a buffer the grid is read-only.
  void attach(dbf::Table* table, dbf::EditBuffer* buffer, std::vector<std::size_t> rows);
  // Shows nothing (the table is about to close).
  void detach();
  void setRows(std::vector<std::size_t> rows);
  // A read-only grid shows its cells greyed and refuses edits.
  void setReadOnly(bool readOnly);
  bool readOnly() const { return readOnly_; }

  const std::vector<GridColumn>& columns() const { return columns_; }
  const std::vector<std::size_t>& rows() const { return rows_; }
  std::size_t tableRow(int viewRow) const { return rows_.at(static_cast<std::size_t>(viewRow)); }
  int viewRowOf(std::size_t tableRow) const;
  int columnOf(const std::string& field) const;
  // The width in bytes a cell takes.
  int maxBytes(int column) const;
  // Tells the views that the table's values changed behind the model.
  void refresh();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 private:
  std::vector<GridColumn> columns_;
  std::vector<int> fields_;  // field index per column in the attached table
  dbf::Table* table_ = nullptr;
  dbf::EditBuffer* buffer_ = nullptr;
  std::vector<std::size_t> rows_;
  bool readOnly_ = false;
};

}  // namespace velm::app
