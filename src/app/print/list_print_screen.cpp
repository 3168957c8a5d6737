/*
 * Gives print screens a multi-select list whose choice is stored through core, plus confirm and
 * give-up handling. Opening empties the stored selection, and followSelection then ties it to the
 * list. Confirming calls the derived class's print(), which can fetch the entries with chosen()
 * and end with finish().
 */
#include "app/print/list_print_screen.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ui/app_context.h"
#include "app/ui/button_row.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/multi_select_list.h"
#include "app/ui/operation.h"
#include "app/ui/selection_buffer.h"
#include "core/exchange/common.h"

namespace velm::app {

ListPrintScreen::ListPrintScreen(AppContext& ctx, const QString& caption, const QString& name,
                                 const QString& prompt, const QStringList& entries)
    : ctx_(ctx) {
  setWindowTitle(caption);
  setObjectName(name);
  list_ = new MultiSelectList(prompt, this);
  list_->setItems(entries);
  list_->list()->setMinimumHeight(260);
  ok_ = namedButton(QStringLiteral("确定(&Y)"), "ok", this);
  giveUp_ = namedButton(QStringLiteral("放弃(&X)"), "giveUp", this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 18, 24, 16);
  layout->addWidget(list_);
  layout->addLayout(buttonRow(ok_, giveUp_));
  setFocusProxy(list_);
  // Emptied before followSelection, so a choice left by an earlier screen is not taken up.
  runOperation(ctx, [&](Operation&) { exchange::saveSelection(ctx.installation, {}); });
  followSelection(ctx_, list_);
  connect(ok_, &QPushButton::clicked, this, [this] { print(); });
  connect(giveUp_, &QPushButton::clicked, this, &ListPrintScreen::giveUp);
}

// A failed read returns empty without the warning, which is kept for a selection that was read and
// found empty. Callers can treat both as nothing to print.
std::vector<std::string> ListPrintScreen::chosen() {
  std::vector<std::string> out;
  if (!runOperation(ctx_, [&](Operation&) { out = exchange::readSelection(ctx_.installation); }))
    return {};
  if (out.empty()) ctx_.dialogs.warning(QStringLiteral("请选择要打印的表！"));
  return out;
}

void ListPrintScreen::finish() {
  AppContext& ctx = ctx_;
  runOperation(ctx, [&](Operation&) { exchange::saveSelection(ctx.installation, {}); });
  closeScreen();
  ctx.lock.clear();
}

// Leaves the stored selection as it is; the next screen of this kind empties it on opening.
void ListPrintScreen::giveUp() {
  AppContext& ctx = ctx_;
  closeScreen();
  ctx.lock.clear();
}

}  // namespace velm::app
