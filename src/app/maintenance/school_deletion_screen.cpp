/*
 * Lets the user pick a school and a scope, then deletes that school's rows or passes the choice on
 * to another screen. Opening the screen stores the first invocation argument in the selection
 * record. Confirming first registers the chosen code with core, which may refuse it and leave the
 * screen open. Once accepted, the screen closes, and the scope decides between deleting at once
 * and opening the family's chosen-tables walk.
 */
#include "app/maintenance/school_deletion_screen.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/maintenance/screen_parts.h"
#include "app/ui/app_context.h"
#include "app/ui/button_row.h"
#include "app/ui/code_pick_list.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/operation.h"
#include "app/ui/wait_window.h"
#include "app/ui/widget_text.h"
#include "app/ui/window_host.h"
#include "core/base/text.h"
#include "core/maintenance/deletion.h"
#include "core/model/done_words.h"
#include "core/model/flags.h"
#include "core/model/run_context.h"

namespace velm::app {

SchoolDeletionScreen::SchoolDeletionScreen(AppContext& ctx, const SchoolDeletionRow& row,
                                           const Invocation& how)
    : ctx_(ctx),
      row_(row),
      list_(rememberingPickList(ctx, row.pickList, row.width, row.selection, row.remembered, this)),
      scopes_(new QButtonGroup(this)) {
  setWindowTitle(row.caption);
  setObjectName(row.name);
  // Without arguments an empty path is written, so a value from an earlier opening does not
  // linger.
  const std::string path = how.args.empty() ? std::string() : how.args[0];
  runOperation(ctx, [&](Operation&) {
    model::writeFlags(ctx.installation, row.selection, {{"deltab", path}});
  });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->setSpacing(10);
  auto* listLabel = new QLabel(row.listLabel, this);
  listLabel->setBuddy(list_);
  layout->addWidget(listLabel);
  layout->addWidget(list_);
  layout->addWidget(new QLabel(QStringLiteral("请选择删除范围："), this));
  for (int i = 0; i < row.scopes.size(); ++i) {
    auto* option = new QRadioButton(row.scopes[i], this);
    option->setObjectName(QStringLiteral("scope%1").arg(i + 1));
    // Ids start at 1, so three scopes get 1, 2 and 3, the numbers confirm() tests and hands to
    // core. Reordering the row's scopes therefore changes what each one deletes.
    scopes_->addButton(option, i + 1);
    layout->addWidget(option);
    // One option is checked from the start, so checkedId() does not return -1 as long as the row
    // has scopes.
    if (i == 0) option->setChecked(true);
  }
  addWarnings(layout, this, destructiveWarnings());
  ok_ = namedButton(QStringLiteral("确定(&Y)"), "ok", this);
  back_ = namedButton(QStringLiteral("返回(&R)"), "back", this);
  layout->addLayout(buttonRow(ok_, back_));
  setFocusProxy(list_);
  connect(ok_, &QPushButton::clicked, this, &SchoolDeletionScreen::confirm);
  connect(back_, &QPushButton::clicked, this, [this] {
    AppContext& c = ctx_;
    closeScreen();
    c.lock.clear();
  });
}

// Code and scope are copied into locals while the widgets are there; everything after
// closeScreen() works from those locals and ctx alone.
void SchoolDeletionScreen::confirm() {
  AppContext& ctx = ctx_;
  const maintenance::DeletionFamily& family = maintenance::deletionFamily(row_.name.toStdString());
  const std::string code = list_->chosenCode();
  const int scope = scopes_->checkedId();
  std::optional<std::string> refusal;
  // The choice is made in its own operation, ahead of any deletion: a failure or a refusal ends
  // here with no rows deleted.
  if (!runOperation(ctx, [&](Operation&) {
        refusal = maintenance::chooseForDeletion(ctx.installation, family, code);
      }))
    return;
  if (refusal) {
    ctx.dialogs.information(fromUtf8(*refusal));
    return;
  }
  closeScreen();
  if (scope == 3) {
    Registry::instance().open(family.chosenWalk,
                              ctx);  // the lock stays for the chosen-tables screen
    return;
  }
  // The wait window hangs on the main window because this screen is already closed. The lock is
  // cleared here only if the deletion ran through.
  if (runOperation(ctx, [&](Operation&) {
        WaitWindow wait(deletionWaitText(), ctx.mainWindow);
        model::RunContext run(ctx.installation, &wait);
        maintenance::deleteSchoolRows(run, family, scope, code);
        showPassingNotice(fromUtf8(model::tablesChangedLine("数据删除")), ctx.mainWindow);
      }))
    ctx.lock.clear();
}

}  // namespace velm::app
