#include "ui/editor_frame.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPainter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStandardItemModel>
#include <QStylePainter>
#include <QTableView>
#include <QTimer>

#include "base/error.h"
#include "model/app_settings.h"
#include "model/flags.h"
#include "model/structures.h"
#include "base/text.h"
#include "model/tools.h"
#include "shell/main_window.h"
#include "ui/app_context.h"
#include "ui/dialogs.h"
#include "ui/menu_lock.h"
#include "ui/operation.h"
#include "ui/registry.h"
#include "ui/wait_window.h"
#include "ui/pictures.h"
#include "ui/short_menu.h"

namespace velm::app {

namespace {

QString toQ(std::string_view gbk) { return QString::fromStdString(text::toUtf8(gbk)); }

// Between code and name in the closed list.
const QString kGap = QStringLiteral("  ");

}  // namespace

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

bool commitShown(Dialogs& dialogs, const std::function<void()>& commit) {
  try {
    commit();
    return true;
  } catch (const std::exception& e) {
    dialogs.information(QStringLiteral("数据未能保存，本次输入仍保留在屏幕上。\n") +
                        QString::fromUtf8(e.what()));
    return false;
  }
}

bool BufferedView::commit(Dialogs& dialogs) {
  return commitShown(dialogs, [this] { buffer_->commit(); });
}

void BufferedView::discard() {
  rows_.clear();
  if (buffer_) buffer_->revert();
  buffer_.reset();
  table_.reset();
}

// ---------------------------------------------------------------------------------------------

CodePickList::CodePickList(int codeChars, QWidget* parent)
    : DropList(parent), items_(new QStandardItemModel(0, 2, this)), codeChars_(codeChars) {
  setModel(items_);
  auto* popup = new QTableView(this);
  popup->horizontalHeader()->hide();
  popup->verticalHeader()->hide();
  popup->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  popup->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  popup->setSelectionBehavior(QAbstractItemView::SelectRows);
  popup->setShowGrid(false);
  popup->horizontalHeader()->setStretchLastSection(true);
  setView(popup);
  setModelColumn(0);
  setMaxVisibleItems(16);
  fit();
}

void CodePickList::load(const model::Installation& inst, model::PickList list) {
  dbf::Table t = model::openTable(inst, model::pickListTable(list));
  items_->removeRows(0, items_->rowCount());
  t.forEachLive([&](std::size_t r) {
    items_->appendRow({new QStandardItem(toQ(text::trim(t.text(r, 0)))),
                       new QStandardItem(toQ(text::trim(t.text(r, 1))))});
  });
  setCurrentIndex(-1);
  fit();
}

std::string CodePickList::codeAt(int row) const {
  QStandardItem* item = items_->item(row, 0);
  return item ? text::fromUtf8(item->text().toStdString()) : std::string();
}

QString CodePickList::nameAt(int row) const {
  QStandardItem* item = items_->item(row, 1);
  return item ? item->text() : QString();
}

std::string CodePickList::chosenCode() const {
  const int i = currentIndex();
  return i < 0 ? std::string() : codeAt(i);
}

QString CodePickList::shown(int row) const {
  if (row < 0) return {};
  const QString name = nameAt(row);
  return name.isEmpty() ? itemText(row) : itemText(row) + kGap + name;
}

void CodePickList::fit() {
  const QFontMetrics fm = fontMetrics();
  const int code = fm.horizontalAdvance(QLatin1Char('0')) * (codeChars_ + 1);
  int name = 0;
  for (int r = 0; r < items_->rowCount(); ++r)
    name = std::max(name, fm.horizontalAdvance(nameAt(r)));
  // The closed list holds code and the longest name; the popup its two columns.
  int text = fm.horizontalAdvance(QString(codeChars_, QLatin1Char('0')) + kGap) + name;
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  width_ = style()
               ->sizeFromContents(QStyle::CT_ComboBox, &opt,
                                  QSize(std::max(text, code + 2 * fm.horizontalAdvance(QLatin1Char('0'))), fm.height()), this)
               .width();
  auto* popup = static_cast<QTableView*>(view());
  popup->setColumnWidth(0, code + 12);
  popup->setColumnWidth(1, std::max(name + 24, 260));
  popup->setMinimumWidth(popup->columnWidth(0) + popup->columnWidth(1) + 24);
  setFixedWidth(width_);
  updateGeometry();
}

void CodePickList::showPopup() {
  DropList::showPopup();
  QWidget* box = view()->window();
  if (!box || box == window()) return;
  const QPoint below = mapToGlobal(QPoint(0, height()));
  const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect();
  QPoint at = below;
  // Above the box only when there is no room below it.
  if (screen.isValid() && below.y() + box->height() > screen.bottom())
    at.setY(std::max(screen.top(), mapToGlobal(QPoint(0, 0)).y() - box->height()));
  box->move(at);
}

QSize CodePickList::sizeHint() const { return {width_, QComboBox::sizeHint().height()}; }
QSize CodePickList::minimumSizeHint() const { return sizeHint(); }

void CodePickList::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  opt.currentText = shown(currentIndex());
  p.drawComplexControl(QStyle::CC_ComboBox, opt);
  p.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

// ---------------------------------------------------------------------------------------------

EditorFrame::EditorFrame(AppContext& ctx, QWidget* parent)
    : Screen(parent),
      ctx_(ctx),
      background_(loadPicture(ctx.installation, QStringLiteral("graphics\\bbbb.gif"))) {
  setWindowIcon(loadIcon(ctx.installation, QStringLiteral("graphics\\graph07.ico")));
  attachShortMenu(this);
}

void EditorFrame::greyBox(QLineEdit* box, bool editable, const QColor& base) {
  box->setReadOnly(!editable);
  if (!editable) box->setFocusPolicy(Qt::NoFocus);
  QPalette p = box->palette();
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::Text, Qt::black);
  box->setPalette(p);
}

