/*
 * Detects redundant codes, shows the stored report and deletes the codes on request. The detection
 * and the screen meet only in that report: the constructor reads it once, so a new detection shows
 * up only in a new screen. After the question, removeCodes() therefore closes this screen, detects
 * again and opens another.
 */
#include "app/maintenance/redundant_screen.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/ui/app_context.h"
#include "app/ui/batch.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/operation.h"
#include "app/ui/printing.h"
#include "app/ui/wait_window.h"
#include "app/ui/widget_text.h"
#include "app/ui/window_host.h"
#include "core/maintenance/redundant.h"
#include "core/model/report.h"
#include "core/model/run_context.h"

namespace velm::app {

void detectRedundant(AppContext& ctx) {
  runSteps(ctx, QString(), QStringLiteral("正在进行中职教育代码表中多余代码检测，请稍候。。。"),
           {{QString(), [](model::RunContext& run) { maintenance::detectRedundantCodes(run); }}});
}

RedundantCodesScreen::RedundantCodesScreen(AppContext& ctx) : ctx_(ctx) {
  setWindowTitle(QStringLiteral("报告"));
  setObjectName(QStringLiteral("zzddm"));
  text_ = new QPlainTextEdit(this);
  text_->setObjectName(QStringLiteral("report"));
  text_->setReadOnly(true);
  text_->setFont(listingFont());
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  QStringList lines;
  // If reading fails, the lines read so far remain and the screen is still built, possibly empty.
  runOperation(ctx, [&](Operation&) {
    for (const std::string& l : model::readReport(ctx.installation)) lines << fromGbk(l);
  });
  text_->setPlainText(lines.join(QLatin1Char('\n')));
  print_ = new QPushButton(QStringLiteral("打印(&P)"), this);
  exit_ = new QPushButton(QStringLiteral("退出(&X)"), this);
  exit_->setObjectName(QStringLiteral("exit"));
  delete_ = new QPushButton(QStringLiteral("删除代码表中多余代码(&D)"), this);
  delete_->setObjectName(QStringLiteral("delete"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(print_);
  buttons->addWidget(delete_);
  buttons->addWidget(exit_);
  buttons->addStretch();
  layout->addLayout(buttons);
  setFocusProxy(text_);
  // The lambda holds its own copy of the lines, so printing gives the report as it was loaded.
  connect(print_, &QPushButton::clicked, this, [this, lines] { printListing(ctx_, lines); });
  connect(exit_, &QPushButton::clicked, this, [this] {
    // Taken before closeScreen(), so that clearing the lock afterwards touches no member of the
    // closed screen.
    AppContext& c = ctx_;
    closeScreen();
    c.lock.clear();
  });
  connect(delete_, &QPushButton::clicked, this, &RedundantCodesScreen::removeCodes);
}

void RedundantCodesScreen::removeCodes() {
  AppContext& ctx = ctx_;
  const Answer a = ctx.dialogs.question(
      QStringLiteral("删除代码表中多余代码前请先备份。是否要删除代码表中多余代码？"),
      Buttons::YesNo, Answer::Yes);
  if (a == Answer::Yes) {
    // A failed deletion ends here: the screen closes with no notice and no new detection.
    if (!runOperation(ctx, [&](Operation&) {
          model::RunContext run(ctx.installation);
          maintenance::deleteRedundantCodes(run);
        })) {
      closeScreen();
      return;
    }
    showPassingNotice(QStringLiteral("删除完成！"), ctx.mainWindow, 1200);
  }
  // Reached after a refusal as well as after a deletion, so answering no also renews the report.
  // From here on only the local ctx is used, not the closed screen's members.
  closeScreen();
  detectRedundant(ctx);
  showScreen(ctx, new RedundantCodesScreen(ctx), Frame::CaptionOnly, Size::Workspace);
}

}  // namespace velm::app
