#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

#include <cstdio>
#include <cstdlib>

#include <memory>

#include "app/shell/shell.h"
#include "app/shell/wiring.h"
#include "app/ui/dialogs.h"
#include "core/base/error.h"
#include "core/base/process_settings.h"
#include "core/model/installation.h"

int main(int argc, char** argv) {
  velm::applyProcessSettings();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Velmarcorine"));
  velm::app::installQtChinese();

  QCommandLineParser args;
  args.setApplicationDescription(QStringLiteral("Velmarcorine"));
  args.addHelpOption();
  QCommandLineOption root(QStringList{QStringLiteral("root")},
                          QStringLiteral("安装文件夹（默认 $HOME/Velmarcorine）"),
                          QStringLiteral("DIR"));
  args.addOption(root);
  args.process(app);

  std::filesystem::path folder = velm::model::Installation::defaultRoot();
  if (args.isSet(root))
    folder = std::filesystem::path(QDir(args.value(root)).absolutePath().toStdString());

  velm::app::QtDialogs dialogs;
  // One program at a time per installation folder.
  std::unique_ptr<velm::model::InstallationLock> held;
  try {
    held = std::make_unique<velm::model::InstallationLock>(folder);
  } catch (const std::exception& e) {
    dialogs.information(QString::fromStdString(velm::model::Installation(folder).shownFailure(e)));
    return 1;
  }
  velm::app::Shell shell{velm::model::Installation(folder), dialogs};
  velm::app::wire(shell);
  if (!shell.start()) return 1;
  const int rc = QApplication::exec();
  // Every operation has committed its tables before it returned, so nothing is left to save:
  // the installation folder is given back and the process ends at once, without freeing what
  // it holds or waiting for old files still to be removed (their tables' clean-up removes them).
  held.reset();
  std::fflush(nullptr);
  std::_Exit(rc);
}
