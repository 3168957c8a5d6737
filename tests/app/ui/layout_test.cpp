// Every screen at the two common screen sizes: each control lies whole inside its screen and
// the screen inside the workspace. With VELM_GRAB=<folder> each one is also saved as a PNG.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "app/app_test_support.h"
#include "app/codes/code_descriptor.h"
#include "app/codes/code_screens.h"
#include "app/entry/entry_screens.h"
#include "app/shell/setup_screen.h"
#include "app/shell/shell.h"
#include "app/shell/wiring.h"
#include "app/ui/dialogs.h"
#include "app/ui/help.h"
#include "app/ui/menu_lock.h"
#include "app/ui/pictures.h"
#include "app/ui/registry.h"
#include "app/ui/report_viewer.h"
#include "app/ui/wait_window.h"
#include "core/model/flags.h"
#include "core/model/report.h"

namespace velm::app {
namespace {

class LayoutTest : public test::ShellFixture {
 protected:
  // The assertion around startShell() returns from SetUp when the shell fails to start, so the
  // flags are not written through a shell that is not there.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startShell());
    model::writeFlags(inst(), "flag1", {{"level1", "5"}, {"xxdm", "1101050001"}});
  }
  // Brings the shell back to a bare workspace between screens. Popups go first: closing one makes
  // the next the active popup, until none is left.
  void closeAll() {
    while (QWidget* p = QApplication::activePopupWidget()) p->close();
    // subWindowList() returns a list by value, so screens may leave the workspace during the loop
    // without disturbing it.
    for (QMdiSubWindow* sub : shell->mainWindow()->workspace()->subWindowList())
      if (auto* s = qobject_cast<Screen*>(sub->widget())) s->closeScreen();
    QApplication::processEvents();
    // The entry tables are released last, after the screens have been closed and the events queued
    // by closing have run.
    releaseEntryTables(shell->context());
  }
  // An entry editor over one registered school (institution) of the edition.
  void openEntryEditor(model::Edition e, const char* name) {
    // Tables held for an earlier editor are let go before the flag tables are rewritten. The flags
    // must then be in place before the open at the end. The school edition takes its school code
    // from xxflag1, the other one a pair of levels from flagzp1 and a code from xxflagzp1.
    releaseEntryTables(shell->context());
    if (e == model::Edition::School) {
      model::writeFlags(inst(), "xxflag1", {{"xxdm", "1101050001"}});
    } else {
      model::writeFlags(inst(), "flagzp1", {{"level1", "1"}, {"level2", "2"}});
      model::writeFlags(inst(), "xxflagzp1", {{"xxdm", "110105000001"}});
    }
    Registry::instance().open(name, shell->context());
  }
  // Null both when the workspace has no active subwindow and when the active one holds something
  // other than a Screen, so callers assert on the result before using it.
  Screen* active() {
    QMdiSubWindow* sub = shell->mainWindow()->workspace()->activeSubWindow();
    return sub ? qobject_cast<Screen*>(sub->widget()) : nullptr;
  }
};

// Opens the 23 screens of the table afresh at each of three window sizes, 69 openings in all, and
// compares plain geometry. SCOPED_TRACE puts the screen's name and the width into a failure
// message, such as "help at 1024".
TEST_F(LayoutTest, EveryScreenFitsAtBothSizes) {
  auto byName = [this](const char* name) {
    return [this, name] { Registry::instance().open(name, shell->context()); };
  };
  // Builds an opener that first writes the chosen code where the descriptor says the selection is
  // kept, then opens the editor by name. The descriptor is captured by reference and so must
  // outlive the table below.
  auto editor = [this](const CodeEditorDescriptor& d, const char* code) {
    return [this, &d, code] {
      model::FlagRecord f(inst(), d.selectionTable);
      f.set(d.selectionField, code);
      // For a descriptor with firstSaveGate the savecod1 flag is set as well, in the same record
      // and before the save.
      if (d.firstSaveGate) f.setLogical("savecod1", true);
      f.save();
      Registry::instance().open(d.editorName, shell->context());
    };
  };
  // The openers are stored as functions because nothing may open yet: each runs once per window
  // size, after closeAll() has cleared the one before.
  const std::pair<const char*, std::function<void()>> screens[] = {
      {"edition-choice", [this] { shell->showEditionChoice(); }},
      {"school-setup", [this] { SetupScreen::open(shell->context(), model::Edition::School); }},
      {"training-setup", [this] { SetupScreen::open(shell->context(), model::Edition::Training); }},
      {"school-chooser", byName("zjj11a")},
      {"school-editor", editor(registerDescriptor(), "1101050001")},
      {"sponsor-chooser", byName("xxjbza")},
      {"sponsor-editor", editor(sponsorDescriptor(), "999")},
      {"department-editor", editor(departmentDescriptor(), "1101050000")},
      {"viewer",
       [this] {
         model::startReport(inst(), std::string(45, ' ') + "REPORT", 45);
         ReportViewer::open(shell->context(), model::Viewer::Xxerr1);
       }},
      {"help", [this] { openHelp(shell->context()); }},
      {"exit", [this] { shell->showExitScreen(); }},
      {"explore", byName("explore")},
      {"survey-year", byName("year1")},
      {"printer", byName("commdlog")},
      {"email", byName("se_email")},
      {"summary-choice", byName("genz1")},
      {"check-all", byName("check1")},
      {"check-school", byName("dmcheckx")},
      {"send", byName("sendtabn")},
      {"receive-one", byName("recej1")},
      {"school-entry-zjj21", [this] { openEntryEditor(model::Edition::School, "zjj21b"); }},
      {"training-entry-zpxj21", [this] { openEntryEditor(model::Edition::Training, "zpxj21b"); }},
      {"training-entry-zpxj31", [this] { openEntryEditor(model::Edition::Training, "zpxj31b"); }},
  };
  const QString grab = qEnvironmentVariable("VELM_GRAB");
  for (QSize size : {QSize(1024, 720), QSize(1280, 800), QSize(1920, 1080)}) {
    // A maximized window would not take the new size, so it is put back to normal first.
    shell->mainWindow()->showNormal();
    shell->mainWindow()->resize(size);
    QApplication::processEvents();
    for (const auto& [name, open] : screens) {
      SCOPED_TRACE(std::string(name) + " at " + std::to_string(size.width()));
      closeAll();
      // The lock is set after closeAll(), not before, since leaving a screen can clear it.
      shell->lock().set();
      open();
      // Show and layout events have to run before any geometry is read; until then the sizes may
      // not be final.
      QApplication::processEvents();
      Screen* s = active();
      ASSERT_TRUE(s);
      // A subwindow's geometry is given in the coordinates of the workspace's viewport, so the
      // viewport's own rectangle is the one to compare with.
      const QRect room = shell->mainWindow()->workspace()->viewport()->rect();
      auto* sub = qobject_cast<QMdiSubWindow*>(s->parentWidget());
      ASSERT_TRUE(sub);
      EXPECT_TRUE(room.contains(sub->geometry())) << "the screen is cut by the workspace";
      const QRect mark = shell->mainWindow()->wordMark();
      // An empty mark means that no name is drawn, which is accepted. Otherwise the name must lie
      // whole in the workspace and must not touch the subwindow.
      EXPECT_TRUE(mark.isEmpty() || (room.contains(mark) && !mark.intersects(sub->geometry())))
          << "the product name behind the screen is cut";
      for (QWidget* w : s->findChildren<QWidget*>()) {
        // findChildren() goes down through all levels, but geometry() is relative to the direct
        // parent. Deeper widgets are skipped because their numbers cannot be compared with the
        // screen's rectangle.
        if (!w->isVisible() || w->parentWidget() != s) continue;
        EXPECT_TRUE(s->rect().contains(w->geometry()))
            << w->metaObject()->className() << " " << w->objectName().toStdString()
            << " is cut by its screen";
      }
      // The help screen at the smallest size is saved as help-1024.png in the folder named by the
      // variable; when the variable is unset the string is empty and nothing is saved.
      if (!grab.isEmpty())
        shell->mainWindow()->grab().save(
            QStringLiteral("%1/%2-%3.png").arg(grab, QString::fromLatin1(name)).arg(size.width()));
    }
  }
  closeAll();
}

// Every pad of the three menu bars stands in the bar at the smallest size; none is folded away.
TEST_F(LayoutTest, EveryMenuPadFitsTheBarAt1024) {
  closeAll();
  shell->mainWindow()->showNormal();
  shell->mainWindow()->resize(1024, 720);
  for (const char* bar : {"velm", "zpschool", "zpnschoo"}) {
    SCOPED_TRACE(bar);
    shell->installMenuBar(bar);
    QApplication::processEvents();
    auto* menus = qobject_cast<QMenuBar*>(shell->mainWindow()->menuWidget());
    ASSERT_TRUE(menus);
    // actionGeometry() is in the menu bar's own coordinates, as is rect().
    for (QAction* pad : menus->actions())
      EXPECT_TRUE(menus->rect().contains(menus->actionGeometry(pad))) << pad->text().toStdString();
    // Qt shows this extension button when pads do not fit the bar. It may not exist at all, so a
    // null result passes like a hidden button.
    auto* more = menus->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    EXPECT_TRUE(!more || !more->isVisible());
    const QString grab = qEnvironmentVariable("VELM_GRAB");
    if (!grab.isEmpty())
      shell->mainWindow()->grab().save(QStringLiteral("%1/bar-%2-1024.png").arg(grab, bar));
  }
}

// The set-up's rows stay where they are when the school row comes and goes with the level.
TEST_F(LayoutTest, TheSetupRowsKeepTheirPlaceWhenTheSchoolRowAppears) {
  for (model::Edition e : {model::Edition::School, model::Edition::Training}) {
    closeAll();
    SetupScreen::open(shell->context(), e);
    QApplication::processEvents();
    auto* setup = qobject_cast<SetupScreen*>(active());
    ASSERT_TRUE(setup);
    // Level 4 gives the layout without the school row, which is the state to compare with.
    setup->levelButton("4")->click();
    QApplication::processEvents();
    std::vector<std::pair<QWidget*, QRect>> county;
    // Only widgets visible now are recorded, so the school row that appears later is not itself
    // compared; it must just leave these in place.
    for (QWidget* w : setup->findChildren<QWidget*>())
      if (w->isVisible()) county.emplace_back(w, w->geometry());
    const QRect frame = setup->parentWidget()->geometry();
    // The level that brings up the school row differs: 5 in the school edition, 6 in the training
    // one. The subwindow's frame must hold its size too, not just the rows inside.
    setup->levelButton(e == model::Edition::School ? "5" : "6")->click();
    QApplication::processEvents();
    ASSERT_TRUE(setup->findChild<QWidget*>("school")->isVisible());
    EXPECT_EQ(setup->parentWidget()->geometry(), frame);
    for (const auto& [w, place] : county)
      EXPECT_EQ(w->geometry(), place)
          << w->metaObject()->className() << " " << w->objectName().toStdString() << " moved";
  }
  closeAll();
}

// Picture buttons stand on the screen's background with round corners: theirs are clear.
TEST_F(LayoutTest, PictureButtonsHaveClearCorners) {
  for (const char* name :
       {"n1.gif", "n2.gif", "n4.gif", "确定.gif", "返回.gif", "explore.gif", "return1.gif"}) {
    const QImage picture =
        loadPicture(inst(), QStringLiteral("graphics\\") + QString::fromUtf8(name)).toImage();
    ASSERT_FALSE(picture.isNull()) << name;
    // Two opposite corners are sampled, the first and the last pixel of the picture.
    for (QPoint corner : {QPoint(0, 0), QPoint(picture.width() - 1, picture.height() - 1)})
      EXPECT_EQ(picture.pixelColor(corner).alpha(), 0) << name;
    // The opaque centre keeps a picture that is transparent throughout from passing the corner
    // check.
    EXPECT_EQ(picture.pixelColor(picture.rect().center()).alpha(), 255) << name;
  }
}

// The product name stands over the shipped idle picture, never over one of the installation's
// own, which may carry words of its own.
TEST_F(LayoutTest, TheNameIsWrittenOverTheShippedPictureOnly) {
  closeAll();
  shell->mainWindow()->showRestingPicture();
  EXPECT_FALSE(shell->mainWindow()->wordMark().isEmpty());
  // A file of this name in the graphics folder is what turns the name off. Its content is just a
  // copy of fm.gif, and the overwrite option keeps the copy from throwing if the file is already
  // there.
  const std::filesystem::path own = root.path() / "graphics" / "aaaa.gif";
  std::filesystem::copy_file(root.path() / "graphics" / "fm.gif", own,
                             std::filesystem::copy_options::overwrite_existing);
  // The picture is chosen again on this call, so the new file takes effect without a restart of
  // the shell.
  shell->mainWindow()->showRestingPicture();
  EXPECT_TRUE(shell->mainWindow()->wordMark().isEmpty());
}

// While a batch runs, its wait window in the middle leaves the picture's caption whole.
TEST_F(LayoutTest, TheWaitWindowLeavesTheCaptionWhole) {
  closeAll();
  MainWindow* main = shell->mainWindow();
  main->setPicture(QStringLiteral("graphics\\cccc.gif"));
  for (QSize size : {QSize(1024, 720), QSize(1280, 800), QSize(1920, 1080)}) {
    main->showNormal();
    main->resize(size);
    QApplication::processEvents();
    // The wait window lives for one pass of the loop, so it is built anew for the size just set.
    WaitWindow wait(QStringLiteral("正在进行数据校验,请稍候..."), main);
    QApplication::processEvents();
    const QRect mark = main->wordMark();
    ASSERT_FALSE(mark.isEmpty()) << size.width();
    // The mark is in viewport coordinates and is mapped to the main window's before it is compared
    // with the wait window.
    const QRect inMain(main->workspace()->viewport()->mapTo(main, mark.topLeft()), mark.size());
    EXPECT_FALSE(inMain.intersects(wait.geometry())) << size.width();
    const QString grab = qEnvironmentVariable("VELM_GRAB");
    if (!grab.isEmpty())
      main->grab().save(QStringLiteral("%1/wait-%2.png").arg(grab).arg(size.width()));
  }
  main->showRestingPicture();
}

}  // namespace
}  // namespace velm::app
