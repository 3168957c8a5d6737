#pragma once
#include <QChar>
#include <QString>

namespace velm::app {

// One button of a screen's button row.
struct ButtonDef {
  ButtonDef() = default;
  ButtonDef(QString caption, QChar accessKey, QString tooltip, QString picture, QString objectName)
      : caption(std::move(caption)),
        accessKey(accessKey),
        tooltip(std::move(tooltip)),
        picture(std::move(picture)),
        objectName(std::move(objectName)) {}

  QString caption;  // shown text without the access key ("浏览"); empty for a picture
  QChar accessKey;  // Alt+key; null for none
  QString tooltip;
  QString picture;  // "graphics\\calc2.ico" for a picture button
  QString objectName;
  QString tag;       // shown after the access key ("|F3")
  int key = 0;       // the function key that presses it; 0 for none
  int minWidth = 0;  // 0: as wide as its caption needs
};

}  // namespace velm::app
