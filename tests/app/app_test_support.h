#pragma once
// Screen tests run offscreen against a fresh installation in a temporary folder, made by the
// installer as every start makes it.
#include <QTemporaryDir>
#include <filesystem>

namespace velm::app::test {

class TempRoot {
 public:
  TempRoot() : dir_(QDir::tempPath() + QStringLiteral("/velm-app-XXXXXX")) {}
  std::filesystem::path path() const { return std::filesystem::path(dir_.path().toStdString()); }
  QString qpath() const { return dir_.path(); }

 private:
  QTemporaryDir dir_;
};

}  // namespace velm::app::test
