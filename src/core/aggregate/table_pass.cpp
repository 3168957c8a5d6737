#include "core/aggregate/table_pass.h"

#include <algorithm>
#include <array>
#include <bit>
#include <exception>

#include "core/base/jobs.h"

namespace velm::aggregate {
namespace {

// The live rows from..to-1 fed to every feed in stored order, feed k adding into sums[k] and
// lines[k]. Returns whether a value read was below zero.
bool walkRows(const SourceReader& reader, std::string_view name,
              const std::vector<TableFeed>& feeds, const std::vector<Buckets*>& sums,
              const std::vector<std::vector<std::string>*>& lines, std::size_t from,
              std::size_t to) {
  const dbf::Table& t = reader.table();
  // A filter mostly reads a header field (the school type), which stays the same over a
  // school's rows: a feed's filter is tested again only when its field's bytes change.
  std::vector<int> field(feeds.size());
  std::vector<char> passes(feeds.size(), 1);
  std::uint32_t fields = 0;
  for (std::size_t k = 0; k < feeds.size(); ++k) {
    field[k] = feeds[k].classifier->filterField(feeds[k].source);
    if (field[k] >= 0) fields |= 1u << field[k];
  }
  std::array<std::string_view, 5> last{};
  bool first = true;
  RowView row;
  for (std::size_t r = from; r < to; ++r) {
    if (t.isDeleted(r)) continue;
    reader.read(r, row);
    std::uint32_t changed = 0;
    for (std::uint32_t f = fields; f; f &= f - 1) {
      const int x = std::countr_zero(f);
      const std::string_view v = rowField(row, x);
      std::string_view& was = last[static_cast<std::size_t>(x)];
      bool same = !first && v.size() == was.size();
      for (std::size_t i = 0; same && i < v.size(); ++i) same = v[i] == was[i];
      if (!same) {
        changed |= 1u << x;
        was = v;
      }
    }
    first = false;
    for (std::size_t k = 0; k < feeds.size(); ++k) {
      const TableFeed& f = feeds[k];
      if (field[k] >= 0 && (changed >> field[k] & 1u))
        passes[k] = f.classifier->passes(f.source, row);
      if (passes[k]) f.classifier->addPassed(*sums[k], f.source, row, name, *lines[k], true);
    }
  }
  return row.negative;
}

// Every live row fed straight into the feeds' own targets.
void walkAll(const SourceReader& reader, std::string_view name,
             const std::vector<TableFeed>& feeds) {
  std::vector<Buckets*> sums;
  std::vector<std::vector<std::string>*> lines;
  for (const TableFeed& f : feeds) {
    sums.push_back(f.buckets);
    lines.push_back(f.lines);
  }
  walkRows(reader, name, feeds, sums, lines, 0, reader.table().size());
}

// The index of each feed's target among the distinct targets, in order of first feed.
template <class T>
std::vector<std::size_t> distinct(const std::vector<T*>& of, std::vector<T*>& targets) {
  std::vector<std::size_t> at;
  for (T* p : of) {
    auto it = std::find(targets.begin(), targets.end(), p);
    at.push_back(static_cast<std::size_t>(it - targets.begin()));
    if (it == targets.end()) targets.push_back(p);
  }
  return at;
}

}  // namespace

TablePass::TablePass(const SourceReader& reader, std::string_view name,
                     std::vector<TableFeed> feeds, std::size_t workers, std::size_t blockRows)
    : reader_(reader), name_(name), feeds_(std::move(feeds)), rows_(reader.table().size()) {
  std::vector<Buckets*> sums;
  std::vector<std::vector<std::string>*> lines;
  for (const TableFeed& f : feeds_) {
    sums.push_back(f.buckets);
    lines.push_back(f.lines);
  }
  sumOf_ = distinct(sums, sumTargets_);
  lineOf_ = distinct(lines, lineTargets_);
  classifierOf_.resize(sumTargets_.size());
  for (std::size_t k = 0; k < feeds_.size(); ++k) classifierOf_[sumOf_[k]] = feeds_[k].classifier;
  // About four blocks a worker, taken by the workers as they come free: a worker the machine
  // holds up leaves its share to the others.
  const std::size_t w = std::max<std::size_t>(workers, 1);
  blockRows_ = w == 1 ? std::max<std::size_t>(rows_, 1)
                      : std::max<std::size_t>({blockRows, 1, rows_ / (4 * w) + 1});
  part_.resize(std::max<std::size_t>(1, (rows_ + blockRows_ - 1) / blockRows_));
}

void TablePass::run(std::size_t b) {
  Block& p = part_[b];
  // A block's error is kept with it and rethrown in block order by finish().
  try {
    for (const Classifier* c : classifierOf_) p.sums.push_back(c->emptyBuckets());
    p.lines.resize(lineTargets_.size());
    std::vector<Buckets*> s;
    std::vector<std::vector<std::string>*> l;
    for (std::size_t k = 0; k < feeds_.size(); ++k) {
      s.push_back(&p.sums[sumOf_[k]]);
      l.push_back(&p.lines[lineOf_[k]]);
    }
    p.negative = walkRows(reader_, name_, feeds_, s, l, b * blockRows_,
                          std::min(rows_, (b + 1) * blockRows_));
  } catch (...) {
    p.error = std::current_exception();
  }
}

void TablePass::finish() {
  for (Block& p : part_)
    if (p.error) std::rethrow_exception(p.error);
  // The blocks folded into the first in order, then checked against what the targets hold.
  bool exact = true;
  for (const Block& p : part_) {
    exact = exact && !p.negative;
    for (const Buckets& b : p.sums) exact = exact && !b.overflow;
  }
  Block& all = part_[0];
  for (std::size_t b = 1; b < part_.size() && exact; ++b) {
    for (std::size_t i = 0; i < sumTargets_.size(); ++i)
      exact = addBuckets(all.sums[i], std::move(part_[b].sums[i])) && exact;
    for (std::size_t i = 0; i < lineTargets_.size(); ++i)
      for (std::string& l : part_[b].lines[i]) all.lines[i].push_back(std::move(l));
  }
  for (std::size_t i = 0; i < sumTargets_.size() && exact; ++i)
    exact = bucketsFit(*sumTargets_[i], all.sums[i]);
  if (!exact) {
    walkAll(reader_, name_, feeds_);
    return;
  }
  for (std::size_t i = 0; i < sumTargets_.size(); ++i)
    addBuckets(*sumTargets_[i], std::move(all.sums[i]));
  for (std::size_t i = 0; i < lineTargets_.size(); ++i)
    for (std::string& l : all.lines[i]) lineTargets_[i]->push_back(std::move(l));
}

void feedTable(const SourceReader& reader, std::string_view name,
               const std::vector<TableFeed>& feeds, std::size_t workers, std::size_t blockRows) {
  TablePass pass(reader, name, feeds, workers, blockRows);
  if (workers <= 1 || pass.blocks() <= 1) {
    walkAll(reader, name, feeds);
    return;
  }
  runJobs(pass.blocks(), workers, [&](std::size_t b) { pass.run(b); });
  pass.finish();
}

}  // namespace velm::aggregate
