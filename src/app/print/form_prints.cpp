#include "print/form_prints.h"

#include "base/text.h"
#include "model/flags.h"
#include "model/form.h"
#include "model/run_context.h"
#include "print/fillers.h"
#include "print/layout.h"
#include "print/render.h"
#include "ui/app_context.h"
#include "ui/operation.h"
#include "ui/printing.h"
#include "ui/registry.h"

namespace velm::app {

print::Document layoutDocument(AppContext& ctx, const std::string& name, const print::FillResult* filled) {
  return print::layoutDocument(ctx.installation, name, filled);
}

bool previewLayout(AppContext& ctx, const std::string& layout, const print::FillResult* filled) {
  return previewDocument(ctx, layoutDocument(ctx, layout, filled));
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
        const print::FillResult filled = print::unitRows(run, form.table, form.print, form.unitField, unit);
        previewLayout(ctx, form.print, &filled);
      });
      // Back to the editor the key was pressed in.
      Registry::instance().open(form.editorName(), ctx);
    });
  }
}

}  // namespace velm::app
