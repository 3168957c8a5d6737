#pragma once
#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>
#include <vector>

namespace velm::app {

class EntryGridModel;

// Property of a button whose work reverts every edit (the exit key): the focus going there
// is no leave of a cell.
inline constexpr const char* kDiscardsEdit = "discardsEdit";

// Cell editors: GBK text within the field's bytes, numbers as the field takes them. A number
// too wide for its column is refused when the cell is left: one message per attempt, and the
// cell stays in editing with the typed text. The focus going to a box, a popup or another
// window is no leave.
class EntryCellDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit EntryCellDelegate(EntryGridModel* model, QObject* parent = nullptr)
      : QStyledItemDelegate(parent), model_(model) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;
  // A cell running under the frozen pane's edge shows no sliver of its value.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  // The codes a row-code cell offers in its list (each the code, then its descriptions), and
  // the row the list opens on; unset: the cell is a plain box.
  struct KeyChoices {
    std::vector<QStringList> rows;
    int start = -1;
  };
  std::function<KeyChoices(int viewRow)> keyChoices;
  // Whether the cell is edited in a list of codes.
  bool offersChoices(const QModelIndex& index) const;

  // A refused number is being held in its open cell.
  bool holding() const { return holding_ != nullptr; }
  // The cell editor closed (Esc, a revert, the rows reset): nothing is held any more.
  void release(QWidget* editor) {
    if (holding_ == editor) holding_ = nullptr;
  }

 signals:
  void refused(const QString& message) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  EntryGridModel* model_;
  QPointer<QWidget> holding_;
};

}  // namespace velm::app
