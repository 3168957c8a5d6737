#pragma once
// Parts the maintenance screens share: the warnings, a centred row of two buttons, a caption
// button, and the preset of a pick list with the code chosen last.
#include <QString>
#include <QStringList>

class QBoxLayout;
class QHBoxLayout;
class QPushButton;
class QWidget;

namespace velm::app {

struct AppContext;
class CodePickList;

// The warnings every destructive screen shows.
QStringList destructiveWarnings();
// Adds the lines in the warning colour.
void addWarnings(QBoxLayout* layout, QWidget* parent, const QStringList& lines);
QPushButton* namedButton(const QString& caption, const char* name, QWidget* parent);
// Two buttons side by side in the middle.
QHBoxLayout* buttonRow(QPushButton* left, QPushButton* right);
// Each time the user reaches the list: the entry of the code the record's field holds, else
// none.
void presetOnFocus(AppContext& ctx, CodePickList* list, const char* record, const char* field);

}  // namespace velm::app
