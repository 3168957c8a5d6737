// Tables exchanged with an independent dBASE implementation, python3-dbf: the engine reads
// what it writes (dBASE III with and without memo, FoxPro 2 with memo, Visual FoxPro with
// nulls) and it reads what the engine writes, also after appends, memo edits and pack.
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/test_support.h"

namespace velm::dbf {
namespace {

using test::gbk;
using test::TempDir;

// Expected rows: one text per field, in UTF-8. Numbers as decimal text, logicals "T" or "F",
// dates "YYYYMMDD"; an empty text is a blank (or null) value.
using Rows = std::vector<std::vector<std::string>>;

using Run = test::CommandOutput;

// Runs the helper script with Debian's interpreter (the one python3-dbf is installed for).
Run runPeer(const std::string& args) {
  return test::runCommand("/usr/bin/python3 '" + std::string(VELM_TEST_SOURCE_DIR) +
                          "/core/dbf/interop.py' " + args + " 2>&1");
}

testing::AssertionResult peerOk(const Run& r) {
  if (r.code == 3 || r.code == 127)
    return testing::AssertionFailure()
           << "the interop tests need Debian's python3-dbf for /usr/bin/python3 "
              "(apt-get install python3-dbf)\n"
           << r.out;
  if (r.code != 0 || r.out.find("OK") == std::string::npos)
    return testing::AssertionFailure() << "python3-dbf (exit " << r.code << "):\n" << r.out;
  return testing::AssertionSuccess();
}

std::string jsonString(const std::string& s) {
  std::string o = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      o += '\\';
      o += static_cast<char>(c);
    } else if (c < 0x20) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", c);
      o += b;
    } else {
      o += static_cast<char>(c);
    }
  }
  return o + "\"";
}

// Asks python3-dbf to read `table` and compare its live rows with `rows`.
testing::AssertionResult peerReads(const TempDir& dir, const fs::path& table,
                                   const std::vector<std::string>& fields, const Rows& rows) {
  std::string json = "{\"table\": " + jsonString(table.string()) + ", \"fields\": [";
  for (std::size_t i = 0; i < fields.size(); ++i) json += (i ? ", " : "") + jsonString(fields[i]);
  json += "], \"rows\": [";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    json += r ? ",\n [" : "\n [";
    for (std::size_t i = 0; i < rows[r].size(); ++i)
      json += (i ? ", " : "") + jsonString(rows[r][i]);
    json += "]";
  }
  json += "]}\n";
  fs::path expected = dir / (table.stem().string() + ".json");
  std::ofstream(expected, std::ios::binary) << json;
  return peerOk(runPeer("check '" + expected.string() + "'"));
}

// Compares the live rows of an engine table with the expected rows, field by field.
void expectRows(const Table& t, const Rows& rows) {
  std::vector<std::size_t> live = t.live();
  ASSERT_EQ(live.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), static_cast<std::size_t>(t.structure().fieldCount()));
    for (int f = 0; f < t.structure().fieldCount(); ++f) {
      const Field& fd = t.structure().field(f);
      const std::string& want = rows[i][static_cast<std::size_t>(f)];
      std::size_t r = live[i];
      SCOPED_TRACE("row " + std::to_string(i + 1) + " field " + fd.name + " raw [" +
                   std::string(t.raw(r, f)) + "]");
      switch (fd.type) {
        case 'C':
          EXPECT_EQ(t.text(r, f), gbk(want.c_str()));
          break;
        case 'M':
          EXPECT_EQ(t.memo(r, f), gbk(want.c_str()));
          break;
        case 'N':
        case 'F':
          if (want.empty()) {
            EXPECT_TRUE(t.isBlank(r, f));
          } else {
            EXPECT_EQ(t.number(r, f), Decimal::parse(want)) << t.number(r, f).toString();
          }
          break;
        case 'L':
          EXPECT_EQ(t.logical(r, f), want == "T");
          break;
        case 'D':
          EXPECT_EQ(t.date(r, f), want);
          break;
        default:
          ADD_FAILURE() << "unexpected type " << fd.type;
      }
    }
  }
}

std::vector<std::string> fieldNames(const Table& t) {
  std::vector<std::string> names;
  for (const Field& f : t.structure().fields()) names.push_back(f.name);
  return names;
}

// Writes rows into a new engine table; empty texts stay blank.
Table tableOf(const Structure& s, const Rows& rows) {
  Table t(s);
  for (const auto& row : rows) {
    std::size_t r = t.appendBlank();
    for (int f = 0; f < s.fieldCount(); ++f)
      if (!row[static_cast<std::size_t>(f)].empty())
        t.setFromText(r, f, gbk(row[static_cast<std::size_t>(f)].c_str()));
  }
  return t;
}

std::string repeat(const std::string& s, int n) {
  std::string o;
  for (int i = 0; i < n; ++i) o += s;
  return o;
}

// The rows interop.py writes, without the deleted one.
const Rows kDbase3 = {{"中职学校", "123", "4567.89", "T", "20240229"},
                      {"abc 甲乙", "-7", "-0.05", "F", ""},
                      {"", "", "", "", "19000101"}};
const Rows kDbase3Memo = {{"X1", repeat("dBASE 备注", 60)}, {"X2", ""}};
const Rows kFoxPro = {
    {"A01", "1.5", "第一条备注"}, {"A03", "-3.125", ""}, {"A04", "0", repeat("长备注", 100)}};
