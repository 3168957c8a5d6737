/*
 * Replaces school codes, either one full code in an incoming folder or a leading part of many
 * codes in a folder or in the database. Both screens hand their core call to runReplacement, which
 * runs it as one operation, shows notices and refusals, and reports one of three outcomes. A
 * refusal keeps the screen open for correction, and any other outcome closes it. After a success
 * the folder used is remembered and the menu lock cleared.
 */
#include "app/maintenance/incoming_replace_screens.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <functional>
#include <optional>
#include <string>

#include "app/maintenance/replace_screen.h"
#include "app/maintenance/screen_parts.h"
#include "app/ui/app_context.h"
#include "app/ui/button_row.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/operation.h"
#include "app/ui/wait_window.h"
#include "app/ui/widget_text.h"
#include "app/ui/window_host.h"
#include "core/exchange/last_folder.h"
#include "core/maintenance/replace.h"
#include "core/model/done_words.h"
#include "core/model/run_context.h"

namespace velm::app {

namespace {

QLabel* warning(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setStyleSheet(QStringLiteral("color: #b00000;"));
  return l;
}

// The folder box and its browse button, opening the folder dialog at the incoming folder.
QHBoxLayout* folderRow(AppContext& ctx, QWidget* parent, QLineEdit*& box, QPushButton*& browse) {
  // box and browse are results: they are references to the caller's pointers, set here so that the
  // caller can read the folder and move the focus later.
  box = new QLineEdit(parent);
  box->setObjectName(QStringLiteral("folder"));
  box->setText(fromUtf8(exchange::lastFolder(ctx.installation, exchange::FolderUse::Incoming)));
  box->setMinimumWidth(320);
  browse = namedButton(QStringLiteral("浏览..."), "browse", parent);
  // The handler copies the box pointer but refers to the context, which therefore has to outlive
  // the button.
  QObject::connect(browse, &QPushButton::clicked, parent, [&ctx, box] {
    const QString start = QString::fromStdString(ctx.installation.resolve("接收").string());
    box->setText(ctx.dialogs.chooseFolder(QStringLiteral("选择待接收目录："), start));
  });
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("选择待接收目录："), parent);
  label->setBuddy(box);
  row->addWidget(label);
  row->addWidget(box, 1);
  row->addWidget(browse);
  return row;
}

// A refusal as the screen shows it; the focus where it says.
void showRefusal(AppContext& ctx, const maintenance::Refusal& r, QWidget* oldBox, QWidget* newBox,
                 QWidget* browse) {
  // A refusal marked wait goes through waitForKey whatever its text. Of the others, the two about
  // the incoming folder are shown as warnings and the rest as information.
  if (r.wait)
    waitForKey(ctx, fromUtf8(r.message));
  else if (r.message == maintenance::kNoIncomingFolder ||
           r.message == maintenance::kIncomingFolderMissing)
    ctx.dialogs.warning(fromUtf8(r.message));
  else
    ctx.dialogs.information(fromUtf8(r.message));
  // Callers may pass null for a widget they do not want focused; the focus then stays where it is,
  // as it does for a refusal that names no field.
  QWidget* focus = r.focus == maintenance::Focus::OldCode   ? oldBox
                   : r.focus == maintenance::Focus::NewCode ? newBox
                   : r.focus == maintenance::Focus::Browse  ? browse
                                                            : nullptr;
  if (focus) focus->setFocus(Qt::OtherFocusReason);
}

using Notice = std::function<void(const std::string&)>;
using Replacement =
    std::function<std::optional<maintenance::Refusal>(model::RunContext&, const Notice&)>;

// The closing word of a replacement: the tables changed in the database, or the files
// rewritten in the incoming folder (UTF-8; empty for the database).
void tellReplaced(AppContext& ctx, const std::string& folder) {
  // An empty folder is the sign for a database run, so callers pass the folder text only when
  // files were rewritten.
  const std::string word = folder.empty()
                               ? model::tablesChangedLine("代码置换")
                               : model::folderChangedLine(ctx.installation, "代码置换", folder);
  showPassingNotice(fromUtf8(word), ctx.mainWindow);
}

// Runs a replacement as one operation, each notice waiting for a key. A refusal is shown and
// keeps the screen (nullopt); otherwise whether the run succeeded.
std::optional<bool> runReplacement(AppContext& ctx, QWidget* oldBox, QWidget* newBox,
                                   QWidget* browse, const Replacement& replace,
                                   const std::string& folder) {
  // Set inside the operation and looked at after it, so the refusal dialog opens when the
  // operation is over. Notices, in contrast, are shown while it is still running.
  std::optional<maintenance::Refusal> refusal;
  const bool ok = runOperation(ctx, [&](Operation&) {
    model::RunContext run(ctx.installation);
    refusal = replace(run, [&](const std::string& n) { waitForKey(ctx, fromUtf8(n)); });
    // Skipped on a refusal, and not reached if replace throws, so the closing word appears only
    // for a completed replacement.
    if (!refusal) tellReplaced(ctx, folder);
  });
  // Three results: nullopt for a refusal, true for a completed run, false for a failed operation.
  // Callers must test the optional before its value.
  if (ok && refusal) {
    showRefusal(ctx, *refusal, oldBox, newBox, browse);
    return std::nullopt;
  }
  return ok;
}

}  // namespace

