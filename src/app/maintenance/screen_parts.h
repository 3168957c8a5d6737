#pragma once
// Parts the maintenance screens share: the warnings (their button row is app/ui/button_row.h).
#include <QString>
#include <QStringList>

class QBoxLayout;
class QWidget;

namespace velm::app {

// The warnings every destructive screen shows.
QStringList destructiveWarnings();
// The wait text of a deletion of one school's rows: "正在进行数据删除,请稍候...".
QString deletionWaitText();
// Adds the lines in the warning colour.
void addWarnings(QBoxLayout* layout, QWidget* parent, const QStringList& lines);

}  // namespace velm::app
