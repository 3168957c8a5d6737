#pragma once
// What every screen and operation of the application receives: the installation, the dialogs
// service, the menu lock, the main window, the shell that opens the start screens and the
// tables the entry screens of a chain hold.
#include <memory>

#include "core/model/installation.h"

namespace velm::entry {
class EntryTables;
}

namespace velm::app {

class Dialogs;
class MenuLock;
class WindowHost;
class Shell;

struct AppContext {
  const model::Installation& installation;
  Dialogs& dialogs;
  MenuLock& lock;
  WindowHost* mainWindow = nullptr;  // null in tests of a screen without the shell
  Shell* shell = nullptr;
  // The entry screens' tables, opened by the first screen of a chain and kept until it ends.
  std::shared_ptr<entry::EntryTables> entryTables = nullptr;
};

}  // namespace velm::app
