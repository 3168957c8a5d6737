#include "core/exchange/last_folder.h"

#include <gtest/gtest.h>

#include "core/exchange/fixture.h"
#include "core/model/app_settings.h"

namespace velm::exchange {
namespace {

TEST(LastFolder, BoxesStartOnTheFolderLastUsedForTheirKindOfWork) {
  test::Fixture fx;
  const std::string out = fx.out.string(), in = fx.in.string();
  EXPECT_EQ(lastFolder(fx.inst, FolderUse::Outgoing), "");
  EXPECT_TRUE(rememberFolder(fx.inst, FolderUse::Outgoing, "  " + out + "/ "));
  EXPECT_TRUE(rememberFolder(fx.inst, FolderUse::Incoming, in));
  EXPECT_FALSE(rememberFolder(fx.inst, FolderUse::Spreadsheets, "   "));
  struct Case {
    FolderUse use;
    std::string starts;
  } cases[] = {
      {FolderUse::Outgoing, out + "/"},  // kept as given, blanks trimmed
      {FolderUse::Incoming, in},
      {FolderUse::Spreadsheets, ""},  // nothing kept for workbooks yet
  };
  for (const Case& c : cases)
    EXPECT_EQ(lastFolder(fx.inst, c.use), c.starts) << static_cast<int>(c.use);
  // Kept in the settings, so a new start finds it; a folder since removed starts the box empty.
  EXPECT_EQ(model::AppSettings(fx.inst).get("last_folder_incoming"), in);
  fs::remove_all(fx.in);
  EXPECT_EQ(lastFolder(fx.inst, FolderUse::Incoming), "");
}

}  // namespace
}  // namespace velm::exchange
