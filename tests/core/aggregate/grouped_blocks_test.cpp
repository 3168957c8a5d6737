// The grouped pass cut into blocks on several workers leaves every group, total, line and group
// number exactly as one pass on the calling thread does.
#include <gtest/gtest.h>

#include <cstdio>

#include "core/aggregate/aggregate_fixture.h"
#include "core/aggregate/classify.h"
#include "core/aggregate/definition.h"

namespace velm::aggregate::testing {
namespace {

void dumpBuckets(const Buckets& b, std::string& out) {
  for (std::size_t k = 0; k < b.v.size(); ++k)
    for (std::size_t j = 0; j < b.v[k].size(); ++j)
      if (b.v[k][j])
        out += " " + std::to_string(k) + "." + std::to_string(j) + "=" + std::to_string(b.v[k][j]);
  for (const CodeBucket& c : b.byCode) {
    out += " [" + c.code + "|" + c.record + "]";
    for (std::int64_t v : c.v) out += " " + std::to_string(v);
  }
  out += " first=" + b.firstCode + " last=" + b.lastCode + (b.anyPrimaryRow ? " primary" : "") +
         " overflow=" + std::to_string(b.overflow) + "\n";
}

void dumpGroup(const GroupedClassification::Group& g, std::string& out) {
  out += g.keyRow ? "key" : "nokey";
  dumpBuckets(g.buckets, out);
  for (const auto& lines : g.lines)
    for (const std::string& l : lines) out += "  " + l + "\n";
}

// Every definition's grouped pass over its tables with `workers` and blocks of `blockRows`,
// as text: the group numbers' keys, then each run's groups in number order and its total.
std::string pass(AggregateTest& t, std::size_t prefix, std::size_t workers, std::size_t blockRows) {
  std::string out;
  for (const Definition& d : definitions()) {
    bool plain = !d.sources.empty();
    for (const Source& s : d.sources) plain = plain && s.table != "schools";
    if (!plain) continue;
    Classifier c(d, std::vector<int>(kMaxColumns + 1, 1));
    GroupIndex groups(prefix);
    GroupedClassification grouped(c, true);
    std::vector<dbf::Table> tables;
    for (const Source& s : d.sources) tables.push_back(t.table(s.table));
    // A definition's sources of one table go in one pass, as the transcription feeds them.
    for (std::size_t i = 0; i < tables.size(); ++i) {
      std::vector<GroupFeed> feeds;
      bool seen = false;
      for (std::size_t k = 0; k < tables.size(); ++k) {
        if (d.sources[k].table != d.sources[i].table) continue;
        seen = seen || k < i;
        feeds.push_back({&grouped, static_cast<int>(k)});
      }
      if (!seen) classifyByGroup(tables[i], d.sources[i].table, feeds, groups, workers, blockRows);
    }
    out += d.code + ":";
    for (std::size_t g = 0; g < groups.size(); ++g) out += " " + groups.key(static_cast<int>(g));
    out += "\n";
    for (std::size_t g = 0; g < grouped.groups.size(); ++g)
      if (const auto* group = grouped.group(static_cast<int>(g))) dumpGroup(*group, out);
    out += "total ";
    dumpGroup(grouped.total, out);
  }
  return out;
}

class GroupedBlocks : public AggregateTest {};

TEST_F(GroupedBlocks, BlocksOnSeveralWorkersEqualOnePass) {
  // Schools of two prefectures, each school's rows together, the schools alternating: blocks of
  // a few rows (at least a sixteenth of a table for four workers) cut inside schools and inside
  // groups; a cell that holds no number and types and sponsors the dims refuse give lines.
  fillCountry(*this, [this](const std::string& t, const std::vector<Fields>& r) { add(t, r); });
  badCell("zjj31", "1201019999", "01", 1);
  badCell("zjj22", "1101019998", "03", 2);
  for (const std::size_t prefix : {2u, 4u, 6u}) {
    SCOPED_TRACE(prefix);
    const std::string one = pass(*this, prefix, 1, 1);
    EXPECT_NE(one.find(text::fromUtf8("非数值")), std::string::npos);
    for (const auto& [workers, rows] : {std::pair{2u, 1u}, {3u, 2u}, {4u, 7u}}) {
      SCOPED_TRACE(std::to_string(workers) + " workers, blocks of " + std::to_string(rows));
      EXPECT_EQ(pass(*this, prefix, workers, rows), one);
    }
  }
}

TEST_F(GroupedBlocks, AValueBelowZeroClassifiesTheTableInOneRun) {
  // Sums with values below zero may leave the 64-bit range in one order of adding and not in
  // another, so such a table is classified again on one thread: the same result.
  fillCountry(*this, [this](const std::string& t, const std::vector<Fields>& r) { add(t, r); });
  add("zjj31", {row("1101011013", "74", "02", {"-5", "3"}), row("1201011014", "74", "03", {"-7"})});
  const std::string one = pass(*this, 4, 1, 1);
  EXPECT_EQ(pass(*this, 4, 3, 2), one);
  EXPECT_EQ(pass(*this, 4, 4, 1), one);
}

}  // namespace
}  // namespace velm::aggregate::testing
