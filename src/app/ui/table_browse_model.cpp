/*
 * Maps view rows to the stored rows of a shared, constant table through live_, a list of row
 * numbers taken once at construction. Cells are read from the table and converted from GBK when a
 * view asks. Records deleted or added later do not change the rows of an existing model.
 */
#include "app/ui/table_browse_model.h"

#include <algorithm>

#include "app/ui/widget_text.h"
#include "core/base/text.h"

namespace velm::app {

TableBrowseModel::TableBrowseModel(dbf::Table table, Captions captions, QObject* parent)
    : TableBrowseModel(std::make_shared<const dbf::Table>(std::move(table)), std::move(captions),
                       parent) {}

// live_ is read through table_, as the parameter has been moved from by then; table_ must
// therefore stay declared before live_, and the table must not be null.
TableBrowseModel::TableBrowseModel(std::shared_ptr<const dbf::Table> table, Captions captions,
                                   QObject* parent)
    : QAbstractTableModel(parent),
      table_(std::move(table)),
      captions_(std::move(captions)),
      live_(table_->live()) {}

int TableBrowseModel::viewRowOf(std::size_t tableRow) const {
  // The search needs live_ in ascending order. With live rows 0, 2 and 5, stored row 2 gives 1,
  // while row 3 lands on 5, differs and gives -1.
  auto it = std::lower_bound(live_.begin(), live_.end(), tableRow);
  return it != live_.end() && *it == tableRow ? static_cast<int>(it - live_.begin()) : -1;
}

int TableBrowseModel::rowCount(const QModelIndex& parent) const {
  // Cells have no children, so a valid parent has no rows.
  return parent.isValid() ? 0 : static_cast<int>(live_.size());
}

int TableBrowseModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : table_->structure().fieldCount();
}

QVariant TableBrowseModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  std::size_t row = live_[static_cast<std::size_t>(index.row())];
  const int field = index.column();
  // Memo text keeps its blanks; other fields are trimmed of their padding.
  if (table_->structure().field(field).type == 'M') return fromGbk(table_->memo(row, field));
  return fromGbk(text::trim(table_->text(row, field)));
}

QVariant TableBrowseModel::headerData(int section, Qt::Orientation o, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (o != Qt::Horizontal) return {};
  const std::string& name = table_->structure().field(section).name;
  auto it = captions_.find(name);
  return it != captions_.end() ? it->second : QString::fromStdString(name);
}

}  // namespace velm::app
