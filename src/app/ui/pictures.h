#pragma once
// Files of the installation as Qt sees them: pictures and icons named in the system's own form
// ("graphics\aaaa.gif"), found whatever their letter case.
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <filesystem>

#include "core/model/installation.h"

class QPushButton;
class QWidget;

namespace velm::app {

QString toQString(const std::filesystem::path& p);

// The absolute path of a file of the installation (it need not exist).
QString installedFile(const model::Installation& inst, const QString& relative);

// A picture or icon of the installation; null when the file is missing or unreadable.
QPixmap loadPicture(const model::Installation& inst, const QString& relative);
QIcon loadIcon(const model::Installation& inst, const QString& relative);

// Paints a screen's background picture over the whole widget, or the window colour when the
// picture is missing. Called from a paintEvent.
void paintBackground(QWidget* widget, const QPixmap& picture);

// Makes a picture button: the picture alone on the screen's background (its corners are
// clear), a dotted frame while it has the focus, the name as its tooltip. Without the picture
// the button shows the name instead, so it still says what it does.
void makePictureButton(QPushButton* button, const QPixmap& picture, const QString& name);

}  // namespace velm::app
