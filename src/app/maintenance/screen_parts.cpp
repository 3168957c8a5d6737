#include "maintenance/screen_parts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "base/text.h"
#include "model/flags.h"
#include "ui/app_context.h"
#include "ui/code_pick_list.h"
#include "ui/operation.h"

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

void presetOnFocus(AppContext& ctx, CodePickList* list, const char* record, const char* field) {
  list->onUserFocus([&ctx, list, record, field] {
    runOperation(ctx, [&](Operation&) {
      list->setCurrentIndex(-1);
      const std::string code(text::trim(model::readFlag(ctx.installation, record, field)));
      for (int i = 0; i < list->count(); ++i)
        if (text::trim(list->codeAt(i)) == code) list->setCurrentIndex(i);
    });
    return true;
  });
}

}  // namespace velm::app
