#pragma once
// The help of the system: HTML pages in help\ of the installation, shown in a help window of
// the application's workspace. F1 and the help pads of the menus both open it here. A page
// missing from the installation is shown from the copy shipped with the program.
#include <QString>

#include "app/ui/help_browser.h"
#include "app/ui/screen.h"

namespace velm::app {

struct AppContext;

class HelpWindow : public Screen {
  Q_OBJECT
 public:
  HelpWindow(AppContext& ctx, QWidget* parent = nullptr);
  HelpBrowser* browser() const { return browser_; }
  void showPage(const QString& page);

 private:
  HelpBrowser* browser_;
};

// Opens the help window on its first page, or on `page` (relative to help\) when given; an
// open help window is brought forward instead of a second one. Returns the window.
HelpWindow* openHelp(AppContext& ctx, const QString& page = {});

}  // namespace velm::app
