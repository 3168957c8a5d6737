/*
 * Builds the screen that swaps one code for another and runs the swap through core. The
 * constructor lays out a pick list for the old code, a digits-only box for the new one and two
 * buttons. The replace button hands both codes to core inside runOperation, and core answers with
 * a refusal or with none. A refusal leaves the screen open for correction; otherwise the screen
 * closes.
 */
#include "app/maintenance/replace_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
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
#include "core/maintenance/replace.h"
#include "core/model/done_words.h"
#include "core/model/flags.h"
#include "core/model/run_context.h"

namespace velm::app {

// The validator is a child of the box and goes away with it. A width of 10 accepts at most 10
// digits and makes the box at least 14 zeros wide.
QLineEdit* digitsBox(int width, QWidget* parent) {
  auto* box = new QLineEdit(parent);
  box->setMaxLength(width);
  box->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), box));
  box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (width + 4));
  return box;
}

// The row is kept by reference and read again in replace(), so it must outlive the screen.
CodeReplaceScreen::CodeReplaceScreen(AppContext& ctx, const ReplaceRow& row)
    : ctx_(ctx),
      row_(row),
      list_(rememberingPickList(ctx, row.pickList, row.width, row.selection, row.remembered, this)),
      newCode_(digitsBox(row.width, this)) {
  setWindowTitle(row.caption);
  setObjectName(row.name);
  newCode_->setObjectName(QStringLiteral("newCode"));
  replace_ = namedButton(QStringLiteral("置换(&R)"), "replace", this);
  back_ = namedButton(QStringLiteral("返回(&X)"), "back", this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->setSpacing(12);
  auto* grid = new QGridLayout;
  auto* listLabel = new QLabel(row.listLabel, this);
  listLabel->setBuddy(list_);
  grid->addWidget(listLabel, 0, 0);
  grid->addWidget(list_, 0, 1);
  auto* newLabel = new QLabel(QStringLiteral("置换为"), this);
  newLabel->setBuddy(newCode_);
  grid->addWidget(newLabel, 1, 0);
  grid->addWidget(newCode_, 1, 1, Qt::AlignLeft);
  layout->addLayout(grid);
  addWarnings(layout, this, {row.notice});
  layout->addLayout(buttonRow(replace_, back_));
  setFocusProxy(list_);
  connect(replace_, &QPushButton::clicked, this, &CodeReplaceScreen::replace);
  connect(back_, &QPushButton::clicked, this, &CodeReplaceScreen::back);
}

void CodeReplaceScreen::replace() {
  AppContext& ctx = ctx_;
  std::optional<maintenance::Refusal> refusal;
  // ok tells whether the operation ran through, refusal whether core turned the codes down; the
  // notice appears only when neither went wrong.
  const bool ok = runOperation(ctx, [&](Operation&) {
    model::RunContext run(ctx.installation);
    refusal = maintenance::replaceCode(run, maintenance::codeReplacement(row_.name.toStdString()),
                                       list_->chosenCode(), toGbk(newCode_->text()));
    if (!refusal) showPassingNotice(fromUtf8(model::tablesChangedLine("代码置换")), ctx.mainWindow);
  });
  if (ok && refusal) {
    ctx.dialogs.information(fromUtf8(refusal->message));
    // Other refusals leave the focus where it is.
    if (refusal->focus == maintenance::Focus::NewCode) newCode_->setFocus(Qt::OtherFocusReason);
    return;
  }
  closeScreen();
  // ctx is the local reference taken at the top, so no member is read after closeScreen(). After a
  // failed operation the lock is not cleared here.
  if (ok) ctx.lock.clear();
}

void CodeReplaceScreen::back() {
  AppContext& ctx = ctx_;
  closeScreen();
  ctx.lock.clear();
}

}  // namespace velm::app
