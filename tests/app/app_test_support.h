#pragma once
// Screen tests run offscreen against a fresh installation in a temporary folder, made by the
// installer as every start makes it.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text.h"
#include "core/fresh_installation.h"
#include "model/report.h"
#include "shell/main_window.h"

namespace velm::app::test {

class TempRoot {
 public:
  TempRoot() : dir_(QDir::tempPath() + QStringLiteral("/velm-app-XXXXXX")) {}
  // A root that already holds a fresh installation, copied rather than installed (see
  // core/fresh_installation.h): for screens whose first start is not what they test.
  struct Installed {};
  explicit TempRoot(Installed) : TempRoot() { velm::test::installFresh(path()); }
  std::filesystem::path path() const { return std::filesystem::path(dir_.path().toStdString()); }
  QString qpath() const { return dir_.path(); }

 private:
  QTemporaryDir dir_;
};

// The first screen of type T open in the main window's workspace, or null.
template <class T>
T* findScreen(MainWindow* window) {
  for (QMdiSubWindow* sub : window->workspace()->subWindowList())
    if (auto* v = qobject_cast<T*>(sub->widget())) return v;
  return nullptr;
}

// The message report's rows as UTF-8.
inline std::vector<std::string> reportUtf8(const model::Installation& inst) {
  std::vector<std::string> out;
  for (const std::string& l : model::readReport(inst)) out.push_back(text::toUtf8(l));
  return out;
}

}  // namespace velm::app::test
