/*
 * Leads from choosing a code to overwriting the header values in its rows, with both screens
 * driven by one HeaderCopyRow. Losing the list's focus schedules take, which records the school
 * through the core and, if that works, closes the chooser and opens the replacement screen. That
 * screen reads the values once, shows them read-only and writes the same values on request. The
 * menu lock stays set across the change of screens and is released when the pair is left.
 */
#include "app/maintenance/header_copy_screens.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/maintenance/screen_parts.h"
#include "app/ui/app_context.h"
#include "app/ui/button_row.h"
#include "app/ui/code_pick_list.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/operation.h"
#include "app/ui/widget_text.h"
#include "core/base/text.h"
#include "core/maintenance/header_copy.h"
#include "core/model/flags.h"
#include "core/model/run_context.h"

namespace velm::app {

// The screens keep references to these rows, so the table is static and lives as long as the
// program. Captions stand in the order in which the core returns the values, since they are paired
// by position.
const std::vector<HeaderCopyRow>& headerCopyRows() {
  static const QStringList schoolTexts = {
      QStringLiteral("数据中的学校名称性质将依据代码表中的下列值置换。"),
      QStringLiteral("若想修改下列学校名称性质，请在代码编辑中修改。")};
  static const std::vector<HeaderCopyRow> rows = {
      {"repxzdma",
       "repxzdmb",
       QStringLiteral("基表学校名称性质置换"),
       QStringLiteral("请选择学校代码"),
       schoolTexts,
       {QStringLiteral("学校代码"), QStringLiteral("学校名称"), QStringLiteral("学校地址代码"),
        QStringLiteral("办学类型"), QStringLiteral("学校举办者"), QStringLiteral("学校举办者名称"),
        QStringLiteral("XZ"), QStringLiteral("学校所在地")},
       model::PickList::Schools,
       10,
       false},
      {"repxzdmzpa",
       "repxzdmzpb",
       QStringLiteral("基表学校名称性质置换"),
       QStringLiteral("请选择学校代码"),
       schoolTexts,
       {QStringLiteral("学校代码"), QStringLiteral("学校名称"), QStringLiteral("XZ")},
       model::PickList::TrainingUnits,
       12,
       false},
      {"repxzdmfzpa",
       "repxzdmfzpb",
       QStringLiteral("县级基表单位名称属性置换"),
       QStringLiteral("请选择单位代码"),
       {QStringLiteral("数据中的单位名称属性将依据代码表中的下列值置换。"),
        QStringLiteral("若想修改下列单位名称属性，请在代码编辑中修改。")},
       {QStringLiteral("单位代码"), QStringLiteral("单位名称"), QStringLiteral("属性代码")},
       model::PickList::TrainingUnits,
       12,
       true},
  };
  return rows;
}

namespace {
// The chooser name is the key to the core's variant, so a row's first field must be a name
// headerCopy knows.
const maintenance::HeaderCopy& variant(const HeaderCopyRow& row) {
  return maintenance::headerCopy(row.chooser.toStdString());
}
}  // namespace

HeaderChooser::HeaderChooser(AppContext& ctx, const HeaderCopyRow& row)
    : ctx_(ctx),
      row_(row),
      list_(rememberingPickList(ctx, row.pickList, row.width, variant(row).selection.c_str(),
                                variant(row).remembered.c_str(), this)) {
  setWindowTitle(row.caption);
  setObjectName(row.chooser);
  goOn_ = namedButton(QStringLiteral("继续(&C)"), "goOn", this);
  exit_ = namedButton(QStringLiteral("退出(&X)"), "exit", this);
  if (row.exitWhileEmptyOnly) {
    // Set once from the count at opening: with an empty list only "退出" works, with at least one
    // entry only "继续" does.
    exit_->setEnabled(list_->count() == 0);
    goOn_->setEnabled(list_->count() > 0);
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  auto* prompt = new QLabel(row.prompt, this);
  prompt->setBuddy(list_);
  layout->addWidget(prompt);
  layout->addWidget(list_);
  layout->addLayout(buttonRow(goOn_, exit_));
  setFocusProxy(list_);
  // Installed on the list alone; the filter still compares watched, because the base class handler
  // is called for the rest.
  list_->installEventFilter(this);
  connect(goOn_, &QPushButton::clicked, this, &HeaderChooser::leave);
  connect(exit_, &QPushButton::clicked, this, &HeaderChooser::leave);
}

bool HeaderChooser::eventFilter(QObject* watched, QEvent* event) {
  // Leaving the list takes the school shown in it; the chooser then gives way to the next
  // screen, after the focus change is done.
  if (watched == list_ && event->type() == QEvent::FocusOut && !taken_ &&
      !list_->view()->isVisible()) {
    // The flag marks a take that is due. The zero timer runs it from the event loop, since closing
    // this screen in the middle of a focus change would disturb it. An open drop-down view also
    // takes the focus, but that is not leaving the list, hence the visibility test above.
    pendingTake_ = true;
    QTimer::singleShot(0, this, &HeaderChooser::take);
  }
  return Screen::eventFilter(watched, event);
}

// Can be reached both from the timer and from leave. Whichever comes first clears pendingTake_,
// and the later call returns at once, so one loss of focus takes the school once.
void HeaderChooser::take() {
  if (taken_ || !pendingTake_) return;
  pendingTake_ = false;
  const std::string code = list_->chosenCode();
  maintenance::Taken taken = maintenance::Taken::Nothing;
  if (!runOperation(ctx_, [&](Operation&) {
        taken = maintenance::takeSchool(ctx_.installation, variant(row_), code);
      })) {
    closeScreen();
    return;
  }
  // The chooser stays open and taken_ stays false, so leaving the list again makes a new attempt.
  if (taken == maintenance::Taken::Missing) {
    ctx_.dialogs.information(fromUtf8(variant(row_).missing));
    return;
  }
  if (taken == maintenance::Taken::Nothing) return;
  // Set before closing, because closing can move the focus once more and the filter must not
  // schedule a second take.
  taken_ = true;
  // Copied out of the members first: the next screen is built after this one has been closed.
  AppContext& ctx = ctx_;
  const HeaderCopyRow& row = row_;
  closeScreen();
  showScreen(ctx, new HeaderReplaceScreen(ctx, row), Frame::CaptionOnly);
}

void HeaderChooser::leave() {
  // A button pressed from the list takes the school first, as leaving the list does.
  if (pendingTake_) take();
  // The replacement screen is already open and relies on the lock, so the chooser must neither
  // close again nor clear it.
  if (taken_) return;
  AppContext& ctx = ctx_;
  closeScreen();
  ctx.lock.clear();
}

// Reads the values while being built; row must outlive the screen, as the replace handler uses it
// later.
HeaderReplaceScreen::HeaderReplaceScreen(AppContext& ctx, const HeaderCopyRow& row)
    : ctx_(ctx), row_(row) {
  setWindowTitle(row.caption);
  setObjectName(row.screen);
  maintenance::FieldValues shown;
  runOperation(
      ctx, [&](Operation&) { shown = maintenance::shownHeader(ctx.installation, variant(row)); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  for (const QString& t : row.texts) layout->addWidget(new QLabel(t, this));
  auto* grid = new QGridLayout;
  for (int i = 0; i < row.captions.size(); ++i) {
    auto* box = new QLineEdit(this);
    box->setReadOnly(true);
    box->setObjectName(QStringLiteral("box%1").arg(i));
    // Captions and values are matched by index. With eight captions and five values, boxes 0 to 4
    // are filled and 5 to 7 stay empty.
    if (static_cast<std::size_t>(i) < shown.size())
      box->setText(fromGbk(shown[static_cast<std::size_t>(i)].second));
    auto* label = new QLabel(row.captions[i], this);
    label->setBuddy(box);
    grid->addWidget(label, i, 0);
    grid->addWidget(box, i, 1);
    boxes_ << box;
  }
  layout->addLayout(grid);
  replace_ = namedButton(QStringLiteral("置换(&R)"), "replace", this);
  back_ = namedButton(QStringLiteral("返回(&X)"), "back", this);
  layout->addLayout(buttonRow(replace_, back_));
  setFocusProxy(replace_);
  // shown is captured by value, so what is written is exactly what was read for display, even if
  // the register changes while the screen is open.
  connect(replace_, &QPushButton::clicked, this, [this, shown] {
    AppContext& c = ctx_;
    const bool ok = runOperation(c, [&](Operation&) {
      model::RunContext run(c.installation);
      maintenance::copyHeader(run, variant(row_), shown);
    });
    closeScreen();
    // After a failed run the screen closes too, but the lock is left to runOperation.
    if (ok) c.lock.clear();
  });
  connect(back_, &QPushButton::clicked, this, [this] {
    AppContext& c = ctx_;
    closeScreen();
    c.lock.clear();
  });
}

}  // namespace velm::app