void EditorFrame::paintEvent(QPaintEvent*) {
  paintBackground(this, background_);
}

void EditorFrame::setScreenWidth(int width) {
  screenWidth_ = width;
  // Wider when the controls need it (a chooser's list of long names).
  const int need = layout() ? layout()->minimumSize().width() : 0;
  setFixedWidth(std::max(width, need));
  adjustSize();
}

void EditorFrame::showEvent(QShowEvent* event) {
  Screen::showEvent(event);
  // The sub-window can be wider or taller than the screen asked for (its caption needs room):
  // the screen then fills it, so that no part of the window is left unpainted.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
    const QRect room = sub->contentsRect();
    if (sub->widget() == this && room.isValid() && size() != room.size()) {
      setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      setGeometry(room);
    }
  }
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
    b->setText(text + def.tag);
  }
  b->setToolTip(def.tooltip);
  b->setObjectName(def.objectName);
  b->setAutoDefault(false);
  b->setMinimumHeight(44);
  if (def.minWidth > 0) b->setMinimumWidth(def.minWidth);
  return b;
}

QHBoxLayout* EditorFrame::buttonRow(const std::vector<ButtonDef>& defs,
                                    std::vector<QPushButton*>& made, bool bindKeys) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (const ButtonDef& def : defs) {
    QPushButton* b = makeButton(def);
    made.push_back(b);
    row->addWidget(b);
    if (bindKeys && def.key != 0) bindFunctionKey(def.key, b);
  }
  row->addStretch();
  return row;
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
    const bool discards = key == discardKey_;
    if (discards) dropEdit();
    // Leaving a cell editor or a box takes its value in (and may run its focus-out test,
    // which can close the screen: then nothing is pressed).
    button->setFocus(Qt::ShortcutFocusReason);
    if (!button->isVisible() || !button->isEnabled() || (editHeld() && !discards)) return false;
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

// ---------------------------------------------------------------------------------------------
// The chooser.

void EditorFrame::showChooser(AppContext& ctx, EditorFrame* chooser, CodePickList* list,
                              const std::function<void()>& load) {
  try {
    load();
  } catch (...) {
    delete chooser;
    throw;
  }
  // The loaded list may need more room than the screen had.
  if (chooser->screenWidth_ > 0) chooser->setScreenWidth(chooser->screenWidth_);
  showScreen(ctx, chooser, Frame::CaptionOnly);
  list->setFocus(Qt::OtherFocusReason);
  chooser->listFocused();
}

dbf::Table* EditorFrame::blankRecord(const std::string& table) {
  blank_ = std::make_unique<dbf::Table>(model::tableDecl(table).structure);
  blank_->appendBlank();
  return blank_.get();
}

void EditorFrame::watchList(CodePickList* list) {
  list->installEventFilter(this);
  // The frame decides whether the list drops open (presetList).
  list->setOpensOnFocus(false);
  list->onUserFocus([this] {
    listFocused();
    return false;
  });
}

void EditorFrame::presetList(CodePickList* list, QPushButton* exit,
                             const std::function<void()>& preset) {
  if (list->count() == 0) {
    list->setCurrentIndex(-1);
    return;
  }
  // From here on the user leaves by choosing.
  exit->setEnabled(false);
  if (preset) runOperation(ctx_, [&](Operation&) { preset(); });
  list->openSoon();
}

// ---------------------------------------------------------------------------------------------
// The editor.

void EditorFrame::showEditor(AppContext& ctx, EditorFrame* editor,
                             const std::function<void()>& load,
                             const std::function<QWidget*()>& first,
                             const std::function<void()>& failed) {
  try {
    load();
  } catch (...) {
    delete editor;
    if (failed) failed();
    throw;
  }
  showScreen(ctx, editor, Frame::CaptionOnly);
  first()->setFocus(Qt::OtherFocusReason);
}

void EditorFrame::runKey(const std::function<void()>& body, const QString& notice) {
  std::unique_ptr<WaitWindow> wait;
  if (!notice.isEmpty()) {
    wait = std::make_unique<WaitWindow>(notice, ctx_.mainWindow);
    wait->bar()->hide();
  }
  act([&](Operation& op) {
    op.onFailure([this] { keyFailed(); });
    body();
  });
}

void EditorFrame::saveLeaveThen(const std::function<void()>& then) {
  if (!saveStep()) return;
  leave();
  if (then) then();
}

void EditorFrame::checkUnit(const std::string& unitTable, const std::string& codeField,
                            const std::string& code, const std::string& screen,
                            const std::function<bool()>& runCheck,
                            const std::function<void()>& openViewer) {
  model::writeFlags(ctx_.installation, unitTable, {{codeField, code}, {"chkform", screen}});
  if (runCheck()) openViewer();
}

void EditorFrame::browseTable(std::shared_ptr<const dbf::Table> table, const QString& title,
                              std::size_t startRow, TableBrowseModel::Captions captions,
                              const std::string& editor,
                              const std::function<void()>& beforeReopen) {
  AppContext* ctx = &ctx_;
  BrowseWindow::open(
      ctx_, std::move(table), title, startRow,
      [ctx, editor, beforeReopen] {
        if (beforeReopen && !runOperation(*ctx, [&](Operation&) { beforeReopen(); })) return;
        Registry::instance().open(editor, *ctx);
      },
      std::move(captions));
}

void EditorFrame::exitPair(const std::function<void()>& atEnd) {
  leave();
  if (atEnd) atEnd();
  ctx_.lock.clear();
}

}  // namespace velm::app
