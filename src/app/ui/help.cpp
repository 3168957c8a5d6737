/*
 * Shows help pages in a single window that is reused while it stays open. openHelp() builds a
 * HelpWindow when the shared pointer is null, then loads the page, activates the surrounding MDI
 * subwindow if there is one and sets the focus. Closing the window resets the pointer, so the next
 * call builds a new one.
 */
#include "app/ui/help.h"

#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/ui/app_context.h"
#include "app/ui/dialogs.h"
#include "app/ui/pictures.h"
#include "app/ui/window_host.h"

namespace velm::app {

namespace {

QString mainPage() { return QStringLiteral("index.html"); }

// The QPointer also becomes null by itself if the window is destroyed without closed having been
// emitted.
QPointer<HelpWindow>& openWindow() {
  static QPointer<HelpWindow> window;
  return window;
}

}  // namespace

HelpWindow::HelpWindow(AppContext& ctx, QWidget* parent)
    : Screen(parent), browser_(new HelpBrowser(ctx.installation, this)) {
  setWindowTitle(QStringLiteral("系统帮助"));
  setWindowIcon(loadIcon(ctx.installation, QStringLiteral("graphics\\graph07.ico")));
  setUserClosable(true);
  browser_->setOpenLinks(true);
  // Addresses such as http ones are not handed to the desktop's web browser.
  browser_->setOpenExternalLinks(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  setFocusProxy(browser_);
  setExit([this] { closeScreen(); });
}

void HelpWindow::showPage(const QString& page) {
  browser_->setSource(QUrl(page.isEmpty() ? mainPage() : page));
}

HelpWindow* openHelp(AppContext& ctx, const QString& page) {
  QPointer<HelpWindow>& open = openWindow();
  if (!open) {
    open = new HelpWindow(ctx);
    // Closed counts as gone at once; the window itself is deleted later.
    QObject::connect(open, &Screen::closed, [] { openWindow() = nullptr; });
    showScreen(ctx, open, Frame::WithClose, Size::Workspace);
    if (!ctx.mainWindow) open->setAttribute(Qt::WA_DeleteOnClose);
  }
  open->showPage(page);
  if (auto* sub = qobject_cast<QMdiSubWindow*>(open->parentWidget())) {
    if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
    sub->raise();
  }
  open->setFocus();
  return open;
}

}  // namespace velm::app
