// The synthetic country on a small scale: one seed gives the same bytes, another seed other
// bytes; python3-dbf reads every table back; an area's installation and report set hold
// exactly the records the whole country holds for it; bad input writes nothing.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/aggregate/definition.h"
#include "core/aggregate/generate.h"
#include "core/base/text.h"
#include "core/checks/programs.h"
#include "core/exchange/receive.h"
#include "core/model/installation.h"
#include "core/model/installer.h"
#include "core/model/report.h"
#include "core/model/run_context.h"
#include "core/model/structures.h"
#include "core/test_support.h"
#include "country/sqlite_peer.h"
#include "country/write.h"

namespace velm::bench {
namespace {

using test::TempDir;
using Ran = test::CommandOutput;

Ran run(const std::string& cmd) { return test::runCommand(cmd + " 2>&1"); }

std::string bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The files a generation writes, by name relative to the folder.
std::map<std::string, std::string> writtenFiles(const fs::path& root) {
  std::map<std::string, std::string> m;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::string rel = fs::relative(e.path(), root).string();
    if (rel.rfind("data/", 0) == 0 || rel == "local/xxjdm.dbf" || rel == "local/flag1.dbf" ||
        rel == "local/zzzydm.dbf")
      m[rel] = bytesOf(e.path());
  }
  return m;
}

// The records of a table as stored bytes, in stored order.
// The record with its memo fields' text in place of their block numbers.
std::string recordText(const dbf::Table& t, std::size_t r) {
  std::string s(t.record(r));
  for (int f = 0; f < t.structure().fieldCount(); ++f)
    if (t.structure().field(f).type == 'M') s += "|" + t.memo(r, f);
  return s;
}

std::vector<std::string> records(const fs::path& table, const std::string& prefix = "") {
  dbf::Table t = dbf::Table::open(table);
  int f = t.field("xxdm");
  std::vector<std::string> v;
  t.forEachLive([&](std::size_t r) {
    if (t.text(r, f).substr(0, prefix.size()) == prefix) v.push_back(recordText(t, r));
  });
  for (std::string& s : v)
    for (int g = 0; g < t.structure().fieldCount(); ++g)
      if (t.structure().field(g).type == 'M') {
        const auto& fd = t.structure().field(g);
        s.replace(static_cast<std::size_t>(fd.offset) + 1, static_cast<std::size_t>(fd.width),
                  std::string(static_cast<std::size_t>(fd.width), ' '));
      }
  return v;
}

std::set<std::string> codesOf(const fs::path& table) {
  dbf::Table t = dbf::Table::open(table);
  std::set<std::string> v;
  int f = t.field("xxdm");
  t.forEachLive([&](std::size_t r) { v.emplace(t.text(r, f)); });
  return v;
}

constexpr int kSchools = 300;

// The countries of both seeds, made once per build of the test program and shared by its
// test processes (ctest runs each test apart): the first to come makes it under a lock, the
// others wait for it. Tests only read them, or work on copies.
fs::path sharedCountry(std::uint64_t seed) {
  fs::path base = fs::path(VELM_BENCH_BINARY_DIR) / "test-countries";
  fs::create_directories(base);
  int fd = ::open((base / ".lock").c_str(), O_RDWR | O_CREAT, 0644);
  ::flock(fd, LOCK_EX);
  auto exe = fs::last_write_time("/proc/self/exe").time_since_epoch().count();
  std::string stamp = std::to_string(exe) + " " + std::to_string(kSchools);
  fs::path root = base / ("seed" + std::to_string(seed));
  if (bytesOf(root / "stamp") != stamp) {
    std::error_code ec;
    fs::remove_all(root, ec);
    writeInstallation(root / "country", CountryLayout(CountryConfig{seed, kSchools}), AreaChoice{});
    std::ofstream(root / "stamp") << stamp;
  }
  ::flock(fd, LOCK_UN);
  ::close(fd);
  return root / "country";
}

// A private copy of a shared country, for a test that writes into it.
fs::path copyOf(const fs::path& from, const fs::path& to) {
  fs::copy(from, to, fs::copy_options::recursive);
  return to;
}

class CountryTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    layout_ = new CountryLayout(CountryConfig{7, kSchools});
  }
  static void TearDownTestSuite() {
    delete layout_;
    delete dir_;
  }
  static fs::path country() { return sharedCountry(7); }
  static TempDir* dir_;
  static CountryLayout* layout_;
};
TempDir* CountryTest::dir_ = nullptr;
CountryLayout* CountryTest::layout_ = nullptr;

