/*
 * Lays out two lists and a count box and keeps the second list and the count in step with the
 * selection in the first. A selection change reaches mirror(), which reads the selected texts,
 * rebuilds the right-hand list, updates the count and emits selectionChanged().
 */
#include "app/ui/multi_select_list.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace velm::app {

MultiSelectList::MultiSelectList(const QString& prompt, QWidget* parent) : QWidget(parent) {
  prompt_ = new QLabel(prompt, this);
  list_ = new QListWidget(this);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  chosen_ = new QListWidget(this);
  chosen_->setSelectionMode(QAbstractItemView::NoSelection);
  chosen_->setFocusPolicy(Qt::NoFocus);
  count_ = new QLineEdit(QStringLiteral("0"), this);
  count_->setReadOnly(true);
  count_->setMaximumWidth(60);
  auto* lists = new QGridLayout(this);
  lists->setContentsMargins(0, 0, 0, 0);
  lists->addWidget(prompt_, 0, 0);
  lists->addWidget(list_, 1, 0);
  lists->addWidget(chosen_, 1, 1);
  auto* hint = new QLabel(
      QStringLiteral("按Ctrl+Click或Shift+Click从左边列表框中选择多个列表项到右边列表框中。"),
      this);
  hint->setWordWrap(true);
  lists->addWidget(hint, 2, 0, 1, 2);
  auto* countRow = new QHBoxLayout;
  countCaption_ = new QLabel(QStringLiteral("同时选择的个数"), this);
  countRow->addWidget(countCaption_);
  countRow->addWidget(count_);
  countRow->addStretch();
  lists->addLayout(countRow, 3, 0, 1, 2);
  setFocusProxy(list_);
  connect(list_, &QListWidget::itemSelectionChanged, this, &MultiSelectList::mirror);
}

void MultiSelectList::setItems(const QStringList& items) {
  list_->clear();
  list_->addItems(items);
  // Called directly because replacing the items need not raise itemSelectionChanged, and the old
  // texts and count would otherwise stay.
  mirror();
}

// Rows are walked from top to bottom, so the order of the clicks does not matter: choosing row 3
// and then row 1 gives 1, 3.
QList<int> MultiSelectList::selectedRows() const {
  QList<int> out;
  for (int i = 0; i < list_->count(); ++i)
    if (list_->item(i)->isSelected()) out << i;
  return out;
}

QStringList MultiSelectList::selectedTexts() const {
  QStringList out;
  for (int i : selectedRows()) out << list_->item(i)->text();
  return out;
}

// The right-hand list and the count follow through itemSelectionChanged.
void MultiSelectList::clearSelection() { list_->clearSelection(); }

void MultiSelectList::setCountCaption(const QString& caption) { countCaption_->setText(caption); }

void MultiSelectList::mirror() {
  QStringList texts = selectedTexts();
  chosen_->clear();
  chosen_->addItems(texts);
  count_->setText(QString::number(texts.size()));
  emit selectionChanged(texts);
}

}  // namespace velm::app
