// The synthetic training country on a small scale: one seed gives the same bytes, another seed
// other bytes; every check program of the nine tables leaves the title line only; the
// benchmark's measurements run through, opening a code's 26 rows in the editor.
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/base/text.h"
#include "core/checks/engine.h"
#include "core/checks/programs.h"
#include "core/dbf/table.h"
#include "core/model/report.h"
#include "core/model/run_context.h"
#include "core/model/structures.h"
#include "country/training.h"
#include "country/training_bench.h"

namespace velm::bench {
namespace {

// Row counts expected below scale with this number: at 26 rows each, 200 institutions give 5,200
// rows in zpxj21. The floor of 1,000,000 bytes in the first test is fixed and does not scale.
constexpr int kInstitutions = 200;

// Each test gets a fresh fixture and so a directory of its own, which lets tests pick short names
// such as "a" or "f" without meeting each other's files.
class TrainingCountryTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the template has to be a writable
    // string; dir is taken from it only afterwards.
    std::string tmpl = (fs::temp_directory_path() / "velm-training-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(tmpl.data()));
    dir = tmpl;
  }
  void TearDown() override {
    // With the error code, a failed removal neither throws nor fails the test.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // A file that cannot be opened gives an empty string, not an error.
  static std::string bytesOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Joins the files in the order of trainingTables(), so a difference in any one of them makes the
  // results unequal, though not which table differs.
  std::string tableBytes(const fs::path& root) {
    model::Installation inst(root);
    std::string all;
    for (const std::string& t : trainingTables()) all += bytesOf(model::tableFile(inst, t));
    return all;
  }
  fs::path dir;
};

TEST_F(TrainingCountryTest, SameSeedSameBytesOtherSeedOtherBytes) {
  writeTrainingInstallation(dir / "a", TrainingConfig{7, kInstitutions});
  writeTrainingInstallation(dir / "b", TrainingConfig{7, kInstitutions});
  writeTrainingInstallation(dir / "c", TrainingConfig{8, kInstitutions});
  const std::string a = tableBytes(dir / "a");
  // Missing tables would read as empty and compare equal, so the size is checked before the
  // comparisons.
  EXPECT_GT(a.size(), 1000000u);
  EXPECT_EQ(a, tableBytes(dir / "b"));
  EXPECT_NE(a, tableBytes(dir / "c"));
  EXPECT_TRUE(holdsTrainingCountry(dir / "a", TrainingConfig{7, kInstitutions}));
  EXPECT_FALSE(holdsTrainingCountry(dir / "a", TrainingConfig{8, kInstitutions}));
}

TEST_F(TrainingCountryTest, EveryCheckLeavesTheTitleOnlyAndTheEditorOpensACodesRows) {
  for (std::uint64_t seed : {7, 8}) {
    SCOPED_TRACE(seed);
    const fs::path root = dir / std::to_string(seed);
    WriteStats st = writeTrainingInstallation(root, TrainingConfig{seed, kInstitutions});
    EXPECT_EQ(st.schools, static_cast<std::size_t>(kInstitutions));
    model::Installation inst(root);
    {
      // The inner block closes the table before the measurement works on the same installation.
      dbf::Table t = model::openTable(inst, "zpxj21");
      EXPECT_EQ(t.liveCount(), 26u * kInstitutions);
    }
    TrainingFigures f = measureTraining(inst, 1, 20);
    // Read after the measurement to show what it left in the report; up to 20 lines become the
    // failure message.
    std::vector<std::string> lines = model::readReport(inst);
    std::string first;
    for (std::size_t i = 0; i < lines.size() && i < 20; ++i) first += text::toUtf8(lines[i]) + "\n";
    EXPECT_EQ(f.lines, 0u) << first;
    // More than 6,000, which the 5,200 rows of zpxj21 cannot reach alone.
    EXPECT_GT(f.rows, 30u * kInstitutions);
    // Fatal on a mismatch, because entry[0] is indexed below.
    ASSERT_EQ(f.entry.size(), 2u);
    for (const auto& e : f.entry) {
      EXPECT_EQ(e.rowsSeen, 26u) << e.table;
      EXPECT_GT(e.lookup, 0) << e.table;
    }
    EXPECT_EQ(f.entry[0].units, static_cast<std::size_t>(kInstitutions));
  }
}

// The checks do look: one register record off the rules shows in the report.
TEST_F(TrainingCountryTest, AFaultPlantedInTheCountryIsReported) {
  const fs::path root = dir / "f";
  writeTrainingInstallation(root, TrainingConfig{7, kInstitutions});
  model::Installation inst(root);
  {
    dbf::Table t = model::openTable(inst, "zpxj21", dbf::OpenMode::Exclusive);
    // One more than x3 in the same row, so the two differ whatever the seed wrote. The save must
    // come before the checks run.
    t.setNumber(0, t.field("x4"), t.number(0, t.field("x3")) + dbf::Decimal::fromInt(1));
    t.save();
  }
  model::RunContext ctx(inst);
  checks::CheckRun run(ctx);
  ctx.report().start(text::fromUtf8("[基表数据检测报告]"), 45);
  for (const std::string& p : trainingChecks()) checks::runCheck(p, run, false, true);
  ctx.saveReport();
  std::vector<std::string> lines = model::readReport(inst);
  // lines[0] is the title, so the first fault is lines[1], and the test stops here if there is
  // none.
  ASSERT_GE(lines.size(), 2u);
  const std::string code(text::trim(model::openTable(inst, "zpxj11").text(0, 0)));
  // Only the beginning of the line is compared, up to the opening bracket; the code is read from
  // the first row of zpxj11, not fixed here.
  const std::string want = "zpxj21->学校(" + code + ")->编号(01)==>列3[";
  EXPECT_EQ(text::toUtf8(lines[1]).substr(0, want.size()), want);
}

}  // namespace
}  // namespace velm::bench
