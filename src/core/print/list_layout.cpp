#include "print/list_layout.h"

#include "base/text.h"

namespace velm::print {

Listing listingOf(const Layout& layout, const dbf::Table& work) {
  Listing l;
  l.title = layout.title.empty() ? layout.name : layout.title;
  l.caption = text::fromUtf8(layout.title);
  std::vector<int> fields;
  for (const LayoutColumn& c : layout.columns) {
    const int f = work.findField(c.field);
    if (f < 0) continue;
    fields.push_back(f);
    l.columns.push_back({text::fromUtf8(c.heading), static_cast<std::size_t>(work.structure().field(f).width)});
  }
  l.keyColumn = 0;
  work.forEachLive([&](std::size_t r) {
    std::vector<std::string> row;
    row.reserve(fields.size());
    for (int f : fields) row.emplace_back(work.raw(r, f));
    l.rows.push_back(std::move(row));
  });
  return l;
}

}  // namespace velm::print
