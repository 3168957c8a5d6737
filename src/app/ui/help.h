#pragma once
// The help of the system: HTML pages in help\ of the installation, shown by the desktop's
// browser. F1 and the help pads of the menus both open it here.
#include <QString>

namespace velm::app {

struct AppContext;

// The first page of the help, or `page` (relative to help\) when given. A missing page is
// reported in "信息窗口".
void openHelp(AppContext& ctx, const QString& page = {});

}  // namespace velm::app
