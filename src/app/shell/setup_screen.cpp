/*
 * Stores each pick of level, kind, area or school through the model inside runOperation as soon as
 * it is made. After a successful write, remember copies what the controls show into shown_; after
 * a failed one, restore puts the controls back from the settings or, failing that, from that copy.
 * The lists form a chain, each filled from the stored choice above it, so a choice must be stored
 * before the lists below it are filled. showSchoolRow works out from the checked buttons what is
 * visible and enabled. confirm and goBack both close the screen, but confirm alone clears the menu
 * lock.
 */
#include "app/shell/setup_screen.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <tuple>

#include "app/shell/main_window.h"
#include "app/shell/shell.h"
#include "app/ui/app_context.h"
#include "app/ui/dialogs.h"
#include "app/ui/drop_list.h"
#include "app/ui/menu_lock.h"
#include "app/ui/operation.h"
#include "app/ui/pictures.h"
#include "app/ui/widget_text.h"
#include "core/base/text.h"

namespace velm::app {
namespace {

// One radio button: its UTF-8 caption and the code kept in the button's "value" property. The
// model is given that code, and levelButton and kindButton search by it, so the order of the
// buttons carries no meaning.
struct Choice {
  const char* caption;
  const char* value;
};

}  // namespace

// Builds the controls from top to bottom, then loads the stored choices. kinds_ stays null in the
// school edition, so code using it must test for null or for the training edition. buttonClicked
// and activated fire for user actions only, so setChecked and setCurrentIndex during loading store
// nothing back.
SetupScreen::SetupScreen(AppContext& ctx, model::Edition edition, QWidget* parent)
    : Screen(parent),
      ctx_(ctx),
      edition_(edition),
      background_(loadPicture(ctx.installation, QStringLiteral("graphics\\bbbb.gif"))),
      levels_(new QButtonGroup(this)),
      school_(new DropList(this)),
      schoolLabel_(new QLabel(QStringLiteral("学校（机构）代码设定："), this)),
      ok_(new QPushButton(this)),
      back_(new QPushButton(this)) {
  const bool training = edition == model::Edition::Training;
  setWindowTitle(training ? QStringLiteral("Trevindal") : QStringLiteral("Scolvane"));
  setWindowIcon(loadIcon(ctx.installation, QStringLiteral("graphics\\graph07.ico")));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(28, 20, 28, 20);

  layout->addWidget(new QLabel(QStringLiteral("请选择使用单位级别:"), this));
  auto* levelRow = new QHBoxLayout;
  // School level has code 5 in the school edition and 6 in the training edition. showSchoolRow
  // tests for the same two codes, so the two places must change together.
  const Choice levelChoices[] = {
      {"国家级使用(&A)", "1"},
      {"省级使用(&B)", "2"},
      {"地级使用(&C)", "3"},
      {"县级使用(&D)", "4"},
      {training ? "学校级使用(&F)" : "学校级使用(&E)", training ? "6" : "5"}};
  for (const Choice& c : levelChoices) {
    auto* b = new QRadioButton(QString::fromUtf8(c.caption), this);
    b->setProperty("value", QString::fromLatin1(c.value));
    levels_->addButton(b);
    levelRow->addWidget(b);
  }
  levelRow->addStretch();
  layout->addLayout(levelRow);
  connect(levels_, &QButtonGroup::buttonClicked, this,
          [this](QAbstractButton* b) { chooseLevel(b->property("value").toString()); });

  if (training) {
    kinds_ = new QButtonGroup(this);
    layout->addSpacing(8);
    layout->addWidget(new QLabel(QStringLiteral("请选择基表类型:"), this));
    auto* kindRow = new QHBoxLayout;
    for (const Choice& c : {Choice{"县级基表(&G)", "1"}, Choice{"学校基表(&H)", "2"}}) {
      auto* b = new QRadioButton(QString::fromUtf8(c.caption), this);
      b->setProperty("value", QString::fromLatin1(c.value));
      kinds_->addButton(b);
      kindRow->addWidget(b);
    }
    kindRow->addStretch();
    layout->addLayout(kindRow);
    connect(kinds_, &QButtonGroup::buttonClicked, this,
            [this](QAbstractButton* b) { chooseKind(b->property("value").toString()); });
  }

  layout->addSpacing(8);
  layout->addWidget(new QLabel(QStringLiteral("学校（机构）行政辖区设定："), this));
  auto* grid = new QGridLayout;
  const char* areaLabels[] = {"省级设定：", "地级设定：", "县级设定："};
  // Depths count from 1 and array places from 0: areas_[0] is the province list at depth 1,
  // areas_[2] the county list at depth 3. The handlers capture d by value because the loop
  // variable is gone when they run.
  for (int d = 0; d < 3; ++d) {
    areas_[d] = new DropList(this);
    areas_[d]->setMinimumWidth(340);
    areas_[d]->setObjectName(QStringLiteral("area%1").arg(d + 1));
    grid->addWidget(new QLabel(QString::fromUtf8(areaLabels[d]), this), d, 0);
    grid->addWidget(areas_[d], d, 1);
    connect(areas_[d], &QComboBox::activated, this, [this, d](int i) { chooseArea(d + 1, i); });
    areas_[d]->onUserFocus([this, d] { return refill(d + 1); });
  }
  school_->setMinimumWidth(340);
  school_->setObjectName(QStringLiteral("school"));
  grid->addWidget(schoolLabel_, 3, 0);
  grid->addWidget(school_, 3, 1);
  school_->onUserFocus([this] { return refill(0); });
  // The school row keeps its place while hidden, so nothing moves when it appears.
  for (QWidget* w : {static_cast<QWidget*>(school_), static_cast<QWidget*>(schoolLabel_)}) {
    QSizePolicy keep = w->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    w->setSizePolicy(keep);
  }
  // No list hangs from the school, so storing the choice is enough and nothing is refilled.
  connect(school_, &QComboBox::activated, this, [this](int i) {
    if (!runOperation(ctx_, [&](Operation&) {
          model::chooseSchool(ctx_.installation, edition_, toGbk(school_->itemData(i).toString()));
        }))
      restore();
    else
      remember();
  });
  layout->addLayout(grid);

  layout->addSpacing(6);
  layout->addWidget(new QLabel(training ? QStringLiteral("直接按[确定]保留上次设定值")
                                        : QStringLiteral("直接进入 保留上次设定值"),
                               this));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  const std::tuple<QPushButton*, const char*, const char*> pics[] = {
      {ok_, "graphics\\确定.gif", "确定"}, {back_, "graphics\\返回.gif", "返回"}};
  for (auto [b, pic, name] : pics) {
    makePictureButton(b, loadPicture(ctx.installation, QString::fromUtf8(pic)),
                      QString::fromUtf8(name));
    buttons->addWidget(b);
    buttons->addSpacing(16);
  }
  ok_->setObjectName(QStringLiteral("ok"));
  back_->setObjectName(QStringLiteral("back"));
  buttons->addStretch();
  layout->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, &SetupScreen::confirm);
  connect(back_, &QPushButton::clicked, this, &SetupScreen::goBack);

