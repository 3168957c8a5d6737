// Streaming a table's records gives what opening it gives: the same live records with their rows,
// or the same refusal, whether the file is read in blocks, read by the engine (a memo, a damaged
// record) or changed while it is read.
#include "core/dbf/record_scan.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/base/error.h"
#include "core/dbf/table.h"
#include "core/fault_io.h"
#include "core/test_support.h"

namespace velm::dbf {
namespace {

using test::FaultIo;
using test::TempDir;

// Live records with their rows, or the refusal; and how often the sink began.
struct Seen {
  std::vector<std::pair<std::size_t, std::string>> records;
  std::string refusal;
  int begins = 0;
  bool operator==(const Seen& o) const { return records == o.records && refusal == o.refusal; }
};

Seen scanned(const fs::path& p, Io& io) {
  Seen s;
  try {
    scanRecords(p, io,
                {[&](const Structure&) {
                   ++s.begins;
                   s.records.clear();
                 },
                 [&](std::size_t row, std::string_view rec) {
                   s.records.emplace_back(row, std::string(rec));
                 }});
  } catch (const Error& e) {
    s.refusal = e.what();
    s.records.clear();  // what the sink was given before is of no account
  }
  return s;
}

Seen opened(const fs::path& p) {
  Seen s;
  try {
    const Table t = Table::open(p);
    t.forEachLive([&](std::size_t r) { s.records.emplace_back(r, std::string(t.record(r))); });
  } catch (const Error& e) {
    s.refusal = e.what();
  }
  return s;
}

// Rows enough for several blocks of the stream, every seventh one deleted.
Table rows(int n, const char* code, bool memo = false) {
  std::vector<FieldDecl> fields{{"code", 'C', 10}, {"name", 'C', 80}, {"x", 'N', 8, 2}};
  if (memo) fields.push_back({"note", 'M', 10});
  Table t{Structure(fields)};
  for (int i = 0; i < n; ++i) {
    const std::size_t r = t.appendBlank();
    t.setText(r, 0, code);
    t.setText(r, 1, "row " + std::to_string(i));
    t.setNumber(r, 2, Decimal::fromInt(i));
    if (memo && i % 3 == 0) t.setMemo(r, 3, "memo " + std::to_string(i));
    if (i % 7 == 3) t.setDeleted(r, true);
  }
  return t;
}

// Writes a byte of the file in place.
void patch(const fs::path& p, std::size_t at, char byte) {
  std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(at));
  f.put(byte);
}

TEST(RecordScan, GivesWhatOpeningGives) {
  TempDir dir;
  const fs::path p = dir / "t.dbf";
  const std::size_t header = 32 + 3 * 32 + 1, len = 1 + 10 + 80 + 8;
  struct Case {
    const char* what;
    std::function<void()> make;
    bool refused;
  } cases[] = {
      {"plain, in several blocks", [&] { rows(9000, "a").save(p); }, false},
      {"empty", [&] { rows(0, "a").save(p); }, false},
      {"with a memo: read by the engine", [&] { rows(500, "m", true).save(p); }, false},
      {"a damaged deletion flag in a later block",
       [&] {
         rows(9000, "a").save(p);
         patch(p, header + 6000 * len, 'x');
       },
       true},
      {"more records than the file holds",
       [&] {
         rows(10, "a").save(p);
         fs::resize_file(p, header + 5 * len);
       },
       true},
      {"missing", [&] { fs::remove(p); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    const Seen want = opened(p);
    EXPECT_EQ(want.refusal.empty(), !c.refused) << want.refusal;
    EXPECT_EQ(scanned(p, systemIo()), want);
  }
}

TEST(RecordScan, AFileChangedWhileReadIsReadAgainWhole) {
  TempDir dir;
  const fs::path p = dir / "t.dbf", other = dir / "other.dbf";
  rows(9000, "old").save(p);
  rows(4000, "new").save(other);
  const std::string newBytes = systemIo().readAll(other);
  FaultIo io;
  int reads = 0;
  io.afterRead = [&](const fs::path& f) {
    if (f == p && ++reads == 2) std::ofstream(p, std::ios::binary | std::ios::trunc) << newBytes;
  };
  const Seen s = scanned(p, io);
  EXPECT_EQ(s.begins, 2);
  EXPECT_EQ(s, opened(other));
}

}  // namespace
}  // namespace velm::dbf
