#pragma once
// The read-only browse window of the editors: a whole table (every live record, every field)
// under a title, positioned on one record. Nothing can be edited, appended or deleted; there
// is no menu. The model turns a cell into text only when it is painted, so a country's
// register of twelve thousand schools opens at once.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/screen.h"
#include "app/ui/table_browse_model.h"
#include "core/dbf/table.h"

class QTableView;

namespace velm::app {

struct AppContext;

class BrowseWindow : public Screen {
  Q_OBJECT
 public:
  // `table` is held (unbuffered, shared) until the window closes; `startRow` is a stored row.
  BrowseWindow(std::shared_ptr<const dbf::Table> table, const QString& title, std::size_t startRow,
               TableBrowseModel::Captions captions = {}, QWidget* parent = nullptr);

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

 private:
  TableBrowseModel* model_;
  QTableView* view_;
};

}  // namespace velm::app