  // Sized with the school row shown, so showing it later squeezes nothing.
  adjustSize();
  setFixedSize(qMax(width(), 600), height());
  // Needs the buttons and lists in place, and may hide the school row, so it follows the sizing. A
  // failed read is not caught here and leaves the constructor as an exception.
  load();
}

void SetupScreen::paintEvent(QPaintEvent*) { paintBackground(this, background_); }

// An area list (or the school list, depth 0) reached by the user is refilled from the stored
// area above it and drops open, so the user picks at once.
bool SetupScreen::refill(int depth) {
  DropList* box = depth ? areas_[depth - 1] : school_;
  bool ok = runOperation(ctx_, [&](Operation&) {
    if (depth)
      fillArea(depth);
    else
      fillSchools();
  });
  // False after a failed read and also for an empty list, which has nothing to drop open.
  return ok && box->count() > 0;
}

// Takes an empty string for a missing group, a group with nothing checked or a list with no
// current item; in the school edition the kind is therefore empty. Call it only after a choice was
// stored, since restore falls back on this copy as the last good state.
void SetupScreen::remember() {
  auto value = [](QButtonGroup* group) {
    QAbstractButton* b = group ? group->checkedButton() : nullptr;
    return b ? b->property("value").toString() : QString();
  };
  shown_.level = value(levels_);
  shown_.kind = value(kinds_);
  for (int d = 0; d < 3; ++d) shown_.areas[d] = areas_[d]->currentData().toString();
  shown_.school = school_->currentData().toString();
}

