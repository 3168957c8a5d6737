#pragma once
// The focus back where the work goes on once a modal window (a box, a preview) has closed.
#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "app/ui/screen.h"

namespace velm::app {

// Held while a modal window is open; on leaving, the main window is active again with the focus
// in its active screen, on what the user was on before the key that opened the window.
class AfterModal {
 public:
  explicit AfterModal(QWidget* parent)
      : window_(parent ? parent->window() : QApplication::activeWindow()) {
    // A box without a parent shown while no window was active goes back to the main window.
    if (!window_)
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QMainWindow") && w->isVisible()) window_ = w;
  }
  ~AfterModal() {
    restoreWorkFocus(window_);
    returnKeyFocus();
  }

 private:
  QPointer<QWidget> window_;
};

}  // namespace velm::app
