/*
 * Runs EditionMenu bars against a started shell and checks how triggering an item affects the menu
 * lock, and when pads and items are enabled or visible. Most cases find an item by its captions in
 * the bar's own table, trigger it and look at the lock afterwards. A ScopedOpener registered under
 * an action name stands in for the real screen and records the lock at the moment of opening. The
 * lock is shared by the steps of a case, so it is cleared between them.
 */
#include "app/shell/menu_bars.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "app/app_test_support.h"
#include "app/shell/setup_screen.h"
#include "app/shell/shell.h"
#include "app/shell/wiring.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/registry.h"
#include "app/ui/report_viewer.h"
#include "core/dbf/table.h"
#include "core/model/app_settings.h"
#include "core/model/flags.h"
#include "core/model/structures.h"

namespace velm::app {
namespace {

// Builds the school bar "velm" on a shell whose lock has been cleared, so each case begins with
// its pads usable.
class MenuTest : public test::ShellFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startShell());
    shell->lock().clear();
    menu = std::make_unique<EditionMenu>(shell->context(), "velm");
  }
  // Descends one menu level per caption, starting from the pads, and throws when a level lacks the
  // caption. The path needs at least one caption, since the found pointer is null until the first
  // match. The reference points into the table of the menu member and is good only while that bar
  // lives.
  const model::MenuItem& item(std::initializer_list<const char*> path) {
    const std::vector<model::MenuItem>* items = &menu->table().pads;
    const model::MenuItem* found = nullptr;
    for (const char* caption : path) {
      found = nullptr;
      for (const model::MenuItem& i : *items)
        if (i.caption == caption) found = &i;
      if (!found) throw std::runtime_error(std::string("no item ") + caption);
      items = &found->children;
    }
    return *found;
  }
  std::unique_ptr<EditionMenu> menu;
};

TEST_F(MenuTest, PadsButHelpAreDisabledWhileTheLockIsSet) {
  QList<QAction*> pads = menu->bar()->actions();
  ASSERT_EQ(pads.size(), 12);
  EXPECT_EQ(pads[0]->text(), "代码管理(&A)");
  EXPECT_TRUE(pads[0]->isEnabled());
  shell->lock().set();
  // The pads are compared by objectName because their text also carries the access key, as in
  // "代码管理(&A)".
  for (QAction* pad : pads)
    EXPECT_EQ(pad->isEnabled(), pad->objectName() == "系统帮助") << pad->text().toStdString();
  shell->lock().clear();
  for (QAction* pad : pads) EXPECT_TRUE(pad->isEnabled()) << pad->text().toStdString();
}

TEST_F(MenuTest, AnItemWithoutItsOperationIsShownDisabled) {
  const QStringList edit = {"代码管理", "学校代码管理", "学校代码编辑"};
  ASSERT_TRUE(menu->find(edit)->isEnabled());
  {
    // With no function given, the opener takes the action's operation away until the block ends.
    // The bar must be built inside the block to be made without it.
    ScopedOpener gone(item({"代码管理", "学校代码管理", "学校代码编辑"}).action);
    EditionMenu without(shell->context(), "velm");
    QAction* a = without.find(edit);
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->isEnabled());
    EXPECT_EQ(a->toolTip(), "尚未提供");
    // A sibling in the same cascade stays enabled, so the missing operation disables its own item
    // and not the whole branch.
    QAction* check = without.find({"代码管理", "学校代码管理", "学校代码校验"});
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->isEnabled());
  }
  EditionMenu again(shell->context(), "velm");
  EXPECT_TRUE(again.find(edit)->isEnabled())
      << "the operation is back once the test's absence ends";
}

TEST_F(MenuTest, TheWebLinkIsHiddenWhileItHasNoAddress) {
  QAction* link = menu->find({"数据管理", "链接到Dorvathine"});
  ASSERT_TRUE(link);
  EXPECT_FALSE(link->isVisible());
  model::AppSettings s(shell->installation());
  s.set(model::AppSettings::kWebLink, "https://stats.example/");
  s.save();
  // The address is read from the saved settings by a newly built bar; the earlier bar is not asked
  // again.
  EditionMenu again(shell->context(), "velm");
  EXPECT_TRUE(again.find({"数据管理", "链接到Dorvathine"})->isVisible());
}

