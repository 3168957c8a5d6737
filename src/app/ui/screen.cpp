#include "ui/screen.h"

#include <QCloseEvent>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProxyStyle>

#include "shell/main_window.h"
#include "ui/app_context.h"
#include <QStyleOptionTitleBar>

namespace velm::app {

void Screen::closeScreen() {
  closing_ = true;
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
    sub->close();
  else
    close();
  closing_ = false;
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
  sub->move(qMax(0, (area->width() - sub->width()) / 2),
            qMax(0, (area->height() - sub->height()) / 2));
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

QMdiSubWindow* openCentred(QMdiArea* workspace, Screen* screen, Frame frame) {
  Qt::WindowFlags flags = Qt::SubWindow;
  switch (frame) {
    case Frame::None:
      flags |= Qt::FramelessWindowHint;
      break;
    case Frame::CaptionOnly:
      flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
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
  sub->adjustSize();
  sub->setFixedSize(sub->size());
  auto* keeper = new Centring(sub);
  workspace->viewport()->installEventFilter(keeper);
  centre(sub);
  sub->show();
  sub->raise();
  screen->setFocus();
  return sub;
}

void showScreen(AppContext& ctx, Screen* screen, Frame frame) {
  QMdiArea* area = ctx.mainWindow ? ctx.mainWindow->workspace() : nullptr;
  if (area) openCentred(area, screen, frame);
  else screen->show();
}

}  // namespace velm::app
