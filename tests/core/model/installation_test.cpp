#include "model/installation.h"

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
      {"data\\zjj11.dbf", dir / "data/ZJJ11.DBF"},        // a Windows sender's upper case
      {"DATA/zjj11.DBF", dir / "data/ZJJ11.DBF"},
      {"\\Velmarcorine\\data\\zjj11.dbf", dir / "data/ZJJ11.DBF"},
      {"LOCAL\\BHzjJ.DBF", dir / "local/bhzjj.dbf"},     // new files are lower case
      {"接收\\ZJJ21.dbf", dir / "接收/zjj21.dbf"},
  };
  for (const Case& c : cases) EXPECT_EQ(inst.resolve(c.in), c.out) << c.in;
  EXPECT_EQ(inst.tablePath("data", "zjj11"), dir / "data/ZJJ11.DBF");
  EXPECT_EQ(inst.displayPath(dir / "data/zjj21.dbf"), "\\Velmarcorine\\data\\zjj21.dbf");
}

}  // namespace
}  // namespace velm::model
