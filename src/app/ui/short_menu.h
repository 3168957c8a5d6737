#pragma once
// The shortcut edit menu short1: undo, cut, copy, paste, clear and select all on the control
// that has the focus, popped up by a right click on a screen or its grid.
class QPoint;
class QWidget;
class QMenu;

namespace velm::app {

// Builds the menu (the caller pops it up or inspects it).
QMenu* makeShortMenu(QWidget* parent);
// Makes right clicks on the widget and its children pop up the menu.
void attachShortMenu(QWidget* widget);

}  // namespace velm::app
