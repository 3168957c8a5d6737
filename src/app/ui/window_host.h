#pragma once
// What the screens need of the main window: the workspace they open in and its background
// picture. The shell's main window implements it; ui/ knows nothing more of the shell.
#include <QMainWindow>
#include <QString>

class QMdiArea;

namespace velm::app {

class WindowHost : public QMainWindow {
  Q_OBJECT
 public:
  using QMainWindow::QMainWindow;

  // The workspace in which every screen of the system opens.
  virtual QMdiArea* workspace() const = 0;
  // Shows a picture of the installation ("graphics\cccc.gif") as the workspace background.
  virtual void setPicture(const QString& relativePath) = 0;
  // The picture of no running operation.
  virtual void showRestingPicture() = 0;
};

}  // namespace velm::app
