/*
 * Builds the menu bar of one edition from its table and runs the items chosen from it. The
 * constructor makes the pads and fill makes the popups below them; both connect their items to
 * trigger, which tests the menu lock, opens the action through the registry and then opens any
 * follow-up screen. The lock is shared through the context, and its changed signal leads back to
 * updateLock, which switches the pads on and off.
 */
#include "app/shell/menu_bars.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/shell/main_window.h"
#include "app/ui/app_context.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/operation.h"
#include "app/ui/registry.h"
#include "app/ui/widget_text.h"
#include "core/base/text.h"
#include "core/model/app_settings.h"
#include "core/model/flags.h"
#include "core/model/picklists.h"

namespace velm::app {
namespace {

// Any bar not named velm counts as training; trigger uses this to choose the flag from which the
// level is read.
bool training(const model::MenuBar& bar) { return bar.name != "velm"; }

}  // namespace

EditionMenu::EditionMenu(AppContext& ctx, const std::string& name, QObject* parent)
    : QObject(parent), ctx_(ctx), table_(&model::menuBar(name)) {
  bar_ = new QMenuBar;
  // Pads close together, so the training bars' fourteen pads stand whole in a 1024-pixel window.
  bar_->setStyleSheet(QStringLiteral(
      "QMenuBar { spacing: 0px; } QMenuBar::item { padding: 3px 2px; background: transparent; }"));
  for (const model::MenuItem& pad : table_->pads) {
    QString caption = fromUtf8(pad.caption);
    // The access letter after the caption, as the menus show it.
    if (pad.key) caption += QStringLiteral("(&") + QChar::fromLatin1(pad.key) + QLatin1Char(')');
    QAction* action;
    if (pad.opensPopup()) {
      QMenu* menu = bar_->addMenu(caption);
      fill(menu, pad.children);
      action = menu->menuAction();
    } else {
      action = bar_->addAction(caption);
      // The connection keeps a pointer into the menu table and no copy, so the table has to
      // outlive the bar.
      const model::MenuItem* item = &pad;
      connect(action, &QAction::triggered, this, [this, item] { trigger(*item); });
      if (!Registry::instance().has(pad.action)) {
        action->setEnabled(false);
        action->setToolTip(QStringLiteral("尚未提供"));
        // updateLock reads this property. Without it, releasing the lock would enable a pad whose
        // action is not registered.
        action->setProperty("unavailable", true);
      }
    }
    // The caption without its access letter, which is what find compares with.
    action->setObjectName(fromUtf8(pad.caption));
    pads_.push_back({action, pad.skippedWhileLocked});
  }
  if (ctx.mainWindow) ctx.mainWindow->setMenuBar(bar_);  // the window takes ownership
  bar_->setVisible(true);
  connect(&ctx.lock, &MenuLock::changed, this, &EditionMenu::updateLock);
  // The signal reports later changes only, so the present state is applied once here, in case the
  // bar is built while the lock is set.
  updateLock(ctx.lock.isSet());
}

void EditionMenu::fill(QMenu* menu, const std::vector<model::MenuItem>& items) {
  // Menus do not show the tool tips of their actions by default, so the reason given on a disabled
  // item would stay unseen.
  menu->setToolTipsVisible(true);
  for (const model::MenuItem& item : items) {
    switch (item.kind) {
      case model::MenuKind::Separator:
        menu->addSeparator();
        break;
      case model::MenuKind::Cascade:
        fill(menu->addMenu(fromUtf8(item.caption)), item.children);
        break;
      default: {
        QAction* a = menu->addAction(fromUtf8(item.caption));
        a->setObjectName(fromUtf8(item.caption));
        const model::MenuItem* it = &item;
        connect(a, &QAction::triggered, this, [this, it] { trigger(*it); });
        if (!Registry::instance().has(item.action)) {
          a->setEnabled(false);
          a->setToolTip(QStringLiteral("尚未提供"));
        }
        // The web link stays hidden until the installation names its address.
        if (item.action == "hyplink" &&
            model::AppSettings(ctx_.installation).get(model::AppSettings::kWebLink).empty())
          a->setVisible(false);
      }
    }
  }
}

// Touches only the pads marked as skipped while locked. The others keep their state, and trigger
// decides about their items.
void EditionMenu::updateLock(bool locked) {
  for (auto [action, skipped] : pads_)
    if (skipped) action->setEnabled(!locked && !action->property("unavailable").toBool());
}

// Takes one caption per level, and the first match wins. The result is null for an empty path, for
// an unknown caption, and for a path that goes on below an action without a menu, since the list
// to search is then empty.
QAction* EditionMenu::find(const QStringList& path) const {
  if (!bar_ || path.isEmpty()) return nullptr;
  QList<QAction*> actions = bar_->actions();
  QAction* found = nullptr;
  for (const QString& caption : path) {
    found = nullptr;
    for (QAction* a : actions)
      if (a->objectName() == caption) {
        found = a;
        break;
      }
    if (!found) return nullptr;
    actions = found->menu() ? found->menu()->actions() : QList<QAction*>();
    // Cascades carry their caption as text, not as object name.
    for (QAction* a : actions)
      if (a->objectName().isEmpty() && a->menu()) a->setObjectName(a->text());
  }
  return found;
}

void EditionMenu::trigger(const model::MenuItem& item) {
  // The skip mark is tested first, so under a set lock it stops even an item that the next line
  // would let through, such as help or one with the policy None.
  if (item.skippedWhileLocked && ctx_.lock.isSet()) return;
  if (ctx_.lock.isSet() && item.action != "help" && item.lock != model::LockPolicy::None) return;
  // Only a Preview follow-up is passed on to the action by name. Viewer and Screen follow-ups are
  // opened below, once the action itself has opened.
  Invocation how{
      item.args, item.picture,
      item.then.kind == model::MenuFollow::Kind::Preview ? item.then.name : std::string()};
  bool ok = runOperation(ctx_, [&](Operation&) {
    const model::Installation& inst = ctx_.installation;
    // A level gate tested before the lock refuses in a message box and leaves the lock alone.
    if (item.lock == model::LockPolicy::Level && !item.gate.empty()) {
      std::string level = model::readFlag(inst, training(*table_) ? "flagzp1" : "flag1", "level1");
      if (auto refusal = model::refusal(item, level)) {
        ctx_.dialogs.information(fromUtf8(*refusal));
        return;
      }
    }
    // First and Level hold the menus before the action runs; After holds them only once it has
    // opened, so an action that does not open leaves them as they were.
    if (item.lock == model::LockPolicy::First || item.lock == model::LockPolicy::Level)
      ctx_.lock.set();
    // Built before the action opens, so a screen that reads the list finds it renewed.
    if (item.pickList) model::buildPickList(inst, item.pickList->list, item.pickList->source);
    bool opened = Registry::instance().open(item.action, ctx_, how);
    // The program has run; the screen that shows its result holds the menus.
    if (opened && item.lock == model::LockPolicy::After) ctx_.lock.set();
    if (opened && (item.then.kind == model::MenuFollow::Kind::Viewer ||
                   item.then.kind == model::MenuFollow::Kind::Screen))
      Registry::instance().open(item.then.name, ctx_);
  });
  // The lock may already have been set when the operation failed; clearing it keeps the menus from
  // staying held.
  if (!ok) ctx_.lock.clear();
}

void installEditionMenu(AppContext& ctx, const std::string& name) {
  // One bar at a time: the new one replaces the old with everything it owned.
  static QPointer<EditionMenu> current;
  // The main window is the parent and may destroy the menu first; the QPointer is then null, and
  // deleting null does nothing, as on the first call.
  delete current;
  current = new EditionMenu(ctx, name, ctx.mainWindow);
}

}  // namespace velm::app