// Tries a full load first, which also renews shown_. The fallback below works from shown_ alone
// and reads no settings.
void SetupScreen::restore() {
  try {
    load();
    return;
  } catch (const std::exception&) {
    // load stops partway when it throws and leaves loading_ set; without this reset chooseArea
    // would ignore every later choice.
    loading_ = false;
  }
  auto check = [](QButtonGroup* group, const QString& value) {
    if (!group) return;
    // An exclusive group refuses to uncheck its checked button, so a state with nothing checked
    // could not be restored without lifting the rule for a moment.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons())
      b->setChecked(b->property("value").toString() == value);
    group->setExclusive(true);
  };
  check(levels_, shown_.level);
  check(kinds_, shown_.kind);
  // A code no longer in the list gives -1 from findData, and setCurrentIndex(-1) shows the list
  // without a choice.
  for (int d = 0; d < 3; ++d) areas_[d]->setCurrentIndex(areas_[d]->findData(shown_.areas[d]));
  school_->setCurrentIndex(school_->findData(shown_.school));
  showSchoolRow();
}

// Null for an empty or unknown code, so load simply checks nothing when no level is stored.
QRadioButton* SetupScreen::levelButton(const QString& level) const {
  for (QAbstractButton* b : levels_->buttons())
    if (b->property("value").toString() == level) return qobject_cast<QRadioButton*>(b);
  return nullptr;
}

QRadioButton* SetupScreen::kindButton(const QString& kind) const {
  if (!kinds_) return nullptr;
  for (QAbstractButton* b : kinds_->buttons())
    if (b->property("value").toString() == kind) return qobject_cast<QRadioButton*>(b);
  return nullptr;
}

// Shows the stored choices in all controls. The buttons are checked before showSchoolRow, which
// reads them, and remember comes last so that it copies the finished state.
void SetupScreen::load() {
  loading_ = true;
  model::SetupState s = model::readSetup(ctx_.installation, edition_);
  if (QRadioButton* b = levelButton(fromGbk(s.level))) b->setChecked(true);
  if (QRadioButton* b = kindButton(fromGbk(s.kind))) b->setChecked(true);
  for (int d = 1; d <= 3; ++d) fillArea(d);
  fillSchools();
  showSchoolRow();
  loading_ = false;
  remember();
}

// Fills an area list from the stored area above it and selects the stored choice.
void SetupScreen::fillArea(int depth) {
  const model::Installation& inst = ctx_.installation;
  // Read afresh on each call, so an area stored a moment ago by chooseArea already decides what
  // the next list offers.
  model::SetupState s = model::readSetup(inst, edition_);
  std::vector<model::Entry> entries;
  if (depth == 1)
    entries = model::provinces(inst, edition_);
  else if (depth == 2)
    entries = model::prefectures(inst, edition_, s.dist1);
  else
    entries = model::counties(inst, edition_, s.dist2);
  const std::string& chosen = depth == 1 ? s.dist1 : depth == 2 ? s.dist2 : s.dist3;
  QComboBox* box = areas_[depth - 1];
  box->clear();
  // Code and name are joined by exactly two blanks, and chooseArea counts on that width to cut the
  // name out again. The bare code goes along as item data for findData and for storing.
  for (const model::Entry& e : entries)
    box->addItem(fromGbk(e.code) + QStringLiteral("  ") + fromGbk(e.name), fromGbk(e.code));
  box->setCurrentIndex(box->findData(fromGbk(chosen)));
}

// Follows the stored county whatever the level is, so the hidden list is already filled when
// school level is picked.
void SetupScreen::fillSchools() {
  model::SetupState s = model::readSetup(ctx_.installation, edition_);
  school_->clear();
  for (const model::Entry& e : model::schools(ctx_.installation, edition_, s.dist3))
    school_->addItem(fromGbk(e.code) + QStringLiteral("  ") + fromGbk(e.name), fromGbk(e.code));
  school_->setCurrentIndex(school_->findData(fromGbk(s.school)));
}

