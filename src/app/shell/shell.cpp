#include "app/shell/shell.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QStringList>

#include "app/shell/edition_choice.h"
#include "app/shell/exit_screen.h"
#include "app/shell/main_window.h"
#include "app/ui/dialogs.h"
#include "app/ui/help.h"
#include "app/ui/operation.h"
#include "core/history/basic_list_template.h"
#include "core/model/installer.h"
#include "core/spreadsheet/template_install.h"

namespace velm::app {

namespace {

// Stands in for a set-up screen that is not there yet; like the set-up's back button, it
// returns to the edition choice so the user is never left without a way on.
Shell::ScreenOpener missingSetup(const QString& name) {
  return [name](AppContext& ctx) {
    ctx.dialogs.information(name + QStringLiteral("设定窗口尚未提供。"));
    if (ctx.shell) ctx.shell->showEditionChoice();
  };
}

}  // namespace

Shell::Shell(model::Installation installation, Dialogs& dialogs, QObject* parent)
    : QObject(parent),
      installation_(std::move(installation)),
      context_{installation_, dialogs, lock_, nullptr, this},
      schoolSetup_(missingSetup(QStringLiteral("学校版"))),
      trainingSetup_(missingSetup(QStringLiteral("培训机构版"))) {}

Shell::~Shell() = default;

bool Shell::start() {
  model::InstallReport report;
  Operation install(context_.dialogs, lock_);
  if (!install.run([&](Operation&) {
        report = model::install(installation_);
        // The spreadsheet header templates: the missing ones and our own outdated ones.
        try {
          spreadsheet::installTemplates(installation_,
                                        {history::basicListPlacedTemplate(installation_)});
        } catch (const Error& e) {
          report.notices.push_back(installation_.shownFailure(e));
        }
      }))
    return false;

  mainWindow_ = std::make_unique<MainWindow>(installation_);
  context_.mainWindow = mainWindow_.get();
  connect(mainWindow_.get(), &MainWindow::helpRequested, this, [this] { openHelp(context_); });
  mainWindow_->showMaximized();

  if (!report.notices.empty()) {
    QStringList lines;
    for (const std::string& n : report.notices) lines << QString::fromStdString(n);
    context_.dialogs.information(lines.join(QLatin1Char('\n')));
  }
  showEditionChoice();
  return true;
}

void Shell::showEditionChoice() {
  if (choice_) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(choice_->parentWidget()))
      mainWindow_->workspace()->setActiveSubWindow(sub);
    return;
  }
  mainWindow_->statusBar()->hide();
  // The last edition's menu bar goes with it; the next set-up installs its own.
  mainWindow_->menuBar()->hide();
  // Back at the choice no edition is running: its own idle picture goes.
  mainWindow_->setTrainingEdition(false);
  choice_ = new EditionChoice(installation_);
  // The sub-window is deleted later; the choice counts as gone once it has closed.
  // The choice carries the product name itself: the workspace's stands back meanwhile.
  mainWindow_->setWordMarkShown(false);
  connect(choice_, &Screen::closed, this, [this] {
    choice_ = nullptr;
    mainWindow_->setWordMarkShown(true);
  });
  connect(choice_, &EditionChoice::schoolChosen, this,
          [this] { chooseEdition(QStringLiteral("Scolvane"), schoolSetup_); });
  connect(choice_, &EditionChoice::trainingChosen, this,
          [this] { chooseEdition(QStringLiteral("Trevindal"), trainingSetup_); });
  connect(choice_, &EditionChoice::exitRequested, this, &Shell::showExitScreen);
  openCentred(mainWindow_->workspace(), choice_, Frame::None);
}

void Shell::chooseEdition(const QString& caption, ScreenOpener setup) {
  if (exit_) exit_->closeScreen();
  if (choice_) choice_->closeScreen();
  mainWindow_->setWindowTitle(caption);
  mainWindow_->setTrainingEdition(caption == QStringLiteral("Trevindal"));
  if (!runOperation(context_, [&](Operation&) { setup(context_); })) {
    // A set-up that could not open leaves the user at the edition choice, still locked.
    lock_.set();
    showEditionChoice();
  }
}

void Shell::showExitScreen() {
  if (!exit_) {
    exit_ = new ExitScreen(installation_);
    connect(exit_, &Screen::closed, this, [this] { exit_ = nullptr; });
    connect(exit_, &ExitScreen::confirmed, this, &Shell::quit);
    QMdiSubWindow* sub = openCentred(mainWindow_->workspace(), exit_, Frame::CaptionOnly);
    // Kept above the edition choice, which stays usable behind it.
    sub->setWindowFlag(Qt::WindowStaysOnTopHint);
    sub->show();
  }
  auto* sub = qobject_cast<QMdiSubWindow*>(exit_->parentWidget());
  mainWindow_->workspace()->setActiveSubWindow(sub);
  sub->raise();
}

void Shell::installMenuBar(const std::string& name) {
  menuBar_ = name;
  if (menuInstaller_) menuInstaller_(context_, name);
}

void Shell::quit() {
  if (exit_) exit_->closeScreen();
  if (choice_) choice_->closeScreen();
  mainWindow_->permitClose();
  // Gone from the desktop at once; the process ends as soon as the event loop returns.
  mainWindow_->hide();
  QApplication::quit();
}

}  // namespace velm::app
