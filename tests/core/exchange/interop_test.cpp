// Report sets exchanged with an independent dBASE implementation, python3-dbf: it reads a set
// we send field for field, memo included, and the files it writes (dBASE III with upper-case
// names, Visual FoxPro with backlink and nulls, FoxPro with memo, rows marked deleted) are
// received exactly.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/exchange/fixture.h"
#include "core/exchange/receive.h"
#include "core/exchange/send.h"

namespace velm::exchange {
namespace {

using test::Fixture;
using test::ScriptHost;
using velm::test::gbk;

using Peer = velm::test::CommandOutput;

// Error output is merged into the captured text, so a Python traceback shows up in the message
// that ok builds.
Peer runPeer(const std::string& args) {
  return velm::test::runCommand("/usr/bin/python3 '" + std::string(VELM_TEST_SOURCE_DIR) +
                                "/core/exchange/interop.py' " + args + " 2>&1");
}

// Asks for both a zero exit code and the word OK in the output.
testing::AssertionResult ok(const Peer& r) {
  if (r.code == 0 && r.out.find("OK") != std::string::npos) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "python3-dbf (exit " << r.code << "; apt-get install python3-dbf):\n"
         << r.out;
}

// The live rows python3-dbf reads from a table file: field name to value (UTF-8), per row.
std::vector<std::map<std::string, std::string>> peerRead(const fs::path& file,
                                                         const fs::path& tmp) {
  std::vector<std::map<std::string, std::string>> rows;
  // The script writes tab-separated text to peer.txt: a line of field names, then one line per
  // row. Each call with the same tmp reuses that file, so the rows are loaded into memory before
  // returning.
  Peer r = runPeer("read '" + file.string() + "' '" + (tmp / "peer.txt").string() + "'");
  EXPECT_TRUE(ok(r));
  std::ifstream in(tmp / "peer.txt");
  std::string line;
  auto split = [](const std::string& l) {
    std::vector<std::string> v;
    std::stringstream ss(l);
    std::string c;
    while (std::getline(ss, c, '\t')) v.push_back(c);
    // getline yields no item after a final tab: "a" followed by a tab would give one value. The
    // empty last field is added here to make two.
    if (!l.empty() && l.back() == '\t') v.push_back("");
    return v;
  };
  std::getline(in, line);
  std::vector<std::string> names = split(line);
  while (std::getline(in, line)) {
    std::vector<std::string> v = split(line);
    std::map<std::string, std::string> row;
    // A line with fewer values than names gets empty strings for the rest, so every row has all
    // the names.
    for (std::size_t i = 0; i < names.size(); ++i) row[names[i]] = i < v.size() ? v[i] : "";
    rows.push_back(row);
  }
  return rows;
}

// Escapes only quotes and backslashes, which is enough for the paths and field lists passed here.
// A string with line breaks or other control characters would give invalid JSON.
std::string json(const std::string& s) {
  std::string o = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') o += '\\';
    o += c;
  }
  return o + "\"";
}

// python3-dbf's field list for a declared table; with nulls every field may be null.
std::string peerFields(const char* table, bool nulls) {
  std::string out;
  // A C field xxdm of width 10 becomes "xxdm C(10)", or "xxdm C(10) NULL" with nulls. N fields add
  // their decimals after the width, and other types, such as memo, carry no size.
  for (const dbf::Field& f : model::tableDecl(table).structure.fields()) {
    if (!out.empty()) out += "; ";
    out += f.name + " " + f.type;
    if (f.type == 'C' || f.type == 'N') {
      out += "(" + std::to_string(f.width);
      if (f.type == 'N') out += "," + std::to_string(f.decimals);
      out += ")";
    }
    if (nulls) out += " NULL";
  }
  return out;
}

TEST(ExchangeInterop, PeerReadsASetWeSendFieldForField) {
  Fixture f;
  f.level("flag1", {{"level1", "1"}});
  f.local("zjj11",
          {{{"xxdm", "1101050001"}, {"xxmc", gbk("北京甲校")}, {"bxlx", "71"}, {"xxjbz", "911"}}});
  f.local("zjj91", {{{"xxdm", "1101050001"},
                     {"bh", "01"},
                     {"x1", "12"},
                     {"x10", gbk("建校于一九五八年，几经搬迁")}}});
  openSend(f.inst, sendSet("sendtabn"));
  // Nothing is scripted, so a question during the send would be answered with Cancel or no.
  ScriptHost host;
  writeSend(f.inst,
            prepareSend(f.inst, sendSet("sendtabn"), f.out.string(), {"zjj11", "zjj91"}, host),
            host);
  auto reg = peerRead(f.out / "zjj11.dbf", f.dir.path());
  ASSERT_EQ(reg.size(), 1u);
  EXPECT_EQ(reg[0]["xxdm"], "1101050001");
  EXPECT_EQ(reg[0]["xxmc"], "北京甲校");
  EXPECT_EQ(reg[0]["xxjbz"], "911");
  // Every declared field must arrive, blank ones included. The lookups above would add a misspelt
  // or absent name to the map, so the count also shows that those names were really in the file.
  EXPECT_EQ(reg[0].size(),
            static_cast<std::size_t>(model::tableDecl("zjj11").structure.fieldCount()));
  auto memo = peerRead(f.out / "zjj91.dbf", f.dir.path());
  ASSERT_EQ(memo.size(), 1u);
  EXPECT_EQ(memo[0]["x1"], "12");
  EXPECT_EQ(memo[0]["x10"], "建校于一九五八年，几经搬迁");
}

TEST(ExchangeInterop, FilesThePeerWritesAreReceivedExactly) {
  Fixture f;
  f.level("flag1", {{"level1", "1"}});
  const std::string in = f.in.string() + "/";
  std::ofstream tables(f.dir / "tables.json");
  // Rows list their values in field order and may stop early, as the zjj11 rows do after the name.
  // The deleted list holds row positions counted from 0, so [1] marks the second row. The
  // upper-case ZJJ11.DBF must still be found as zjj11.
  tables << "[{\"path\": " << json(in + "ZJJ11.DBF")
         << ", \"type\": \"db3\", \"fields\": " << json(peerFields("zjj11", false))
         << ", \"rows\": ["
         << "[\"1101050001\", \"甲校\"], [\"1101050002\", \"已删除\"], [\"1101050003\", "
            "\"丙校\"]], \"deleted\": [1]},"
         << "{\"path\": " << json(in + "zjj22.dbf")
         << ", \"type\": \"vfp\", \"fields\": " << json(peerFields("zjj22", true))
         << ", \"rows\": ["
         << "[\"1101050001\", \"甲校\", null, null, null, null, null, null, null, \"01\", \"7\"],"
         << "[\"1101050003\", \"丙校\", null, null, null, null, null, null, null, \"01\", null]]},"
         << "{\"path\": " << json(in + "zjj91.dbf")
         << ", \"type\": \"fp\", \"fields\": " << json(peerFields("zjj91", false))
         << ", \"rows\": ["
         << "[\"1101050003\", \"丙校\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"01\", \"5\", "
            "\"0\", \"0\", \"0\", \"0\", "
            "\"0\", \"0\", \"0\", \"0\", \"学校历史\"],"
         << "[\"1101050001\", \"删\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"01\", \"1\", "
            "\"0\", \"0\", \"0\", \"0\", "
            "\"0\", \"0\", \"0\", \"0\", \"删除的\"]], \"deleted\": [1]}]";
  // Closing flushes the JSON to disk; the script started next would otherwise read an incomplete
  // file.
  tables.close();
  // Without the peer's files the comparisons below would say nothing about receiving, so the test
  // stops here if writing fails.
  ASSERT_TRUE(ok(runPeer("write '" + (f.dir / "tables.json").string() + "'")));
  model::RunContext ctx(f.inst);
  receiveAll(ctx, receiveVariant("school"), f.folderText());
  ctx.saveReport();
  // The deleted 1101050002 is left out, and the schools on either side of it keep their order.
  EXPECT_EQ(test::column(f.table("zjj11"), "xxdm"),
            (std::vector<std::string>{"1101050001", "1101050003"}));
  dbf::Table z22 = f.table("zjj22");
  EXPECT_EQ(test::column(z22, "xxdm"), (std::vector<std::string>{"1101050001", "1101050003"}));
  // A null number arrives as a blank field, not as 0, and does not keep its row from being
  // received.
  EXPECT_EQ(test::column(z22, "x1"), (std::vector<std::string>{"7", ""}));
  dbf::Table z91 = f.table("zjj91");
  // The other row belongs to 1101050001, which is registered, so only its deletion mark can
  // explain its absence.
  ASSERT_EQ(z91.liveCount(), 1u);
  // The local memo holds GBK bytes, so the expected text is converted before comparing.
  EXPECT_EQ(z91.memo(0, z91.field("x10")), gbk("学校历史"));
  EXPECT_EQ(test::column(z91, "x1"), std::vector<std::string>{"5"});
}

}  // namespace
}  // namespace velm::exchange
