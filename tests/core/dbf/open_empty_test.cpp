// A table opened emptied for a rebuild is the table open() then zap() leave: the same structure,
// the same bytes once filled and saved, its lock held; only the header is read where the file
// is kept as stored, the whole file where it is not (a memo).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/dbf/lock.h"
#include "core/dbf/table.h"
#include "core/fault_io.h"
#include "core/test_support.h"

namespace velm::dbf {
namespace {

using test::TempDir;

TEST(OpenEmpty, IsWhatOpenThenZapLeave) {
  struct Case {
    const char* name;
    Structure structure;
    bool headerOnly;
  };
  const std::vector<Case> cases = {
      {"plain", Structure({{"code", 'C', 12}, {"x", 'N', 9, 2}, {"d", 'D', 8}}), true},
      {"memo", Structure({{"code", 'C', 12}, {"note", 'M', 10}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    test::FaultIo io;
    const fs::path p = dir / "t.dbf";
    Table old(c.structure);
    for (int i = 0; i < 500; ++i) old.setText(old.appendBlank(), 0, "old" + std::to_string(i));
    old.save(p, io);
    const std::uint64_t size = io.info(p).size;

    Table zapped = Table::open(p, TableLock(p, io), io);
    zapped.zap();
    const Structure expected = zapped.structure();
    zapped.close();
    const std::uint64_t before = io.bytesRead();
    Table empty = Table::openEmpty(p, TableLock(p, io), io);
    const std::uint64_t read = io.bytesRead() - before;
    EXPECT_EQ(empty.structure(), expected);
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(empty.path(), p);
    if (c.headerOnly)
      EXPECT_LT(read, 1024u);
    else
      EXPECT_GE(read, size);
    // Its lock is held until it is let go.
    EXPECT_THROW(TableLock(p, io), Error);

    // Filled alike, both save the same bytes.
    auto fill = [](Table& t) {
      for (int i = 0; i < 3; ++i) t.setText(t.appendBlank(), 0, "new" + std::to_string(i));
    };
    Table viaZap = Table::open(p);
    viaZap.zap();
    fill(viaZap);
    fill(empty);
    viaZap.save(dir / "a.dbf");
    empty.save(dir / "b.dbf");
    EXPECT_EQ(systemIo().readAll(dir / "b.dbf"), systemIo().readAll(dir / "a.dbf"));
  }
}

TEST(OpenEmpty, AMissingFileIsNamed) {
  TempDir dir;
  const fs::path p = dir / "none.dbf";
  try {
    Table::openEmpty(p, TableLock(p));
    FAIL() << "opened";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("不存在"), std::string::npos);
  }
}

}  // namespace
}  // namespace velm::dbf
