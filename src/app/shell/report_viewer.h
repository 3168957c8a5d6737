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
// of a million lines opens at once. Every line is as wide as the longest, so the view scrolls
// to the end of the longest line and cuts none.
class ReportModel : public QAbstractListModel {
 public:
  explicit ReportModel(std::vector<std::string> linesGbk, QObject* parent = nullptr);
  // The pixel size of one GBK byte (a Latin column) and of one line in the shown font.
  void setCell(int columnWidth, int lineHeight);
  // Columns of the longest line (a Chinese character counts two).
  std::size_t widestLine() const { return widest_; }
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex&) const override { return Qt::ItemIsEnabled; }
  QStringList allLines() const;

 private:
  std::vector<std::string> lines_;
  std::size_t widest_ = 0;
  int columnWidth_ = 8;
  int lineHeight_ = 16;
};

// A viewer shown before reporting upward goes on to the sending screen by a button of its own,
// the lock still set, and prints nothing.
struct GoOn {
  QString caption;   // without its access key, which is S
  std::string next;  // the screen opened by it
};

class ReportViewer : public Screen {
  Q_OBJECT
 public:
  // sderrzjj goes on to "sendzjj" when no other go-on is given.
  ReportViewer(AppContext& ctx, model::Viewer viewer, GoOn goOn = {}, QWidget* parent = nullptr);

  QListView* list() const { return list_; }
  QPushButton* printButton() const { return print_; }
  QPushButton* closeButton() const { return close_; }
  QPushButton* goOnButton() const { return goOn_; }  // the viewers before reporting upward only
  const ReportModel* model() const { return model_; }

  // Opens the viewer of a kind in the main window.
  static void open(AppContext& ctx, model::Viewer viewer, GoOn goOn = {});

 private:
  void leave();

  AppContext& ctx_;
  model::Viewer viewer_;
  ReportModel* model_;
  QListView* list_;
  QPushButton* print_;
  QPushButton* close_;
  QPushButton* goOn_ = nullptr;
};

}  // namespace velm::app
