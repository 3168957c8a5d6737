#include "core/dbf/index.h"

#include <algorithm>
#include <cstring>

#include "core/base/jobs.h"
#include "core/dbf/table.h"

namespace velm::dbf {

Index::Index(const Table& table, std::vector<int> fields, Unbuilt)
    : table_(&table), fields_(std::move(fields)), version_(table.version()) {
  for (int f : fields_) keyWidth_ += static_cast<std::size_t>(table.structure().field(f).width);
}

Index::Index(const Table& table, std::vector<int> fields, int workers)
    : Index(table, std::move(fields), Unbuilt{}) {
  build(workers, false);
}

std::unique_ptr<Index> Index::checkingFlags(const Table& table, std::vector<int> fields,
                                            int workers, std::size_t& firstBad) {
  std::unique_ptr<Index> index(new Index(table, std::move(fields), Unbuilt{}));
  firstBad = index->build(workers, true);
  if (firstBad != npos) index.reset();
  return index;
}

std::size_t Index::build(int workers, bool flags) {
  // Tables are mostly stored in key order already (rows are written code by code): the pass
  // that gathers the live rows also tells, and the sort is left out. A large table is cut into
  // stretches gathered side by side; the seams between them are compared after.
  // The pass waits on memory more than it computes, so a table is cut into about four
  // stretches a worker: a worker held up on a loaded machine then holds up little of it.
  const Table& table = *table_;
  const std::size_t count = table.size();
  constexpr std::size_t kLeastStretch = 4096;
  const std::size_t threads = static_cast<std::size_t>(std::max(workers, 1));
  const std::size_t stretches =
      std::clamp<std::size_t>(count / kLeastStretch, 1, threads > 1 ? 4 * threads : 1);
  std::vector<std::vector<std::size_t>> live(stretches);
  std::vector<char> inOrder(stretches, 1);
  std::vector<std::size_t> bad(stretches, npos);
  runJobs(stretches, threads, [&](std::size_t k) {
    // The stretch's rows and its order are kept apart from the other stretches' until it is
    // done: side by side in shared vectors, every row written would bounce a cache line.
    const std::size_t from = count * k / stretches, to = count * (k + 1) / stretches;
    std::vector<std::size_t> rows;
    rows.reserve(to - from);
    bool ordered = true;
    for (std::size_t r = from; r < to; ++r) {
      const char flag = table.record(r)[0];
      if (flag == '*') continue;
      if (flags && flag != ' ') {
        bad[k] = r;
        return;
      }
      if (ordered && !rows.empty() && before(r, rows.back())) ordered = false;
      rows.push_back(r);
    }
    live[k] = std::move(rows);
    inOrder[k] = ordered;
  });
  if (const std::size_t first = *std::min_element(bad.begin(), bad.end()); first != npos)
    return first;
  bool sorted = true;
  if (stretches == 1) {
    order_ = std::move(live[0]);
    sorted = inOrder[0] != 0;
  } else {
    std::vector<std::size_t> at(stretches + 1, 0);
    for (std::size_t k = 0; k < stretches; ++k) {
      sorted = sorted && inOrder[k];
      // The seam: the stretch's first row against the last row of the stretches before it.
      if (k > 0 && at[k] > 0 && !live[k].empty()) {
        std::size_t last = k - 1;
        while (live[last].empty()) --last;
        sorted = sorted && !before(live[k].front(), live[last].back());
      }
      at[k + 1] = at[k] + live[k].size();
    }
    order_.resize(at[stretches]);
    runJobs(stretches, threads, [&](std::size_t k) {
      std::copy(live[k].begin(), live[k].end(),
                order_.begin() + static_cast<std::ptrdiff_t>(at[k]));
      std::vector<std::size_t>().swap(live[k]);
    });
  }
  auto cmp = [&](std::size_t a, std::size_t b) { return before(a, b); };
  if (!sorted) std::sort(order_.begin(), order_.end(), cmp);
  return npos;
}

bool Index::before(std::size_t a, std::size_t b) const {
  std::string_view ra = table_->record(a), rb = table_->record(b);
  const Structure& s = table_->structure();
  for (int f : fields_) {
    const Field& fd = s.field(f);
    int c = std::memcmp(ra.data() + fd.offset, rb.data() + fd.offset,
                        static_cast<std::size_t>(fd.width));
    if (c != 0) return c < 0;
  }
  return a < b;
}

bool Index::covers(int field) const {
  return std::find(fields_.begin(), fields_.end(), field) != fields_.end();
}

void Index::removeRow(std::size_t row) {
  auto it = std::lower_bound(order_.begin(), order_.end(), row,
                             [&](std::size_t a, std::size_t b) { return before(a, b); });
  if (it == order_.end() || *it != row) it = std::find(order_.begin(), order_.end(), row);
  if (it != order_.end()) order_.erase(it);
}

void Index::insertRow(std::size_t row) {
  auto it = std::lower_bound(order_.begin(), order_.end(), row,
                             [&](std::size_t a, std::size_t b) { return before(a, b); });
  order_.insert(it, row);
}

int Index::comparePrefix(std::size_t row, std::string_view key) const {
  std::string_view r = table_->record(row);
  const Structure& s = table_->structure();
  std::size_t done = 0;
  for (int f : fields_) {
    if (done >= key.size()) break;
    const Field& fd = s.field(f);
    std::size_t n = std::min(static_cast<std::size_t>(fd.width), key.size() - done);
    int c = std::memcmp(r.data() + fd.offset, key.data() + done, n);
    if (c != 0) return c;
    done += n;
  }
  // A key longer than the index key: the row's key is a proper prefix, so it sorts first.
  return done < key.size() ? -1 : 0;
}

std::pair<std::size_t, std::size_t> Index::range(std::string_view key) const {
  auto lo = std::partition_point(order_.begin(), order_.end(),
                                 [&](std::size_t r) { return comparePrefix(r, key) < 0; });
  auto hi = std::partition_point(lo, order_.end(),
                                 [&](std::size_t r) { return comparePrefix(r, key) == 0; });
  return {static_cast<std::size_t>(lo - order_.begin()),
          static_cast<std::size_t>(hi - order_.begin())};
}

std::size_t Index::seek(std::string_view key) const {
  auto [lo, hi] = range(key);
  return lo < hi ? order_[lo] : npos;
}

std::vector<std::size_t> Index::seekAll(std::string_view key) const {
  auto [lo, hi] = range(key);
  return std::vector<std::size_t>(order_.begin() + static_cast<std::ptrdiff_t>(lo),
                                  order_.begin() + static_cast<std::ptrdiff_t>(hi));
}

std::size_t Index::find(std::string_view key) const {
  while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
  if (key.size() > keyWidth_) return npos;
  std::string padded(key);
  padded.resize(keyWidth_, ' ');
  return seek(padded);
}

std::string Index::keyOf(std::size_t row) const {
  std::string k;
  k.reserve(keyWidth_);
  for (int f : fields_) k.append(table_->raw(row, f));
  return k;
}

}  // namespace velm::dbf
