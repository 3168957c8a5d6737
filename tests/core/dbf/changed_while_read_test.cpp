// A table file another program changes while it is read is never taken half old, half new: a
// file that keeps changing is refused with the engine's message, one changed once is read again
// whole, and one cut short is refused as damaged. Never a crash.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "core/base/error.h"
#include "core/dbf/table.h"
#include "core/fault_io.h"
#include "core/test_support.h"

namespace velm::dbf {
namespace {

using test::FaultIo;
using test::messageOf;
using test::TempDir;

Table rows(int n, const char* value) {
  Table t(Structure({{"code", 'C', 10}, {"x", 'N', 6, 0}}));
  for (int i = 0; i < n; ++i) {
    std::size_t r = t.appendBlank();
    t.setText(r, 0, value);
    t.setNumber(r, 1, Decimal::fromInt(i));
  }
  return t;
}

// Writes the bytes over the file in place, as a program that does not replace files does.
void overwrite(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc) << bytes;
}

TEST(ChangedWhileRead, TheTableIsReadWholeOrRefused) {
  TempDir dir;
  const fs::path p = dir / "t.dbf", other = dir / "other.dbf";
  rows(200, "old").save(p);
  rows(300, "new").save(other);
  const std::string oldBytes = systemIo().readAll(p), newBytes = systemIo().readAll(other);
  struct Case {
    const char* what;
    std::function<void(const fs::path&, int)> change;  // after the n-th read of the records
    std::string message;                               // empty: read whole
    std::size_t rows = 0;
    const char* value = "";
  };
  const std::vector<Case> cases = {
      {"rewritten on every read",
       [&](const fs::path& f, int n) { overwrite(f, n % 2 ? oldBytes : newBytes); },
       p.string() + " 在读取时正被其他程序改动，请稍后再试"},
      {"cut short on every read",
       [&](const fs::path& f, int n) {
         fs::resize_file(f, oldBytes.size() - 40 * static_cast<std::size_t>(n));
       },
       p.string() + " 在读取时正被其他程序改动，请稍后再试"},
      {"rewritten once",
       [&](const fs::path& f, int n) {
         if (n == 1) overwrite(f, newBytes);
       },
       "", 300, "new"},
      {"cut short once",
       [&](const fs::path& f, int n) {
         if (n == 1) fs::resize_file(f, 500);
       },
       p.string() + " 不是有效的数据表：记录数超过文件所含记录"},
  };
  for (const Case& c : cases) {
    overwrite(p, oldBytes);
    FaultIo io;
    int reads = 0;
    io.afterRead = [&](const fs::path& f) {
      if (f == p) c.change(f, ++reads);
    };
    std::optional<Table> t;
    const std::string m = messageOf([&] { t.emplace(Table::open(p, OpenMode::Shared, io)); });
    EXPECT_EQ(m, c.message) << c.what;
    if (c.message.empty()) {
      ASSERT_TRUE(t) << c.what;
      EXPECT_EQ(t->size(), c.rows) << c.what;
      for (std::size_t r = 0; r < t->size(); ++r)
        ASSERT_EQ(t->text(r, 0), c.value) << c.what << " row " << r;
    }
  }
}

}  // namespace
}  // namespace velm::dbf
