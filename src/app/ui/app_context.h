#pragma once
// What every screen and operation of the application receives: the installation, the dialogs
// service, the menu lock, the main window and the shell that opens the start screens.
#include "model/installation.h"

namespace velm::app {

class Dialogs;
class MenuLock;
class MainWindow;
class Shell;

struct AppContext {
  const model::Installation& installation;
  Dialogs& dialogs;
  MenuLock& lock;
  MainWindow* mainWindow = nullptr;  // null in tests of a screen without the shell
  Shell* shell = nullptr;
};

}  // namespace velm::app
