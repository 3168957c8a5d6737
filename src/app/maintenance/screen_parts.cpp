#include "app/maintenance/screen_parts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace velm::app {

QStringList destructiveWarnings() {
  return {QStringLiteral("此项操作将会永久破坏数据，请先备份。"), QStringLiteral("慎用")};
}

void addWarnings(QBoxLayout* layout, QWidget* parent, const QStringList& lines) {
  for (const QString& w : lines) {
    auto* label = new QLabel(w, parent);
    label->setStyleSheet(QStringLiteral("color: #b00000;"));
    layout->addWidget(label);
  }
}

QPushButton* namedButton(const QString& caption, const char* name, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromUtf8(name));
  return b;
}

QHBoxLayout* buttonRow(QPushButton* left, QPushButton* right) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(left);
  row->addSpacing(30);
  row->addWidget(right);
  row->addStretch();
  return row;
}

}  // namespace velm::app
