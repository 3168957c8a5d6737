/*
 * Builds a column of push buttons from a descriptor and turns a click into at most one write of a
 * settings field. The constructor copies each button's value into its click handler. choose()
 * closes the screen, writes through runOperation() and then clears the menu lock.
 */
#include "app/ui/flag_choice_screen.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ui/app_context.h"
#include "app/ui/menu_lock.h"
#include "app/ui/operation.h"
#include "core/base/error.h"
#include "core/base/text.h"
#include "core/model/flags.h"

namespace velm::app {

FlagChoiceScreen::FlagChoiceScreen(AppContext& ctx, FlagChoiceDef def)
    : ctx_(ctx), def_(std::move(def)) {
  setObjectName(def_.name);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(28, 20, 28, 20);
  layout->setSpacing(12);
  layout->addWidget(new QLabel(def_.prompt, this));
  std::string current;
  if (def_.focusCurrent) {
    try {
      current = text::trimmed(model::readFlag(ctx.installation, def_.table, def_.field));
    } catch (const Error&) {
      // An unreadable record singles out no button; writing it reports the fault.
    }
  }
  QPushButton* focused = nullptr;
  for (const FlagChoiceButton& b : def_.buttons) {
    auto* button = new QPushButton(b.caption, this);
    button->setObjectName(b.name);
    layout->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, value = b.value] { choose(value); });
    // A field that is empty or could not be read leaves current empty, so the test for a non-empty
    // value keeps the give-up button from matching it.
    if (!b.value.empty() && b.value == current) focused = button;
  }
  if (focused) {
    setFocusProxy(focused);
  } else if (def_.focusCurrent) {
    // No button singled out: the screen itself holds the focus, so Enter presses none.
    setFocusPolicy(Qt::StrongFocus);
  }
}

void FlagChoiceScreen::choose(const std::string& value) {
  // The context and both names are taken before closeScreen(), so the write and the unlocking
  // below need no member of the closed screen.
  AppContext& ctx = ctx_;
  const std::string table = def_.table, field = def_.field;
  closeScreen();
  if (!value.empty())
    runOperation(ctx, [&](Operation&) {
      model::writeFlags(ctx.installation, table, {{field, value}});
    });
  // Reached after a failed write as well, since runOperation() returns false instead of throwing.
  ctx.lock.clear();
}

void openFlagChoice(AppContext& ctx, FlagChoiceDef def) {
  showScreen(ctx, new FlagChoiceScreen(ctx, std::move(def)), Frame::None);
}

}  // namespace velm::app
