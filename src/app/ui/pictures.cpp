#include "app/ui/pictures.h"

#include <QPainter>
#include <QPushButton>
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

void makePictureButton(QPushButton* button, const QPixmap& picture, const QString& name) {
  button->setAccessibleName(name);
  button->setToolTip(name);
  if (picture.isNull()) {
    button->setText(name);
    return;
  }
  button->setIcon(QIcon(picture));
  button->setIconSize(picture.size());
  button->setFlat(true);
  // A frame of its own width at all times, so the picture does not move when the focus comes.
  button->setStyleSheet(QStringLiteral(
      "QPushButton { border: 1px solid transparent; padding: 0; background: transparent; }"
      "QPushButton:focus { border: 1px dotted #2a4d7a; }"));
  button->setFixedSize(picture.size() + QSize(2, 2));
}

}  // namespace velm::app
