// Total by a computed key against the straightforward way of forming it: every cell read as a
// Decimal and added in stored order. Random tables mix every form a numeric cell can take, so
// the integer sums, the cells they leave to Decimal, the refusals and the report of cells
// holding no number are all compared.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "core/base/error.h"
#include "core/dbf/ops.h"

namespace velm::dbf {
namespace {

// Totals as one would write them without care for speed.
std::vector<KeyTotal> reference(const Table& src, const RowKey& key, const std::vector<int>& fields,
                                const RowFilter& filter, const BadNumber& bad) {
  // An ordered map, so the totals come out in key order whatever the order of the rows.
  std::map<std::string, KeyTotal> totals;
  src.forEachLive([&](std::size_t r) {
    if (filter && !filter(src, r)) return;
    const std::string k = key(src, r);
    // An existing entry is left as it is, so the row number kept is that of the first row with the
    // key that passed the filter.
    auto [it, fresh] = totals.try_emplace(k, KeyTotal{k, r, std::vector<Decimal>(fields.size())});
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // With no callback, a cell that is no number makes the read throw and ends the whole total.
      // With one, the cell is reported and adds zero. Cells are visited row by row and in the
      // order of the fields asked for, which fixes both the order of the reports and which bad
      // cell is refused first.
      Decimal v;
      if (!bad)
        v = src.number(r, fields[i]);
      else if (!Decimal::tryParse(src.raw(r, fields[i]), v))
        bad(r, fields[i]), v = Decimal();
      it->second.sums[i] += v;
    }
  });
  std::vector<KeyTotal> out;
  for (auto& [k, t] : totals) out.push_back(std::move(t));
  return out;
}

// A cell of one of the forms stored numbers take, written right-aligned or not.
std::string cell(std::mt19937_64& rng, int width) {
  // Signs without digits, stray characters, a tab, leading zeros, a point at either end and a
  // value of 18 nines: some are numbers and some are not, and the test leaves that to Decimal.
  static const char* const odd[] = {"",
                                    "-",
                                    ".",
                                    "-.",
                                    "+5",
                                    "1a",
                                    "*****",
                                    "1.2.3",
                                    "\t7",
                                    "-0",
                                    "0.000",
                                    "5.",
                                    ".25",
                                    "007",
                                    "  12  ",
                                    "1,5",
                                    "-999999999999999999"};
  std::string v;
  // Five draws in eight give plain whole numbers, so most sums have ordinary cells for the odd
  // ones to disturb.
  switch (rng() % 8) {
    case 0:
      v = odd[rng() % std::size(odd)];
      break;
    case 1:
      // Ranges from minus 10^18 to just under 10^18, so sums in the 20-wide field can grow very
      // large.
      v = std::to_string(static_cast<std::int64_t>(rng() % 2000000000000000000ull) -
                         1000000000000000000ll);
      break;
    case 2:
      v = std::to_string(rng() % 100) + "." + std::to_string(rng() % 1000);
      break;
    default:
      v = (rng() % 5 == 0 ? "-" : "") + std::to_string(rng() % 100000);
      break;
  }
  // Cutting keeps the cell within its field and makes new forms: 42.75 in a width of 4 becomes
  // "42.7", and a long negative number keeps its sign and first digits.
  if (static_cast<int>(v.size()) > width) v.resize(static_cast<std::size_t>(width));
  const std::size_t pad = static_cast<std::size_t>(width) - v.size();
  return rng() % 6 == 0 ? v + std::string(pad, ' ') : std::string(pad, ' ') + v;
}

// If the run throws, totals stays empty, but the cells reported before that remain in bad and are
// compared too.
struct Outcome {
  std::vector<KeyTotal> totals;
  std::vector<std::pair<std::size_t, int>> bad;
  std::string error;
};

template <class F>
Outcome outcome(F&& run) {
  Outcome o;
  try {
    // The run fills o.bad by reference while it works, so the reports are not lost when it ends in
    // an Error.
    o.totals = run(o.bad);
  } catch (const Error& e) {
    o.error = e.what();
  }
  return o;
}

TEST(TotalByKey, GivesTheStraightforwardSumsOverEveryFormOfCell) {
  const Structure s({{"k", 'C', 2},
                     {"a", 'N', 6},
                     {"b", 'N', 8, 2},
                     {"c", 'F', 10, 3},
                     {"d", 'N', 20},
                     {"e", 'N', 4}});
  // The fixed seed gives the same sequence of draws in each run, so a failing round can be
  // reproduced by its number.
  std::mt19937_64 rng(20261228);
  int refused = 0, reported = 0;
  for (int round = 0; round < 300; ++round) {
    Table t(s);
    // From 0 to 59 rows, so a table without rows also occurs.
    const std::size_t rows = rng() % 60;
    for (std::size_t r = 0; r < rows; ++r) {
      std::string record = rng() % 10 == 0 ? "*" : " ";
      // Four letters with a 1 or a blank make eight keys, few enough that rows often share one.
      // The blank also gives the filter something to choose by.
      record += std::string(1, static_cast<char>('A' + rng() % 4)) + (rng() % 2 ? "1" : " ");
      for (int f = 1; f < s.fieldCount(); ++f) record += cell(rng, s.field(f).width);
      t.appendRecord(record);
    }
    const RowKey key = [](const Table& x, std::size_t r) { return std::string(x.raw(r, 0)); };
    // Every third round, starting with the first, keeps only rows whose key ends in a blank; the
    // other rounds pass an empty filter.
    const RowFilter filter =
        round % 3 ? RowFilter()
                  : RowFilter([](const Table& x, std::size_t r) { return x.raw(r, 0)[1] == ' '; });
    // Even rounds ask for field 5 before field 2, so the sums must follow the order asked for and
    // not that of the structure.
    const std::vector<int> fields = round % 2 ? numericFields(s) : std::vector<int>{5, 2};
    // Both ways of meeting a bad cell run over the same table: reported through the callback, or
    // refused when the callback is empty.
    for (bool reporting : {true, false}) {
      auto run = [&](auto&& total) {
        return outcome([&](std::vector<std::pair<std::size_t, int>>& bad) {
          const BadNumber onBad = [&](std::size_t r, int f) { bad.push_back({r, f}); };
          return total(t, key, fields, filter, reporting ? onBad : BadNumber());
        });
      };
      const Outcome want = run(reference);
      const Outcome got =
          run([](const Table& x, const RowKey& k, const std::vector<int>& f, const RowFilter& w,
                 const BadNumber& b) { return totalByKey(x, k, f, w, b); });
      SCOPED_TRACE("round " + std::to_string(round));
      // Texts of the errors are compared, not only whether there was one, so both must refuse for
      // the same cell if the message names it.
      ASSERT_EQ(got.error, want.error);
      ASSERT_EQ(got.bad, want.bad);
      ASSERT_EQ(got.totals.size(), want.totals.size());
      for (std::size_t i = 0; i < want.totals.size(); ++i) {
        EXPECT_EQ(got.totals[i].key, want.totals[i].key);
        EXPECT_EQ(got.totals[i].first, want.totals[i].first);
        ASSERT_EQ(got.totals[i].sums.size(), want.totals[i].sums.size());
        for (std::size_t j = 0; j < want.totals[i].sums.size(); ++j) {
          // Units and scale are compared separately, so a sum equal in value but held with another
          // number of decimals fails as well.
          EXPECT_EQ(got.totals[i].sums[j].units(), want.totals[i].sums[j].units());
          EXPECT_EQ(got.totals[i].sums[j].scale(), want.totals[i].sums[j].scale());
        }
      }
      refused += !want.error.empty();
      reported += !want.bad.empty();
    }
  }
  // The cases met both kinds of trouble, not only clean sums.
  EXPECT_GT(refused, 10);
  // Guards the test itself: if a change to the generated cells made bad ones rare, the comparisons
  // would still pass while checking little.
  EXPECT_GT(reported, 10);
}

}  // namespace
}  // namespace velm::dbf
