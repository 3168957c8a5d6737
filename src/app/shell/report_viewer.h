#pragma once
// The viewers of the message report (xxerr1 to xxerr9, bxxerr1, bxxerrzp1): one screen over the
// report, which adds its verdict when it opens, prints the listing and closes by its own button.
#include <QAbstractListModel>
#include <string>
#include <vector>

#include "model/report.h"
#include "ui/screen.h"

class QListView;
class QPushButton;

namespace velm::app {

struct AppContext;

// The report's lines for a list view; a line becomes text only when it is shown, so a report
// of a million lines opens at once.
class ReportModel : public QAbstractListModel {
 public:
  explicit ReportModel(std::vector<std::string> linesGbk, QObject* parent = nullptr)
      : QAbstractListModel(parent), lines_(std::move(linesGbk)) {}
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex&) const override { return Qt::ItemIsEnabled; }
  QStringList allLines() const;

 private:
  std::vector<std::string> lines_;
};

class ReportViewer : public Screen {
  Q_OBJECT
 public:
  ReportViewer(AppContext& ctx, model::Viewer viewer, QWidget* parent = nullptr);

  QListView* list() const { return list_; }
  QPushButton* printButton() const { return print_; }
  QPushButton* closeButton() const { return close_; }
  const ReportModel* model() const { return model_; }

  // Opens the viewer of a kind in the main window.
  static void open(AppContext& ctx, model::Viewer viewer);

 private:
  void leave();

  AppContext& ctx_;
  model::Viewer viewer_;
  ReportModel* model_;
  QListView* list_;
  QPushButton* print_;
  QPushButton* close_;
};

}  // namespace velm::app
