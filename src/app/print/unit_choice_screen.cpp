/*
 * Lets the user pick the unit that the one-school prints use and records it. The constructor
 * stores the register's path in the selection record and fills the list from the pick table; the
 * first focus presets the last unit, and accept() records the chosen code. Codes and names are GBK
 * in the tables and QString in the widgets, so they are converted at each crossing. Both ways out
 * close the screen and then clear the menu lock.
 */
#include "app/print/unit_choice_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ui/app_context.h"
#include "app/ui/dialogs.h"
#include "app/ui/drop_list.h"
#include "app/ui/menu_lock.h"
#include "app/ui/operation.h"
#include "app/ui/registry.h"
#include "app/ui/widget_text.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/model/flags.h"
#include "core/model/structures.h"

namespace velm::app {

namespace {
// Institution and County both belong to the training edition, so they share its selection record.
model::Edition editionOf(print::PrintUnit u) {
  return u == print::PrintUnit::School ? model::Edition::School : model::Edition::Training;
}
}  // namespace

UnitChoiceScreen::UnitChoiceScreen(AppContext& ctx, const UnitChoiceDesc& desc,
                                   const QString& registerPath)
    : ctx_(ctx), desc_(desc) {
  setWindowTitle(QStringLiteral("预览打印报表"));
  setObjectName(QString::fromUtf8(desc.name));
  const model::CodeScheme& scheme = model::codeScheme(editionOf(desc.unit));
  auto* label = new QLabel(QString::fromUtf8(desc.label), this);
  list_ = new DropList(this);
  list_->setObjectName(QStringLiteral("list"));
  list_->setMinimumWidth(420);
  runOperation(ctx, [&](Operation&) {
    model::writeFlags(ctx.installation, scheme.selection, {{"deltab", toGbk(registerPath)}});
    const dbf::Table pick = model::openTable(ctx.installation, desc.pickList);
    pick.forEachLive([&](std::size_t r) {
      const QString code = fromGbk(std::string(text::trim(pick.raw(r, 0))));
      // The row shows code and name, two spaces apart, while the bare code travels as item data;
      // preset() searches by it and accept() records it, so neither has to take the shown text
      // apart.
      list_->addItem(
          code + QStringLiteral("  ") + fromGbk(std::string(text::trimRight(pick.raw(r, 1)))),
          code);
    });
  });
  // Starts with no row current, which is what preset() tests for before it looks up the last unit.
  list_->setCurrentIndex(-1);
  list_->onUserFocus([this] { return preset(); });
  label->setBuddy(list_);
  ok_ = new QPushButton(QStringLiteral("确定(&Y)"), this);
  ok_->setObjectName(QStringLiteral("ok"));
  if (desc.unit == print::PrintUnit::County)
    ok_->setToolTip(QStringLiteral("不保存退出本表，访问键ALT+X"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->setSpacing(14);
  layout->addWidget(label);
  layout->addWidget(list_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addStretch();
  layout->addLayout(buttons);
  setFocusProxy(list_);
  connect(ok_, &QPushButton::clicked, this, &UnitChoiceScreen::accept);
  // Esc leaves without recording a unit.
  setExit([this] {
    // The context is taken into a local first, so that nothing is read through the screen once
    // closeScreen() has run.
    AppContext& c = ctx_;
    closeScreen();
    c.lock.clear();
  });
}

// The last unit chosen, shown when the list holds it.
bool UnitChoiceScreen::preset() {
  // With no rows there is nothing to preset, and the focus handler gets false.
  if (list_->count() == 0) return false;
  // A row already chosen is left alone, so coming back to the list does not undo the user's
  // choice.
  if (list_->currentIndex() < 0) {
    std::string last;
    runOperation(ctx_, [&](Operation&) {
      last = model::readFlag(ctx_.installation, model::codeScheme(editionOf(desc_.unit)).selection,
                             desc_.lastChosen);
    });
    // The stored code is trimmed like the item codes, since padding would keep the two from
    // matching.
    list_->setCurrentIndex(list_->findData(fromGbk(std::string(text::trim(last)))));
  }
  return true;
}

void UnitChoiceScreen::accept() {
  AppContext& ctx = ctx_;
  // With no row current an empty code is passed on, and recordPrintUnit() decides whether it
  // counts as found.
  const QString code = list_->currentIndex() < 0 ? QString() : list_->currentData().toString();
  bool found = false;
  runOperation(ctx, [&](Operation&) {
    found = print::recordPrintUnit(ctx.installation, desc_.unit, toGbk(code));
  });
  // Shown while the screen is still open; the screen then closes whether or not the unit was
  // found.
  if (!found) ctx.dialogs.information(QString::fromUtf8(desc_.notFound));
  closeScreen();
  ctx.lock.clear();
}

void registerUnitChoices(Registry& r) {
  // Static because the actions and the screens keep references to these entries long after this
  // function has returned.
  static const UnitChoiceDesc screens[] = {
      {"dmprdax", print::PrintUnit::School, "combtemp", "请选择学校代码", "combxxdm",
       "您所设定的学校代码不存在，请在代码编辑中输入！"},
      {"dmprdaxzp", print::PrintUnit::Institution, "combtempzp", "请选择学校代码", "combxxdm",
       "您所设定的学校代码不存在，请在代码编辑中输入！"},
      {"dmprdafzp", print::PrintUnit::County, "combtempzp", "请选择单位代码", "combdist",
       "您所设定的单位代码不存在，请在代码编辑中输入！"},
  };
  for (const UnitChoiceDesc& d : screens)
    r.addAction(d.name, [&d](AppContext& ctx, const Invocation& how) {
      // The register's path is the first argument of the action; without one an empty path is
      // stored.
      const QString path = how.args.empty() ? QString() : fromGbk(how.args.front());
      showScreen(ctx, new UnitChoiceScreen(ctx, d, path), Frame::CaptionOnly);
    });
}

}  // namespace velm::app
