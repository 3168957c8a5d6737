// Damaged table files are refused with an error naming the file and the fault, and never read
// past their end; harmless deviations other programs produce are accepted.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/fault_io.h"
#include "core/test_support.h"

#include <cerrno>

namespace velm::dbf {
namespace {

using test::gbk;
using test::TempDir;

// A file that cannot be opened reads as an empty string. For the intact images, the size
// assertions in the damage test would catch that.
std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Truncating matters because the same path is written again for each case: a shorter image must
// not keep the tail of the one before.
void writeBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Stores v low byte first, as the header keeps its numbers: 128 becomes 80 00. It overwrites in
// place and never grows b, so at + 1 must lie inside the string.
void put16(std::string& b, std::size_t at, unsigned v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The plain table: 3 fields (header 32 + 3 * 32 + 1 = 129 bytes), records of
// 1 + 10 + 8 + 1 = 20 bytes, 3 rows, then 0x1A: 190 bytes.
constexpr std::size_t kHeader = 129, kRec = 20, kRows = 3;
// The memo table: fields name C 10 and note M 10 (header 97, records of 21 bytes).
constexpr std::size_t kMemoHeader = 97, kMemoRec = 21, kNoteOffset = 11;

// Whole files held as byte strings, so that a case can damage its own copy and write it out under
// another name.
struct Files {
  std::string dbf;
  std::string fpt;  // empty for the plain table
};

const char* const kNames[kRows] = {"甲校", "乙", "丙学校"};

// Row i holds kNames[i], the amount i * 100 + 7 (7, 107, 207) and a logical that is true for even
// i. The test of harmless deviations recomputes these values, so both places must change together.
Files plainTable(const TempDir& dir) {
  Table t(Structure({{"name", 'C', 10}, {"amount", 'N', 8, 2}, {"ok", 'L', 1}}));
  for (std::size_t i = 0; i < kRows; ++i) {
    std::size_t r = t.appendBlank();
    t.setText(r, 0, gbk(kNames[i]));
    t.setNumber(r, 1, Decimal::fromInt(static_cast<std::int64_t>(i) * 100 + 7));
    t.setLogical(r, 2, i % 2 == 0);
  }
  t.save(dir / "src.dbf");
  return {readBytes(dir / "src.dbf"), {}};
}

// Reuses the name src.dbf, which is fine because plainTable has already returned its bytes. Each
// memo is 5 bytes, two GBK characters and a digit, so it is short enough to lie in one block.
Files memoTable(const TempDir& dir) {
  Table t(Structure({{"name", 'C', 10}, {"note", 'M', 10}}));
  for (std::size_t i = 0; i < kRows; ++i) {
    std::size_t r = t.appendBlank();
    t.setText(r, 0, gbk(kNames[i]));
    t.setMemo(r, 1, gbk("备注") + std::to_string(i));
  }
  t.save(dir / "src.dbf");
  return {readBytes(dir / "src.dbf"), readBytes(dir / "src.fpt")};
}

TEST(Malformed, DamagedFilesAreRefusedWithTheFileAndTheFault) {
  struct Case {
    const char* what;
    bool memo;
    // Edits the images in memory before they are written, and may change their length.
    std::function<void(Files&)> damage;
    const char* fault;  // part of the expected message
  };
  // Offsets used below: record count at 4, header length at 8, record length at 10. Descriptors of
  // 32 bytes start at 32, with the type at + 11 and the width at + 16. Width 15 for the first
  // field, for instance, makes the fields need 1 + 15 + 8 + 1 = 25 bytes in a record of 20. Record
  // n, counted from 0, has its deletion flag at kHeader + n * kRec, while the messages count
  // records from 1.
  const Case cases[] = {
      {"empty file", false, [](Files& f) { f.dbf.clear(); }, "文件头不完整"},
      {"header under 32 bytes", false, [](Files& f) { f.dbf.resize(31); }, "文件头不完整"},
      {"field list cut inside a descriptor", false, [](Files& f) { f.dbf.resize(32 + 32 + 10); },
       "字段表不完整"},
      {"field list cut after a descriptor", false, [](Files& f) { f.dbf.resize(32 + 64); },
       "字段表不完整"},
      {"field list without its terminator", false, [](Files& f) { f.dbf[kHeader - 1] = ' '; },
       "字段表缺少结束符"},
      {"header length short of the terminator", false,
       [](Files& f) { put16(f.dbf, 8, kHeader - 1); }, "文件头长度不符"},
      {"header length inside the field list", false, [](Files& f) { put16(f.dbf, 8, 40); },
       "字段表缺少结束符"},
      {"header length past the end of the file", false,
       [](Files& f) { put16(f.dbf, 8, static_cast<unsigned>(f.dbf.size()) + 1); },
       "文件头长度超出文件"},
      {"record length smaller than the fields", false, [](Files& f) { put16(f.dbf, 10, kRec - 1); },
       "字段超出记录长度"},
      {"record length larger than the fields", false, [](Files& f) { put16(f.dbf, 10, kRec + 1); },
       "记录长度不符"},
      {"record count larger than the file holds", false,
       [](Files& f) { put32(f.dbf, 4, kRows + 1); }, "记录数超过文件所含记录"},
      {"record count that overflows 32-bit arithmetic", false,
       [](Files& f) { put32(f.dbf, 4, 0xFFFFFFFFu); }, "记录数超过文件所含记录"},
      {"records cut short", false, [](Files& f) { f.dbf.resize(kHeader + kRows * kRec - 5); },
       "记录数超过文件所含记录"},
      {"field running past the record", false, [](Files& f) { f.dbf[32 + 16] = 15; },
       "字段超出记录长度"},
      {"unknown field type", false, [](Files& f) { f.dbf[32 + 32 + 11] = 'X'; }, "'X' 不支持"},
      {"stray end-of-file byte inside the records", false,
       [](Files& f) { f.dbf[kHeader + kRec] = 0x1A; }, "第 2 条记录处有文件结束符"},
      {"bad deletion flag", false, [](Files& f) { f.dbf[kHeader + 2 * kRec] = 'X'; },
       "第 3 条记录的删除标志不合法"},
      {"memo pointer past the memo file", true,
       [](Files& f) { f.dbf.replace(kMemoHeader + kMemoRec + kNoteOffset, 10, "      9999"); },
       "第 2 条记录的备注指针超出备注文件"},
      {"memo block running past the memo file", true,
       [](Files& f) { f.fpt.resize(f.fpt.size() - 64 + 10); }, "第 3 条记录的备注指针超出备注文件"},
      {"memo pointer that is not a number", true,
       [](Files& f) { f.dbf.replace(kMemoHeader + kNoteOffset, 10, "     12ab "); },
       "第 1 条记录的备注指针不合法"},
      {"memo file shorter than its header", true, [](Files& f) { f.fpt.resize(100); },
       "备注文件不完整"},
  };
  TempDir dir;
  const Files plain = plainTable(dir), memo = memoTable(dir);
  // The damage is done at fixed offsets, so the layout is checked first: 129 + 60 + 1 = 190 bytes
  // here and 97 + 63 + 1 = 161 for the memo table. If a field were changed without the constants,
  // the cases would hit the wrong bytes.
  ASSERT_EQ(plain.dbf.size(), kHeader + kRows * kRec + 1);
  ASSERT_EQ(memo.dbf.size(), kMemoHeader + kRows * kMemoRec + 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy, so that one case's damage does not reach the next.
    Files f = c.memo ? memo : plain;
    c.damage(f);
    fs::path path = dir / "bad.dbf";
    // A memo file left by an earlier case must not sit beside the table of this one. Removing a
    // file that is not there is no error.
    fs::remove(dir / "bad.fpt");
    writeBytes(path, f.dbf);
    if (c.memo) writeBytes(dir / "bad.fpt", f.fpt);
    try {
      Table::open(path);
      // Records a failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      std::string msg = e.what();
      // The path and the fault are looked for separately, which leaves the wording around them
      // free.
      EXPECT_NE(msg.find(path.string()), std::string::npos) << msg;
      EXPECT_NE(msg.find(c.fault), std::string::npos) << msg;
    }
  }
}

TEST(Malformed, HarmlessDeviationsAreAccepted) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> change;
    // How many rows the open table must show, which may be fewer than the file holds: with the
    // count set to 2, the third record is ignored.
    std::size_t rows;
  };
  const Case cases[] = {
      {"no trailing end-of-file byte", [](std::string& b) { b.pop_back(); }, kRows},
      {"extra header bytes after the terminator",
       [](std::string& b) {
         // The records move back by 263 bytes and the header length grows to 392 with them. A
         // reader that found the records by the field terminator instead of that length would
         // start in the zeros.
         b.insert(kHeader, std::string(263, '\0'));
         put16(b, 8, kHeader + 263);
       },
       kRows},
      {"record count smaller than the file holds", [](std::string& b) { put32(b, 4, 2); }, 2},
      {"no records and no end-of-file byte",
       [](std::string& b) {
         // Cuts the three records and the end-of-file byte behind them, so the file ends exactly
         // with its header.
         b.resize(kHeader);
         put32(b, 4, 0);
       },
       0},
  };
  TempDir dir;
  const Files plain = plainTable(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string b = plain.dbf;
    c.change(b);
    writeBytes(dir / "ok.dbf", b);
    Table t = Table::open(dir / "ok.dbf");
    // Fatal, because the loop below would otherwise read rows the table does not have.
    ASSERT_EQ(t.size(), c.rows);
    for (std::size_t r = 0; r < c.rows; ++r) {
      EXPECT_EQ(t.text(r, 0), gbk(kNames[r]));
      EXPECT_EQ(t.number(r, 1), Decimal::fromInt(static_cast<std::int64_t>(r) * 100 + 7));
      EXPECT_EQ(t.logical(r, 2), r % 2 == 0);
      EXPECT_FALSE(t.isDeleted(r));
    }
  }
}

// A file that claims far more records than it holds is refused from its header and its size,
// without reading its body (a sparse file of 2 GB cost seconds and its size in memory).
TEST(Malformed, AHeaderClaimingMoreThanTheFileHoldsIsRefusedWithoutReadingIt) {
  TempDir dir;
  std::string b = plainTable(dir).dbf;
  put32(b, 4, 110000000u);  // 2.2 GB of records
  writeBytes(dir / "big.dbf", b);
  // The header asks for 129 + 110,000,000 * 20 = 2,200,000,129 bytes, so the file is still about
  // 200 million short, although it is large.
  fs::resize_file(dir / "big.dbf", 2000000000ull);  // sparse
  test::FaultIo io;
  try {
    Table::open(dir / "big.dbf", OpenMode::Shared, io);
    ADD_FAILURE() << "accepted";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("记录数超过文件所含记录"), std::string::npos) << e.what();
  }
  // Ample for the 129-byte header, while reading the body in would go far past it.
  EXPECT_LT(io.bytesRead(), 4096u);
  // Bytes after the records a header accounts for are not read either.
  b = plainTable(dir).dbf;
  writeBytes(dir / "tail.dbf", b);
  // The 190 bytes written are followed by zeros up to 1 GB. The count still says 3, so the header
  // and 60 bytes of records are what has to be read.
  fs::resize_file(dir / "tail.dbf", 1000000000ull);
  test::FaultIo io2;
  EXPECT_EQ(Table::open(dir / "tail.dbf", OpenMode::Shared, io2).size(), kRows);
  EXPECT_LT(io2.bytesRead(), 4096u);
}

