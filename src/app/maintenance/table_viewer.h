#pragma once
// The read-only table viewers (dabrowj ... dabrowzgzp): the names of the folder's matching
// table files, and the file picked shown whole under its field names. Nothing is written and
// no file is locked.
#include <QString>
#include <filesystem>

#include "app/ui/screen.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTableView;

namespace velm::app {

struct AppContext;

class TableViewer : public Screen {
  Q_OBJECT
 public:
  TableViewer(AppContext& ctx, const QString& name, const QString& caption,
              std::filesystem::path folder, const char* prefix);
  QListWidget* names() const { return names_; }
  QTableView* grid() const { return grid_; }
  QLabel* tableLabel() const { return label_; }

 private:
  void show(int row);

  AppContext& ctx_;
  std::filesystem::path folder_;
  QListWidget* names_;
  QLabel* label_;
  QTableView* grid_;
  QPushButton* back_;
};

void registerTableViewers(class Registry& r);

}  // namespace velm::app