TEST_F(CountryTest, EveryProvinceHasSchoolsAndCodesAreCountySerials) {
  EXPECT_EQ(records(country() / "data" / "zjj11.dbf").size(), static_cast<std::size_t>(kSchools));
  std::set<std::string> provinces;
  for (const std::string& c : layout_->schoolCodes()) {
    ASSERT_EQ(c.size(), 10u);
    const Division* county = layout_->division(c.substr(0, 6) + "0000");
    ASSERT_NE(county, nullptr) << c;
    EXPECT_EQ(county->level, 4) << c;
    EXPECT_NE(c.substr(6), "0000");
    provinces.insert(c.substr(0, 2));
  }
  EXPECT_EQ(provinces.size(), 31u);
  // Serials run from 0001 in every county.
  std::map<std::string, int> last;
  for (const std::string& c : layout_->schoolCodes()) {
    int s = std::atoi(c.substr(6).c_str());
    EXPECT_EQ(s, last[c.substr(0, 6)] + 1) << c;
    last[c.substr(0, 6)] = s;
  }
}

TEST_F(CountryTest, SameSeedSameBytesOtherSeedOtherBytes) {
  fs::path again = *dir_ / "again";
  writeInstallation(again, *layout_, AreaChoice{});
  auto a = writtenFiles(country()), b = writtenFiles(again);
  EXPECT_GE(a.size(), 21u);
  EXPECT_TRUE(a == b);
  auto c = writtenFiles(sharedCountry(8));
  for (const std::string& t : setTables()) {
    std::string rel = "data/" + t + ".dbf";
    if (t == "zjj26") continue;  // zjj26 holds only zeros
    EXPECT_NE(a[rel], c[rel]) << rel;
  }
  fs::remove_all(again);
}

TEST_F(CountryTest, PythonDbfReadsEveryTableBack) {
  Ran r = run("/usr/bin/python3 '" + std::string(VELM_BENCH_SOURCE_DIR) + "/tests/read_back.py' '" +
              (country() / "data").string() + "'");
  ASSERT_NE(r.code, 3) << "the test needs Debian's python3-dbf: " << r.out;
  ASSERT_EQ(r.code, 0) << r.out;
  ASSERT_NE(r.out.find("OK"), std::string::npos) << r.out;
  std::size_t baseRows = 0;
  for (const std::string& t : setTables()) {
    std::size_t n = records(country() / "data" / (t + ".dbf")).size();
    if (t != "zjj11") baseRows += n;
    std::string line = t + " " + std::to_string(n) + " " +
                       std::to_string(model::tableDecl(t).structure.fieldCount());
    EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << line << "\n" << r.out;
  }
  EXPECT_GT(baseRows, static_cast<std::size_t>(kSchools) * 160);
}

std::string busiestArea(const CountryLayout& l, std::size_t digits) {
  std::map<std::string, int> n;
  for (const std::string& c : l.schoolCodes()) ++n[c.substr(0, digits)];
  std::string best;
  for (const auto& [k, v] : n)
    if (best.empty() || v > n[best]) best = k;
  return best;
}

TEST_F(CountryTest, CountyInstallationHoldsExactlyItsSchools) {
  std::string county = busiestArea(*layout_, 6);
  AreaChoice a;
  ASSERT_EQ(resolveArea(*layout_, 4, county + "0000", a), "");
  fs::path root = *dir_ / "county";
  WriteStats st = writeInstallation(root, *layout_, a);
  EXPECT_EQ(st.schools, layout_->schoolsIn(county));
  for (const std::string& t : setTables()) {
    fs::path p = root / "data" / (t + ".dbf");
    EXPECT_EQ(records(p), records(country() / "data" / (t + ".dbf"), county)) << t;
  }
  model::Installation inst(root);
  dbf::Table flag = model::openTable(inst, "flag1");
  EXPECT_EQ(flag.text(0, flag.field("level1")), "4");
  EXPECT_EQ(flag.text(0, flag.field("dist3")), county + "0000");
  EXPECT_EQ(flag.text(0, flag.field("dist1")), county.substr(0, 2) + "00000000");
  fs::remove_all(root);
}

TEST_F(CountryTest, ProvinceReportSetHoldsExactlyItsSchools) {
  std::string prov = busiestArea(*layout_, 2);
  AreaChoice a;
  ASSERT_EQ(resolveArea(*layout_, 0, prov, a), "");
  EXPECT_EQ(a.level, 2);
  fs::path dir = *dir_ / "set";
  WriteStats st = writeReportSet(dir, *layout_, a);
  EXPECT_EQ(st.schools, layout_->schoolsIn(prov));
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  std::set<std::string> expected{"zjj91.fpt"};
  for (const std::string& t : setTables()) expected.insert(t + ".dbf");
  EXPECT_EQ(names, expected);
  for (const std::string& t : setTables()) {
    EXPECT_EQ(records(dir / (t + ".dbf")), records(country() / "data" / (t + ".dbf"), prov)) << t;
    EXPECT_TRUE(dbf::Table::readStructure(dir / (t + ".dbf")) == model::tableDecl(t).structure)
        << t;
  }
  std::set<std::string> codes = codesOf(dir / "zjj11.dbf");
  std::set<std::string> want;
  for (const std::string& c : layout_->schoolCodes())
    if (c.compare(0, 2, prov) == 0) want.insert(c);
  EXPECT_EQ(codes, want);
  // The memo travels with its rows.
  dbf::Table t91 = dbf::Table::open(dir / "zjj91.dbf");
  ASSERT_GT(t91.liveCount(), 0u);
  EXPECT_GE(text::charCount(t91.memo(0, t91.field("x10"))), 7u);
}

