#pragma once
// The shell of the run: it makes the installation whole, shows the main window and the edition
// choice, opens the set-up screen of the chosen edition and ends the program from the exit
// screen.
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "app/shell/edition_choice.h"
#include "app/shell/exit_screen.h"
#include "app/shell/main_window.h"
#include "app/ui/app_context.h"
#include "app/ui/menu_lock.h"
#include "core/model/installation.h"

namespace velm::app {

class Dialogs;

class Shell : public QObject {
  Q_OBJECT
 public:
  // Opens a screen of the application, given the context.
  using ScreenOpener = std::function<void(AppContext&)>;

  Shell(model::Installation installation, Dialogs& dialogs, QObject* parent = nullptr);
  ~Shell() override;

  // Start-up: creates the missing folders and shipped files of the installation, shows what
  // the installer had to repair, then the main window (maximized) and the edition choice.
  // False, after a message, when the installation could not be made.
  bool start();

  AppContext& context() { return context_; }
  const model::Installation& installation() const { return installation_; }
  MenuLock& lock() { return lock_; }
  MainWindow* mainWindow() const { return mainWindow_.get(); }
  EditionChoice* editionChoice() const { return choice_; }
  ExitScreen* exitScreen() const { return exit_; }

  // The set-up screens of the two editions, opened from the edition choice once the main
  // window carries the edition's caption. Until they are set, a notice stands in for them.
  void setSchoolSetup(ScreenOpener open) { schoolSetup_ = std::move(open); }
  void setTrainingSetup(ScreenOpener open) { trainingSetup_ = std::move(open); }

  // The edition choice, opened at start and by the back buttons of the set-up screens.
  void showEditionChoice();
  // The exit screen; the edition choice stays open behind it.
  void showExitScreen();

  // Replaces the main window's menu bar with the named edition bar ("velm", "zpschool",
  // "zpnschoo"). The bars are installed by whoever sets the installer.
  using MenuInstaller = std::function<void(AppContext&, const std::string&)>;
  void setMenuInstaller(MenuInstaller install) { menuInstaller_ = std::move(install); }
  void installMenuBar(const std::string& name);
  const std::string& menuBarName() const { return menuBar_; }

 private:
  void chooseEdition(const QString& caption, ScreenOpener setup);
  void quit();

  model::Installation installation_;
  MenuLock lock_;
  AppContext context_;
  std::unique_ptr<MainWindow> mainWindow_;
  QPointer<EditionChoice> choice_;
  QPointer<ExitScreen> exit_;
  ScreenOpener schoolSetup_;
  ScreenOpener trainingSetup_;
  MenuInstaller menuInstaller_;
  std::string menuBar_;
};

}  // namespace velm::app
