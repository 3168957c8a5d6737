#include "app/ui/screen.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <vector>
#include <QTimer>

#include "app/ui/window_host.h"
#include "app/ui/app_context.h"
#include <QStyleOptionTitleBar>

namespace velm::app {

namespace {

// The access letter of a caption ("浏览(&B)" gives B), upper case; null when there is none.
QChar mnemonicOf(const QString& text) {
  for (qsizetype i = text.indexOf(QLatin1Char('&')); i >= 0 && i + 1 < text.size();
       i = text.indexOf(QLatin1Char('&'), i + 2)) {
    if (text.at(i + 1) != QLatin1Char('&')) return text.at(i + 1).toUpper();
  }
  return {};
}

QChar letterOf(const QKeyEvent* key) {
  const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
  if (mods != Qt::AltModifier) return {};
  const int k = key->key();
  if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
    return QChar(k);
  return {};
}

QAbstractButton* buttonFor(Screen* screen, QChar letter) {
  for (QAbstractButton* b : screen->findChildren<QAbstractButton*>())
    if (b->isVisible() && b->isEnabled() && mnemonicOf(b->text()) == letter) return b;
  return nullptr;
}

// A pad of the main window's menu bar with the letter that is disabled: it takes no key.
bool disabledPadFor(QWidget* from, QChar letter) {
  auto* window = from ? qobject_cast<QMainWindow*>(from->window()) : nullptr;
  if (!window || !window->menuWidget()) return false;
  auto* bar = qobject_cast<QMenuBar*>(window->menuWidget());
  if (!bar) return false;
  for (QAction* a : bar->actions())
    if (!a->isEnabled() && mnemonicOf(a->text()) == letter) return true;
  return false;
}

// Alt+letter goes to the active screen's buttons before the menu bar sees it, since the menu
// bar's pads carry the same letters; a disabled pad takes no key either. Installed once on the
// application.
class AccessKeys : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
    if (!watched->isWidgetType()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const QChar letter = letterOf(key);
    if (letter.isNull() || QApplication::activePopupWidget()) return false;
    Screen* screen = activeScreen();
    QAbstractButton* button = screen ? buttonFor(screen, letter) : nullptr;
    if (!button && !disabledPadFor(static_cast<QWidget*>(watched), letter)) return false;
    if (type == QEvent::ShortcutOverride) {
      // Taken here: the key press follows to the focus widget and is acted on below.
      event->accept();
      return true;
    }
    if (button) {
      QPointer<QAbstractButton> guard(button);
      // Leaving a cell editor or a box takes its value in first, as a click would.
      button->setFocus(Qt::ShortcutFocusReason);
      if (guard && guard->isVisible() && guard->isEnabled()) guard->click();
    }
    return true;
  }
};

// Enter and the keypad's Enter press the focused button (push, picture or option button), on
// screens as in boxes; Qt itself does so only for push buttons of dialogs.
class EnterPresses : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (!button || !button->hasFocus() || !button->isVisible() || !button->isEnabled()) return false;
    if (!key->isAutoRepeat()) button->click();
    return true;
  }
};

void installAccessKeys() {
  static QPointer<AccessKeys> installed;
  if (installed || !qApp) return;
  installed = new AccessKeys(qApp);
  qApp->installEventFilter(installed);
  qApp->installEventFilter(new EnterPresses(installed));
}

}  // namespace

Screen::Screen(QWidget* parent) : QWidget(parent) { installAccessKeys(); }

Screen* activeScreen() {
  for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
    if (auto* s = qobject_cast<Screen*>(w)) return s;
    if (w->isWindow()) break;
  }
  QWidget* window = QApplication::activeWindow();
  if (!window) window = QApplication::focusWidget() ? QApplication::focusWidget()->window() : nullptr;
  if (auto* main = qobject_cast<QMainWindow*>(window))
    if (auto* area = qobject_cast<QMdiArea*>(main->centralWidget()))
      if (QMdiSubWindow* sub = area->activeSubWindow())
        return qobject_cast<Screen*>(sub->widget());
  return nullptr;
}

bool pressAccessKey(Screen* screen, QChar letter) {
  QAbstractButton* button = screen ? buttonFor(screen, letter.toUpper()) : nullptr;
  if (!button) return false;
  button->setFocus(Qt::ShortcutFocusReason);
  button->click();
  return true;
}

void Screen::scrollInside() {
  QLayout* own = layout();
  if (scrolled_ || !own) return;
  scrolled_ = true;
  // Moving the controls puts them at the end of the focus chain: their Tab order is kept first.
  std::vector<QPointer<QWidget>> chain;
  for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
    if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus)) chain.emplace_back(w);

  auto* inner = new QWidget;
  inner->setObjectName(QStringLiteral("scrolled"));
  inner->setMinimumSize(minimumSize().expandedTo(own->minimumSize()));
  inner->setLayout(own);  // takes the layout over, with the controls it holds
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  auto* area = new QScrollArea(this);
  area->setFrameShape(QFrame::NoFrame);
  area->setFocusPolicy(Qt::NoFocus);  // Tab goes from control to control, never to the area
  area->setWidgetResizable(true);
  area->setWidget(inner);
  // The screen's own background shows through.
  area->viewport()->setAutoFillBackground(false);
  inner->setAutoFillBackground(false);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(area);
  for (std::size_t i = 1; i < chain.size(); ++i)
    if (chain[i - 1] && chain[i]) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void Screen::closeScreen() {
  closing_ = true;
  QPointer<QWidget> window = this->window();
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
    window = sub->mdiArea() ? sub->mdiArea()->window() : nullptr;
    sub->close();
  } else {
    close();
  }
  closing_ = false;
  // Once the screen that follows (if any) is shown.
  if (window) QTimer::singleShot(0, window, [window] { restoreWorkFocus(window); });
}

