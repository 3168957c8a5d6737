/*
 * Asks a question described by a Confirmation and passes the chosen scope to its run function. The
 * constructor lays out only the parts the descriptor has; confirm then decides from the outcome
 * whether the screen closes and whether the menu lock is released.
 */
#include "app/maintenance/confirm_screen.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/ui/app_context.h"
#include "app/ui/button_row.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/operation.h"

namespace velm::app {

// c is kept by reference and must outlive the screen. how has been moved from by the time the body
// runs, so the body reads how_.
ConfirmScreen::ConfirmScreen(AppContext& ctx, const Confirmation& c, Invocation how)
    : ctx_(ctx), c_(c), how_(std::move(how)) {
  setWindowTitle(c.caption);
  setObjectName(c.name);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(28, 20, 28, 20);
  layout->setSpacing(10);
  for (const QString& line : c.question(ctx, how_)) layout->addWidget(new QLabel(line, this));
  if (!c.scopes.isEmpty()) {
    scopes_ = new QButtonGroup(this);
    for (int i = 0; i < c.scopes.size(); ++i) {
      auto* option = new QRadioButton(c.scopes[i], this);
      option->setObjectName(QStringLiteral("scope%1").arg(i + 1));
      // Ids start at 1 to match the scope number run expects: the first of three scopes is 1, the
      // last 3.
      scopes_->addButton(option, i + 1);
      layout->addWidget(option);
      if (i == 0) option->setChecked(true);
    }
  }
  addWarnings(layout, this, c.warnings);
  ok_ = namedButton(QStringLiteral("确定(&Y)"), "ok", this);
  cancel_ = namedButton(c.cancelCaption, "cancel", this);
  layout->addLayout(buttonRow(ok_, cancel_));
  setFocusProxy(scopes_ ? static_cast<QWidget*>(scopes_->button(1)) : ok_);
  connect(ok_, &QPushButton::clicked, this, &ConfirmScreen::confirm);
  connect(cancel_, &QPushButton::clicked, this, &ConfirmScreen::cancel);
}

void ConfirmScreen::confirm() {
  AppContext& ctx = ctx_;
  // Without an option group the run gets scope 1, the same number as a preselected first option.
  const int scope = scopes_ ? scopes_->checkedId() : 1;
  std::optional<QString> refusal;
  bool keepLock = false;
  const bool ok =
      runOperation(ctx, [&](Operation&) { refusal = c_.run(ctx, how_, scope, keepLock); });
  if (!ok) {
    closeScreen();  // the failure was shown and the lock cleared
    return;
  }
  if (refusal) {
    ctx.dialogs.information(*refusal);
    return;
  }
  // Reached only after an accepted run. When run has opened a following screen, keepLock leaves
  // the lock in place for it.
  closeScreen();
  if (!keepLock) ctx.lock.clear();
}

void ConfirmScreen::cancel() {
  AppContext& ctx = ctx_;
  closeScreen();
  ctx.lock.clear();
}

}  // namespace velm::app
