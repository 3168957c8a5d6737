#pragma once
// The read-only browse window of the editors: a whole table (every live record, every field)
// under a title, positioned on one record. Nothing can be edited, appended or deleted; there
// is no menu. The model turns a cell into text only when it is painted, so a country's
// register of twelve thousand schools opens at once.
#include <QAbstractTableModel>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "ui/screen.h"

class QTableView;

namespace velm::app {

struct AppContext;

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

class BrowseWindow : public Screen {
  Q_OBJECT
 public:
  // `table` is held (unbuffered, shared) until the window closes; `startRow` is a stored row.
  BrowseWindow(std::shared_ptr<const dbf::Table> table, const QString& title,
               std::size_t startRow, TableBrowseModel::Captions captions = {},
               QWidget* parent = nullptr);

  QTableView* view() const { return view_; }
  const TableBrowseModel* browseModel() const { return model_; }

  // Opens the window in the main window; `afterClose` runs once the user has closed it.
  static BrowseWindow* open(AppContext& ctx, dbf::Table table, const QString& title,
                            std::size_t startRow, std::function<void()> afterClose,
                            TableBrowseModel::Captions captions = {});
  static BrowseWindow* open(AppContext& ctx, std::shared_ptr<const dbf::Table> table,
                            const QString& title, std::size_t startRow,
                            std::function<void()> afterClose,
                            TableBrowseModel::Captions captions = {});

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TableBrowseModel* model_;
  QTableView* view_;
};

}  // namespace velm::app