void restoreWorkFocus(QWidget* window) {
  if (!window || !window->isVisible()) return;
  if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) return;
  QWidget* screen = nullptr;
  if (auto* area = window->findChild<QMdiArea*>()) {
    QMdiSubWindow* sub = area->activeSubWindow();
    if (!sub) {
      // None is active once the top one closed: the one now on top goes on.
      const QList<QMdiSubWindow*> stack = area->subWindowList(QMdiArea::StackingOrder);
      for (auto it = stack.rbegin(); it != stack.rend() && !sub; ++it)
        if ((*it)->isVisible()) sub = *it;
      if (sub) area->setActiveSubWindow(sub);
    }
    if (sub) screen = sub->widget();
  }
  QWidget* now = QApplication::focusWidget();
  if (window->isActiveWindow() && now && (!screen || screen == now || screen->isAncestorOf(now))) return;
  window->activateWindow();
  QWidget* to = window;
  if (screen) to = screen->focusWidget() ? screen->focusWidget() : screen;
  to->setFocus(Qt::ActiveWindowFocusReason);
}

void Screen::closeEvent(QCloseEvent* event) {
  if (!closing_ && !userClosable_) {
    event->ignore();
    return;
  }
  event->accept();
  emit closed();
}

namespace {

void centre(QMdiSubWindow* sub) {
  QWidget* area = sub->mdiArea() ? sub->mdiArea()->viewport() : nullptr;
  if (!area) return;
  int y = qMax(0, (area->height() - sub->height()) / 2);
  if (auto* screen = qobject_cast<Screen*>(sub->widget()); screen && screen->placeTop() >= 0)
    y = qMin(y, screen->placeTop());
  sub->move(qMax(0, (area->width() - sub->width()) / 2), y);
}

// Keeps one sub-window centred in its workspace.
class Centring : public QObject {
 public:
  explicit Centring(QMdiSubWindow* sub) : QObject(sub), sub_(sub) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize && sub_) centre(sub_);
    return QObject::eventFilter(watched, event);
  }

 private:
  QPointer<QMdiSubWindow> sub_;
};

// Styles draw a close button on every caption that shows an icon; this one leaves it out, so a
// screen without a close box can still show its icon.
class CaptionWithoutClose : public QProxyStyle {
 public:
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget) const override {
    if (control == CC_TitleBar) {
      if (const auto* bar = qstyleoption_cast<const QStyleOptionTitleBar*>(option)) {
        QStyleOptionTitleBar copy(*bar);
        copy.subControls &= ~SC_TitleBarCloseButton;
        QProxyStyle::drawComplexControl(control, &copy, painter, widget);
        return;
      }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
  }

  SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                   const QPoint& pos, const QWidget* widget) const override {
    SubControl hit = QProxyStyle::hitTestComplexControl(control, option, pos, widget);
    if (control == CC_TitleBar && hit == SC_TitleBarCloseButton) return SC_TitleBarLabel;
    return hit;
  }
};

}  // namespace

QMdiSubWindow* openCentred(QMdiArea* workspace, Screen* screen, Frame frame, Size size) {
  Qt::WindowFlags flags = Qt::SubWindow;
  switch (frame) {
    case Frame::None:
      flags |= Qt::FramelessWindowHint;
      break;
    case Frame::CaptionOnly:
      flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
      break;
    case Frame::WithClose:
      flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
               Qt::WindowCloseButtonHint;
      break;
  }
  QMdiSubWindow* sub = workspace->addSubWindow(screen, flags);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  if (frame == Frame::CaptionOnly) {
    // The icon stays; its menu (which offers "close") and the close button go.
    sub->setSystemMenu(nullptr);
    auto* style = new CaptionWithoutClose;
    style->setParent(sub);
    sub->setStyle(style);
    sub->setWindowIcon(screen->windowIcon());
  }
  if (size == Size::Workspace) {
    const QSize room = workspace->viewport()->size();
    sub->resize(qMax(640, room.width() * 9 / 10), qMax(400, room.height() * 9 / 10));
  } else {
    sub->adjustSize();
    // A screen larger than the workspace scrolls inside itself, so all of it can be reached.
    const QSize room = workspace->viewport()->size();
    if (room.isValid() && (sub->width() > room.width() || sub->height() > room.height())) {
      // Room for the scroll bar across the side that is cut, where the workspace has it.
      const int bar = screen->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2;
      QSize fitted = sub->size();
      if (fitted.width() > room.width()) fitted.rheight() += bar;
      if (fitted.height() > room.height()) fitted.rwidth() += bar;
      fitted = fitted.boundedTo(room);
      screen->scrollInside();
      sub->setMinimumSize(0, 0);
      sub->resize(fitted);
    }
    sub->setFixedSize(sub->size());
  }
  auto* keeper = new Centring(sub);
  workspace->viewport()->installEventFilter(keeper);
  centre(sub);
  sub->show();
  sub->raise();
  screen->setFocus();
  return sub;
}

void showScreen(AppContext& ctx, Screen* screen, Frame frame, Size size) {
  QMdiArea* area = ctx.mainWindow ? ctx.mainWindow->workspace() : nullptr;
  if (area) {
    openCentred(area, screen, frame, size);
    return;
  }
  if (size == Size::Workspace) screen->resize(1000, 640);
  screen->show();
}

}  // namespace velm::app
