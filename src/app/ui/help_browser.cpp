/*
 * Feeds QTextBrowser with pages and style sheets through loadResource(), which asks page() for the
 * text and puts a short notice in place of a missing or empty one; other resource types go to the
 * base class.
 */
#include "app/ui/help_browser.h"

#include <QFile>
#include <QUrl>

#include "app/ui/pictures.h"
#include "core/model/shipped.h"

namespace velm::app {

QString HelpBrowser::page(const QString& name) const {
  // Only the last part of the path counts: "sub/a.html#top" becomes "a.html", and a name ending in
  // a slash yields an empty result.
  const QString file = QUrl(name).path().section(QLatin1Char('/'), -1);
  if (file.isEmpty()) return {};
  const auto path = inst_.resolve((QStringLiteral("help\\") + file).toStdString());
  QFile f(toQString(path));
  if (f.open(QIODevice::ReadOnly)) return QString::fromUtf8(f.readAll());
  const auto& shipped = model::embeddedData();
  auto it = shipped.find("help/" + file.toStdString());
  if (it == shipped.end()) return {};
  return QString::fromUtf8(it->second.data(), static_cast<qsizetype>(it->second.size()));
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
  if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource) {
    QString html = page(name.toString());
    if (!html.isEmpty()) return html;
    return QStringLiteral("<p>此帮助页面不存在。</p>");
  }
  return QTextBrowser::loadResource(type, name);
}

}  // namespace velm::app