TEST_F(MenuTest, TheLockFollowsEachItemsRule) {
  // A screen item sets the lock before its screen opens, after building its pick list.
  bool lockedAtOpen = false;
  bool pickListThere = false;
  ScopedOpener screen("zjj21a", [&](AppContext& ctx) {
    lockedAtOpen = ctx.lock.isSet();
    pickListThere = std::filesystem::exists(root.path() / "local" / "combtemp.dbf");
  });
  menu->trigger(item({"数据编辑", "中职基2X 学生情况", "中职基21 分专业学生数"}));
  EXPECT_TRUE(lockedAtOpen);
  EXPECT_TRUE(pickListThere);
  shell->lock().clear();

  // An item that runs its program first holds the menus once the screen of its result opens,
  // so no clearing can be opened over the report.
  bool lockedInProgram = true, lockedAtReport = false;
  // The two flags start opposite to the expected values, true and false, so an opener that never
  // ran would fail the checks below.
  ScopedOpener detect("chkzzddm", [&](AppContext& ctx) { lockedInProgram = ctx.lock.isSet(); });
  ScopedOpener report("zzddm", [&](AppContext& ctx) { lockedAtReport = ctx.lock.isSet(); });
  menu->trigger(item({"代码管理", "代码表中多余代码检测"}));
  EXPECT_FALSE(lockedInProgram);
  EXPECT_TRUE(lockedAtReport);
  EXPECT_TRUE(shell->lock().isSet());
  shell->lock().clear();

  // A level gate refuses in a message box and leaves the lock alone; other levels go on.
  int deletions = 0;
  ScopedOpener deletion("delbswda", [&](AppContext&) { ++deletions; });
  struct Case {
    const char* level;
    bool refused;
  } cases[] = {{"1", true}, {"2", false}, {"3", false}, {"4", false}, {"5", false}};
  // Level "1" must show the box, add 0 to the deletions and leave the lock clear; level "2" must
  // show no box, add 1 and set the lock. Counting from the value before each trigger keeps the
  // rows independent.
  for (const Case& c : cases) {
    model::writeFlags(shell->installation(), "flag1", {{"level1", c.level}});
    dialogs.clear();
    int before = deletions;
    menu->trigger(item({"数据管理", "数据删除", "删除本省以外代码和基表数据"}));
    EXPECT_EQ(dialogs.showed("国家级没有此功能！"), c.refused) << c.level;
    EXPECT_EQ(deletions - before, c.refused ? 0 : 1) << c.level;
    EXPECT_EQ(shell->lock().isSet(), !c.refused) << c.level;
    shell->lock().clear();
  }
}

TEST_F(MenuTest, ACheckRunsIntoItsViewerWhoseExitClearsTheLock) {
  menu->trigger(item({"代码管理", "学校代码管理", "学校代码校验"}));
  EXPECT_TRUE(shell->lock().isSet());
  ReportViewer* viewer = nullptr;
  for (QMdiSubWindow* sub : shell->mainWindow()->workspace()->subWindowList())
    if (auto* v = qobject_cast<ReportViewer*>(sub->widget())) viewer = v;
  ASSERT_TRUE(viewer);
  QAbstractItemModel* m = viewer->list()->model();
  // The verdict is the last line of the report, hence row rowCount() - 1.
  EXPECT_TRUE(
      m->data(m->index(m->rowCount() - 1, 0)).toString().contains("***本次校验没有发现错误***"));
  viewer->closeButton()->click();
  EXPECT_FALSE(shell->lock().isSet());
}

TEST_F(MenuTest, TheReturnPadSetsTheLockAndReopensTheSetup) {
  // Another title is put in first, so the check below proves that the return pad sets the title
  // itself.
  shell->mainWindow()->setWindowTitle("Scolvane");
  menu->trigger(item({"返    回"}));
  EXPECT_TRUE(shell->lock().isSet());
  EXPECT_EQ(shell->mainWindow()->windowTitle(), "Velmarcorine");
  bool setupOpen = false;
  for (QMdiSubWindow* sub : shell->mainWindow()->workspace()->subWindowList())
    if (qobject_cast<SetupScreen*>(sub->widget())) setupOpen = true;
  EXPECT_TRUE(setupOpen);
}

// The "数据管理" pop-up of every bar has its separator after the "数据删除" cascade, as drawn.
TEST_F(MenuTest, TheDeletionCascadeIsFollowedByItsSeparator) {
  for (const char* name : {"velm", "zpschool", "zpnschoo"}) {
    EditionMenu bar(shell->context(), name);
    QAction* pad = bar.find({"数据管理"});
    ASSERT_TRUE(pad && pad->menu()) << name;
    const QList<QAction*> items = pad->menu()->actions();
    qsizetype at = -1;
    for (qsizetype i = 0; i < items.size(); ++i)
      if (items[i]->menu() && items[i]->text() == "数据删除") at = i;
    // Stays -1 when no cascade carries the caption; this check and the next must pass before
    // items[at + 1] is read.
    ASSERT_GE(at, 0) << name;
    ASSERT_LT(at + 1, items.size()) << name;
    EXPECT_TRUE(items[at + 1]->isSeparator()) << name;
    // Shown, not collapsed away.
    pad->menu()->popup(QPoint(0, 0));
    QApplication::processEvents();
    EXPECT_TRUE(items[at + 1]->isVisible()) << name;
    pad->menu()->hide();
  }
}

}  // namespace
}  // namespace velm::app
