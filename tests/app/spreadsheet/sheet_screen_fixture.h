#pragma once
// What the spreadsheet screen tests share: a started shell over a fresh installation, scripted
// dialogs, a folder for workbooks, opening a screen from its menu name, and grabs of the main
// window at the two screen sizes (into $VELM_GRAB).
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app_test_support.h"
#include "shell/shell.h"
#include "shell/wiring.h"
#include "ui/dialogs.h"
#include "ui/menu_lock.h"
#include "ui/registry.h"

namespace velm::app::test {

class SheetScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    shell = std::make_unique<Shell>(model::Installation(root.path() / "v"), dialogs);
    wire(*shell);
    ASSERT_TRUE(shell->start());
    std::filesystem::create_directories(out);
  }
  const model::Installation& inst() { return shell->installation(); }
  // Opens a screen as its menu item does (the lock set first); the screen of type T, or null.
  template <class T>
  T* open(const char* name) {
    shell->lock().set();
    Registry::instance().open(name, shell->context());
    QCoreApplication::processEvents();
    return findScreen<T>(shell->mainWindow());
  }
  void grab(const char* name) {
    const char* dir = std::getenv("VELM_GRAB");
    if (!dir) return;
    for (QSize size : {QSize(1280, 800), QSize(1024, 720)}) {
      shell->mainWindow()->resize(size);
      QCoreApplication::processEvents();
      shell->mainWindow()->grab().save(QString::fromUtf8(dir) + "/" + name + "-" + QString::number(size.width()) + ".png");
    }
  }

  TempRoot root;
  ScriptedDialogs dialogs;
  std::unique_ptr<Shell> shell;
  std::filesystem::path out = root.path() / "out";
};

}  // namespace velm::app::test
