/*
 * Keeps the first columns of a table view in sight by laying a second table view over its left
 * edge. Both views share one model and one selection model, so the grid must have its model before
 * a FrozenSplit is built. Sideways scrolling or a new current cell leads to update(), which shows
 * or hides the pane and passes its width to the caption band and to a property of the grid.
 * cutByPane() reads that property while cells are painted.
 */
#include "app/ui/frozen_split.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTableView>

#include "app/ui/caption_band.h"

namespace velm::app {

namespace {
// The pane's edge in the viewport, kept on the grid for its cells' painting (0: no split).
const char* const kEdge = "frozenEdge";
}  // namespace

FrozenSplit::FrozenSplit(QTableView* view, int width, CaptionBand* band)
    : QObject(view), view_(view), pane_(new QTableView(view)), band_(band), width_(width) {
  pane_->setObjectName(QStringLiteral("frozenPane"));
  pane_->setModel(view->model());
  pane_->setSelectionModel(view->selectionModel());
  pane_->setFocusPolicy(Qt::NoFocus);
  pane_->setAutoScroll(false);  // the pane stays on the first columns whatever is current
  pane_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  pane_->verticalHeader()->hide();
  pane_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Rows of the two views line up only while their heights agree; the grid's default height is
  // taken here once.
  pane_->verticalHeader()->setDefaultSectionSize(view->verticalHeader()->defaultSectionSize());
  pane_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  pane_->horizontalHeader()->setHighlightSections(false);
  pane_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  pane_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  pane_->setFrameShape(QFrame::NoFrame);
  pane_->setStyleSheet(
      QStringLiteral("QTableView#frozenPane { border-right: 2px solid #606060; }"));
  // Widths are copied once, so the grid's columns need their widths before this object is built.
  for (int c = 0; c < view->model()->columnCount(); ++c)
    pane_->setColumnWidth(c, view->columnWidth(c));
  pane_->hide();
  connect(view->verticalScrollBar(), &QScrollBar::valueChanged, pane_->verticalScrollBar(),
          &QScrollBar::setValue);
  connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
  connect(view->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { update(); });
  connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { update(); });
  viewport_ = view->viewport();
  viewport_->installEventFilter(this);
}

bool FrozenSplit::isSplit() const { return pane_->isVisible(); }

// For example, a width of 200 at a ratio of 1.5 gives 300.
int FrozenSplit::paneWidth() const {
  // The width is given in screen pixels at a device-pixel ratio of 1.
  return qRound(width_ * view_->devicePixelRatioF());
}

void FrozenSplit::place() {
  // The pane is a child of the grid, not of its viewport, so it is offset by the frame and made
  // tall enough to cover the header too.
  const int f = view_->frameWidth();
  pane_->setGeometry(f, f, std::min(paneWidth(), view_->viewport()->width()),
                     view_->horizontalHeader()->height() + view_->viewport()->height());
  pane_->verticalScrollBar()->setValue(view_->verticalScrollBar()->value());
  pane_->horizontalScrollBar()->setValue(0);
}

void FrozenSplit::update() {
  // Scrolled sideways: the active column stands elsewhere among the columns in view than in the
  // grid.
  const bool split = width_ > 0 && view_->horizontalScrollBar()->value() > 0;
  if (split) {
    place();
    pane_->show();
    pane_->raise();
  } else {
    pane_->hide();
  }
  if (band_) band_->setFrozenWidth(split ? paneWidth() : 0);
  view_->setProperty(kEdge, split ? paneWidth() : 0);
}

bool FrozenSplit::cutByPane(const QStyleOptionViewItem& option) {
  const QWidget* view = option.widget;
  const int edge = view ? view->property(kEdge).toInt() : 0;
  // With an edge at 300, a cell starting at 299 is cut and one starting at 300 is not.
  return edge > 0 && option.rect.left() < edge;
}

bool FrozenSplit::eventFilter(QObject* watched, QEvent* event) {
  // A resize only fits a pane that is already shown; whether to split at all is decided in
  // update().
  if (event->type() == QEvent::Resize && watched == viewport_ && pane_->isVisible()) place();
  return QObject::eventFilter(watched, event);
}

}  // namespace velm::app
