// The comparison of the county units with last year writes on many workers the listing one
// worker writes, byte for byte: its tables read in blocks of rows side by side and its rows
// formed in stretches side by side.
#include <string>

#include <gtest/gtest.h>

#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/history/listing.h"
#include "core/history/merge.h"
#include "core/model/installation.h"
#include "core/model/run_context.h"
#include "core/model/structures.h"
#include "core/test_support.h"
#include "country/bench_support.h"
#include "country/training.h"

namespace velm::bench {
namespace {

// Puts `value` right-aligned into a numeric cell of a row.
void putCell(dbf::Table& t, std::size_t row, const char* field, const std::string& value) {
  const dbf::Field& f = t.structure().field(t.field(field));
  std::string rec(t.record(row));
  rec.replace(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.width),
              std::string(static_cast<std::size_t>(f.width) - value.size(), ' ') + value);
  t.setRecord(row, rec);
}

TEST(ComparisonWorkers, ManyWorkersWriteTheListingOneWrites) {
  test::TempDir dir;
  const fs::path root = dir / "country";
  writeTrainingInstallation(root, TrainingConfig{3, 3000});
  const model::Installation inst(root);
  fs::create_directories(inst.resolve("上年数据"));
  // Last year: a unit gone, figures moved, a cell that holds no number, and a unit's head row
  // stored again last with other figures (its code met again after all the others: the row
  // stored last stands).
  std::string gone, again;
  {
    const dbf::Table now = dbf::Table::open(model::tableFile(inst, "zpfj21"));
    gone = now.raw(26, now.field("distcode")), again = now.raw(130, now.field("distcode"));
  }
  for (const char* name : {"zpfj21", "zpfj31"}) {
    dbf::Table t = dbf::Table::open(model::tableFile(inst, name));
    ASSERT_GT(t.size(), 100u);
    const int code = t.field("distcode");
    for (std::size_t r = 0; r < t.size(); ++r)
      if (t.raw(r, code) == gone) t.setDeleted(r, true);
    for (std::size_t r = 0; r < t.size(); r += 7) putCell(t, r, "x1", std::to_string(r % 900));
    if (std::string(name) == "zpfj21") {
      ASSERT_GT(t.size(), 2 * 8192u) << "read in one block";
      putCell(t, 26 * 346, "x2", "1a2");  // a head row in the second block
      t.appendRecord(t.record(130));
      putCell(t, t.size() - 1, "x1", "77");
    }
    t.save(inst.tablePath("上年数据", name));
  }
  {
    dbf::Table t = dbf::Table::open(model::tableFile(inst, "zpfj31"));
    putCell(t, 40, "x1", "x");
    t.save();
  }
  // Gathered in blocks as in one pass: the unit gone last year is absent in it, and the head
  // row stored last gives the unit its figures.
  {
    test::Workers w("4");
    model::RunContext ctx(inst);
    const history::MergeResult m =
        history::mergeYears(ctx, history::mergeDescriptor("training"), history::Format::One);
    int seen = 0;
    for (const history::MergedSchool& k : m.schools) {
      if (k.code[history::ThisYear].substr(0, gone.size()) == gone) {
        EXPECT_FALSE(m.present(k, history::LastYear));
        ++seen;
      }
      if (k.code[history::ThisYear].substr(0, again.size()) == again) {
        EXPECT_EQ(k.figures[history::LastYear][0].toString(0), "77");
        ++seen;
      }
    }
    EXPECT_EQ(seen, 2);
  }
  auto listing = [&] {
    model::RunContext ctx(inst);
    history::writeListing(ctx, "training", "sndzzpf");
    const fs::path p = model::tableFile(inst, "sndzzpf");
    return std::make_pair(dbf::Table::open(p).size(), recordDigest({p}));
  };
  std::pair<std::size_t, std::uint64_t> one, many;
  {
    test::Workers w("1");
    one = listing();
  }
  {
    test::Workers w("4");
    many = listing();
  }
  EXPECT_GT(one.first, 3000u) << "formed in one stretch";
  EXPECT_EQ(many, one);
  // The cells that held no number have their lines, one a year.
  const dbf::Table t = dbf::Table::open(model::tableFile(inst, "sndzzpf"));
  std::size_t noNumber = 0;
  const int last = t.field(text::fromUtf8("上年")), now = t.field(text::fromUtf8("本年"));
  for (std::size_t r = 0; r < t.size(); ++r)
    noNumber +=
        t.text(r, last) == text::fromUtf8("非数值") || t.text(r, now) == text::fromUtf8("非数值");
  EXPECT_EQ(noNumber, 2u);
}

}  // namespace
}  // namespace velm::bench
