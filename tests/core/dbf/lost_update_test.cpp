// An edit buffer's commit never writes over a file that changed since it was loaded.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/base/error.h"
#include "core/dbf/edit_buffer.h"
#include "core/dbf/table.h"
#include "core/test_support.h"

namespace velm::dbf {
namespace {

using test::TempDir;

void writeTable(const fs::path& p) {
  Table t(Structure({{"code", 'C', 4}, {"name", 'C', 8}}));
  for (const char* c : {"1", "2"}) t.setText(t.appendBlank(), 0, c);
  t.save(p);
}

// Another program rewrites the last record's last byte in place.
void changeInPlace(const fs::path& p) {
  std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(-2, std::ios::end);
  f.put('z');
}

// The table in a fresh folder, loaded with a row changed in its edit buffer.
struct Mine {
  TempDir dir;
  fs::path p = dir / "t.dbf";
  Table table = [this] {
    writeTable(p);
    return Table::open(p);
  }();
  EditBuffer buf{table};
  Mine() { buf.setText(0, 1, "mine"); }
};

TEST(LostUpdate, ACommitOverAFileChangedBehindItIsRefused) {
  Mine m;
  const fs::path& p = m.p;
  EditBuffer& buf = m.buf;

  {  // a second writer appends a row meanwhile
    Table other = Table::open(p);
    EditBuffer b2(other);
    b2.setText(b2.appendBlank(), 0, "3");
    b2.commit();
  }
  try {
    buf.commit();
    ADD_FAILURE() << "the other writer's row was overwritten";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("已被其他程序修改"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(buf.dirty()) << "what was typed is kept";
  Table back = Table::open(p);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back.text(2, 0), "3");
  EXPECT_EQ(back.text(0, 1), "");
}

TEST(LostUpdate, OwnCommitsFollowOneAnotherAndAnInPlaceChangeIsSeen) {
  TempDir dir;
  const fs::path p = dir / "t.dbf";
  writeTable(p);
  Table mine = Table::open(p);
  EditBuffer buf(mine);
  for (const char* v : {"a", "b", "c"}) {
    buf.setText(1, 1, v);
    buf.commit();  // its own saves do not count as changes behind it
  }
  EXPECT_EQ(Table::open(p).text(1, 1), "c");
  EXPECT_TRUE(mine.fileUnchanged());
  changeInPlace(p);  // same size, same file
  EXPECT_FALSE(mine.fileUnchanged());
  buf.setText(1, 1, "d");
  EXPECT_THROW(buf.commit(), Error);
}

// Another program changes a record in place and puts the file's date back (touch -r): size,
// date and identity are those loaded, the records are not.
TEST(LostUpdate, AChangeInPlaceWhoseDateWasPutBackIsSeen) {
  Mine m;
  const auto when = fs::last_write_time(m.p);
  changeInPlace(m.p);
  fs::last_write_time(m.p, when);
  ASSERT_TRUE(m.table.fileUnchanged()) << "the stamp alone cannot tell";
  EXPECT_THROW(m.buf.commit(), Error);
  EXPECT_TRUE(m.buf.dirty());
  const Table back = Table::open(m.p);
  EXPECT_EQ(back.text(1, 1).back(), 'z') << "the other program's change stays";
  EXPECT_EQ(back.text(0, 1), "");
}

}  // namespace
}  // namespace velm::dbf
