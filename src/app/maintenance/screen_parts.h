#pragma once
// Parts the maintenance screens share: the warnings, a centred row of two buttons and a caption
// button.
#include <QString>
#include <QStringList>

class QBoxLayout;
class QHBoxLayout;
class QPushButton;
class QWidget;

namespace velm::app {

// The warnings every destructive screen shows.
QStringList destructiveWarnings();
// Adds the lines in the warning colour.
void addWarnings(QBoxLayout* layout, QWidget* parent, const QStringList& lines);
QPushButton* namedButton(const QString& caption, const char* name, QWidget* parent);
// Two buttons side by side in the middle.
QHBoxLayout* buttonRow(QPushButton* left, QPushButton* right);

}  // namespace velm::app