const Rows kVfp = {
    {"乙校", "12.5", "42", "备注甲", "T", "20200102", "20230506", "12.3456", "2.25"},
    {"", "", "", "", "", "", "", "-0.5", "-1024.75"},
    {"丙", "-3.75", "-2147483647", "", "F", "19991231", "19991231", "922337203685.4775", "0"}};

class Interop : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(peerOk(runPeer("write '" + dir.path().string() + "'"))); }
  TempDir dir;
};

TEST_F(Interop, ReadsEveryTableThePeerWrites) {
  struct Case {
    const char* file;
    std::uint8_t version;
    const Rows* rows;
  };
  for (const Case& c : {Case{"d3.dbf", 0x03, &kDbase3}, Case{"d3memo.dbf", 0x83, &kDbase3Memo},
                        Case{"fp.dbf", 0xF5, &kFoxPro}, Case{"vfp.dbf", 0x30, &kVfp}}) {
    SCOPED_TRACE(c.file);
    Table t = Table::open(dir / c.file);
    EXPECT_EQ(t.sourceVersion(), c.version);
    // One record of each file is marked deleted: it is stored but no read sees it.
    EXPECT_EQ(t.size(), c.rows->size() + 1);
    std::size_t seen = 0;
    t.forEachLive([&](std::size_t r) {
      EXPECT_FALSE(t.isDeleted(r));
      ++seen;
    });
    EXPECT_EQ(seen, c.rows->size());
    expectRows(t, *c.rows);
  }
}

TEST_F(Interop, VisualFoxProNullsReadAsBlankAndBinaryTypesAsNumbersAndDates) {
  Table t = Table::open(dir / "vfp.dbf");
  const Structure& s = t.structure();
  EXPECT_EQ(s.field(t.field("cnt")).type, 'N');
  EXPECT_EQ(s.field(t.field("at")).type, 'D');
  EXPECT_EQ(s.field(t.field("cur")).type, 'N');
  EXPECT_EQ(s.field(t.field("dbl")).type, 'N');
  EXPECT_EQ(t.findField("_nullflags"), -1);
  std::size_t nulls = t.live()[1];
  for (const char* f : {"name", "amt", "cnt", "note", "ok", "day", "at"})
    EXPECT_TRUE(t.isBlank(nulls, t.field(f))) << f << " [" << t.raw(nulls, t.field(f)) << "]";
  EXPECT_EQ(t.memo(nulls, t.field("note")), "");
}

TEST_F(Interop, PeerReadsWhatTheEngineWrites) {
  // Without memo: dBASE III. Texts fill their width with double-byte characters.
  const Rows plain = {{"中华人民共和国教育部", "-1234567.89", "0", "T", "20001231"},
                      {"abc", "0.05", "99999", "F", ""},
                      {"", "", "-1", "", "19991231"}};
  Table a = tableOf(Structure({{"name", 'C', 20},
                               {"amt", 'N', 12, 2},
                               {"qty", 'N', 5},
                               {"ok", 'L', 1},
                               {"day", 'D', 8}}),
                    plain);
  std::size_t gone = a.appendBlank();
  a.setText(gone, a.field("name"), gbk("已删除"));
  a.setDeleted(gone, true);
  a.save(dir / "plain.dbf");
  EXPECT_TRUE(peerReads(dir, dir / "plain.dbf", fieldNames(a), plain));

  // With memo: FoxPro 2 and .fpt; memos of several blocks, empty and Chinese.
  const Rows memo = {{"甲", "1.5", "短备注", "20240101"},
                     {"乙", "-2.0", "", ""},
                     {"丙", "0", repeat("多块备注文本", 40) + "end", "20240229"}};
  Table b = tableOf(
      Structure({{"name", 'C', 10}, {"n", 'N', 6, 1}, {"note", 'M', 10}, {"day", 'D', 8}}), memo);
  b.save(dir / "memo.dbf");
  EXPECT_TRUE(peerReads(dir, dir / "memo.dbf", fieldNames(b), memo));
}

TEST_F(Interop, PeerReadsATableTheEngineChangedAndPacked) {
  fs::path path = dir / "fp.dbf";
  Rows rows = kFoxPro;
  {
    Table t = Table::open(path, OpenMode::Exclusive);
    std::vector<std::size_t> live = t.live();
    t.setMemo(live[0], t.field("note"), gbk("改过的备注"));
    rows[0][2] = "改过的备注";
    for (const char* code : {"B01", "B02"}) {
      std::size_t r = t.appendBlank();
      t.setText(r, t.field("code"), code);
      t.setNumber(r, t.field("n"), Decimal::parse("7.25"));
      t.setMemo(r, t.field("note"), gbk(("新增" + std::string(code)).c_str()));
      rows.push_back({code, "7.25", "新增" + std::string(code)});
    }
    t.save();
  }
  EXPECT_TRUE(peerReads(dir, path, {"code", "n", "note"}, rows));

  {
    Table t = Table::open(path, OpenMode::Exclusive);
    std::vector<std::size_t> live = t.live();
    t.setDeleted(live[1], true);  // A03
    rows.erase(rows.begin() + 1);
    t.pack();
    EXPECT_EQ(t.size(), rows.size());
    t.save();
  }
  EXPECT_TRUE(peerReads(dir, path, {"code", "n", "note"}, rows));
  expectRows(Table::open(path), rows);

  // A received Visual FoxPro table saved by the engine becomes FoxPro 2 the peer reads.
  Table v = Table::open(dir / "vfp.dbf");
  v.save(dir / "vfp_saved.dbf");
  EXPECT_TRUE(peerReads(dir, dir / "vfp_saved.dbf", fieldNames(v), kVfp));
}

}  // namespace
}  // namespace velm::dbf
