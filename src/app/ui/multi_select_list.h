#pragma once
// A multi-select list: the items on the left, chosen by Ctrl+Click or Shift+Click, mirrored in
// the list on the right, with the count of the items chosen beneath.
#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;

namespace velm::app {

class MultiSelectList : public QWidget {
  Q_OBJECT
 public:
  // prompt: the line above the lists.
  explicit MultiSelectList(const QString& prompt, QWidget* parent = nullptr);

  void setItems(const QStringList& items);
  // The chosen items in list order.
  QStringList selectedTexts() const;
  QList<int> selectedRows() const;
  void clearSelection();
  // The caption before the count ("同时选择的个数" unless given).
  void setCountCaption(const QString& caption);

  QListWidget* list() const { return list_; }
  QListWidget* chosenList() const { return chosen_; }
  QLineEdit* countBox() const { return count_; }
  QLabel* promptLabel() const { return prompt_; }

 signals:
  // After every change of the selection, with the chosen items in list order.
  void selectionChanged(const QStringList& texts);

 private:
  void mirror();

  QLabel* prompt_ = nullptr;
  QListWidget* list_ = nullptr;
  QListWidget* chosen_ = nullptr;
  QLineEdit* count_ = nullptr;
  QLabel* countCaption_ = nullptr;
};

}  // namespace velm::app
