#pragma once
// What the spreadsheet screen tests share beyond the shell fixture: an installation in a folder
// of its own beside the one for workbooks, and opening a screen from its menu name.
#include <filesystem>

#include "app/app_test_support.h"

namespace velm::app::test {

class SheetScreens : public ShellFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startShell(root.path() / "v"));
    ASSERT_NO_FATAL_FAILURE(activate());
    std::filesystem::create_directories(out);
  }
  // Opens a screen as its menu item does (the lock set first); the screen of type T, or null.
  template <class T>
  T* open(const char* name) {
    openItem(name);
    QCoreApplication::processEvents();
    return find<T>();
  }

  std::filesystem::path out = root.path() / "out";
};

}  // namespace velm::app::test
