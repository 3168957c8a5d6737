// Receiving a province's report set into a country installation, set against reading and
// saving the same tables once:
//
//   bench_receive --root DIR [--seed S] [--schools N]
//
// Makes the country once in DIR/country (reused when it holds the same seed and size) and the
// province nearest to 400 schools in DIR/province, where some schools get new codes, a few
// another name and a few base-table rows a code the register lacks; our own send writes that
// province's set into DIR/set. Each run copies the country to DIR/work (not timed) and receives
// the set school by school; the baseline reads the nineteen local tables, saves them and reads
// the incoming set once each. Prints both, their ratio and the marks of the report.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/process_settings.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/exchange/descriptors.h"
#include "core/exchange/receive.h"
#include "core/exchange/send.h"
#include "core/model/flags.h"
#include "core/model/report.h"
#include "core/model/run_context.h"
#include "core/model/structures.h"
#include "country/bench_support.h"
#include "country/write.h"

using namespace velm;
using namespace velm::bench;

namespace {

int usage(const std::string& why) { return bench::usage("bench_receive", why); }

void line(const char* what, double s) { std::printf("  %-60s %9.3f s\n", what, s); }

// Answers every question with yes and shows nothing.
struct QuietHost : exchange::Host {
  Answer askYesNoCancel(const std::string&) override { return Answer::Yes; }
  bool askYesNo(const std::string&) override { return true; }
  bool moveToTrash(const fs::path&) override { return false; }
  std::optional<std::uint64_t> freeSpace(const fs::path&) override { return std::nullopt; }
  void wait(const std::string&) override {}
};

// The province's schools, changed as a real set differs from what the country holds: every
// twentieth school sent under a new code (new), every fiftieth under another name (clashing),
// and every hundredth's base-table rows under a code its register lacks (unregistered).
struct Changes {
  std::size_t renumbered = 0, renamed = 0, unregistered = 0;
};

Changes vary(const model::Installation& prov) {
  Changes ch;
  dbf::Table reg = model::openTable(prov, "zjj11");
  std::map<std::string, std::string> code, name, baseOnly;
  int k = reg.field("xxdm"), n = reg.field("xxmc");
  std::size_t i = 0;
  reg.forEachLive([&](std::size_t r) {
    std::string c(reg.text(r, k));
    std::string fresh = c.substr(0, 6) + "9" + c.substr(7);
    if (i % 20 == 0) {
      code[c] = fresh;
      ++ch.renumbered;
    } else if (i % 50 == 7) {
      name[c] = std::string(reg.text(r, n)) + text::fromUtf8("分校");
      ++ch.renamed;
    } else if (i % 100 == 13) {
      baseOnly[c] = fresh;
      ++ch.unregistered;
    }
    ++i;
  });
  for (const std::string& t : setTables()) {
    dbf::Table tb = model::openTable(prov, t, dbf::OpenMode::Exclusive);
    int tk = tb.field("xxdm"), tn = tb.field("xxmc");
    tb.forEachLive([&](std::size_t r) {
      std::string c(tb.text(r, tk));
      if (auto it = code.find(c); it != code.end()) tb.setText(r, tk, it->second);
      if (auto it = name.find(c); it != name.end()) tb.setText(r, tn, it->second);
      if (t != "zjj11")
        if (auto it = baseOnly.find(c); it != baseOnly.end()) tb.setText(r, tk, it->second);
    });
    tb.save();
  }
  return ch;
}

}  // namespace

