/*
 * Builds an edit menu whose entries call a slot by name on the focused control, and opens a new
 * one for a right click. The menu keeps no link to the control it will act on.
 */
#include "app/ui/short_menu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMetaObject>
#include <QWidget>

namespace velm::app {
namespace {

// Runs an edit slot of the focused control (line edits, text edits, spin boxes and combo
// boxes' editors all have them); nothing happens when it has none.
void onFocused(const char* slot) {
  // Looked up when an entry is chosen, not when the menu is built, so the focus of that moment
  // decides.
  QWidget* w = QApplication::focusWidget();
  if (w) QMetaObject::invokeMethod(w, slot);
}

}  // namespace

QMenu* makeShortMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("short1"));
  struct Item {
    const char* caption;
    const char* key;
    const char* slot;
  } items[] = {{"撤消", "CTRL+Z", "undo"},         {nullptr, nullptr, nullptr},
               {"剪切", "CTRL+X", "cut"},          {"复制", "CTRL+C", "copy"},
               {"粘贴", "CTRL+V", "paste"},        {"清除", "CTRL+D", "del"},
               {"全部选定", "CTRL+A", "selectAll"}};
  for (const Item& it : items) {
    if (!it.caption) {
      menu->addSeparator();
      continue;
    }
    // The tab moves the key into the menu's shortcut column; it is display text, and the action
    // gets no shortcut here.
    QAction* a = menu->addAction(QString::fromUtf8(it.caption) + QLatin1Char('\t') +
                                 QString::fromLatin1(it.key));
    // Copied because the array is gone once the menu is in use; the literal it points to stays.
    const char* slot = it.slot;
    QObject::connect(a, &QAction::triggered, [slot] { onFocused(slot); });
  }
  return menu;
}

void attachShortMenu(QWidget* widget) {
  widget->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(widget, &QWidget::customContextMenuRequested, widget,
                   [widget](const QPoint& at) {
                     QMenu* menu = makeShortMenu(widget);
                     // popup() returns at once, so the menu must delete itself; otherwise one
                     // would pile up under the widget per right click.
                     menu->setAttribute(Qt::WA_DeleteOnClose);
                     menu->popup(widget->mapToGlobal(at));
                   });
}

}  // namespace velm::app
