#pragma once
#include <QWidget>
#include <vector>

#include "core/model/form.h"

class QTableView;

namespace velm::app {

// The caption band over a grid: the form's labels, neighbours that agree sharing one cell,
// kept over their columns while the grid scrolls sideways and resizes them.
class CaptionBand : public QWidget {
  Q_OBJECT
 public:
  CaptionBand(QTableView* view, std::vector<model::BandCell> cells, int depth,
              QWidget* parent = nullptr);
  // While the grid is split, the band's left `width` pixels show the first columns unscrolled.
  void setFrozenWidth(int width);
  const std::vector<model::BandCell>& cells() const { return cells_; }
  // Where a cell's text stands now (empty when the cell is out of view).
  QRect shownTextRect(std::size_t index) const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int rowTop(int row) const;
  QRect cellRect(const model::BandCell& c, int x) const;
  QRect textRect(const model::BandCell& c, const QRect& cell, const QRect& clip) const;
  int scrolledX(const model::BandCell& c) const;
  int frozenX(const model::BandCell& c) const;
  QTableView* view_;
  std::vector<model::BandCell> cells_;
  std::vector<int> rowHeights_;
  int frozen_ = 0;
};

}  // namespace velm::app
