#include "app/ui/record_grid_model.h"

#include <QColor>
#include <QPalette>

#include "app/ui/widget_text.h"
#include "core/dbf/edit_buffer.h"
#include "core/dbf/table.h"

namespace velm::app {

RecordGridModel::RecordGridModel(std::vector<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

void RecordGridModel::attach(dbf::Table* table, dbf::EditBuffer* buffer,
                             std::vector<std::size_t> rows) {
  beginResetModel();
  table_ = table;
  buffer_ = buffer;
  rows_ = std::move(rows);
  fields_.clear();
  for (const GridColumn& c : columns_) fields_.push_back(table ? table->field(c.field) : -1);
  endResetModel();
}

void RecordGridModel::detach() { attach(nullptr, nullptr, {}); }

void RecordGridModel::setRows(std::vector<std::size_t> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void RecordGridModel::setReadOnly(bool readOnly) {
  if (readOnly_ == readOnly) return;
  readOnly_ = readOnly;
  refresh();
}

int RecordGridModel::viewRowOf(std::size_t tableRow) const {
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i] == tableRow) return static_cast<int>(i);
  return -1;
}

int RecordGridModel::columnOf(const std::string& field) const {
  for (std::size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].field == field) return static_cast<int>(i);
  return -1;
}

int RecordGridModel::maxBytes(int column) const {
  const GridColumn& c = columns_.at(static_cast<std::size_t>(column));
  int width =
      table_ ? table_->structure().field(fields_[static_cast<std::size_t>(column)]).width : 0;
  if (c.maxBytes > 0 && (width == 0 || c.maxBytes < width)) return c.maxBytes;
  return width;
}

void RecordGridModel::refresh() {
  if (rowCount() > 0 && columnCount() > 0)
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int RecordGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !table_ ? 0 : static_cast<int>(rows_.size());
}

int RecordGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant RecordGridModel::data(const QModelIndex& index, int role) const {
  if (!table_ || !index.isValid()) return {};
  std::size_t row = rows_.at(static_cast<std::size_t>(index.row()));
  int field = fields_.at(static_cast<std::size_t>(index.column()));
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      if (row >= table_->size()) return QString();
      return fromGbk(table_->text(row, field));
    case Qt::BackgroundRole:
      if (readOnly_ || !columns_[static_cast<std::size_t>(index.column())].editable)
        return QPalette().brush(QPalette::Disabled, QPalette::Base).color().darker(108);
      return {};
    case Qt::ForegroundRole:
      return QColor(Qt::black);
    default:
      return {};
  }
}

QVariant RecordGridModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o == Qt::Horizontal && role == Qt::DisplayRole && section < static_cast<int>(columns_.size()))
    return columns_[static_cast<std::size_t>(section)].header;
  if (o == Qt::Horizontal && role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
  return {};
}

Qt::ItemFlags RecordGridModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.isValid() && buffer_ && !readOnly_ &&
      columns_[static_cast<std::size_t>(index.column())].editable)
    f |= Qt::ItemIsEditable;
  return f;
}

bool RecordGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !buffer_ || !(flags(index) & Qt::ItemIsEditable)) return false;
  std::size_t row = rows_.at(static_cast<std::size_t>(index.row()));
  int field = fields_.at(static_cast<std::size_t>(index.column()));
  std::string gbk = toGbk(value.toString());
  if (table_->text(row, field) == std::string_view(gbk)) return true;
  buffer_->setText(row, field, gbk);
  emit dataChanged(index, index);
  return true;
}

}  // namespace velm::app
