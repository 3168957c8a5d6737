#include <QApplication>

#include "shell/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  velm::app::MainWindow window;
  window.show();
  return QApplication::exec();
}
