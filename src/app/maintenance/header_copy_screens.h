#pragma once
// The header copy pair (repxzdma/repxzdmb and the training twins): a chooser that takes the
// school when its list loses the focus, and the screen that shows the register values and
// writes them into the school's rows.
#include <QString>
#include <QStringList>

#include "app/maintenance/pick_list_screen.h"

class QLineEdit;
class QPushButton;

namespace velm::app {

struct HeaderCopyRow {
  QString chooser;  // also the core variant's name
  QString screen;   // repxzdmb ...
  QString caption, prompt;
  QStringList texts;     // the replacement screen's two lines
  QStringList captions;  // the boxes' captions, the code first
  model::PickList pickList;
  int width;
  bool exitWhileEmptyOnly;  // the county variant: "退出" only while the list is empty
};

class HeaderChooser : public Screen {
  Q_OBJECT
 public:
  HeaderChooser(AppContext& ctx, const HeaderCopyRow& row);
  CodePickList* list() const { return list_; }
  QPushButton* goOnButton() const { return goOn_; }
  QPushButton* exitButton() const { return exit_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void take();
  void leave();

  AppContext& ctx_;
  const HeaderCopyRow& row_;
  CodePickList* list_;
  QPushButton* goOn_;
  QPushButton* exit_;
  bool taken_ = false;
  bool pendingTake_ = false;
};

class HeaderReplaceScreen : public Screen {
  Q_OBJECT
 public:
  HeaderReplaceScreen(AppContext& ctx, const HeaderCopyRow& row);
  QPushButton* replaceButton() const { return replace_; }
  QList<QLineEdit*> boxes() const { return boxes_; }

 private:
  AppContext& ctx_;
  const HeaderCopyRow& row_;
  QList<QLineEdit*> boxes_;
  QPushButton* replace_;
  QPushButton* back_;
};

const std::vector<HeaderCopyRow>& headerCopyRows();

}  // namespace velm::app
