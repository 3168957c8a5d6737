/*
 * Connects the entry forms' print names to a fill, a layout and a preview. Each action reads the
 * unit chosen last, fills the form's rows for it and previews them through the layout of the same
 * name. It then opens the form's editor again.
 */
#include "app/print/form_prints.h"

#include "app/ui/app_context.h"
#include "app/ui/operation.h"
#include "app/ui/printing.h"
#include "app/ui/registry.h"
#include "core/base/text.h"
#include "core/model/flags.h"
#include "core/model/form.h"
#include "core/model/run_context.h"
#include "core/print/fillers.h"
#include "core/print/layout.h"
#include "core/print/render.h"

namespace velm::app {

print::Document layoutDocument(AppContext& ctx, const std::string& name,
                               const print::FillResult* filled) {
  return print::layoutDocument(ctx.installation, name, filled);
}

bool previewLayout(AppContext& ctx, const std::string& layout, const print::FillResult* filled) {
  return previewDocument(ctx, layoutDocument(ctx, layout, filled));
}

void registerFormPrints(Registry& registry) {
  for (const std::string& table : model::formTables()) {
    const model::FormDescription& form = model::form(table);
    // Forms without a print name or a known layout get no action.
    if (form.print.empty() || !print::findLayout(form.print)) continue;
    // The editor opens whatever runOperation returns, so a failed print also leads back to it.
    registry.add(form.print, [&form](AppContext& ctx) {
      runOperation(ctx, [&](Operation&) {
        const model::CodeScheme& scheme = form.scheme();
        const std::string unit(
            text::trim(model::readFlag(ctx.installation, scheme.selection, form.lastChosenField)));
        model::RunContext run(ctx.installation);
        const print::FillResult filled =
            print::unitRows(run, form.table, form.print, form.unitField, unit);
        // filled is passed by address and is a local of this operation, so the document must be
        // built from it before the lambda ends.
        previewLayout(ctx, form.print, &filled);
      });
      // Back to the editor the key was pressed in.
      Registry::instance().open(form.editorName(), ctx);
    });
  }
}

}  // namespace velm::app
