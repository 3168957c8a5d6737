#include "app/print/list_print_screen.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/exchange/common.h"
#include "app/ui/app_context.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/multi_select_list.h"
#include "app/ui/operation.h"

namespace velm::app {

ListPrintScreen::ListPrintScreen(AppContext& ctx, const QString& caption, const QString& name, const QString& prompt,
                                 const QStringList& entries)
    : ctx_(ctx) {
  setWindowTitle(caption);
  setObjectName(name);
  list_ = new MultiSelectList(prompt, this);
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
  runOperation(ctx, [&](Operation&) { exchange::saveSelection(ctx.installation, {}); });
  connect(list_, &MultiSelectList::selectionChanged, this, [this](const QStringList& texts) {
    std::vector<std::string> codes;
    for (const QString& t : texts) codes.push_back(t.toStdString());
    runOperation(ctx_, [&](Operation&) { exchange::saveSelection(ctx_.installation, codes); });
  });
  connect(ok_, &QPushButton::clicked, this, [this] { print(); });
  connect(giveUp_, &QPushButton::clicked, this, &ListPrintScreen::giveUp);
}

std::vector<std::string> ListPrintScreen::chosen() {
  std::vector<std::string> out;
  if (!runOperation(ctx_, [&](Operation&) { out = exchange::readSelection(ctx_.installation); })) return {};
  if (out.empty()) ctx_.dialogs.warning(QStringLiteral("请选择要打印的表！"));
  return out;
}

void ListPrintScreen::finish() {
  AppContext& ctx = ctx_;
  runOperation(ctx, [&](Operation&) { exchange::saveSelection(ctx.installation, {}); });
  closeScreen();
  ctx.lock.clear();
}

void ListPrintScreen::giveUp() {
  AppContext& ctx = ctx_;
  closeScreen();
  ctx.lock.clear();
}

}  // namespace velm::app
