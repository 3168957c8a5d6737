/*
 * Shows the table files of one folder in a list and the picked file in a read-only grid. The
 * constructor fills the list once, and each change of the current row makes show() open that file
 * and put a new model into the grid. Registration makes one menu action per core viewer row and
 * settles the folder when the action runs, from the installation or from removable media.
 */
#include "app/maintenance/table_viewer.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "app/shell/tools.h"
#include "app/ui/app_context.h"
#include "app/ui/browse_window.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/registry.h"
#include "app/ui/widget_text.h"
#include "core/base/error.h"
#include "core/dbf/table.h"
#include "core/maintenance/viewers.h"

namespace velm::app {

TableViewer::TableViewer(AppContext& ctx, const QString& name, const QString& caption,
                         std::filesystem::path folder, const char* prefix)
    : ctx_(ctx), folder_(std::move(folder)) {
  setWindowTitle(caption);
  setObjectName(name);
  names_ = new QListWidget(this);
  names_->setObjectName(QStringLiteral("names"));
  // The names are read only here, so files that appear later show up when the viewer is opened
  // again.
  for (const std::string& n : maintenance::matchingFiles(ctx.installation.io(), folder_, prefix))
    names_->addItem(QString::fromStdString(n));
  names_->setMaximumWidth(180);
  label_ = new QLabel(this);
  grid_ = new QTableView(this);
  grid_->setObjectName(QStringLiteral("grid"));
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  back_ = new QPushButton(QStringLiteral("返回(&R)"), this);
  back_->setObjectName(QStringLiteral("back"));

  auto* layout = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  auto* prompt = new QLabel(QStringLiteral("请选择："), this);
  prompt->setBuddy(names_);
  left->addWidget(prompt);
  left->addWidget(names_);
  body->addLayout(left);
  auto* right = new QVBoxLayout;
  right->addWidget(label_);
  right->addWidget(grid_);
  body->addLayout(right, 1);
  layout->addLayout(body);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(back_);
  buttons->addStretch();
  layout->addLayout(buttons);
  setFocusProxy(names_);
  connect(names_, &QListWidget::currentRowChanged, this, &TableViewer::show);
  connect(back_, &QPushButton::clicked, this, [this] {
    AppContext& c = ctx_;
    closeScreen();
    c.lock.clear();
  });
}

void TableViewer::show(int row) {
  // Qt reports row -1 when the list has no current item.
  if (row < 0) return;
  const QString name = names_->item(row)->text();
  QAbstractItemModel* old = grid_->model();
  // A view does not own its model, so setModel() alone would leave the old one, a child of the
  // grid, alive until the grid goes. It is detached first so that the grid never points at a
  // deleted model.
  grid_->setModel(nullptr);
  delete old;
  label_->setText(name + QStringLiteral("表数据"));
  try {
    dbf::Table t = dbf::Table::open(folder_ / name.toStdString(), dbf::OpenMode::Shared,
                                    ctx_.installation.io());
    // The table moves into the model, which then holds it for as long as it is shown; deleting the
    // model at the next pick releases it.
    grid_->setModel(new TableBrowseModel(std::move(t), {}, grid_));
  } catch (const Error& e) {
    // The old model is already gone, so after a failed open the grid stays empty under the new
    // file's label.
    ctx_.dialogs.information(name + QStringLiteral(" 无法打开：") +
                             fromUtf8(e.shown(name.toStdString())));
  }
}

void registerTableViewers(Registry& r) {
  // The action keeps a reference to its row, so the rows must live as long as the registry's
  // actions.
  for (const maintenance::ViewerRow& v : maintenance::viewerRows())
    r.add(v.name, [&v](AppContext& ctx) {
      std::filesystem::path folder;
      // A row with a folder name is resolved against the installation; an empty name means
      // removable media. The pointer is dereferenced, so it must not be null. If no media path
      // comes back, folder stays empty and the viewer is opened with it.
      if (*v.folder) {
        folder = ctx.installation.resolve(v.folder);
      } else {
        const QString media = waitForRemovableMedia(ctx);
        if (!media.isEmpty()) folder = std::filesystem::path(media.toStdString());
      }
      showScreen(ctx,
                 new TableViewer(ctx, QString::fromUtf8(v.name), QString::fromUtf8(v.caption),
                                 folder, v.prefix),
                 Frame::CaptionOnly, Size::Workspace);
    });
}

}  // namespace velm::app
