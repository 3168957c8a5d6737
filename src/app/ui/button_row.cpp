/*
 * Creates named buttons and lays a pair of them out centred in a row.
 */
#include "app/ui/button_row.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace velm::app {

QPushButton* namedButton(const QString& caption, const char* name, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromUtf8(name));
  return b;
}

QHBoxLayout* buttonRow(QPushButton* left, QPushButton* right) {
  auto* row = new QHBoxLayout;
  // The stretches at both ends share the spare width equally, which keeps the pair centred. The
  // layout is made without a parent, so the caller must install it.
  row->addStretch();
  row->addWidget(left);
  row->addSpacing(30);
  row->addWidget(right);
  row->addStretch();
  return row;
}

OkBackRow okBackRow(QWidget* parent, const QString& backCaption) {
  OkBackRow r;
  r.ok = namedButton(QStringLiteral("确定(&Y)"), "ok", parent);
  r.back = namedButton(backCaption, "back", parent);
  r.layout = buttonRow(r.ok, r.back);
  return r;
}

}  // namespace velm::app
