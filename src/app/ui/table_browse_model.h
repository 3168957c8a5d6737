#pragma once
// A whole table (every live record, every field) as a read-only model; a cell becomes text
// only when it is painted.
#include <QAbstractTableModel>
#include <QString>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/dbf/table.h"

namespace velm::app {

class TableBrowseModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // Columns are headed by their caption where one is given (by field name), else by the
  // field's name.
  using Captions = std::map<std::string, QString>;
  explicit TableBrowseModel(dbf::Table table, Captions captions = {}, QObject* parent = nullptr);
  // Over a table held elsewhere (a table the entry screens keep loaded), kept alive while the
  // model is.
  explicit TableBrowseModel(std::shared_ptr<const dbf::Table> table, Captions captions = {},
                            QObject* parent = nullptr);

  // The view row of a stored row, or -1 when the row is not a live record.
  int viewRowOf(std::size_t tableRow) const;
  const dbf::Table& table() const { return *table_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  Qt::ItemFlags flags(const QModelIndex&) const override {
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  }

 private:
  std::shared_ptr<const dbf::Table> table_;
  Captions captions_;
  std::vector<std::size_t> live_;
};

}  // namespace velm::app
