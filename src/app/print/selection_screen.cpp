#include "print/selection_screen.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "exchange/common.h"
#include "model/flags.h"
#include "print/print_batches.h"
#include "ui/app_context.h"
#include "ui/dialogs.h"
#include "ui/menu_lock.h"
#include "ui/multi_select_list.h"
#include "ui/operation.h"
#include "ui/registry.h"

namespace velm::app {

SelectionPrintScreen::SelectionPrintScreen(AppContext& ctx, const print::SelectionScreen& desc)
    : ctx_(ctx), desc_(desc) {
  setWindowTitle(QString::fromStdString(desc.caption));
  setObjectName(QString::fromStdString(desc.name));
  std::string unit;
  if (!desc.unitField.empty())
    unit = model::readFlag(ctx.installation, model::codeScheme(desc.edition).unitRecord, desc.unitField);
  list_ = new MultiSelectList(QString::fromStdString(print::selectionPrompt(desc, unit)), this);
  QStringList entries;
  for (const std::string& e : print::selectionEntries(desc)) entries << QString::fromStdString(e);
  list_->setItems(entries);
  list_->list()->setMinimumHeight(260);
  ok_ = new QPushButton(QStringLiteral("确定(&Y)"), this);
  ok_->setObjectName(QStringLiteral("ok"));
  giveUp_ = new QPushButton(QStringLiteral("放弃(&X)"), this);
  giveUp_->setObjectName(QStringLiteral("giveUp"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 18, 24, 16);
  layout->addWidget(list_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addSpacing(30);
  buttons->addWidget(giveUp_);
  buttons->addStretch();
  layout->addLayout(buttons);
  setFocusProxy(list_);
  // The selection buffer holds exactly what is chosen: empty on opening, mirrored on each change.
  runOperation(ctx, [&](Operation&) { exchange::saveSelection(ctx.installation, {}); });
  connect(list_, &MultiSelectList::selectionChanged, this, [this](const QStringList& texts) {
    std::vector<std::string> codes;
    for (const QString& t : texts) codes.push_back(t.toStdString());
    runOperation(ctx_, [&](Operation&) { exchange::saveSelection(ctx_.installation, codes); });
  });
  connect(ok_, &QPushButton::clicked, this, &SelectionPrintScreen::print);
  connect(giveUp_, &QPushButton::clicked, this, &SelectionPrintScreen::giveUp);
}

void SelectionPrintScreen::print() {
  AppContext& ctx = ctx_;
  std::vector<std::string> chosen;
  if (!runOperation(ctx, [&](Operation&) { chosen = exchange::readSelection(ctx.installation); })) return;
  if (chosen.empty()) {
    ctx.dialogs.warning(QStringLiteral("请选择要打印的表！"));
    return;
  }
  const std::vector<print::BatchForm> forms = print::selectedForms(desc_, chosen);
  const PrintRun run = runPrintForms(ctx, desc_.caption, desc_.output, forms, {}, desc_.stopAtMisfit);
  if (run == PrintRun::Stopped) return;  // the screen stays, the lock set
  runOperation(ctx, [&](Operation&) { exchange::saveSelection(ctx.installation, {}); });
  closeScreen();
  ctx.lock.clear();
}

void SelectionPrintScreen::giveUp() {
  AppContext& ctx = ctx_;
  closeScreen();
  ctx.lock.clear();
}

void registerSelectionPrints(Registry& r) {
  for (const print::SelectionScreen& s : print::selectionScreens())
    r.add(s.name, [&s](AppContext& ctx) { showScreen(ctx, new SelectionPrintScreen(ctx, s), Frame::CaptionOnly); });
}

}  // namespace velm::app
