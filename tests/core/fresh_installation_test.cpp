// The copied installation is the one the installer makes: a start on it finds nothing
// missing and nothing to repair.
#include "core/fresh_installation.h"

#include <gtest/gtest.h>

#include <map>

#include "core/test_support.h"

namespace velm::test {
namespace {

std::map<std::string, std::uintmax_t> filesOf(const std::filesystem::path& root) {
  std::map<std::string, std::uintmax_t> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    const std::string rel = e.path().lexically_relative(root).string();
    if (e.path().filename().string().front() == '.') continue;  // lock files
    out[rel] = e.is_regular_file() ? e.file_size() : 0;
  }
  return out;
}

TEST(FreshInstallation, ACopyIsAWholeInstallation) {
  TempDir dir;
  installFresh(dir / "copy");
  model::Installation installed(dir / "installed");
  model::install(installed);
  // as every start does after the installer
  spreadsheet::installTemplates(installed, {history::basicListPlacedTemplate(installed)});
  EXPECT_EQ(filesOf(dir / "copy"), filesOf(dir / "installed"));
  const model::InstallReport again = model::install(model::Installation(dir / "copy"));
  EXPECT_TRUE(again.createdFolders.empty());
  EXPECT_TRUE(again.createdFiles.empty());
  EXPECT_TRUE(again.notices.empty());
  installFresh(dir / "second");  // every case gets its own copy
  EXPECT_EQ(filesOf(dir / "second"), filesOf(dir / "installed"));
}

}  // namespace
}  // namespace velm::test
