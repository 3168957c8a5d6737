/*
 * Builds the printable document for a named layout. layoutDocument finds the layout and its form,
 * gets the work table through workOf, and passes them to the list, card or grid code. The list and
 * card kinds return at once; the grid path goes on to add a title suffix, a unit name and, if the
 * layout has one, a cover sheet. A fill result, when given, supplies its tables ahead of the
 * files.
 */
#include "core/print/render.h"

#include <optional>

#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/model/flags.h"
#include "core/model/form.h"
#include "core/print/card_layout.h"
#include "core/print/grid_layout.h"
#include "core/print/layout.h"
#include "core/print/list_layout.h"
#include "core/print/listing.h"
#include "core/print/work_tables.h"

namespace velm::print {

namespace {

// The work table as the fill wrote it, else as its file holds it (`opened` keeps that one).
const dbf::Table& workOf(const model::Installation& inst, const std::string& table,
                         const std::filesystem::path& file, const FillResult* filled,
                         std::optional<dbf::Table>& opened) {
  // The reference points into filled or into opened, so the caller keeps both alive while using
  // it. A table the fill does not hold falls through to the file.
  if (filled)
    if (const dbf::Table* t = filled->table(table)) return *t;
  opened = dbf::Table::open(file, dbf::OpenMode::Shared, inst.io());
  return *opened;
}

}  // namespace

Document layoutDocument(const model::Installation& inst, const std::string& name,
                        const FillResult* filled) {
  const Layout* layout = findLayout(name);
  if (!layout) throw Error("报表格式 " + name + " 不存在");
  const model::FormDescription* form =
      layout->form.empty() ? nullptr : model::findForm(layout->form);
  if (!layout->form.empty() && !form) throw Error("表样 " + layout->form + " 不存在");
  // Two holders, because opening the cover into the first would replace the table that work refers
  // to.
  std::optional<dbf::Table> opened, coverOpened;
  const dbf::Table& work =
      workOf(inst, layout->workTable, layoutTablePath(inst, *layout), filled, opened);
  const std::string year(text::trim(model::readFlag(inst, "year1", "year1")));
  switch (layout->kind) {
    case LayoutKind::List: {
      const Listing listing = listingOf(*layout, work);
      return layoutListing(listing, planListing(listing));
    }
    case LayoutKind::Card:
      return layoutCards(*layout, form, work, year);
    case LayoutKind::Grid:
      break;
  }
  // A transcription's lines print on their summary's form under a title of their own.
  Layout titled = *layout;
  if (filled && !filled->titleSuffix.empty())
    titled.title = (layout->title.empty() ? form->title : layout->title) + filled->titleSuffix;
  // From here layout means the local copy; the shared registry entry keeps its own title.
  layout = &titled;
  TitleBand band;
  band.year = year;
  // The school of a base form, the reporting unit of a summary form.
  int unitName = work.findField("xxmc");
  if (unitName < 0) unitName = work.findField("provname");
  const std::vector<std::size_t> live = work.live();
  // The first live record gives the unit; a blank form, or a table without live records, leaves it
  // unset.
  if (unitName >= 0 && !live.empty() && !layout->blank)
    band.unit = std::string(text::trimRight(work.raw(live.front(), unitName)));
  Document doc = layoutGrid(*layout, *form, work, band, planGrid(*layout, *form, work));
  if (layout->coverTable.empty()) return doc;
  // The cover sheet goes first, its own page.
  Layout cover;
  cover.name = layout->coverTable;
  cover.kind = LayoutKind::Card;
  cover.workTable = layout->coverTable;
  cover.form = layout->coverForm;
  const model::FormDescription* coverForm = model::findForm(layout->coverForm);
  if (!coverForm) throw Error("表样 " + layout->coverForm + " 不存在");
  const dbf::Table& coverWork = workOf(
      inst, layout->coverTable, workTablePath(inst, layout->coverTable), filled, coverOpened);
  Document pages = layoutCards(cover, coverForm, coverWork, year);
  // The cover is already in pages, so the body follows it; the title and orientation of the whole
  // document are the body's.
  for (Page& p : doc.pages) pages.pages.push_back(std::move(p));
  pages.title = doc.title;
  pages.orientation = doc.orientation;
  return pages;
}

}  // namespace velm::print
