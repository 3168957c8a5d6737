#include "app/print/code_list_prints.h"

#include <optional>

#include "app/ui/app_context.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/operation.h"
#include "app/ui/printing.h"
#include "app/ui/registry.h"
#include "core/base/error.h"
#include "core/dbf/table.h"
#include "core/model/run_context.h"
#include "core/print/code_lists.h"
#include "core/print/layout.h"
#include "core/print/list_layout.h"
#include "core/print/work_tables.h"

namespace velm::app {

bool runCodeList(AppContext& ctx, const std::string& filler, const std::string& preview) {
  const print::CodeListDesc* list = print::findCodeList(filler);
  if (!list) return false;
  runOperation(ctx, [&](Operation&) {
    model::RunContext run(ctx.installation);
    const print::FillResult filled = print::fillCodeList(run, *list);
    if (!filled.ok()) {
      // The list's code table is missing: nothing to print, and the user is told which.
      ctx.dialogs.information(QString::fromStdString(filled.missed.front()) +
                              QStringLiteral("，未打印"));
      return;
    }
    // The menu's follow-up names the layout; the code editors' print takes the list's own.
    const std::string name = preview.empty() ? list->layout : preview;
    const print::Layout* layout = print::findLayout(name);
    if (!layout) throw Error("报表格式 " + name + " 不存在");
    const dbf::Table* work = filled.table(layout->workTable);
    std::optional<dbf::Table> opened;
    if (!work)
      work = &opened.emplace(dbf::Table::open(print::layoutTablePath(ctx.installation, *layout)));
    printListing(ctx, print::listingOf(*layout, *work));
  });
  ctx.lock.clear();
  return true;
}

void registerCodeListPrints(Registry& registry) {
  for (const print::CodeListDesc& l : print::codeLists()) {
    const std::string filler = l.filler;
    registry.addAction(filler, [filler](AppContext& ctx, const Invocation& how) {
      runCodeList(ctx, filler, how.preview);
    });
    // The school lists hold the own school at school level: one must be chosen.
    if (l.atSchoolLevel == print::AtSchoolLevel::OwnSchool)
      registry.needsCurrentSchool(filler, l.edition);
  }
}

}  // namespace velm::app
