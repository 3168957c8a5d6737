/*
 * Drives base-table validation from choice to report. CheckScreen collects a school, a scope and
 * perhaps one table, and its confirm closes the screen and hands a lambda to runChecks, which
 * wraps it as the step of a report batch that ends in a viewer. A CheckFamily supplies the table
 * list, the record names and the functions for whole-list runs, so the screen logic holds no such
 * choice of its own. For the one-school kind the school must be recorded before a run starts, and
 * recorded_ carries it there. The menu lock outlives the screen: back clears it, while confirm
 * leaves it to the viewer. registerCheckScreens makes all this reachable by name.
 */
#include "app/checks/check_screens.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/ui/app_context.h"
#include "app/ui/batch.h"
#include "app/ui/dialogs.h"
#include "app/ui/drop_list.h"
#include "app/ui/menu_lock.h"
#include "app/ui/operation.h"
#include "app/ui/registry.h"
#include "app/ui/widget_text.h"
#include "core/base/text.h"
#include "core/checks/programs.h"
#include "core/dbf/index.h"
#include "core/model/flags.h"
#include "core/model/setup.h"
#include "core/model/structures.h"

namespace velm::app {
namespace {

const QString kWait = QStringLiteral("正在进行数据校验,请稍候...");

// Runs checks in a batch: the wait window while they write the report, then a viewer, which
// takes the menu lock over and clears it on its exit.
void runChecks(AppContext& ctx, std::function<void(checks::CheckRun&)> body,
               model::Viewer viewer = model::Viewer::Xxerr1, const QString& picture = {}) {
  ReportBatch b;
  b.title.clear();  // the drivers write their own title
  b.picture = picture;
  b.waitText = kWait;
  // The CheckRun is built inside the step because it needs the RunContext that the batch passes
  // in; the body is moved into the step, so it lives as long as the batch does.
  b.steps.push_back({QString(), [body = std::move(body)](model::RunContext& run) {
                       checks::CheckRun cr(run);
                       body(cr);
                     }});
  b.viewer = viewer;
  runReportBatch(ctx, b);
}

// A grey heading while its list is disabled, black when enabled.
void shade(QLabel* heading, bool enabled) {
  heading->setStyleSheet(enabled ? QStringLiteral("color: black;")
                                 : QStringLiteral("color: gray;"));
}

}  // namespace

// One shared instance, built on the first call and kept to the end of the program. CheckScreen and
// the lambdas it starts hold only a reference to it, which a family returned by value could not
// support.
const CheckFamily& schoolCheckFamily() {
  static const CheckFamily f = [] {
    CheckFamily c;
    c.tables = checks::tableList();
    c.unitCaption = QStringLiteral("单一学校数据校验");
    c.pickList = "combtemp";
    c.selection = "xxflag1";
    c.lastChosen = "combxxdm";
    c.keepsTableEntry = true;
    // The register of the installation, whatever path the screen was opened with.
    c.record = [](const model::Installation& inst, const std::string& key) {
      return checks::recordSchool(inst, key);
    };
    c.all = [](checks::CheckRun& r, bool institutionCodes) {
      checks::checkAllTables(r, institutionCodes);
    };
    c.unitAll = [](checks::CheckRun& r) { checks::checkSchoolAllTables(r); };
    return c;
  }();
  return f;
}

// Delegates with the school family, so check1, check1_nj and dmcheckx share one construction path.
CheckScreen::CheckScreen(AppContext& ctx, Kind kind, const QString& registerPath, QWidget* parent)
    : CheckScreen(ctx, kind, schoolCheckFamily(), registerPath, parent) {}

// The family is kept by reference and is used by runs that start after the screen has closed, so
// it must outlive both the screen and the batch; a temporary must not be passed here.
CheckScreen::CheckScreen(AppContext& ctx, Kind kind, const CheckFamily& family,
                         const QString& registerPath, QWidget* parent)
    : Screen(parent), ctx_(ctx), kind_(kind), family_(family) {
  setWindowTitle(kind == Kind::School ? family.unitCaption : QStringLiteral("全部数据校验"));
  auto* layout = new QVBoxLayout(this);

  // Only this kind creates schools_. In the other two it stays null, which is why back,
  // chosenSchool and the tab order test the pointer or the kind first.
  if (kind == Kind::School) {
    runOperation(ctx, [&](Operation&) {
      model::writeFlags(ctx.installation, family_.selection, {{"deltab", toGbk(registerPath)}});
    });
    layout->addWidget(new QLabel(QStringLiteral("请选择校验哪一所学校："), this));
    schools_ = new DropList(this);
    schools_->setMinimumWidth(420);
    runOperation(ctx, [&](Operation&) {
      dbf::Table list = model::openTable(ctx.installation, family_.pickList);
      int fc = 0, fn = 1;
      list.forEachLive([&](std::size_t r) {
        QString code = fromUtf8(text::toUtf8(list.text(r, fc)));
        // The visible text is code, two blanks and name, while the item's data is the code alone.
        // Code 123 with name N shows as "123  N" and chosenSchool returns "123", so the text can
        // change without touching the lookup.
        schools_->addItem(code + QStringLiteral("  ") + fromUtf8(text::toUtf8(list.text(r, fn))),
                          code);
      });
    });
    // Starts with no selection: presetSchool takes a negative index as the sign that the last
    // choice has still to be fetched, and chosenSchool reads it as no school.
    schools_->setCurrentIndex(-1);
    schools_->installEventFilter(this);
    schools_->onUserFocus([this] { return presetSchool(); });
    layout->addWidget(schools_);
  }

  auto* scope = new QGroupBox(QStringLiteral("请选择校验范围："), this);
  auto* scopeLayout = new QVBoxLayout(scope);
  all_ = new QRadioButton(kind == Kind::AllWithoutInstitutionCodes
                              ? QStringLiteral("校验所有表(不校验机构代码)")
                              : QStringLiteral("校验所有表"),
                          scope);
  one_ = new QRadioButton(QStringLiteral("校验单表"), scope);
  // Checked before the toggled signal is connected below, since chooseScope uses tables_ and
  // tableHeading_, which do not exist yet. The disabled list and grey heading are therefore set by
  // hand further down.
  all_->setChecked(true);
  scopeLayout->addWidget(all_);
  scopeLayout->addWidget(one_);
  auto* group = new QButtonGroup(this);
  group->addButton(all_);
  group->addButton(one_);
  layout->addWidget(scope);

  tableHeading_ = new QLabel(QStringLiteral("请选择要校验哪一张基表的数据："), this);
  layout->addWidget(tableHeading_);
  tables_ = new DropList(this);
  for (const checks::TableEntry& e : family_.tables)
    tables_->addItem(fromUtf8(e.text), fromUtf8(e.code));
  tables_->setCurrentIndex(-1);
  tables_->setEnabled(false);
  shade(tableHeading_, false);
  layout->addWidget(tables_);
  // One connection covers both directions: the button group is exclusive, so choosing either
  // button toggles all_.
  connect(all_, &QRadioButton::toggled, this, [this] { chooseScope(); });

  ok_ = new QPushButton(QStringLiteral("确定(&Y)"), this);
  back_ = new QPushButton(QStringLiteral("返回(&R)"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addSpacing(24);
  buttons->addWidget(back_);
  buttons->addStretch();
  layout->addSpacing(8);
  layout->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, &CheckScreen::confirm);
  connect(back_, &QPushButton::clicked, this, &CheckScreen::back);
  if (schools_) setTabOrder(schools_, all_);
  resize(480, kind == Kind::School ? 300 : 240);
}

void CheckScreen::chooseScope() {
  const bool single = one_->isChecked();
  tables_->setEnabled(single);
  shade(tableHeading_, single);
}

// The list starts from the school chosen last; an empty list stays blank and closed.
bool CheckScreen::presetSchool() {
  if (schools_->count() == 0) {
    schools_->setCurrentIndex(-1);
    return false;
  }
  // Only a blank list is filled in. A school the user has already picked survives later returns of
  // the focus to the list.
  if (schools_->currentIndex() < 0) {
    QString last;
    runOperation(ctx_, [&](Operation&) {
      last = fromUtf8(
          text::toUtf8(model::readFlag(ctx_.installation, family_.selection, family_.lastChosen)));
    });
    schools_->setCurrentIndex(schools_->findData(last.trimmed()));
  }
  return true;
}

bool CheckScreen::eventFilter(QObject* watched, QEvent* event) {
  // Opening a popup also takes the focus away, with PopupFocusReason; without this test the school
  // would be looked up while the user is still choosing. The type is tested first because only
  // then is the cast to QFocusEvent valid.
  if (event->type() == QEvent::FocusOut && watched == schools_ &&
      static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
    recordSchool();
  return Screen::eventFilter(watched, event);
}

QString CheckScreen::chosenSchool() const {
  if (!schools_ || schools_->currentIndex() < 0) return {};
  return schools_->currentData().toString().trimmed();
}

// Runs when the focus leaves the list and again from confirm and back, so it must bear repetition.
// A code equal to recorded_ returns true at once, without a second lookup or write. Only a code
// that was found is remembered, so one that is not in the register is looked up, and reported, on
// every call.
bool CheckScreen::recordSchool() {
  const QString code = chosenSchool();
  if (code.isEmpty()) return false;
  if (code == recorded_) return true;
  bool found = false;
  bool ok = runOperation(
      ctx_, [&](Operation&) { found = family_.record(ctx_.installation, toGbk(code)); });
  // Tested before found, so that a lookup that did not complete is not announced as a school
  // missing from the register.
  if (!ok) return false;
  if (!found) {
    ctx_.dialogs.information(QString::fromUtf8(model::kSchoolNotFound));
    return false;
  }
  recorded_ = code;
  return true;
}

void CheckScreen::back() {
  // The result is ignored on purpose of leaving: a school that cannot be recorded does not keep
  // the screen open.
  if (schools_) recordSchool();
  closeScreen();
  ctx_.lock.clear();
}

// Every refusal returns before closeScreen, so the user stays on the screen with the choices
// intact. The school is settled before the table.
void CheckScreen::confirm() {
  if (kind_ == Kind::School) {
    if (chosenSchool().isEmpty()) {
      ctx_.dialogs.information(QStringLiteral("请选择学校代码！"));
      return;
    }
    if (!recordSchool()) return;
  }
  QString code;
  if (one_->isChecked()) {
    if (tables_->currentIndex() < 0) {
      ctx_.dialogs.information(QStringLiteral("请选择基表！"));
      return;
    }
    code = tables_->currentData().toString();
    if (kind_ == Kind::School && family_.keepsTableEntry) {
      std::string entry = toGbk(tables_->currentText());
      runOperation(ctx_, [&](Operation&) {
        model::writeFlags(ctx_.installation, "xxflag1", {{"combt1na", entry}});
      });
    }
  }
  // Locals for the lambdas below, which run after the screen is closed and so must not capture
  // this or its members.
  AppContext& ctx = ctx_;
  const Kind kind = kind_;
  const CheckFamily& family = family_;
  // The one-unit runs check the unit just recorded.
  const std::string unit = kind == Kind::School ? toGbk(recorded_) : std::string();
  closeScreen();
  const std::string table = code.toStdString();
  // An empty table means the whole list. With kind All, family.all gets true for institution
  // codes, with AllWithoutInstitutionCodes false; a single table goes to checkOneTable whichever
  // of these two kinds is open. The one-school runs set r.chosen first, because the check
  // functions receive no other school argument.
  if (table.empty()) {
    if (kind == Kind::School)
      runChecks(ctx, [&family, unit](checks::CheckRun& r) {
        r.chosen = unit;
        family.unitAll(r);
      });
    else
      runChecks(ctx, [kind, &family](checks::CheckRun& r) { family.all(r, kind == Kind::All); });
  } else if (kind == Kind::School) {
    runChecks(ctx, [table, unit](checks::CheckRun& r) {
      r.chosen = unit;
      checks::checkSchoolOneTable(r, table);
    });
  } else {
    runChecks(ctx, [table](checks::CheckRun& r) { checks::checkOneTable(r, table); });
  }
}

void askPreUploadCheck(AppContext& ctx) {
  Answer a = ctx.dialogs.question(QStringLiteral("上报前是否进行数据校验?"), Buttons::YesNoCancel,
                                  Answer::No);
  if (a == Answer::Cancel) return;
  // Set only after Cancel has returned, so a cancelled question leaves the lock as it was; both
  // other answers go on with it set.
  ctx.lock.set();
  if (a == Answer::No) {
    Registry::instance().open("sendzjj", ctx);
    return;
  }
  runChecks(
      ctx, [](checks::CheckRun& r) { checks::preUploadCheck(r); }, model::Viewer::Sderrzjj,
      QStringLiteral("graphics\\cccc.gif"));
}

void registerCheckScreens(Registry& r) {
  r.add("check1", [](AppContext& ctx) {
    showScreen(ctx, new CheckScreen(ctx, CheckScreen::Kind::All), Frame::CaptionOnly);
  });
  r.add("check1_nj", [](AppContext& ctx) {
    showScreen(ctx, new CheckScreen(ctx, CheckScreen::Kind::AllWithoutInstitutionCodes),
               Frame::CaptionOnly);
  });
  r.addAction("dmcheckx", [](AppContext& ctx, const Invocation& how) {
    QString path =
        how.args.empty() ? QStringLiteral("data\\zjj11") : QString::fromStdString(how.args[0]);
    showScreen(ctx, new CheckScreen(ctx, CheckScreen::Kind::School, path), Frame::CaptionOnly);
  });
  r.add("sendzjjask", askPreUploadCheck);
  // The check programs by name, for the menus and the row editors' check key: they write the
  // report; the caller opens the viewer.
  for (const checks::TableEntry& e : checks::tableList()) {
    if (e.code == "zjj11") continue;
    // An entry with code X registers chkX and bchkX. They differ only in the default of the second
    // switch, taken from the first letter of the name.
    for (const std::string& name : {"chk" + e.code, "bchk" + e.code}) {
      const bool single = name[0] == 'b';
      r.addAction(name, [name, single](AppContext& ctx, const Invocation& how) {
        // A missing argument takes the default, and a present one counts as true only when it is
        // exactly "true". With no arguments bchkX runs with chk true and all false, chkX with both
        // true; the single argument "false" turns off chk and leaves all at its default.
        auto flag = [&](std::size_t i, bool d) {
          return i < how.args.size() ? how.args[i] == "true" : d;
        };
        bool chk = flag(0, true), all = flag(1, !single);
        // The step captures how, chk and all by reference, so it relies on runSteps finishing the
        // step before it returns.
        runSteps(ctx, QString(), kWait, {{QString(), [&](model::RunContext& run) {
                                            checks::CheckRun cr(run);
                                            if (!how.unit.empty()) cr.chosen = how.unit;
                                            checks::runCheck(name, cr, chk, all);
                                          }}});
      });
    }
  }
}

}  // namespace velm::app
