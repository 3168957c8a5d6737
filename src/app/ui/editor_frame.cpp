#include "ui/editor_frame.h"

#include <QAbstractButton>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QShortcut>

#include "base/error.h"
#include "model/app_settings.h"
#include "model/structures.h"
#include "base/text.h"
#include "model/tools.h"
#include "ui/app_context.h"
#include "ui/dialogs.h"
#include "ui/operation.h"
#include "ui/pictures.h"
#include "ui/short_menu.h"

namespace velm::app {

void BufferedView::open(const model::Installation& inst, std::string_view table,
                        dbf::OpenMode mode) {
  discard();
  table_ = std::make_unique<dbf::Table>(model::openTable(inst, table, mode));
  buffer_ = std::make_unique<dbf::EditBuffer>(*table_);
}

std::vector<std::size_t> BufferedView::rowsWhere(std::string_view field,
                                                 std::string_view value) const {
  std::vector<std::size_t> out;
  if (!table_) return out;
  const int f = table_->field(field);
  std::string_view want = text::trim(value);
  table_->forEachLive([&](std::size_t r) {
    if (text::trim(table_->text(r, f)) == want) out.push_back(r);
  });
  return out;
}

bool BufferedView::commit(Dialogs& dialogs) {
  try {
    buffer_->commit();
    return true;
  } catch (const std::exception& e) {
    dialogs.information(QStringLiteral("数据未能保存，本次输入仍保留在屏幕上。\n") +
                        QString::fromUtf8(e.what()));
    return false;
  }
}

void BufferedView::discard() {
  rows_.clear();
  if (buffer_) buffer_->revert();
  buffer_.reset();
  table_.reset();
}

// ---------------------------------------------------------------------------------------------

EditorFrame::EditorFrame(AppContext& ctx, QWidget* parent)
    : Screen(parent),
      ctx_(ctx),
      background_(loadPicture(ctx.installation, QStringLiteral("graphics\\bbbb.gif"))) {
  setWindowIcon(loadIcon(ctx.installation, QStringLiteral("graphics\\graph07.ico")));
  attachShortMenu(this);
}

void EditorFrame::paintEvent(QPaintEvent*) {
  paintBackground(this, background_);
}

QPushButton* EditorFrame::makeButton(const ButtonDef& def) {
  auto* b = new QPushButton(this);
  if (!def.picture.isEmpty()) {
    b->setIcon(loadIcon(ctx_.installation, def.picture));
    b->setIconSize(QSize(32, 32));
  }
  if (!def.caption.isEmpty()) {
    QString text = def.caption;
    if (!def.accessKey.isNull()) text += QStringLiteral("(&") + def.accessKey + QLatin1Char(')');
    b->setText(text);
  }
  b->setToolTip(def.tooltip);
  b->setObjectName(def.objectName);
  b->setAutoDefault(false);
  b->setMinimumHeight(44);
  return b;
}

void EditorFrame::bindFunctionKey(int key, QAbstractButton* button) {
  keys_.emplace_back(key, button);
  auto* sc = new QShortcut(QKeySequence(key), this);
  sc->setContext(Qt::WidgetWithChildrenShortcut);
  connect(sc, &QShortcut::activated, this, [this, key] { pressFunctionKey(key); });
}

bool EditorFrame::pressFunctionKey(int key) {
  for (auto& [k, button] : keys_) {
    if (k != key) continue;
    if (!button->isEnabled() || !button->isVisible()) return false;
    // Leaving a cell editor or a box takes its value in (and may run its focus-out test,
    // which can close the screen: then nothing is pressed).
    button->setFocus(Qt::ShortcutFocusReason);
    if (!button->isVisible() || !button->isEnabled() || editHeld()) return false;
    button->click();
    return true;
  }
  return false;
}

void EditorFrame::startCalculator() {
  model::AppSettings settings(ctx_.installation);
  std::optional<std::string> calc =
      model::findCalculator(settings.get(model::AppSettings::kCalculator));
  if (!calc || !QProcess::startDetached(QString::fromStdString(*calc), {}))
    ctx_.dialogs.information(
        QStringLiteral("找不到计算器程序（gnome-calculator、kcalc、galculator 或 xcalc）。"));
}

bool EditorFrame::act(const std::function<void(Operation&)>& body) {
  return runOperation(ctx_, [&](Operation& op) {
    op.onFailure([this] { closeScreen(); });
    body(op);
  });
}

}  // namespace velm::app
