#include "shell/main_window.h"

#include <QMdiArea>

namespace velm::app {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), workspace_(new QMdiArea(this)) {
  setWindowTitle(QStringLiteral("Velmarcorine"));
  setCentralWidget(workspace_);
  resize(1024, 720);
}

}  // namespace velm::app
