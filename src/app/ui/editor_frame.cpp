/*
 * Carries the control flow that choosers and editors share. showChooser() and showEditor() load a
 * frame before showing it and delete it when loading throws. A function key goes through
 * pressFunctionKey(), which moves the focus first so that open input is settled, and then clicks
 * the button. The work itself runs inside act() or runKey(), where a failure closes the screen.
 * Steps that follow leave() run with the screen already closed, so callbacks passed in should hold
 * what they need themselves.
 */
#include "app/ui/editor_frame.h"

#include <algorithm>

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include "app/ui/app_context.h"
#include "app/ui/cell_grid.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/operation.h"
#include "app/ui/pictures.h"
#include "app/ui/registry.h"
#include "app/ui/short_menu.h"
#include "app/ui/wait_window.h"
#include "app/ui/widget_text.h"
#include "app/ui/window_host.h"
#include "core/model/app_settings.h"
#include "core/model/flags.h"
#include "core/model/structures.h"
#include "core/model/tools.h"

namespace velm::app {

EditorFrame::EditorFrame(AppContext& ctx, QWidget* parent)
    : Screen(parent),
      ctx_(ctx),
      background_(loadPicture(ctx.installation, QStringLiteral("graphics\\bbbb.gif"))) {
  setWindowIcon(loadIcon(ctx.installation, QStringLiteral("graphics\\graph07.ico")));
  attachShortMenu(this);
}

// The focus policy is only taken away here: a later call with editable true makes the box writable
// but does not let it take the focus again.
void EditorFrame::greyBox(QLineEdit* box, bool editable, const QColor& base) {
  box->setReadOnly(!editable);
  if (!editable) box->setFocusPolicy(Qt::NoFocus);
  QPalette p = box->palette();
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::Text, Qt::black);
  box->setPalette(p);
}

void EditorFrame::paintEvent(QPaintEvent*) { paintBackground(this, background_); }

void EditorFrame::setScreenWidth(int width) {
  // Keeps the width asked for, not the result, so that showChooser() can repeat the call once the
  // list is loaded. Asked for 600 with a layout that needs 720, the screen becomes 720 wide.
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
      // setScreenWidth() fixed the width, and setGeometry() would be held to that maximum if it
      // were not lifted first.
      setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      setGeometry(room);
    }
  }
}

InputGuard* EditorFrame::guardInput(QWidget* box, InputKind kind, int maxBytes) {
  // The box is the guard's parent, so the guard goes with it. A combo box must already be
  // editable, because Qt ignores a validator on one that has no line edit.
  auto* guard = new InputGuard(kind, maxBytes, box);
  if (auto* line = qobject_cast<QLineEdit*>(box))
    line->setValidator(guard);
  else if (auto* list = qobject_cast<QComboBox*>(box))
    list->setValidator(guard);
  connect(guard, &InputGuard::refused, this,
          [this](const QString& m) { ctx_.dialogs.information(m); });
  return guard;
}

void EditorFrame::guardInput(QPlainTextEdit* memo) {
  guardMemo(memo, [this](const QString& m) { ctx_.dialogs.information(m); });
}

void EditorFrame::showRefusals(CellGrid* grid) {
  connect(grid, &CellGrid::refused, this,
          [this](const QString& m) { ctx_.dialogs.information(m); });
}

QPushButton* EditorFrame::makeButton(const ButtonDef& def) {
  auto* b = new QPushButton(this);
  if (!def.picture.isEmpty()) {
    b->setIcon(loadIcon(ctx_.installation, def.picture));
    b->setIconSize(QSize(32, 32));
  }
  // The caption 返回 with the access key X gives "返回(&X)", followed by the tag. Without a caption,
  // access key and tag are left out too.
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

// Buttons are appended to made in the order of defs, after whatever it already holds. A key of 0
// means the button has no function key.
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

// Bind a key once per screen: Qt reports two equal shortcuts as ambiguous instead of activating
// one, and pressFunctionKey() stops at the first match. The button is held as a plain pointer and
// must live as long as the screen.
void EditorFrame::bindFunctionKey(int key, QAbstractButton* button) {
  keys_.emplace_back(key, button);
  auto* sc = new QShortcut(QKeySequence(key), this);
  // The key works only while the focus is inside this screen, so other windows can use the same
  // key.
  sc->setContext(Qt::WidgetWithChildrenShortcut);
  connect(sc, &QShortcut::activated, this, [this, key] { pressFunctionKey(key); });
}

bool EditorFrame::pressFunctionKey(int key) {
  for (auto& [k, button] : keys_) {
    if (k != key) continue;
    if (!button->isEnabled() || !button->isVisible()) return false;
    const bool discards = key == discardKey_;
    // Must come before the focus moves, since losing the focus would take the typed text in.
    if (discards) dropEdit();
    // Leaving a cell editor or a box takes its value in (and may run its focus-out test,
    // which can close the screen: then nothing is pressed).
    button->setFocus(Qt::ShortcutFocusReason);
    // Tested again because the focus change may have hidden or disabled the button, or left a
    // refused value open. Only the discard key passes a refused value.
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
    // Registered before the body runs, while runKey() adds keyFailed() from inside it. The
    // clean-up coming before the close depends on this order of registration.
    op.onFailure([this] { closeScreen(); });
    body(op);
  });
}

