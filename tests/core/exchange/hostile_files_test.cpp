// Received sets that are hostile: too big, not files, not GBK, not numbers. Each table is refused
// with its line and a reason that names the file as the user knows it; the rest is received.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "core/dbf/bytes.h"
#include "core/exchange/fixture.h"
#include "core/exchange/receive.h"

namespace velm::exchange {
namespace {

using test::Fixture;
using test::Row;
using velm::test::gbk;

Row school(const char* code, const std::string& gbkName) {
  return {{"xxdm", code}, {"xxmc", gbkName}, {"bxlx", "71"}};
}
Row row(const char* code, const std::string& gbkName, const char* bh, const char* x1 = "1") {
  return {{"xxdm", code}, {"xxmc", gbkName}, {"bh", bh}, {"x1", x1}};
}

bool has(const std::vector<std::string>& lines, const std::string& l) {
  return std::find(lines.begin(), lines.end(), l) != lines.end();
}

// A zjj21 file of 6 GB whose header's record count matches its size; sparse, so it costs no
// disk and reading it would cost all of the memory.
void sparseHugeTable(const fs::path& p) {
  dbf::Table t(model::tableDecl("zjj21").structure);
  t.save(p);
  std::string header = dbf::systemIo().readPrefix(p, 32);
  const std::uint64_t headerLen =
      dbf::detail::le16(reinterpret_cast<const unsigned char*>(header.data() + 8));
  const std::uint64_t recLen =
      dbf::detail::le16(reinterpret_cast<const unsigned char*>(header.data() + 10));
  const std::uint64_t count = (std::uint64_t{6} << 30) / recLen;
  char n[4];
  dbf::detail::putLe32(n, static_cast<std::uint32_t>(count));
  int fd = ::open(p.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, n, 4, 4), 4);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(headerLen + count * recLen)), 0);
  ::close(fd);
}

TEST(HostileFiles, EachBadTableIsRefusedWithItsReasonAndTheRestReceived) {
  struct Case {
    const char* what;
    const char* table;  // the refused table
    std::function<void(Fixture&)> write;
    std::string reason;  // after "    原因："
  };
  const std::vector<Case> cases = {
      {"past the format's size", "zjj21", [](Fixture& f) { sparseHugeTable(f.in / "zjj21.dbf"); },
       "in\\zjj21.dbf 大于 2 GB，超出 dBASE 表的大小上限，不能读取"},
      {"a named pipe", "zjj21",
       [](Fixture& f) { ASSERT_EQ(::mkfifo((f.in / "zjj21.dbf").c_str(), 0644), 0); },
       "in\\zjj21.dbf 不是普通的文件，不能使用"},
      {"a folder", "zjj21", [](Fixture& f) { fs::create_directory(f.in / "zjj21.dbf"); },
       "in\\zjj21.dbf 是文件夹，不是文件"},
      {"a damaged file", "zjj21",
       [](Fixture& f) { std::ofstream(f.in / "zjj21.dbf") << "not a table"; },
       "in\\zjj21.dbf 不是有效的数据表：文件头不完整"},
      {"school names that are not GBK", "zjj11",
       [](Fixture& f) {
         f.incoming(
             "zjj11.dbf", "zjj11",
             {school("1101050003", gbk("丙")), school("1101050004", "\xff\xfe\x80\x80\xff")});
       },
       "第 2 条记录的字段 xxmc 含有不是 GBK 编码的文字"},
      {"a lone lead byte", "zjj22",
       [](Fixture& f) {
         f.incoming("zjj22.dbf", "zjj22", {row("1101050001", gbk("甲") + "\x81", "01")});
       },
       "第 1 条记录的字段 xxmc 含有不是 GBK 编码的文字"},
      {"a number that is none", "zjj22",
       [](Fixture& f) {
         std::vector<dbf::FieldDecl> d = model::tableDecl("zjj22").structure.decls();
         for (auto& x : d)
           if (x.name == "x1") x = {"x1", 'C', 6, 0};  // read as the number field it replaces
         dbf::Table t{dbf::Structure(d)};
         test::addRows(t, {row("1101050001", gbk("甲"), "01", "12x")});
         t.save(f.in / "zjj22.dbf");
         // Made a number field by its header alone, as another program may leave it.
         std::string b = dbf::systemIo().readAll(f.in / "zjj22.dbf");
         for (std::size_t at = 32; b[at] != '\x0D'; at += 32)
           if (b.compare(at, 3, "X1\0", 3) == 0 || b.compare(at, 3, "x1\0", 3) == 0)
             b[at + 11] = 'N';
         std::ofstream(f.in / "zjj22.dbf", std::ios::binary | std::ios::trunc) << b;
       },
       "in\\zjj22.dbf 第 1 条记录字段 x1 不是数值"},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.level("flag1", {{"level1", "1"}});
    f.local("zjj11", {school("1101050001", gbk("甲"))});
    f.local("zjj22", {row("1101050001", gbk("甲"), "01", "5")});
    if (std::string(c.table) != "zjj11")
      f.incoming("zjj11.dbf", "zjj11", {school("1101050002", gbk("乙"))});
    if (std::string(c.table) != "zjj22")
      f.incoming("zjj22.dbf", "zjj22", {row("1101050002", gbk("乙"), "01", "7")});
    c.write(f);
    const std::string before = dbf::systemIo().readAll(f.inst.tablePath("data", c.table));
    {
      model::RunContext ctx(f.inst);
      receiveAll(ctx, receiveVariant("school"), f.folderText());
      ctx.saveReport();
    }
    const std::vector<std::string> rep = f.report();
    const std::string shown =
        f.folderText() + c.table + (std::string(c.table) == "zjj11" ? "" : ".dbf");
    EXPECT_TRUE(has(rep, "????[" + shown + "] 与本机的该表结构不匹配 接收失败????")) << c.what;
    EXPECT_TRUE(has(rep, "    原因：" + c.reason)) << c.what;
    EXPECT_EQ(dbf::systemIo().readAll(f.inst.tablePath("data", c.table)), before) << c.what;
    // The other tables of the set are received (with the register refused, its new school's
    // rows are not registered and stay out).
    if (std::string(c.table) != "zjj11") {
      EXPECT_EQ(test::column(f.table("zjj11"), "xxdm").size(), 2u) << c.what;
    }
    if (std::string(c.table) == "zjj21") {
      EXPECT_EQ(test::column(f.table("zjj22"), "x1").size(), 2u) << c.what;
    }
  }
}

TEST(HostileFiles, AFileUnderTheRootIsNamedFromTheRoot) {
  Fixture f;
  const fs::path in = f.inst.resolve("接收");
  std::ofstream(in / "zjj22.dbf") << "not a table";
  f.level("flag1", {{"level1", "1"}});
  {
    model::RunContext ctx(f.inst);
    receiveOne(ctx, receiveVariant("school"), "zjj22", in.string());
    ctx.saveReport();
  }
  EXPECT_TRUE(
      has(f.report(), "    原因：\\Velmarcorine\\接收\\zjj22.dbf 不是有效的数据表：文件头不完整"));
}

}  // namespace
}  // namespace velm::exchange
