/*
 * Offers the table codes of one deletion family and hands the chosen ones to the descriptor's run
 * function. The selection travels through the stored selection buffer and not through the widget:
 * the constructor empties it, followSelection keeps it current, and confirm reads it back.
 */
#include "app/maintenance/chosen_tables_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/maintenance/screen_parts.h"
#include "app/ui/app_context.h"
#include "app/ui/button_row.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/multi_select_list.h"
#include "app/ui/operation.h"
#include "app/ui/selection_buffer.h"
#include "core/exchange/common.h"
#include "core/maintenance/deletion.h"

namespace velm::app {

// The descriptor is kept by reference, so it must outlive the screen.
ChosenTablesScreen::ChosenTablesScreen(AppContext& ctx, const ChosenTables& c) : ctx_(ctx), c_(c) {
  setWindowTitle(c.caption);
  setObjectName(c.name);
  tables_ = new MultiSelectList(c.prompt(ctx), this);
  QStringList codes;
  for (const std::string& t : maintenance::deletionFamily(c.family).tables)
    codes << QString::fromStdString(t);
  tables_->setItems(codes);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 18, 24, 18);
  layout->addWidget(tables_);
  addWarnings(layout, this, destructiveWarnings());
  ok_ = namedButton(QStringLiteral("确定(&Y)"), "ok", this);
  cancel_ = namedButton(QStringLiteral("放弃(&X)"), "cancel", this);
  layout->addLayout(buttonRow(ok_, cancel_));
  setFocusProxy(tables_->list());
  // The selection buffer starts empty and holds what is chosen now.
  runOperation(ctx, [&](Operation&) { exchange::saveSelection(ctx.installation, {}); });
  followSelection(ctx_, tables_);
  connect(ok_, &QPushButton::clicked, this, &ChosenTablesScreen::confirm);
  connect(cancel_, &QPushButton::clicked, this, &ChosenTablesScreen::cancel);
}

// A refusal leaves the screen open with its lock. Otherwise the screen closes, and the lock is
// cleared here only after a run that succeeded.
void ChosenTablesScreen::confirm() {
  AppContext& ctx = ctx_;
  std::optional<QString> refusal;
  const bool ok = runOperation(ctx, [&](Operation&) {
    refusal = c_.run(ctx, exchange::readSelection(ctx.installation));
    // Emptied only when the run was accepted: after a refusal the buffer still matches the list,
    // and "确定" can be pressed again.
    if (!refusal) exchange::saveSelection(ctx.installation, {});
  });
  // refusal counts only if the operation itself succeeded; the warning is shown after the
  // operation has ended.
  if (ok && refusal) {
    ctx.dialogs.warning(*refusal);
    return;
  }
  closeScreen();
  if (ok) ctx.lock.clear();
}

void ChosenTablesScreen::cancel() {
  AppContext& ctx = ctx_;
  closeScreen();
  ctx.lock.clear();
}

}  // namespace velm::app