// ---------------------------------------------------------------------------------------------
// The chooser.

void EditorFrame::showChooser(AppContext& ctx, EditorFrame* chooser, CodePickList* list,
                              const std::function<void()>& load) {
  // Until showScreen() nothing else owns the chooser, so a failed load deletes it here. The caller
  // may not use the pointer after an exception.
  try {
    load();
  } catch (...) {
    delete chooser;
    throw;
  }
  // The loaded list may need more room than the screen had.
  if (chooser->screenWidth_ > 0) chooser->setScreenWidth(chooser->screenWidth_);
  showScreen(ctx, chooser, Frame::CaptionOnly);
  // OtherFocusReason counts as the user's own in byUser(), so the hook set by watchList() answers
  // it. The direct call below covers a setFocus() that brings no focus event; otherwise
  // listFocused() runs twice, and overrides must bear that.
  list->setFocus(Qt::OtherFocusReason);
  chooser->listFocused();
}

dbf::Table* EditorFrame::blankRecord(const std::string& table) {
  // The frame owns the record, and a second call frees the first one, so earlier pointers end
  // here.
  blank_ = std::make_unique<dbf::Table>(model::tableDecl(table).structure);
  blank_->appendBlank();
  return blank_.get();
}

void EditorFrame::watchList(CodePickList* list) {
  list->installEventFilter(this);
  // The frame decides whether the list drops open (presetList).
  list->setOpensOnFocus(false);
  // The list keeps a single hook: another onUserFocus() call would replace this one and
  // listFocused() would no longer follow the focus.
  list->onUserFocus([this] {
    listFocused();
    return false;
  });
}

void EditorFrame::presetList(CodePickList* list, QPushButton* exit,
                             const std::function<void()>& preset) {
  // Returns before the exit button goes off, as a user with nothing to choose could not leave
  // otherwise.
  if (list->count() == 0) {
    list->setCurrentIndex(-1);
    return;
  }
  // From here on the user leaves by choosing.
  exit->setEnabled(false);
  if (preset) runOperation(ctx_, [&](Operation&) { preset(); });
  // The opening is queued and checks focus and visibility again, so a list that has lost either by
  // then stays closed.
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
    // The editor is already gone when failed() runs, so failed() may not touch it.
    delete editor;
    if (failed) failed();
    throw;
  }
  showScreen(ctx, editor, Frame::CaptionOnly);
  // first is called only after loading and showing, so it can pick the widget by what was loaded.
  first()->setFocus(Qt::OtherFocusReason);
}

void EditorFrame::runKey(const std::function<void()>& body, const QString& notice) {
  std::unique_ptr<WaitWindow> wait;
  if (!notice.isEmpty()) {
    // The main window is the parent, not this screen: the body may close the screen, and wait must
    // still own its window then. It goes away when runKey() returns.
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
  // runCheck takes no arguments, so the code and the name of the screen to return to are written
  // first. When it returns false no viewer opens.
  model::writeFlags(ctx_.installation, unitTable, {{codeField, code}, {"chkform", screen}});
  if (runCheck()) openViewer();
}

void EditorFrame::browseTable(std::shared_ptr<const dbf::Table> table, const QString& title,
                              std::size_t startRow, TableBrowseModel::Captions captions,
                              const std::string& editor,
                              const std::function<void()>& beforeReopen) {
  // The callback runs when the browse window closes, after this screen has gone, so it captures
  // the context pointer and copies but never this. The same holds for what beforeReopen captures.
  AppContext* ctx = &ctx_;
  BrowseWindow::open(
      ctx_, std::move(table), title, startRow,
      [ctx, editor, beforeReopen] {
        // A failed beforeReopen leaves the editor closed.
        if (beforeReopen && !runOperation(*ctx, [&](Operation&) { beforeReopen(); })) return;
        Registry::instance().open(editor, *ctx);
      },
      std::move(captions));
}

void EditorFrame::exitPair(const std::function<void()>& atEnd) {
  leave();
  // Runs before the lock is cleared, so the menu stays locked until the pair's end is done.
  if (atEnd) atEnd();
  ctx_.lock.clear();
}

}  // namespace velm::app
