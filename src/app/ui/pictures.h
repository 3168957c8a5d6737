#pragma once
// Files of the installation as Qt sees them: pictures and icons named in the system's own form
// ("graphics\aaaa.gif"), found whatever their letter case.
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <filesystem>

#include "model/installation.h"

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

}  // namespace velm::app