TEST_F(CountryTest, BadInputWritesNothingAndExitsTwo) {
  const std::string cmd = VELM_BENCH_COUNTRY;
  fs::path fresh = *dir_ / "fresh";
  struct Case {
    std::string args;
    fs::path mustNotExist;
  };
  std::string prov = busiestArea(*layout_, 2);
  std::vector<Case> cases{
      {"--root '" + fresh.string() + "' --schools 300 --colour red", fresh},
      {"--root '" + fresh.string() + "' --schools 300 --level 4 --area 9999990000", fresh},
      {"--root '" + fresh.string() + "' --schools 300 --level 3 --area " + prov + "00000000",
       fresh},
      {"--root '" + fresh.string() + "' --schools abc", fresh},
      {"--report-set '" + fresh.string() + "' --schools 300", fresh},
  };
  // A county of the division list where this country has no school.
  for (const Division& d : layout_->divisions())
    if (d.level == 4 && layout_->schoolsIn(d.code.substr(0, 6)) == 0) {
      cases.push_back(
          {"--root '" + fresh.string() + "' --seed 7 --schools 300 --level 4 --area " + d.code,
           fresh});
      break;
    }
  for (const Case& c : cases) {
    Ran r = run(cmd + " " + c.args);
    EXPECT_EQ(r.code, 2) << c.args << "\n" << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    EXPECT_FALSE(fs::exists(c.mustNotExist)) << c.args;
  }
  // A root holding a country of another seed, or an installation the generator did not make.
  auto before = writtenFiles(country());
  Ran r = run(cmd + " --root '" + country().string() + "' --seed 8 --schools 300");
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_TRUE(writtenFiles(country()) == before);
  fs::path foreign = *dir_ / "foreign";
  fs::create_directories(foreign / "data");
  r = run(cmd + " --root '" + foreign.string() + "' --schools 300");
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_FALSE(fs::exists(foreign / "local"));
}

// Province report sets, received one after another into an empty country installation,
// give the country's records of those provinces (three of them: receiving all 31 here would
// take minutes in the sanitizer build).
TEST_F(CountryTest, ProvinceReportSetsReceivedMakeTheirPartOfTheCountry) {
  fs::path root = *dir_ / "received";
  model::Installation inst(root);
  model::install(inst);
  Catalogues cat = loadCatalogues(model::Installation(country()));
  std::set<std::string> provinces;
  for (const std::string& c : layout_->schoolCodes()) provinces.insert(c.substr(0, 2));
  ASSERT_EQ(provinces.size(), 31u);
  std::vector<std::string> three(provinces.begin(), std::next(provinces.begin(), 3));
  for (const std::string& p : three) {
    AreaChoice a;
    ASSERT_EQ(resolveArea(*layout_, 2, p, a), "");
    fs::path set = *dir_ / ("set" + p);
    writeReportSet(set, *layout_, a, &cat);
    model::RunContext ctx(inst);
    exchange::receiveAll(ctx, exchange::receiveVariant("school"), set.string());
    ctx.saveReport();
    fs::remove_all(set);
  }
  for (const std::string& t : setTables()) {
    std::vector<std::string> want;
    for (const std::string& p : three)
      for (std::string& r : records(country() / "data" / (t + ".dbf"), p))
        want.push_back(std::move(r));
    EXPECT_EQ(records(root / "data" / (t + ".dbf")), want) << t;
  }
  fs::remove_all(root);
}

// A generated country is plausible to the system itself: at country level the check run and
// the generation of every summary leave their title lines only, for both seeds.
std::string firstLines(const std::vector<std::string>& lines) {
  std::string s;
  for (std::size_t i = 0; i < lines.size() && i < 25; ++i) s += text::toUtf8(lines[i]) + "\n";
  return s;
}

