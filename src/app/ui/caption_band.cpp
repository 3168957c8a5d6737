/*
 * Paints a band of caption cells that follows a table view's column widths and sideways scrolling.
 * The constructor settles the row heights from the wrapped texts; later scrolling and resizing
 * only repaint. paintEvent() and shownTextRect() share one geometry: scrolledX() or frozenX()
 * places a cell, cellRect() sizes it, and textRect() decides whether its text fits. The view must
 * outlive the band's use of it.
 */
#include "app/ui/caption_band.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

namespace velm::app {

CaptionBand::CaptionBand(QTableView* view, std::vector<model::BandCell> cells, int depth,
                         QWidget* parent)
    : QWidget(parent), view_(view), cells_(std::move(cells)) {
  const int line = fontMetrics().height();
  // A negative depth counts as 0. The cells' rows and spans must lie within depth, because
  // rowHeights_ is indexed unchecked.
  rowHeights_.assign(static_cast<std::size_t>(std::max(depth, 0)), line + 6);
  // The height a cell's text needs at its width, wrapped as paintEvent draws it.
  auto needed = [&](const model::BandCell& c) {
    int w = 0;
    for (int k = c.col; k < c.col + c.colSpan; ++k) w += view_->columnWidth(k);
    // The 4 pixels are the side margins textRect() leaves, and the minimum of 1 keeps the wrapping
    // width positive.
    QRect r = fontMetrics().boundingRect(QRect(0, 0, std::max(w - 4, 1), 100000),
                                         Qt::AlignCenter | Qt::TextWordWrap,
                                         QString::fromStdString(c.text));
    return r.height() + 6;
  };
  for (const model::BandCell& c : cells_) {
    // Single-row cells go first, so the spanning cells below are measured against rows already
    // grown.
    if (c.rowSpan != 1) continue;
    int& h = rowHeights_[static_cast<std::size_t>(c.row)];
    h = std::max(h, needed(c));
  }
  // A cell over several rows that needs more than they give grows its last row.
  for (const model::BandCell& c : cells_) {
    if (c.rowSpan <= 1) continue;
    int have = 0;
    for (int r = c.row; r < c.row + c.rowSpan; ++r)
      have += rowHeights_[static_cast<std::size_t>(r)];
    // With two rows of 20 and a need of 52, the last row grows by 12 to 32.
    int more = needed(c) - have;
    if (more > 0) rowHeights_[static_cast<std::size_t>(c.row + c.rowSpan - 1)] += more;
  }
  setFixedHeight(sizeHint().height());
  connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
  connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { update(); });
}

QSize CaptionBand::sizeHint() const {
  int h = 0;
  for (int r : rowHeights_) h += r;
  return {view_->width(), h + 1};
}

int CaptionBand::rowTop(int row) const {
  int y = 0;
  for (int r = 0; r < row; ++r) y += rowHeights_[static_cast<std::size_t>(r)];
  return y;
}

void CaptionBand::setFrozenWidth(int width) {
  if (frozen_ == width) return;
  frozen_ = width;
  update();
}

void CaptionBand::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int left = view_->frameWidth();
  const int right = left + view_->viewport()->width();
  p.fillRect(rect(), palette().color(QPalette::Window));
  // Here the frozen part ends and the scrolled part begins: frame 1 and frozen width 120 give 121,
  // capped at the viewport's right side.
  const int edge = frozen_ > 0 ? std::min(right, left + frozen_) : left;
  auto draw = [&](const model::BandCell& c, int x, int clipLeft, int clipRight) {
    const QRect cell = cellRect(c, x);
    const QRect clip(clipLeft, 0, clipRight - clipLeft, height());
    p.save();
    p.setClipRect(clip);
    p.setPen(palette().color(QPalette::Mid));
    // A one-pixel outline paints one pixel beyond its rectangle at the right and bottom, hence the
    // shrinking.
    p.drawRect(cell.adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::WindowText));
    const QRect text = textRect(c, cell, clip);
    if (!text.isEmpty())
      p.drawText(text, Qt::AlignCenter | Qt::TextWordWrap, QString::fromStdString(c.text));
    p.restore();
  };
  for (const model::BandCell& c : cells_) draw(c, scrolledX(c), edge, right);
  // The frozen columns are painted last at their unscrolled places, so a cell can be drawn in both
  // parts.
  if (frozen_ > 0) {
    p.fillRect(QRect(left, 0, edge - left, height()), palette().color(QPalette::Window));
    for (const model::BandCell& c : cells_) {
      const int x = frozenX(c);
      if (x < edge) draw(c, x, left, edge);
    }
  }
}

QRect CaptionBand::cellRect(const model::BandCell& c, int x) const {
  int w = 0;
  for (int k = c.col; k < c.col + c.colSpan; ++k) w += view_->columnWidth(k);
  int h = 0;
  for (int r = c.row; r < c.row + c.rowSpan; ++r) h += rowHeights_[static_cast<std::size_t>(r)];
  return QRect(x, rowTop(c.row), w, h);
}

QRect CaptionBand::textRect(const model::BandCell& c, const QRect& cell, const QRect& clip) const {
  // A cell partly scrolled away (or partly under the frozen pane) shows its text whole in the
  // part that is in view, or no text when that part is too narrow for it: never a cut label.
  const QRect shown = cell.intersected(clip);
  if (shown == cell) return cell.adjusted(2, 1, -2, -1);
  const int need =
      fontMetrics()
          .boundingRect(QRect(0, 0, std::max(cell.width() - 4, 1), 100000),
                        Qt::AlignCenter | Qt::TextWordWrap, QString::fromStdString(c.text))
          .width();
  // A text 50 wide needs 54 pixels in view; with 53 it is left out.
  if (shown.width() - 4 < need) return {};
  return shown.adjusted(2, 1, -2, -1);
}

int CaptionBand::scrolledX(const model::BandCell& c) const {
  // The column position is relative to the viewport, so the frame width is added; it goes negative
  // once scrolled off to the left.
  return view_->frameWidth() + view_->columnViewportPosition(c.col);
}

int CaptionBand::frozenX(const model::BandCell& c) const {
  int x = view_->frameWidth();
  for (int k = 0; k < c.col; ++k) x += view_->columnWidth(k);
  return x;
}

QRect CaptionBand::shownTextRect(std::size_t index) const {
  const model::BandCell& c = cells_.at(index);
  const int left = view_->frameWidth(), right = left + view_->viewport()->width();
  const int edge = frozen_ > 0 ? std::min(right, left + frozen_) : left;
  // A cell that starts in the frozen part is reported there, even if it also shows in the scrolled
  // part.
  if (frozen_ > 0 && frozenX(c) < edge)
    return textRect(c, cellRect(c, frozenX(c)), QRect(left, 0, edge - left, height()));
  const QRect clip(edge, 0, right - edge, height());
  const QRect cell = cellRect(c, scrolledX(c));
  return cell.intersects(clip) ? textRect(c, cell, clip) : QRect();
}

}  // namespace velm::app