// Uses the information dialog, so a refusal with wait set and an ordinary one end in the same
// call.
void waitForKey(AppContext& ctx, const QString& text) { ctx.dialogs.information(text); }

IncomingCodeScreen::IncomingCodeScreen(AppContext& ctx) : ctx_(ctx) {
  setWindowTitle(QStringLiteral("置换待接收目录数据中10位学校代码"));
  setObjectName(QStringLiteral("repx10js"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->setSpacing(10);
  layout->addLayout(folderRow(ctx, this, folder_, browse_));
  old_ = digitsBox(10, this);
  old_->setObjectName(QStringLiteral("oldCode"));
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("name"));
  // Filled by lookUp only. It is for the user to check the old code against and takes no part in
  // the replacement.
  name_->setReadOnly(true);
  name_->setEnabled(false);
  new_ = digitsBox(10, this);
  new_->setObjectName(QStringLiteral("newCode"));
  auto* grid = new QGridLayout;
  const std::pair<const char*, QWidget*> rows[] = {
      {"原10位学校代码", old_}, {"学校名称置换为", name_}, {"置换为", new_}};
  int r = 0;
  for (const auto& [caption, box] : rows) {
    auto* label = new QLabel(QString::fromUtf8(caption), this);
    label->setBuddy(box);
    grid->addWidget(label, r, 0);
    // r is advanced in the second call, so the label and its box share a row: 0 for the old code,
    // 1 for the name, 2 for the new code.
    grid->addWidget(box, r++, 1);
  }
  layout->addLayout(grid);
  layout->addWidget(
      warning(QStringLiteral("本操作将修改待接收目录中11表和全部基表数据中的10位学校代码"), this));
  replace_ = namedButton(QStringLiteral("置换(&R)"), "replace", this);
  back_ = namedButton(QStringLiteral("返回(&X)"), "back", this);
  layout->addLayout(buttonRow(replace_, back_));
  setFocusProxy(folder_);
  // Only the old code box is watched, as leaving it is what starts the name lookup.
  old_->installEventFilter(this);
  connect(replace_, &QPushButton::clicked, this, &IncomingCodeScreen::replace);
  connect(back_, &QPushButton::clicked, this, [this] {
    AppContext& c = ctx_;
    closeScreen();
    c.lock.clear();
  });
}

bool IncomingCodeScreen::eventFilter(QObject* watched, QEvent* event) {
  // Qt has already switched its focus widget when FocusOut is delivered, so focusWidget() names
  // the widget being entered. It is null when no widget of the program gets the focus, and the
  // lookup then still runs.
  if (watched == old_ && event->type() == QEvent::FocusOut) lookUp(QApplication::focusWidget());
  return Screen::eventFilter(watched, event);
}

// Shows the name belonging to the old code. A failed operation, a refusal or a notice ends it
// early and leaves the name box as it was.
void IncomingCodeScreen::lookUp(QWidget* next) {
  // No lookup for an empty box or on the way to "返回" or "浏览...": the focus is never held.
  if (old_->text().trimmed().isEmpty() || next == back_ || next == browse_) return;
  maintenance::OldCodeLookup found;
  if (!runOperation(ctx_, [&](Operation&) {
        found = maintenance::lookUpOldCode(ctx_.installation, toGbk(folder_->text()),
                                           toGbk(old_->text()));
      }))
    return;
  if (found.refusal) {
    // Null widgets keep showRefusal from moving the focus: the user is already on the way to
    // another field and must not be pulled back.
    showRefusal(ctx_, *found.refusal, nullptr, nullptr, nullptr);
    return;
  }
  if (!found.notice.empty()) {
    waitForKey(ctx_, fromUtf8(found.notice));
    return;
  }
  name_->setText(fromGbk(found.name));
}

// The core gets the folder and codes in GBK, while the closing word and the remembered folder use
// UTF-8.
void IncomingCodeScreen::replace() {
  AppContext& ctx = ctx_;
  const std::optional<bool> ok = runReplacement(
      ctx, old_, new_, browse_,
      [&](model::RunContext& run, const Notice& notice) {
        return maintenance::replaceCodeInFolder(run, toGbk(folder_->text()), toGbk(old_->text()),
                                                toGbk(new_->text()), notice);
      },
      toUtf8(folder_->text().trimmed()));
  // This tests whether there is a result at all, not its value: an empty optional is a refusal,
  // already shown, and the screen stays open with its input.
  if (!ok) return;
  // Must come before closeScreen, because it still reads the folder box.
  if (*ok)
    exchange::rememberFolder(ctx.installation, exchange::FolderUse::Incoming,
                             toUtf8(folder_->text()));
  closeScreen();
  if (*ok) ctx.lock.clear();
}

// One class serves both targets. The folder row is built only for the incoming variant, and
// replace later tests folder_ to tell whether there is a folder to read.
PrefixReplaceScreen::PrefixReplaceScreen(AppContext& ctx, bool incoming)
    : ctx_(ctx), incoming_(incoming) {
  setWindowTitle(incoming ? QStringLiteral("批量置换待接收目录数据中10位学校代码")
                          : QStringLiteral("批量置换数据库中的学校代码"));
  setObjectName(incoming ? QStringLiteral("repx10pljs") : QStringLiteral("repx10pl"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->setSpacing(10);
  // Kept local, since no other method needs the button; replace passes null in its place.
  QPushButton* browse = nullptr;
  if (incoming) layout->addLayout(folderRow(ctx, this, folder_, browse));
  layout->addWidget(warning(
      incoming ? QStringLiteral("此项操作将修改待接收目录中11表和全部基表数据中10位学校代码的")
               : QStringLiteral("此项操作将修改数据库中11表和全部基表数据中10位学校代码的"),
      this));
  warningLine_ = warning(QString(), this);
  warningLine_->setObjectName(QStringLiteral("warningLine"));
  layout->addWidget(warningLine_);
  digits_ = new QSpinBox(this);
  digits_->setObjectName(QStringLiteral("digits"));
  // The upper limit matches the six digits the two prefix boxes are created for; a wider range
  // would need wider boxes.
  digits_->setRange(2, 6);
  digits_->setValue(4);
  auto* spin = new QHBoxLayout;
  auto* spinLabel = new QLabel(QStringLiteral("请选择置换原10位学校代码的前"), this);
  spinLabel->setBuddy(digits_);
  spin->addWidget(spinLabel);
  spin->addWidget(digits_);
  spin->addWidget(new QLabel(QStringLiteral("位"), this));
  spin->addStretch();
  layout->addLayout(spin);
  oldCaption_ = new QLabel(this);
  old_ = digitsBox(6, this);
  old_->setObjectName(QStringLiteral("oldPrefix"));
  new_ = digitsBox(6, this);
  new_->setObjectName(QStringLiteral("newPrefix"));
  auto* grid = new QGridLayout;
  oldCaption_->setBuddy(old_);
  grid->addWidget(oldCaption_, 0, 0);
  grid->addWidget(old_, 0, 1, Qt::AlignLeft);
  auto* newLabel = new QLabel(QStringLiteral("置换为"), this);
  newLabel->setBuddy(new_);
  grid->addWidget(newLabel, 1, 0);
  grid->addWidget(new_, 1, 1, Qt::AlignLeft);
  layout->addLayout(grid);
  replace_ = namedButton(QStringLiteral("置换(&R)"), "replace", this);
  back_ = namedButton(QStringLiteral("返回(&X)"), "back", this);
  layout->addLayout(buttonRow(replace_, back_));
  // Called by hand because the signal is connected further down, so the setValue above reached no
  // handler. The argument must equal the spin box's starting value, or captions and box lengths
  // would disagree with it.
  follow(4);
  setFocusProxy(incoming ? static_cast<QWidget*>(folder_) : digits_);
  connect(digits_, qOverload<int>(&QSpinBox::valueChanged), this, &PrefixReplaceScreen::follow);
  connect(replace_, &QPushButton::clicked, this, &PrefixReplaceScreen::replace);
  connect(back_, &QPushButton::clicked, this, [this] {
    AppContext& c = ctx_;
    closeScreen();
    c.lock.clear();
  });
}

// Brings captions and input lengths in line with the number of digits. Lowering the limit cuts
// text already entered: 123456 becomes 1234 when n drops from 6 to 4, and raising n again does not
// bring the last two digits back.
void PrefixReplaceScreen::follow(int n) {
  oldCaption_->setText(fromUtf8(maintenance::prefixCaption(n)));
  warningLine_->setText(fromUtf8(maintenance::prefixWarningLine(n)));
  old_->setMaxLength(n);
  new_->setMaxLength(n);
}

void PrefixReplaceScreen::replace() {
  AppContext& ctx = ctx_;
  // Held in a local of this method because the core receives only a string_view of it; the text
  // has to last until runReplacement returns.
  const std::string folder = folder_ ? toGbk(folder_->text()) : std::string();
  const std::optional<bool> ok = runReplacement(
      ctx, old_, new_, nullptr,
      [&](model::RunContext& run, const Notice& notice) {
        // nullopt in place of a folder selects the database, whereas a folder text, even an empty
        // one, selects the incoming files.
        return maintenance::replacePrefix(
            run, digits_->value(), toGbk(old_->text()), toGbk(new_->text()),
            incoming_ ? std::optional<std::string_view>(folder) : std::nullopt, notice);
      },
      folder_ ? toUtf8(folder_->text().trimmed()) : std::string());
  if (!ok) return;
  // A database run has no folder to remember. For the other, the box is read here while the screen
  // is still open.
  if (*ok && incoming_)
    exchange::rememberFolder(ctx.installation, exchange::FolderUse::Incoming,
                             toUtf8(folder_->text()));
  closeScreen();
  // ctx is the local reference, as the screen has been closed by now. After a failed run the lock
  // is not touched here.
  if (*ok) ctx.lock.clear();
}

}  // namespace velm::app
