/*
 * Turns a print table into a Listing that planListing and layoutListing can page. listingOf either
 * hands over to fieldListing, for a layout of all fields, or looks up the layout's columns itself;
 * both then copy the live records through addRows. Field indexes and headings are collected in the
 * same pass, so cell i of a row belongs under column i.
 */
#include "core/print/list_layout.h"

#include "core/base/text.h"

namespace velm::print {

namespace {

void addRows(Listing& l, const dbf::Table& work, const std::vector<int>& fields) {
  work.forEachLive([&](std::size_t r) {
    std::vector<std::string> row;
    row.reserve(fields.size());
    for (int f : fields) row.emplace_back(work.raw(r, f));
    l.rows.push_back(std::move(row));
  });
}

// A table as it stands: every field but memos, headed by its name; `title` (UTF-8) over it.
Listing fieldListing(const dbf::Table& table, const std::string& title) {
  Listing l;
  l.title = title;
  l.caption = text::fromUtf8(title);
  std::vector<int> fields;
  const dbf::Structure& s = table.structure();
  for (int f = 0; f < s.fieldCount(); ++f) {
    const dbf::Field& field = s.field(f);
    if (field.type == 'M') continue;  // a memo's block number means nothing on paper
    fields.push_back(f);
    l.columns.push_back({field.name, static_cast<std::size_t>(field.width)});
  }
  // Column 0 leads the continuation pages; groupColumns drops the key when no column was kept.
  l.keyColumn = 0;
  addRows(l, table, fields);
  return l;
}

}  // namespace

Listing listingOf(const Layout& layout, const dbf::Table& work) {
  if (layout.allFields)
    return fieldListing(work, layout.title.empty() ? layout.name : layout.title);
  Listing l;
  l.title = layout.title.empty() ? layout.name : layout.title;
  l.caption = text::fromUtf8(layout.title);
  std::vector<int> fields;
  for (const LayoutColumn& c : layout.columns) {
    const int f = work.findField(c.field);
    // Skipped before either push, so fields and l.columns stay the same length.
    if (f < 0) continue;
    fields.push_back(f);
    l.columns.push_back(
        {text::fromUtf8(c.heading), static_cast<std::size_t>(work.structure().field(f).width)});
  }
  l.keyColumn = 0;
  addRows(l, work, fields);
  return l;
}

}  // namespace velm::print
