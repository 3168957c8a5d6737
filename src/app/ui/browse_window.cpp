#include "app/ui/browse_window.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "app/ui/app_context.h"
#include "app/ui/window_host.h"

namespace velm::app {

BrowseWindow::BrowseWindow(std::shared_ptr<const dbf::Table> table, const QString& title,
                           std::size_t startRow, TableBrowseModel::Captions captions,
                           QWidget* parent)
    : Screen(parent),
      model_(new TableBrowseModel(std::move(table), std::move(captions), this)),
      view_(new QTableView(this)) {
  setWindowTitle(title);
  setUserClosable(true);
  view_->setModel(model_);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Fixed row heights: the view never measures thousands of rows.
  view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  view_->setTextElideMode(Qt::ElideNone);
  view_->setWordWrap(false);
  const dbf::Structure& s = model_->table().structure();
  const QFontMetrics cells = view_->fontMetrics();
  const QFontMetrics heads = view_->horizontalHeader()->fontMetrics();
  for (int f = 0; f < s.fieldCount(); ++f) {
    // Width from the field's declared width, not from its contents, so that no value of the
    // field is cut: a Chinese character is two bytes and about two digits wide. Memo texts are
    // shown on their first part only.
    const int bytes = s.field(f).type == 'M' ? 60 : s.field(f).width;
    const int cell = cells.horizontalAdvance(QLatin1Char('0')) * (bytes + 2);
    // A heading may stand on several lines (a form's band labels over its grid header).
    const int head =
        heads.size(0, model_->headerData(f, Qt::Horizontal, Qt::DisplayRole).toString()).width() +
        24;
    view_->setColumnWidth(f, std::max(cell, head));
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  resize(860, 480);

  int at = model_->viewRowOf(startRow);
  if (at < 0) at = 0;
  if (model_->rowCount() > 0) {
    view_->setCurrentIndex(model_->index(at, 0));
    view_->scrollTo(model_->index(at, 0), QAbstractItemView::PositionAtTop);
  }
  setFocusProxy(view_);
  setExit([this] { closeScreen(); });
}

BrowseWindow* BrowseWindow::open(AppContext& ctx, dbf::Table table, const QString& title,
                                 std::size_t startRow, std::function<void()> afterClose,
                                 TableBrowseModel::Captions captions) {
  return open(ctx, std::make_shared<const dbf::Table>(std::move(table)), title, startRow,
              std::move(afterClose), std::move(captions));
}

BrowseWindow* BrowseWindow::open(AppContext& ctx, std::shared_ptr<const dbf::Table> table,
                                 const QString& title, std::size_t startRow,
                                 std::function<void()> afterClose,
                                 TableBrowseModel::Captions captions) {
  auto* w = new BrowseWindow(std::move(table), title, startRow, std::move(captions));
  // Without a main window (a screen test) the window is deleted when it closes, as the
  // workspace's sub-window would be.
  if (!ctx.mainWindow) w->setAttribute(Qt::WA_DeleteOnClose);
  // The editor reopens after the window has gone, outside its close event.
  QObject::connect(w, &Screen::closed, w, [afterClose = std::move(afterClose)] {
    if (afterClose) QTimer::singleShot(0, afterClose);
  });
  if (QMdiArea* area = ctx.mainWindow ? ctx.mainWindow->workspace() : nullptr) {
    QMdiSubWindow* sub = area->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(title);
    // As large as the workspace allows: a browse shows every field of a table.
    const QSize room = area->viewport()->size();
    sub->resize(qMax(640, room.width() * 9 / 10), qMax(400, room.height() * 9 / 10));
    sub->move((room.width() - sub->width()) / 2, (room.height() - sub->height()) / 2);
    sub->show();
    sub->raise();
  } else {
    w->show();
  }
  w->view()->setFocus();
  return w;
}

}  // namespace velm::app
