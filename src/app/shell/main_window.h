#pragma once
// The main window: caption, icon and a workspace in which every screen of the system opens.
// Its background is the picture of the running operation. The user cannot close it: the only
// way out is the exit screen.
#include <QPixmap>

#include "app/ui/window_host.h"
#include "core/model/installation.h"

class QMdiArea;

namespace velm::app {

class Workspace;

class MainWindow : public WindowHost {
  Q_OBJECT
 public:
  static QString restingPicture();  // "graphics\aaaa.gif"

  explicit MainWindow(const model::Installation& installation, QWidget* parent = nullptr);

  QMdiArea* workspace() const override;

  // Shows a picture of the installation ("graphics\cccc.gif") as the workspace background,
  // scaled to fill it. A missing picture leaves a plain background.
  void setPicture(const QString& relativePath) override;
  void showRestingPicture() override { setPicture(restingPicture()); }
  // The training edition shows its own idle picture in place of the resting picture.
  void setTrainingEdition(bool training);
  // The picture last set, in the form it was given.
  QString picture() const { return picture_; }
  // Where the product name and the picture's caption stand over the workspace (in its
  // viewport's coordinates); empty while the open screens leave them no whole place.
  QRect wordMark() const;
  void setWordMarkShown(bool shown);
  // The picture file actually shown (the edition's own idle picture in place of the resting one).
  QString shownPicture() const { return shown_; }

  // Lets the next close go through: only the exit screen calls this, just before the program
  // ends.
  void permitClose() { closePermitted_ = true; }

 signals:
  // F1, wherever the focus is.
  void helpRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  const model::Installation& installation_;
  Workspace* workspace_;
  QString picture_;
  QString shown_;
  bool training_ = false;
  bool closePermitted_ = false;
};

}  // namespace velm::app
