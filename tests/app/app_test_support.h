#pragma once
// Screen tests run offscreen against a fresh installation in a temporary folder, made by the
// installer as every start makes it.
#include <QTemporaryDir>
#include <filesystem>

#include "core/fresh_installation.h"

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

}  // namespace velm::app::test
