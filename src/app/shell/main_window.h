#pragma once
#include <QMainWindow>

class QMdiArea;

namespace velm::app {

// The main window: a workspace in which every screen of the system opens.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
  QMdiArea* workspace() const { return workspace_; }

 private:
  QMdiArea* workspace_;
};

}  // namespace velm::app
