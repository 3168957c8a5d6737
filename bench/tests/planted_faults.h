#pragma once
// Faults planted in a generated country's tables, as another program or a careless hand leaves
// them: numbers of other shapes, negatives, texts in number fields, changed and blank codes,
// duplicated and deleted rows.
#include <random>
#include <string>
#include <vector>

#include "core/dbf/table.h"
#include "core/model/installation.h"
#include "core/model/structures.h"

namespace velm::bench {

// Bytes a field may hold after another program or a careless hand wrote it.
inline std::string oddValue(std::mt19937_64& rng, const dbf::Field& f) {
  const bool number = f.type == 'N' || f.type == 'F';
  static const std::vector<std::string> numbers = {
      "-3", "abc", "",    "1.5", "2", "  .5", "0007", "1,234", "-", "999999999999999999999",
      "-0", "12 ", "1e3", "55"};
  static const std::vector<std::string> texts = {"",  "X", "\xd6\xd0\xb9\xfa", "01", "99", "000000",
                                                 "9", " 1"};
  const auto& pool = number ? numbers : texts;
  std::string v = pool[rng() % pool.size()];
  if (number && v == "55") v = std::to_string(rng() % 100000);
  if (!number && v == "9")
    v = std::string(static_cast<std::size_t>(f.width), static_cast<char>('0' + rng() % 10));
  // Numbers right-aligned, texts left-aligned, cut to the width.
  if (v.size() > static_cast<std::size_t>(f.width)) v.resize(static_cast<std::size_t>(f.width));
  const std::string pad(static_cast<std::size_t>(f.width) - v.size(), ' ');
  return number ? pad + v : v + pad;
}

// Damages about one row in `every` of each table: a field rewritten, the row doubled or deleted.
inline void plantFaults(const model::Installation& inst, const std::vector<std::string>& tables,
                        std::uint64_t seed, int every) {
  std::mt19937_64 rng(seed);
  for (const std::string& name : tables) {
    dbf::Table t = model::openTable(inst, name);
    const std::size_t n = t.size();
    for (std::size_t r = 0; r < n; ++r) {
      if (rng() % static_cast<std::uint64_t>(every) != 0) continue;
      const int what = static_cast<int>(rng() % 10);
      if (what == 0) {
        t.appendCopy(t, r);
      } else if (what == 1) {
        t.setDeleted(r, true);
      } else {
        const int f =
            static_cast<int>(rng() % static_cast<std::uint64_t>(t.structure().fieldCount()));
        const dbf::Field& fd = t.structure().field(f);
        if (fd.type == 'M') continue;
        std::string rec(t.record(r));
        rec.replace(static_cast<std::size_t>(fd.offset), static_cast<std::size_t>(fd.width),
                    oddValue(rng, fd));
        t.setRecord(r, rec);
      }
    }
    t.save();
  }
}

}  // namespace velm::bench
