#include "app/ui/screen.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <vector>

#include <QStyleOptionTitleBar>
#include "app/ui/app_context.h"
#include "app/ui/window_host.h"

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
  if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) return QChar(k);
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
    if (!button || !button->hasFocus() || !button->isVisible() || !button->isEnabled())
      return false;
    if (!key->isAutoRepeat()) button->click();
    return true;
  }
};

// The last move of the focus by a key to a button (an access key, a function key): from where,
// the item view holding it when that was a cell editor (gone once the cell is taken in), and
// the button. It holds while the focus stays on the button and no new key or click reaches it.
struct KeyMove {
  QPointer<QWidget> from;
  QPointer<QWidget> fromView;
  QPointer<QWidget> to;
  void forget() { from = fromView = to = nullptr; }
};

KeyMove& keyMove() {
  static KeyMove move;
  return move;
}

// A cell editor open in an item view: a widget on the view's viewport.
bool inCellEditor(const QWidget* w) {
  for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
    if (auto* view = qobject_cast<const QAbstractItemView*>(p)) return view->viewport() != w;
  return false;
}

class KeyOrigins : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    KeyMove& move = keyMove();
    switch (event->type()) {
      case QEvent::FocusOut:
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::ShortcutFocusReason) {
          move.forget();
          move.from = w;
          for (QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
            if (auto* view = qobject_cast<QAbstractItemView*>(p)) {
              move.fromView = view;
              break;
            }
        }
        break;
      case QEvent::FocusIn: {
        const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
        if (why == Qt::ShortcutFocusReason) {
          if (move.from && move.from != w) move.to = w;
        } else if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason &&
                   !QApplication::activeModalWidget()) {
          move.forget();
        }
        break;
      }
      case QEvent::KeyPress:
        if (w == move.to) move.forget();
        break;
      case QEvent::MouseButtonPress:
        if (!QApplication::activeModalWidget()) move.forget();
        break;
      case QEvent::ShortcutOverride:
        // Esc in an open list or cell editor closes that only, not the screen under it.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            (QApplication::activePopupWidget() || inCellEditor(w))) {
          event->accept();
          return true;
        }
        break;
      default:
        break;
    }
    return false;
  }
};

// Esc leaves the screen holding the focus. A shortcut of the screen, so that what has a use for
// Esc first takes it: an open cell editor drops its text, an open list closes.
void bindEscape(Screen* screen) {
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), screen);
  esc->setContext(Qt::WidgetWithChildrenShortcut);
  QObject::connect(esc, &QShortcut::activated, screen, [screen] { screen->leaveByEscape(); });
}

// A caption without its access key and function key: "返回(&X)", "放弃[&N]" and " 退出(&X)|F9"
// give "返回", "放弃" and "退出".
QString plainCaption(QString text) {
  text = text.section(QLatin1Char('|'), 0, 0);
  static const QRegularExpression key(QStringLiteral("[(\\[]&.[)\\]]"));
  text.remove(key);
  text.remove(QLatin1Char('&'));
  return text.trimmed();
}

void installAccessKeys() {
  static QPointer<AccessKeys> installed;
  if (installed || !qApp) return;
  installed = new AccessKeys(qApp);
  qApp->installEventFilter(installed);
  qApp->installEventFilter(new EnterPresses(installed));
  // Last, so it sees a key on a button before Enter presses it.
  qApp->installEventFilter(new KeyOrigins(installed));
}

}  // namespace

Screen::Screen(QWidget* parent) : QWidget(parent) {
  installAccessKeys();
  bindEscape(this);
}

void Screen::setExitButton(QAbstractButton* button) { exitButton_ = button; }

QAbstractButton* Screen::exitButton() const {
  if (exit_) return nullptr;
  if (exitButton_) return exitButton_;
  static const QStringList words = {QStringLiteral("退出"), QStringLiteral("返回"),
                                    QStringLiteral("放弃"), QStringLiteral("取消")};
  const QList<QAbstractButton*> buttons = findChildren<QAbstractButton*>();
  for (const QString& want : words)
    for (QAbstractButton* b : buttons)
      if (b->isVisibleTo(this) &&
          (plainCaption(b->text()) == want || plainCaption(b->accessibleName()) == want))
        return b;
  return nullptr;
}

bool Screen::leaveByEscape() {
  if (exit_) {
    const std::function<void()> exit = exit_;  // the screen may be gone once it has run
    exit();
    return true;
  }
  QAbstractButton* b = exitButton();
  if (!b) return false;
  // What the button does, also while it is switched off.
  emit b->clicked(b->isChecked());
  return true;
}

void returnKeyFocus() {
  KeyMove& move = keyMove();
  QWidget* button = move.to;
  if (!button || button->window()->focusWidget() != button) return;
  QWidget* back = move.from;
  if (!back || !back->isVisible() || !back->isEnabled()) back = move.fromView;
  move.forget();
  if (!back || !back->isVisible() || !back->isEnabled() || back->window() != button->window())
    return;
  // As focus given back by a window: a list that opens on being reached stays closed.
  back->setFocus(Qt::ActiveWindowFocusReason);
}

QWidget* firstInput(QWidget* screen) {
  for (QWidget* w = screen->nextInFocusChain(); w && w != screen; w = w->nextInFocusChain())
    if (screen->isAncestorOf(w) && w->isVisibleTo(screen) && w->isEnabled() &&
        (w->focusPolicy() & Qt::TabFocus))
      return w;
  return nullptr;
}

Screen* activeScreen() {
  for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
    if (auto* s = qobject_cast<Screen*>(w)) return s;
    if (w->isWindow()) break;
  }
  QWidget* window = QApplication::activeWindow();
  if (!window)
    window = QApplication::focusWidget() ? QApplication::focusWidget()->window() : nullptr;
  if (auto* main = qobject_cast<QMainWindow*>(window))
    if (auto* area = qobject_cast<QMdiArea*>(main->centralWidget()))
      if (QMdiSubWindow* sub = area->activeSubWindow()) return qobject_cast<Screen*>(sub->widget());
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
  if (window->isActiveWindow() && now && (!screen || screen == now || screen->isAncestorOf(now)))
    return;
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
  // A screen that names no place for the keyboard starts on its first input.
  QWidget* first =
      screen->focusProxy() || screen->focusPolicy() != Qt::NoFocus ? nullptr : firstInput(screen);
  (first ? first : screen)->setFocus();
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
