#include "ui/pictures.h"

#include <QPainter>
#include <QWidget>

#include <QFileInfo>

namespace velm::app {

QString toQString(const std::filesystem::path& p) {
  const std::u8string s = p.u8string();
  return QString::fromUtf8(reinterpret_cast<const char*>(s.data()),
                           static_cast<qsizetype>(s.size()));
}

QString installedFile(const model::Installation& inst, const QString& relative) {
  return toQString(inst.resolve(relative.toStdString()));
}

QPixmap loadPicture(const model::Installation& inst, const QString& relative) {
  const QString path = installedFile(inst, relative);
  if (!QFileInfo::exists(path)) return {};
  return QPixmap(path);
}

QIcon loadIcon(const model::Installation& inst, const QString& relative) {
  const QString path = installedFile(inst, relative);
  if (!QFileInfo::exists(path)) return {};
  return QIcon(path);
}

void paintBackground(QWidget* widget, const QPixmap& picture) {
  QPainter p(widget);
  if (picture.isNull())
    p.fillRect(widget->rect(), widget->palette().window());
  else
    p.drawPixmap(widget->rect(), picture);
}

}  // namespace velm::app
