#pragma once
// Cell editors of a record grid by column: a line edit under the column's input guard, or an
// editable list.
#include <QStyledItemDelegate>

namespace velm::app {

class RecordGridModel;

class RecordCellDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit RecordCellDelegate(const RecordGridModel* model, QObject* parent = nullptr)
      : QStyledItemDelegate(parent), model_(model) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;

 signals:
  void refused(const QString& message) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const RecordGridModel* model_;
};

}  // namespace velm::app
