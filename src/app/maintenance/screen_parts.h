#pragma once
// Parts the maintenance screens share: the warnings (their button row is app/ui/button_row.h).
#include <QString>
#include <QStringList>

class QBoxLayout;
class QWidget;

namespace velm::app {

// The warnings every destructive screen shows.
QStringList destructiveWarnings();
// Adds the lines in the warning colour.
void addWarnings(QBoxLayout* layout, QWidget* parent, const QStringList& lines);

}  // namespace velm::app
