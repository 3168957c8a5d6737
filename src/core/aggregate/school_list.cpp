#include "core/aggregate/school_list.h"

#include <algorithm>

#include "core/base/text.h"

namespace velm::aggregate {

const std::vector<std::string>& SchoolList::tables() {
  static const std::vector<std::string> t{"zjj231", "zjj25", "zjj31", "zjj36", "zjj42"};
  return t;
}

void SchoolList::add(std::string_view table, const dbf::Table& t) {
  auto at = std::find(tables().begin(), tables().end(), table);
  if (at == tables().end()) return;
  const int priority = static_cast<int>(at - tables().begin());
  const dbf::Structure& s = t.structure();
  const int fx = s.find("xxdm"), fb = s.find("bh"), ft = s.find("bxlx"), fs = s.find("xxjbz");
  if (fx < 0 || (priority > 0 && fb < 0)) return;
  // The fields straight from the record (offsets from the table's own structure).
  auto field = [&](const char* rec, int f) {
    return f >= 0 ? std::string_view(rec + s.field(f).offset,
                                     static_cast<std::size_t>(s.field(f).width))
                  : std::string_view();
  };
  // A school's rows mostly follow each other: a row whose code equals the last row taken here
  // changes nothing (that row's entry, or an earlier table's, stands).
  std::string_view last;
  bool any = false;
  t.forEachLive([&](std::size_t r) {
    const char* rec = t.record(r).data();
    if (priority > 0 && field(rec, fb).substr(0, 2) != "01") return;
    const std::string_view stored = field(rec, fx);
    if (any && stored == last) return;
    last = stored;
    any = true;
    std::string code = text::padRight(stored, 10);
    auto it = byCode_.find(code);
    if (it != byCode_.end() && it->second.priority <= priority) return;
    byCode_[code] =
        Seen{priority, Entry{code, std::string(field(rec, ft)), std::string(field(rec, fs))}};
  });
}

void SchoolList::absorb(SchoolList&& other) {
  for (auto& [code, seen] : other.byCode_) {
    auto [it, fresh] =
        byCode_.try_emplace(code, std::move(seen));  // leaves `seen` when the code is there
    if (!fresh && seen.priority < it->second.priority) it->second = std::move(seen);
  }
}

std::vector<SchoolList::Entry> SchoolList::entries() const {
  // Sorted by pointer, so each entry is copied once rather than moved about by the sort.
  std::vector<const Entry*> sorted;
  sorted.reserve(byCode_.size());
  for (const auto& [code, seen] : byCode_) sorted.push_back(&seen.entry);
  std::sort(sorted.begin(), sorted.end(),
            [](const Entry* a, const Entry* b) { return a->xxdm < b->xxdm; });
  std::vector<Entry> out;
  out.reserve(sorted.size());
  for (const Entry* e : sorted) out.push_back(*e);
  return out;
}

}  // namespace velm::aggregate