int main(int argc, char** argv) {
  velm::applyProcessSettings();
  std::string rootText;
  CountryConfig cfg;
  if (std::string why = parseCountryOptions(argc, argv, rootText, cfg); !why.empty())
    return usage(why);
  try {
    const fs::path root(rootText);
    const fs::path country = root / "country", province = root / "province", set = root / "set",
                   work = root / "work";
    CountryLayout layout(cfg);
    if (std::string why = ensureCountry(country, cfg); !why.empty()) return usage(why);
    // The province nearest to 400 schools.
    const Division* best = nullptr;
    std::size_t bestN = 0;
    for (const Division& d : layout.divisions()) {
      if (d.level != 2) continue;
      std::size_t n = layout.schoolsIn(d.code.substr(0, 2));
      if (!best || std::llabs(static_cast<long long>(n) - 400) <
                       std::llabs(static_cast<long long>(bestN) - 400)) {
        best = &d;
        bestN = n;
      }
    }
    if (!best) return usage("the country has no province");
    fs::remove_all(province);
    AreaChoice area;
    area.level = 2;
    area.area = best->code;
    writeInstallation(province, layout, area);
    model::Installation prov(province);
    Changes ch = vary(prov);
    model::writeFlags(prov, "flag1", {{"level1", "2"}, {"dist1", best->code}});
    fs::remove_all(set);
    fs::create_directories(set);
    QuietHost host;
    const exchange::SendSet& sendSet = exchange::sendSet("sendzjj");
    exchange::openSend(prov, sendSet);
    exchange::writeSend(prov, exchange::prepareSend(prov, sendSet, set.string(), {}, host), host);
    std::printf(
        "province %s: %zu schools sent by sendzjj (%zu under new codes, %zu renamed, %zu with "
        "unregistered base rows)\n",
        best->code.c_str(), bestN, ch.renumbered, ch.renamed, ch.unregistered);

    const std::vector<std::string>& tables = setTables();
    // The bytes a receive reads: the country's nineteen tables and the incoming set.
    std::vector<fs::path> files;
    {
      model::Installation c(country);
      for (const std::string& name : tables) files.push_back(model::tableFile(c, name));
      for (const std::string& name : tables) files.push_back(set / (name + ".dbf"));
    }
    const ReadLimits limits = measureReadLimits(files);
    double tBase = 1e300, tRecv = 1e300;
    std::size_t marks[4] = {0, 0, 0, 0}, registerBefore = 0, registerAfter = 0;
    for (int run = 0; run < 3; ++run) {
      copyTree(country, work);
      model::Installation inst(work);
      model::writeFlags(inst, "flag1", {{"level1", "1"}});
      // Baseline: read the local tables, save them, read the incoming set, once each.
      auto t = Clock::now();
      for (const std::string& name : tables) {
        dbf::Table local = dbf::Table::open(model::tableFile(inst, name), dbf::OpenMode::Exclusive);
        local.save();
        dbf::Table in = dbf::Table::open(set / (name + ".dbf"));
      }
      tBase = std::min(tBase, since(t));
      registerBefore = model::openTable(inst, "zjj11").liveCount();
      t = Clock::now();
      {
        model::RunContext ctx(inst);
        exchange::receiveAll(ctx, exchange::receiveVariant("school"), set.string());
        ctx.saveReport();
      }
      tRecv = std::min(tRecv, since(t));
      registerAfter = model::openTable(inst, "zjj11").liveCount();
      std::fill(std::begin(marks), std::end(marks), 0);
      for (const std::string& l : model::readReport(inst)) {
        std::string u = text::toUtf8(l);
        if (u.rfind("已覆盖==>", 0) == 0)
          ++marks[0];
        else if (u.rfind("可能重代码==>", 0) == 0)
          ++marks[1];
        else if (u.rfind("缺代码==>", 0) == 0)
          ++marks[2];
        else if (u.rfind("缺首行==>", 0) == 0)
          ++marks[3];
      }
    }
    std::printf("  %-60s %9zu -> %zu\n", "register records of the country", registerBefore,
                registerAfter);
    std::printf(
        "  report lines: %zu overwritten, %zu possible duplicate code, %zu missing code, %zu "
        "without head row\n",
        marks[0], marks[1], marks[2], marks[3]);
    line("read the 19 local tables, save them, read the set (baseline)", tBase);
    line("receive the set school by school (register and 18 tables)", tRecv);
    std::printf("  %-60s %9.2f\n", "ratio receive / baseline (aim <= 2)",
                tBase > 0 ? tRecv / tBase : 0.0);
    printLimits(limits);
    printRatio("receive", tRecv, limits);
    printRatio("baseline", tBase, limits);
    removeTree(work);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_receive: %s\n", e.what());
    return 1;
  }
  return 0;
}
