/*
 * Builds a code list that looks up the remembered code again at every visit, so a change made
 * elsewhere is picked up.
 */
#include "app/maintenance/pick_list_screen.h"

#include "app/ui/app_context.h"
#include "app/ui/code_pick_list.h"
#include "app/ui/operation.h"
#include "core/base/text.h"
#include "core/model/flags.h"

namespace velm::app {

CodePickList* rememberingPickList(AppContext& ctx, model::PickList which, int width,
                                  const char* record, const char* field, QWidget* parent) {
  auto* list = new CodePickList(width, parent);
  list->setObjectName(QStringLiteral("list"));
  list->load(ctx.installation, which);
  // The handler keeps the record and field pointers, so both strings must outlive the list.
  list->onUserFocus([&ctx, list, record, field] {
    runOperation(ctx, [&](Operation&) {
      // Cleared first, so an unmatched code leaves nothing selected. Trimming both sides ignores
      // padding, and among equal codes the last wins.
      list->setCurrentIndex(-1);
      const std::string code(text::trim(model::readFlag(ctx.installation, record, field)));
      for (int i = 0; i < list->count(); ++i)
        if (text::trim(list->codeAt(i)) == code) list->setCurrentIndex(i);
    });
    return true;
  });
  return list;
}

}  // namespace velm::app
