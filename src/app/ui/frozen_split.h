#pragma once
#include <QObject>

class QStyleOptionViewItem;
class QTableView;

namespace velm::app {

class CaptionBand;

// The frozen left pane of a grid: while the grid is scrolled sideways, a pane `width` pixels
// wide over its left edge shows the first columns (row captions and codes) unscrolled.
class FrozenSplit : public QObject {
  Q_OBJECT
 public:
  FrozenSplit(QTableView* view, int width, CaptionBand* band = nullptr);
  bool isSplit() const;
  QTableView* pane() const { return pane_; }
  // Shows or removes the split as the grid stands now.
  void update();
  // Whether a cell of the grid being painted runs under the pane's edge: its delegate then
  // paints it without its text, so no sliver of a value shows beside the pane.
  static bool cutByPane(const QStyleOptionViewItem& option);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();
  int paneWidth() const;
  QTableView* view_;
  QTableView* pane_;
  QObject* viewport_ = nullptr;
  CaptionBand* band_;
  int width_;
};

}  // namespace velm::app
