// The compiled rules give the expression tree's report, line for line: every shipped check
// program over a generated country of each edition, clean and with faults planted in every
// table (numbers of other shapes, negatives, texts in number fields, changed and blank codes,
// duplicated and deleted rows). Many workers give the report of one.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/text.h"
#include "core/checks/engine.h"
#include "core/checks/programs.h"
#include "core/dbf/table.h"
#include "core/model/installation.h"
#include "core/model/run_context.h"
#include "core/model/structures.h"
#include "core/test_support.h"
#include "country/training.h"
#include "country/training_bench.h"
#include "country/write.h"
#include "planted_faults.h"

namespace velm::bench {
namespace {

using test::TempDir;

// The report lines of the programs run in one batch, compiled or through the tree.
// With `workers` above one, tables are cut into slices of a few rows, so the small country is
// walked in many slices.
std::vector<std::string> reportOf(const model::Installation& inst,
                                  const std::vector<std::string>& programs, bool interpret,
                                  const std::string& chosen, int workers = 1) {
  model::RunContext ctx(inst);
  checks::CheckRun run(ctx);
  run.interpret = interpret;
  run.workers = workers;
  run.rowsPerSlice = 16;
  if (!chosen.empty()) run.chosen = chosen;
  ctx.report().start("title", 1);
  for (const std::string& p : programs) checks::runCheck(p, run, false, p[0] != 'b');
  return ctx.report().lines();
}

void expectSameLines(const std::vector<std::string>& want, const std::vector<std::string>& got,
                     const std::string& what) {
  ASSERT_EQ(want.size(), got.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i)
    ASSERT_EQ(text::toUtf8(want[i]), text::toUtf8(got[i])) << what << ", line " << i;
}

void expectSameReports(const model::Installation& inst, const std::vector<std::string>& programs,
                       const std::string& chosen, std::size_t atLeast, const std::string& what) {
  const std::vector<std::string> tree = reportOf(inst, programs, true, chosen);
  EXPECT_GE(tree.size(), atLeast) << what;
  expectSameLines(tree, reportOf(inst, programs, false, chosen), what + ", compiled");
  expectSameLines(tree, reportOf(inst, programs, false, chosen, 4),
                  what + ", compiled on 4 workers");
  expectSameLines(tree, reportOf(inst, programs, true, chosen, 3), what + ", tree on 3 workers");
}

// The codes of the checked tables, the register first.
std::vector<std::string> listedTables() {
  std::vector<std::string> tables;
  for (const checks::TableEntry& e : checks::tableList()) tables.push_back(e.code);
  return tables;
}

// A school of the register, `at` of the way down.
std::string schoolOf(const model::Installation& inst, double at) {
  dbf::Table reg = model::openTable(inst, "zjj11");
  return std::string(
      reg.text(static_cast<std::size_t>(static_cast<double>(reg.size()) * at), reg.field("xxdm")));
}

// A country of 40 schools from `seed`, written under `dir`.
fs::path schoolCountry(const TempDir& dir, std::uint64_t seed) {
  const fs::path root = dir / "country";
  writeInstallation(root, CountryLayout(CountryConfig{seed, 40}), AreaChoice{});
  return root;
}

std::vector<std::string> schoolPrograms() {
  std::vector<std::string> p{"chkzjj11", "chkzjj11_nj", "chkxxjdm"};
  for (const checks::TableEntry& e : checks::tableList())
    if (e.code != "zjj11") p.push_back("chk" + e.code);
  return p;
}

TEST(CompiledRules, SchoolCountryCleanAndFaulty) {
  TempDir dir;
  model::Installation inst(schoolCountry(dir, 3));
  const std::vector<std::string> programs = schoolPrograms();
  expectSameReports(inst, programs, "", 1, "clean country");

  plantFaults(inst, listedTables(), 11, 25);
  expectSameReports(inst, programs, "", 500, "faulty country");
  // A table other tables seek is missing: its line is written once, at the first need.
  fs::remove(model::tableFile(inst, "zjj22"));
  expectSameReports(inst, programs, "", 500, "faulty country without zjj22");

  // The one-school programs over one school of the register.
  const std::string school = schoolOf(inst, 0.5);
  std::vector<std::string> one;
  for (const std::string& p : programs)
    if (p.rfind("chkzjj", 0) == 0 && p != "chkzjj11_nj") one.push_back("b" + p);
  expectSameReports(inst, one, school, 1, "one school");
}

// The lines of the all-tables batch (or the one-school batch for `chosen`) after its title.
std::vector<std::string> batchLines(const model::Installation& inst, const std::string& chosen,
                                    int workers) {
  model::RunContext ctx(inst);
  checks::CheckRun run(ctx);
  run.workers = workers;
  run.rowsPerSlice = 16;
  if (chosen.empty()) {
    checks::checkAllTables(run, true);
  } else {
    run.chosen = chosen;
    checks::checkSchoolAllTables(run);
  }
  std::vector<std::string> lines = ctx.report().lines();
  lines.erase(lines.begin());
  return lines;
}

// The batch's programs one by one, each reading whole tables: the lines the batch must give.
std::vector<std::string> wholeTableLines(const model::Installation& inst,
                                         const std::string& chosen) {
  std::vector<std::string> programs;
  for (const checks::TableEntry& e : checks::tableList())
    programs.push_back((chosen.empty() ? "chk" : "bchk") + e.code);
  std::vector<std::string> lines = reportOf(inst, programs, false, chosen);
  lines.erase(lines.begin());
  return lines;
}

// The batches hold a table that only later programs' seeks read as the part of it they read:
// the report is the one of whole tables, on a faulty country, with a sought table missing, and
// with a field a seek reads missing from its table.
TEST(CompiledRules, BatchesOverSoughtPartsGiveTheWholeTablesLines) {
  TempDir dir;
  model::Installation inst(schoolCountry(dir, 7));
  plantFaults(inst, listedTables(), 17, 20);
  const std::string school = schoolOf(inst, 1.0 / 3);
  auto expectSame = [&](const std::string& what, std::size_t atLeast) {
    for (const std::string& chosen : {std::string(), school}) {
      const std::vector<std::string> want = wholeTableLines(inst, chosen);
      EXPECT_GE(want.size(), chosen.empty() ? atLeast : 1) << what;
      const std::string which = what + (chosen.empty() ? "" : ", one school");
      expectSameLines(want, batchLines(inst, chosen, 1), which);
      expectSameLines(want, batchLines(inst, chosen, 4), which + ", 4 workers");
    }
  };
  expectSame("faulty country", 500);

  // zjj36 reads T.x3 of zjj31's rows; without that field its seeks report it missing.
  {
    dbf::Table t = model::openTable(inst, "zjj31");
    std::vector<dbf::FieldDecl> decls;
    for (const dbf::FieldDecl& d : t.structure().decls())
      if (d.name != "x3") decls.push_back(d);
    // The stored bytes of the other fields, planted faults and deletion marks included.
    dbf::Table without{dbf::Structure(decls)};
    for (std::size_t r = 0; r < t.size(); ++r) {
      std::string rec(t.record(r).substr(0, 1));
      for (const dbf::FieldDecl& d : decls) rec.append(t.raw(r, t.field(d.name)));
      without.setRecord(without.appendBlank(), rec);
    }
    without.save(t.path());
  }
  expectSame("zjj31 without x3", 500);
  fs::remove(model::tableFile(inst, "zjj33"));
  expectSame("without zjj33", 500);
}

TEST(CompiledRules, TrainingCountryCleanAndFaulty) {
  TempDir dir;
  const fs::path root = dir / "training";
  writeTrainingInstallation(root, TrainingConfig{5, 120});
  model::Installation inst(root);
  std::vector<std::string> programs = trainingChecks();
  programs.push_back("chkzpxj11_nj");
  programs.push_back("chkxxjdmzp");
  expectSameReports(inst, programs, "", 1, "clean training country");
  plantFaults(inst, trainingTables(), 13, 20);
  expectSameReports(inst, programs, "", 300, "faulty training country");
}

}  // namespace
}  // namespace velm::bench
