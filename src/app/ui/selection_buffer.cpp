/*
 * Ties a list's selection signal to an operation that saves the whole new selection as UTF-8.
 */
#include "app/ui/selection_buffer.h"

#include <string>
#include <vector>

#include "app/ui/app_context.h"
#include "app/ui/multi_select_list.h"
#include "app/ui/operation.h"
#include "app/ui/widget_text.h"
#include "core/exchange/common.h"

namespace velm::app {

void followSelection(AppContext& ctx, MultiSelectList* list) {
  // The list is also the context object, so the connection ends with it; ctx is held by reference
  // and must outlive the list.
  QObject::connect(
      list, &MultiSelectList::selectionChanged, list, [&ctx](const QStringList& texts) {
        std::vector<std::string> chosen;
        for (const QString& t : texts) chosen.push_back(toUtf8(t));
        runOperation(ctx, [&](Operation&) { exchange::saveSelection(ctx.installation, chosen); });
      });
}

}  // namespace velm::app
