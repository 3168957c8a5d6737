/*
 * Supplies the warning texts, the wait text and the red labels that maintenance screens put into
 * their own layouts.
 */
#include "app/maintenance/screen_parts.h"

#include <QBoxLayout>
#include <QLabel>

namespace velm::app {

QStringList destructiveWarnings() {
  return {QStringLiteral("此项操作将会永久破坏数据，请先备份。"), QStringLiteral("慎用")};
}

QString deletionWaitText() { return QStringLiteral("正在进行数据删除,请稍候..."); }

// Each line becomes a separate label owned by parent; an empty list adds nothing.
void addWarnings(QBoxLayout* layout, QWidget* parent, const QStringList& lines) {
  for (const QString& w : lines) {
    auto* label = new QLabel(w, parent);
    label->setStyleSheet(QStringLiteral("color: #b00000;"));
    layout->addWidget(label);
  }
}

}  // namespace velm::app
