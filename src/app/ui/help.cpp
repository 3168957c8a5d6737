#include "ui/help.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "ui/app_context.h"
#include "ui/dialogs.h"
#include "ui/pictures.h"

namespace velm::app {

void openHelp(AppContext& ctx, const QString& page) {
  const QString relative =
      QStringLiteral("help\\") + (page.isEmpty() ? QStringLiteral("index.html") : page);
  const auto path = ctx.installation.resolve(relative.toStdString());
  const QString file = toQString(path);
  if (!QFileInfo(file).isFile()) {
    ctx.dialogs.information(QString::fromStdString(ctx.installation.displayPath(path)) +
                            QStringLiteral(" 不存在，无法打开帮助。"));
    return;
  }
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
    ctx.dialogs.information(QStringLiteral("无法打开帮助 ") +
                            QString::fromStdString(ctx.installation.displayPath(path)) +
                            QStringLiteral("：没有可用的浏览器。"));
}

}  // namespace velm::app