// Works from the checked buttons and not from the settings, so it must run after they have
// changed. With no level checked the school row is hidden.
void SetupScreen::showSchoolRow() {
  QAbstractButton* checked = levels_->checkedButton();
  QString level = checked ? checked->property("value").toString() : QString();
  const bool training = edition_ == model::Edition::Training;
  bool schoolLevel = level == (training ? QStringLiteral("6") : QStringLiteral("5"));
  school_->setVisible(schoolLevel);
  schoolLabel_->setVisible(schoolLevel);
  if (training) {
    // School level never goes with county base tables.
    if (QRadioButton* county = kindButton(QStringLiteral("1"))) county->setEnabled(!schoolLevel);
    // The exclusion works both ways: with kind 1 checked, level 6 is disabled, and with level 6
    // checked, kind 1 is. Picking kind 2, or a level from 1 to 4, frees the other side again.
    QAbstractButton* kind = kinds_->checkedButton();
    if (QRadioButton* sl = levelButton(QStringLiteral("6")))
      sl->setEnabled(!(kind && kind->property("value").toString() == QStringLiteral("1")));
  }
}

// The clicked button is already checked when this runs, so showSchoolRow sees the new level. If
// storing fails, restore has to take back that check as well.
void SetupScreen::chooseLevel(const QString& level) {
  if (!runOperation(ctx_, [&](Operation&) {
        model::chooseLevel(ctx_.installation, edition_, toGbk(level));
        showSchoolRow();
      }))
    restore();
  else
    remember();
}

void SetupScreen::chooseKind(const QString& kind) {
  if (!runOperation(ctx_, [&](Operation&) {
        model::chooseKind(ctx_.installation, toGbk(kind));
        showSchoolRow();
      }))
    restore();
  else
    remember();
}

void SetupScreen::chooseArea(int depth, int index) {
  // An index of -1 means no item, and while loading_ is set the lists are being filled by the
  // program, so neither may be stored.
  if (loading_ || index < 0) return;
  const bool stored = runOperation(ctx_, [&](Operation&) {
    QComboBox* box = areas_[depth - 1];
    QString code = box->itemData(index).toString();
    // Skips the code and the two blanks: for an item "12  Name" with code "12", mid(4) leaves
    // "Name".
    QString name = box->itemText(index).mid(code.size() + 2);
    model::chooseArea(ctx_.installation, edition_, depth, {toGbk(code), toGbk(name)});
    // The lists below follow the new choice.
    for (int d = depth + 1; d <= 3; ++d) fillArea(d);
    fillSchools();
  });
  if (!stored)
    restore();
  else
    remember();
}

// Checks the stored set-up and, if it holds, swaps the screen for the edition's menu bar. The
// school edition uses the bar "velm"; the training edition gets its bar and window caption from
// the model.
void SetupScreen::confirm() {
  runOperation(ctx_, [&](Operation&) {
    const model::Installation& inst = ctx_.installation;
    std::string bar = "velm";
    if (edition_ == model::Edition::School) {
      if (auto refusal = model::confirmSchoolSetup(inst)) {
        // The return ends the operation before closeScreen, so the screen stays open with the
        // menus still locked and the user can correct the choice.
        ctx_.dialogs.information(QString::fromStdString(*refusal));
        return;
      }
    } else {
      model::TrainingChoice c = model::confirmTrainingSetup(inst);
      if (c.refusal) {
        ctx_.dialogs.information(QString::fromStdString(*c.refusal));
        return;
      }
      bar = c.menuBar;
      if (ctx_.mainWindow) ctx_.mainWindow->setWindowTitle(QString::fromStdString(c.caption));
    }
    // Looked up while the screen is still open but shown last, so a failing lookup leaves the
    // screen in place and the message appears over the installed menu bar.
    std::optional<std::string> notice = model::missingSchoolNotice(inst, edition_);
    // ctx_ is a member and is still used below, so the screen must not be destroyed inside this
    // call.
    closeScreen();
    ctx_.lock.clear();
    if (ctx_.shell) ctx_.shell->installMenuBar(bar);
    if (notice) ctx_.dialogs.information(QString::fromStdString(*notice));
  });
}

// Leaves the menu lock as it is, since no edition is running at the choice. Nothing needs undoing:
// the picks made so far are already stored.
void SetupScreen::goBack() {
  closeScreen();
  if (ctx_.shell) ctx_.shell->showEditionChoice();
}

void SetupScreen::open(AppContext& ctx, model::Edition edition) {
  showScreen(ctx, new SetupScreen(ctx, edition), Frame::CaptionOnly);
}

}  // namespace velm::app
