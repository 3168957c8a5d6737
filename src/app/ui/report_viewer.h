#pragma once
// The viewers of the message report (xxerr1 to xxerr9, bxxerr1, bxxerrzp1): one screen over the
// report, which adds its verdict when it opens, prints the listing and closes by its own button.
#include <string>
#include <vector>

#include "app/ui/report_model.h"
#include "app/ui/screen.h"
#include "app/ui/viewer_go_on.h"
#include "core/model/report.h"

class QListView;
class QPushButton;

namespace velm::app {

struct AppContext;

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

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void leave();
  // Sizes the text so that every column of the report shows, wrapping the lines too long for
  // the window at any legible size.
  void fitLines();

  AppContext& ctx_;
  model::Viewer viewer_;
  ReportModel* model_;
  QListView* list_;
  QPushButton* print_;
  QPushButton* close_;
  QPushButton* goOn_ = nullptr;
};

}  // namespace velm::app
