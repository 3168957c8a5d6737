// The screens of both chooser-and-editor pairs in the workspace at the two common screen
// sizes: each fills its window to the frame on every side, so no band of it is left unpainted.
// With VELM_GRAB=<folder> each one is also saved as a PNG.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/app_test_support.h"
#include "app/entry/entry_screens.h"
#include "app/shell/main_window.h"
#include "app/shell/shell.h"
#include "app/shell/wiring.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/registry.h"
#include "core/model/flags.h"

namespace velm::app {
namespace {

TEST(EditorFrame, EveryScreenFillsItsWindowAtBothSizes) {
  // Declared ahead of the shell, the folder and the dialogs outlive it when the test ends.
  test::TempRoot root;
  ScriptedDialogs dialogs;
  Shell shell(model::Installation(root.path()), dialogs);
  wire(shell);
  ASSERT_TRUE(shell.start());
  const model::Installation& inst = shell.installation();
  model::writeFlags(inst, "flag1", {{"level1", "5"}});
  // Editors are opened straight by name here, with no chooser run before them, so the codes are
  // written to the settings by hand.
  model::writeFlags(
      inst, "xxflag1",
      {{"xxdm", "1101050001"}, {"xxjbz", "999"}, {"distcode", "1101050000"}, {"savecod1", ""}});
  auto closeAll = [&] {
    for (QMdiSubWindow* sub : shell.mainWindow()->workspace()->subWindowList())
      if (auto* s = qobject_cast<Screen*>(sub->widget())) s->closeScreen();
    // Lets queued closing work run before the entry tables are released, so no screen is still
    // using them.
    QApplication::processEvents();
    releaseEntryTables(shell.context());
  };
  const char* screens[] = {"zjj11a", "zjj11b", "xxjbza", "xxjbzb", "xxjdmb",
                           "zjj24a", "zjj24b", "zjj21b", "zjj231b"};
  const QString grab = qEnvironmentVariable("VELM_GRAB");
  for (QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
    // Back to the normal state first, as a maximized window would not keep the size given to it.
    shell.mainWindow()->showNormal();
    shell.mainWindow()->resize(size);
    QApplication::processEvents();
    for (const char* name : screens) {
      SCOPED_TRACE(std::string(name) + " at " + std::to_string(size.width()));
      closeAll();
      shell.lock().set();
      ASSERT_TRUE(Registry::instance().open(name, shell.context()));
      // Settles the layout and lets a list drop open; the loop after it closes such popups, which
      // would otherwise lie over the screen.
      QApplication::processEvents();
      while (QWidget* p = QApplication::activePopupWidget()) p->close();
      QMdiSubWindow* sub = shell.mainWindow()->workspace()->activeSubWindow();
      ASSERT_TRUE(sub);
      Screen* s = qobject_cast<Screen*>(sub->widget());
      ASSERT_TRUE(s);
      // QRect::right() is left + width - 1, hence the - 1 below. A screen 992 wide at left 4 in a
      // window 1000 wide has right 995 and a gap of 1000 - 1 - 995 = 4, equal to the left one.
      const QRect g = s->geometry();
      const int left = g.left(), right = sub->width() - 1 - g.right(),
                bottom = sub->height() - 1 - g.bottom();
      EXPECT_EQ(right, left) << "a band on the right";
      EXPECT_EQ(bottom, left) << "a band at the bottom";
      if (!grab.isEmpty())
        shell.mainWindow()->grab().save(QStringLiteral("%1/frame-%2-%3.png")
                                            .arg(grab, QString::fromLatin1(name))
                                            .arg(size.width()));
    }
  }
  // The last screen is still open after the loop and must go before the shell does.
  closeAll();
}

}  // namespace
}  // namespace velm::app
