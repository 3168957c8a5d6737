#include "core/spreadsheet/summary_emptiness.h"

#include <gtest/gtest.h>

#include "core/model/structures.h"

namespace velm::spreadsheet {
namespace {

// A rule looks at every value column of each summary table it matches: a column left out would
// let a table whose counts stand there be judged empty.
TEST(SummaryEmptiness, EachRuleCoversEveryValueColumnOfItsTables) {
  int matched = 0;
  for (const model::TableDecl& d : model::tableDecls()) {
    if (d.folder != "data" || d.name.rfind("zjz", 0) != 0) continue;
    const EmptinessRule* rule = emptinessRule(d.name);
    if (!rule) continue;
    ++matched;
    int last = 0;
    for (const dbf::Field& f : d.structure.fields())
      if (f.name.size() > 1 && f.name[0] == 'x' &&
          f.name.find_first_not_of("0123456789", 1) == std::string::npos)
        last = std::max(last, std::stoi(f.name.substr(1)));
    EXPECT_EQ(rule->lastColumn, last) << d.name;
  }
  EXPECT_GT(matched, 80);
}

}  // namespace
}  // namespace velm::spreadsheet
