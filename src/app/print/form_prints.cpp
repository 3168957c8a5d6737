#include "print/form_prints.h"

#include "base/error.h"
#include "base/text.h"
#include "dbf/table.h"
#include "model/flags.h"
#include "model/form.h"
#include "model/run_context.h"
#include "print/card_layout.h"
#include "print/fillers.h"
#include "print/grid_layout.h"
#include "print/layout.h"
#include "print/list_layout.h"
#include "print/work_tables.h"
#include "ui/app_context.h"
#include "ui/operation.h"
#include "ui/printing.h"
#include "ui/registry.h"

namespace velm::app {

print::Document layoutDocument(AppContext& ctx, const std::string& name) {
  const print::Layout* layout = print::findLayout(name);
  if (!layout) throw Error("报表格式 " + name + " 不存在");
  const model::FormDescription* form = layout->form.empty() ? nullptr : model::findForm(layout->form);
  if (!layout->form.empty() && !form) throw Error("表样 " + layout->form + " 不存在");
  const dbf::Table work = dbf::Table::open(print::workTablePath(ctx.installation, layout->workTable));
  const std::string year(text::trim(model::readFlag(ctx.installation, "year1", "year1")));
  switch (layout->kind) {
    case print::LayoutKind::List: {
      const print::Listing listing = print::listingOf(*layout, work);
      return print::layoutListing(listing, print::planListing(listing));
    }
    case print::LayoutKind::Card:
      return print::layoutCards(*layout, form, work, year);
    case print::LayoutKind::Grid:
      break;
  }
  print::TitleBand band;
  band.year = year;
  const int unitName = work.findField("xxmc");
  const std::vector<std::size_t> live = work.live();
  if (unitName >= 0 && !live.empty() && !layout->blank)
    band.unit = std::string(text::trimRight(work.raw(live.front(), unitName)));
  return print::layoutGrid(*layout, *form, work, band, print::planGrid(*layout, *form, work));
}

bool previewLayout(AppContext& ctx, const std::string& layout) {
  return previewDocument(ctx, layoutDocument(ctx, layout));
}

void registerFormPrints(Registry& registry) {
  for (const std::string& table : model::formTables()) {
    const model::FormDescription& form = model::form(table);
    if (form.print.empty() || !print::findLayout(form.print)) continue;
    registry.add(form.print, [&form](AppContext& ctx) {
      runOperation(ctx, [&](Operation&) {
        const model::CodeScheme& scheme = form.scheme();
        const std::string unit(text::trim(model::readFlag(ctx.installation, scheme.selection, form.lastChosenField)));
        model::RunContext run(ctx.installation);
        print::unitRows(run, form.table, form.print, form.unitField, unit);
        previewLayout(ctx, form.print);
      });
      // Back to the editor the key was pressed in.
      Registry::instance().open(form.editorName(), ctx);
    });
  }
}

}  // namespace velm::app