TEST_F(CountryTest, CheckRunLeavesTheTitleLineOnly) {
  for (std::uint64_t seed : {7, 8}) {
    fs::path root = copyOf(sharedCountry(seed), *dir_ / ("check" + std::to_string(seed)));
    model::Installation inst(root);
    model::RunContext ctx(inst);
    checks::CheckRun run(ctx);
    checks::checkAllTables(run, true);
    ctx.saveReport();
    auto lines = model::readReport(inst);
    EXPECT_EQ(lines.size(), 1u) << "seed " << seed << ":\n" << firstLines(lines);
    fs::remove_all(root);
  }
}

// The peer over the base tables of an installation, its queries read.
void loadPeer(SqlitePeer& peer, const model::Installation& inst) {
  std::map<std::string, dbf::Table> loaded;
  std::map<std::string, const dbf::Table*> tables;
  for (const std::string& t : setTables())
    if (t != "zjj11") tables[t] = &loaded.emplace(t, model::openTable(inst, t)).first->second;
  peer.load(tables);
  peer.prepare();
}

std::string faultList(const SqlitePeer::Comparison& c) {
  std::string s;
  for (const std::string& f : c.faults) s += f + "\n";
  return s;
}

TEST_F(CountryTest, GenerationLeavesTheTitleLineOnly) {
  for (std::uint64_t seed : {7, 8}) {
    fs::path root = copyOf(sharedCountry(seed), *dir_ / ("gen" + std::to_string(seed)));
    model::Installation inst(root);
    model::RunContext ctx(inst);
    ctx.report().start(text::fromUtf8("[数据汇总报告]"), 45);
    aggregate::generateAll(ctx);
    ctx.saveReport();
    auto lines = model::readReport(inst);
    EXPECT_EQ(lines.size(), 1u) << "seed " << seed << ":\n" << firstLines(lines);
    // SQLite's own queries over the same rows give the summary tables cell by cell.
    SqlitePeer peer;
    loadPeer(peer, inst);
    // One query for every aggregated summary table, in the generation's order.
    std::vector<std::string> generated, queried;
    for (const aggregate::Definition& d : aggregate::definitions())
      if (d.kind == aggregate::DefKind::Engine) generated.push_back(d.code);
    for (std::size_t i = 0; i < peer.queries(); ++i) queried.push_back(peer.query(i).code);
    EXPECT_EQ(queried, generated);
    EXPECT_EQ(peer.queries(), 85u);
    peer.run();
    SqlitePeer::Comparison c = peer.compare(inst);
    EXPECT_GT(c.cells, 6000u);
    EXPECT_EQ(c.wrong, 0u) << faultList(c);
    fs::remove_all(root);
  }
}

// Codes of the odd kinds the forms' rules tell apart (a digit and a blank, a letter after a
// zero, a type or sponsor outside the classes, a specialty code where none belongs), put in
// about one row in twelve: the summaries still agree with the peer cell by cell.
TEST_F(CountryTest, GenerationAgreesWithThePeerOnOddCodes) {
  const std::map<std::string, std::vector<std::string>> odd{
      {"bh", {"1 ", " 1", "0a", "1a", "00", "15", "", "03", "99", "2 ", "12", "11"}},
      {"zydm",
       {"121 0100", "120A0100", "121:0100", "11050100", "42", "12200100", "12000100", "1",
        "  010100", "71", "72010100", "01", "10", "6", "61"}},
      {"bxlx", {"7", "75", "", "72", "79", "0", " 7", "70"}},
      {"xxjbz",
       {"", "800", "810", "866", "910", "966", "998", "999", "911", "965", "811", "865", "80", "9",
        "A00", "099"}},
  };
  fs::path root = copyOf(country(), *dir_ / "odd");
  model::Installation inst(root);
  std::mt19937_64 rng(45);
  std::size_t planted = 0;
  for (const std::string& name : setTables()) {
    if (name == "zjj11") continue;
    dbf::Table t = model::openTable(inst, name);
    std::vector<int> fields;
    for (const auto& [f, values] : odd)
      if (t.structure().find(f) >= 0) fields.push_back(t.field(f));
    for (std::size_t r = 0; r < t.size(); ++r) {
      if (rng() % 12 != 0) continue;
      int f = fields[rng() % fields.size()];
      const std::vector<std::string>& values = odd.at(t.structure().field(f).name);
      t.setText(r, f, values[rng() % values.size()]);
      ++planted;
    }
    t.save();
  }
  EXPECT_GT(planted, 2000u);
  model::RunContext ctx(inst);
  ctx.report().start(text::fromUtf8("[数据汇总报告]"), 45);
  aggregate::generateAll(ctx);
  ctx.saveReport();
  SqlitePeer peer;
  loadPeer(peer, inst);
  peer.run();
  SqlitePeer::Comparison c = peer.compare(inst);
  EXPECT_GT(c.cells, 6000u);
  EXPECT_EQ(c.wrong, 0u) << faultList(c);
  fs::remove_all(root);
}

}  // namespace
}  // namespace velm::bench