TEST(Malformed, MessagesHoldNoRawBytes) {
  TempDir dir;
  std::string b = plainTable(dir).dbf;
  const std::string name = gbk("名称");  // a GBK field name, as other programs write them
  // Two GBK characters take 4 bytes, as many as the "name" they replace, so the rest of the
  // descriptor stays as it was.
  b.replace(32, name.size(), name);
  b[32 + 11] = static_cast<char>(0xC7);  // a type byte that is no letter
  writeBytes(dir / "bad.dbf", b);
  try {
    Table::open(dir / "bad.dbf");
    ADD_FAILURE() << "accepted";
  } catch (const Error& e) {
    const std::string m = e.what();
    // The field name must arrive converted from GBK, and the type byte as hexadecimal text instead
    // of the byte itself.
    EXPECT_NE(m.find("字段 名称 的类型 0xC7 不支持"), std::string::npos) << m;
    EXPECT_FALSE(text::firstUnrepresentable(m)) << m;
  }
}

TEST(Malformed, SystemErrorsReadInChinese) {
  struct Case {
    int err;
    const char* text;
  };
  for (const Case& c :
       {Case{ENOENT, "文件或文件夹不存在"}, Case{EACCES, "没有访问权限"}, Case{ENOSPC, "磁盘已满"},
        Case{EFBIG, "文件太大"}, Case{EROFS, "磁盘只读，不能写入"}})
    EXPECT_EQ(systemErrorText(c.err), c.text);
  TempDir dir;
  try {
    // The parent folder is never made, so the system call fails with ENOENT. This checks that the
    // text from the table above also reaches the message of a real I/O error.
    systemIo().create(dir / "no-such-folder" / "t.dbf");
    ADD_FAILURE() << "created";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("文件或文件夹不存在"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace velm::dbf
