#include "core/model/installation.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/test_support.h"

namespace velm::model {
namespace {

TEST(Installation, ResolvesPathsWhateverTheirCaseAndSeparators) {
  test::TempDir dir;
  fs::create_directories(dir / "data");
  fs::create_directories(dir / "接收");
  std::ofstream(dir.path() / "data" / "ZJJ11.DBF") << "x";
  Installation inst(dir.path());
  struct Case {
    const char* in;
    fs::path out;
  } cases[] = {
      {"data\\zjj11.dbf", dir / "data/ZJJ11.DBF"},  // a Windows sender's upper case
      {"DATA/zjj11.DBF", dir / "data/ZJJ11.DBF"},
      {"\\Velmarcorine\\data\\zjj11.dbf", dir / "data/ZJJ11.DBF"},
      {"LOCAL\\BHzjJ.DBF", dir / "local/bhzjj.dbf"},  // new files are lower case
      {"接收\\ZJJ21.dbf", dir / "接收/zjj21.dbf"},
  };
  for (const Case& c : cases) EXPECT_EQ(inst.resolve(c.in), c.out) << c.in;
  EXPECT_EQ(inst.tablePath("data", "zjj11"), dir / "data/ZJJ11.DBF");
  EXPECT_EQ(inst.displayPath(dir / "data/zjj21.dbf"), "\\Velmarcorine\\data\\zjj21.dbf");
}

TEST(Installation, MessagesNameFilesAsTheUsersKnowThem) {
  // The root's name holds a blank; a subfolder has a Chinese name.
  Installation inst(fs::path("/home/li ming/Velmarcorine"));
  const fs::path received = inst.root() / "接收" / "zjj21.dbf";
  EXPECT_EQ(inst.shown(Error::atPath(received, " 不存在")),
            "\\Velmarcorine\\接收\\zjj21.dbf 不存在");
  EXPECT_EQ(inst.shown(Error::atPath(received, "：磁盘已满", Error::Kind::Io, "写入")),
            "写入\\Velmarcorine\\接收\\zjj21.dbf：磁盘已满");
  EXPECT_EQ(Error::atPath(received, " 不存在").what(), received.string() + " 不存在");
  // Without a path field: every full path under the root in the text, and nothing else.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"/home/li ming/Velmarcorine/data/zjj21.dbf 不存在",
       "\\Velmarcorine\\data\\zjj21.dbf 不存在"},
      {"打开 /home/li ming/Velmarcorine/接收/a.dbf：权限不足",
       "打开 \\Velmarcorine\\接收\\a.dbf：权限不足"},
      {"/home/li ming/Velmarcorine2/x.dbf 不存在", "/home/li ming/Velmarcorine2/x.dbf 不存在"},
      {"/tmp/x.dbf 不存在", "/tmp/x.dbf 不存在"},
  };
  for (const Case& c : cases) EXPECT_EQ(inst.shownText(c.in), c.out) << c.in;
}

TEST(Installation, PlacesTheUserGoesToAreNamedInFull) {
  Installation inst(fs::path("/srv/学校 2/Velmarcorine"));
  struct Case {
    fs::path in;
    std::string out;
  } cases[] = {
      {inst.resolve("xls"), "/srv/学校 2/Velmarcorine/xls"},
      {inst.root() / "上年数据/", "/srv/学校 2/Velmarcorine/上年数据"},
      {inst.root() / "reports/../reports/a.pdf", "/srv/学校 2/Velmarcorine/reports/a.pdf"},
      {"/media/u盘/上报", "/media/u盘/上报"},
  };
  for (const Case& c : cases) EXPECT_EQ(inst.locationPath(c.in), c.out) << c.in;
  EXPECT_EQ(inst.location("\\Velmarcorine\\HELP\\"), "/srv/学校 2/Velmarcorine/help");
  // A root given relative to the working folder is named from the filesystem's root.
  Installation relative(fs::path("inst"));
  EXPECT_EQ(relative.location("xls"), (fs::current_path() / "inst/xls").string());
}

}  // namespace
}  // namespace velm::model
