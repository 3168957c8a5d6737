#include "core/dbf/index.h"

#include <algorithm>
#include <cstring>

#include "core/base/jobs.h"
#include "core/dbf/table.h"

namespace velm::dbf {

Index::Index(const Table& table, std::vector<int> fields, int workers)
    : table_(&table), fields_(std::move(fields)), version_(table.version()) {
  for (int f : fields_) keyWidth_ += static_cast<std::size_t>(table.structure().field(f).width);
  // Tables are mostly stored in key order already (rows are written code by code): the pass
  // that gathers the live rows also tells, and the sort is left out. A large table is cut into
  // stretches gathered side by side; the seams between them are compared after.
  const std::size_t count = table.size();
  constexpr std::size_t kLeastStretch = 32768;
  const std::size_t stretches =
      std::clamp<std::size_t>(count / kLeastStretch, 1, static_cast<std::size_t>(std::max(workers, 1)));
  std::vector<std::vector<std::size_t>> live(stretches);
  std::vector<char> inOrder(stretches, 1);
  runJobs(stretches, stretches, [&](std::size_t k) {
    const std::size_t from = count * k / stretches, to = count * (k + 1) / stretches;
    std::vector<std::size_t>& rows = live[k];
    rows.reserve(to - from);
    for (std::size_t r = from; r < to; ++r) {
      if (table.isDeleted(r)) continue;
      if (inOrder[k] && !rows.empty() && before(r, rows.back())) inOrder[k] = 0;
      rows.push_back(r);
    }
  });
  bool sorted = true;
  if (stretches == 1) {
    order_ = std::move(live[0]);
    sorted = inOrder[0] != 0;
  } else {
    order_.reserve(count);
    for (std::size_t k = 0; k < stretches; ++k) {
      sorted = sorted && inOrder[k] && (live[k].empty() || order_.empty() || !before(live[k].front(), order_.back()));
      order_.insert(order_.end(), live[k].begin(), live[k].end());
    }
  }
  auto cmp = [&](std::size_t a, std::size_t b) { return before(a, b); };
  if (!sorted) std::sort(order_.begin(), order_.end(), cmp);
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
