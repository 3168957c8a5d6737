/*
 * Builds one screen from a ChoiceScreenDef and turns the user's actions into calls of its
 * functions. Choosing an entry runs chosen while the screen stays open; the start button tests for
 * a choice, then asks refusal, then closes the screen and calls run. Both ways out read what they
 * still need into locals before closeScreen().
 */
#include "app/ui/choice_screen.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ui/app_context.h"
#include "app/ui/button_row.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/operation.h"
#include "app/ui/printing.h"

namespace velm::app {

ChoiceScreen::ChoiceScreen(AppContext& ctx, ChoiceScreenDef def) : ctx_(ctx), def_(std::move(def)) {
  setWindowTitle(def_.title);
  setObjectName(def_.name);
  auto* prompt = new QLabel(def_.prompt, this);
  list_ = new DropList(this);
  list_->setObjectName(QStringLiteral("list"));
  list_->setFont(listingFont());
  // Row i of the list is def_.entries[i]. The activated handler and start() index entries by row,
  // so the rows may not be sorted or added to on their own.
  for (std::size_t i = 0; i < def_.entries.size(); ++i)
    list_->addItem(def_.entries[i].text, QString::fromStdString(def_.entries[i].code));
  list_->setCurrentIndex(-1);  // nothing chosen at the start
  list_->setMaxVisibleItems(20);
  list_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  prompt->setBuddy(list_);
  run_ = new QPushButton(def_.runCaption, this);
  run_->setObjectName(def_.runName);
  back_ = namedButton(QStringLiteral("返回(&X)"), "back", this);
  setContextMenuPolicy(Qt::NoContextMenu);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->setSpacing(14);
  layout->addWidget(prompt);
  layout->addWidget(list_);
  layout->addLayout(buttonRow(run_, back_));
  if (def_.startOnList) {
    setFocusProxy(list_);
  } else {
    setFocusProxy(run_);
    run_->setDefault(true);
  }
  // activated follows a choice by the user, even of the same entry again, and not
  // setCurrentIndex(), so presetting a row in code hands nothing over.
  connect(list_, &QComboBox::activated, this, [this](int i) {
    if (i < 0 || !def_.chosen) return;
    const ChoiceEntry& e = def_.entries[static_cast<std::size_t>(i)];
    runOperation(ctx_, [&](Operation&) { def_.chosen(ctx_, e); });
  });
  connect(run_, &QPushButton::clicked, this, &ChoiceScreen::start);
  connect(back_, &QPushButton::clicked, this, &ChoiceScreen::back);
}

void ChoiceScreen::start() {
  const int i = list_->currentIndex();
  // An entry with a blank text counts as no choice. Row -1 must end here because i indexes entries
  // below.
  if (i < 0 || list_->currentText().trimmed().isEmpty()) {
    ctx_.dialogs.information(QStringLiteral("请选择表！"));
    return;
  }
  if (def_.refusal) {
    if (std::optional<QString> why = def_.refusal(ctx_)) {
      ctx_.dialogs.warning(*why);
      return;
    }
  }
  AppContext& ctx = ctx_;
  const std::string code = def_.entries[static_cast<std::size_t>(i)].code;
  auto run = def_.run;  // the screen is gone once it closes
  closeScreen();
  // Unlike refusal and chosen, run is called without a test for being empty, so each descriptor
  // has to set it.
  run(ctx, code);
}

void ChoiceScreen::back() {
  AppContext& ctx = ctx_;
  closeScreen();
  ctx.lock.clear();
}

void openChoiceScreen(AppContext& ctx, ChoiceScreenDef def) {
  showScreen(ctx, new ChoiceScreen(ctx, std::move(def)), Frame::CaptionOnly);
}

}  // namespace velm::app
