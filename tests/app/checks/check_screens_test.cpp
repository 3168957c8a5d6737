/*
 * Drives the check screens inside a running shell: each test opens a screen by its registered
 * name, clicks or keys its buttons, and reads the effect from the dialogs, the report lines, the
 * flag tables and the shell's lock. The lock is the thread through these tests. It stays set while
 * a check screen is open, passes to the report viewer when a check runs, and is cleared when the
 * viewer is closed or the screen is left. The fixture seeds the level flag before each test, and
 * the one-school tests add their schools before opening the screen.
 */
#include "app/checks/check_screens.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <fstream>

#include "app/app_test_support.h"
#include "app/shell/main_window.h"
#include "app/shell/shell.h"
#include "app/shell/wiring.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/registry.h"
#include "app/ui/report_viewer.h"
#include "app/ui/screen.h"
#include "core/base/text.h"
#include "core/model/flags.h"
#include "core/model/report.h"
#include "core/model/structures.h"

namespace velm::app {
namespace {

class CheckScreens : public test::ShellFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(test::ShellFixture::SetUp());
    // Reached only when the base set-up raised no fatal failure, so the flag is never written
    // after a broken start.
    model::writeFlags(inst(), "flag1", {{"level1", "1"}});
  }
  // A failed opening is recorded here but does not stop the test, and the result may be null.
  // Callers therefore assert the pointer before they use it.
  CheckScreen* open(const std::string& name, const Invocation& how = {}) {
    EXPECT_TRUE(openItem(name, how));
    return find<CheckScreen>();
  }
  std::vector<std::string> report() { return test::reportUtf8(inst()); }
  // Puts the same school into both tables, one new row in each. The name is converted from UTF-8
  // to the table's own encoding, while the code goes in as it is, being plain digits.
  void addSchool(const std::string& code, const std::string& name) {
    for (const char* t : {"zjj11", "combtemp"}) {
      dbf::Table tab = model::openTable(inst(), t);
      std::size_t r = tab.appendBlank();
      tab.setText(r, tab.field("xxdm"), code);
      tab.setText(r, tab.field("xxmc"), text::fromUtf8(name));
      tab.save();
    }
  }
};

TEST_F(CheckScreens, AllTablesRunHandsTheLockToTheViewer) {
  CheckScreen* s = open("check1");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->windowTitle(), "全部数据校验");
  EXPECT_FALSE(s->tableList()->isEnabled());
  EXPECT_EQ(s->tableList()->count(), 19);
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  ReportViewer* v = find<ReportViewer>();
  ASSERT_TRUE(v);
  // The check screen is already gone while the lock is still set: the viewer now holds it, and
  // closing the viewer is what clears it.
  EXPECT_FALSE(find<CheckScreen>());
  EXPECT_TRUE(shell->lock().isSet());
  std::vector<std::string> lines = report();
  ASSERT_FALSE(lines.empty());
  // This run indents the heading by 45 blanks. The run started from the upload question uses the
  // same words after 25.
  EXPECT_EQ(lines[0], std::string(45, ' ') + "[基表数据检测报告]");
  QTest::mouseClick(v->closeButton(), Qt::LeftButton);
  EXPECT_FALSE(shell->lock().isSet());
}

TEST_F(CheckScreens, SingleTableRefusalsAndTheRegisterCheckOnBothScreens) {
  for (const char* name : {"check1", "check1_nj"}) {
    SCOPED_TRACE(name);
    // Without this the refusal of the first pass would still satisfy the check in the second.
    dialogs.clear();
    CheckScreen* s = open(name);
    ASSERT_TRUE(s);
    s->oneTable()->setChecked(true);
    EXPECT_TRUE(s->tableList()->isEnabled());
    QTest::mouseClick(s->okButton(), Qt::LeftButton);
    EXPECT_TRUE(dialogs.showed("请选择基表！"));
    ASSERT_EQ(find<CheckScreen>(), s) << "the screen stays";
    EXPECT_TRUE(shell->lock().isSet());
    s->tableList()->setCurrentIndex(0);  // "zjj11   基本情况"
    QTest::mouseClick(s->okButton(), Qt::LeftButton);
    EXPECT_EQ(report()[0], std::string(45, ' ') + "zjj11->数 据 检 测 报 告");
    ReportViewer* v = find<ReportViewer>();
    ASSERT_TRUE(v);
    QTest::mouseClick(v->closeButton(), Qt::LeftButton);
  }
}

TEST_F(CheckScreens, OneSchoolScreenRecordsTheSchoolItChecks) {
  addSchool("1101050001", "一校");
  addSchool("1101050002", "二校");
  // The second school is preset, so finding it selected later shows that the choice comes from
  // this flag and not from the first row of the list.
  model::writeFlags(inst(), "xxflag1", {{"combxxdm", "1101050002"}});
  Invocation how;
  how.args = {"data\\zjj11"};
  CheckScreen* s = open("dmcheckx", how);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->windowTitle(), "单一学校数据校验");
  EXPECT_EQ(model::readFlag(inst(), "xxflag1", "deltab"), "data\\zjj11");
  s->schoolList()->setFocus(Qt::TabFocusReason);
  // The popup opens through a queued event, so the queue has to run before the list is read and
  // the popup closed.
  QCoreApplication::processEvents();
  EXPECT_EQ(s->schoolList()->currentData().toString(), "1101050002") << "the last school chosen";
  s->schoolList()->hidePopup();
  // Going back without running a check still records the chosen school, in both flag tables.
  QTest::mouseClick(s->backButton(), Qt::LeftButton);
  EXPECT_EQ(model::readFlag(inst(), "xxdm1", "chkxxdm"), "1101050002");
  EXPECT_EQ(model::readFlag(inst(), "flag1", "xxdm"), "1101050002");
  EXPECT_FALSE(shell->lock().isSet());
}

TEST_F(CheckScreens, AListThatGetsTheFocusOpensItsPopup) {
  addSchool("1101050001", "一校");
  CheckScreen* s = open("dmcheckx");
  ASSERT_TRUE(s);
  QComboBox* schools = s->schoolList();
  QComboBox* tables = s->tableList();
  // Three rounds, because handling one queued event can post another that a single round might
  // leave waiting.
  auto settle = [] {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  };
  // The queued space: the list the focus enters opens its popup.
  s->allTables()->setFocus(Qt::TabFocusReason);
  settle();
  EXPECT_FALSE(schools->view()->isVisible());
  schools->setFocus(Qt::TabFocusReason);
  settle();
  EXPECT_TRUE(schools->view()->isVisible());
  // Closing the popup gives the focus back to the list; it stays closed.
  schools->hidePopup();
  settle();
  EXPECT_TRUE(schools->hasFocus());
  EXPECT_FALSE(schools->view()->isVisible());
  // The table list opens only while "one table" makes it usable.
  s->oneTable()->setChecked(true);
  tables->setFocus(Qt::TabFocusReason);
  settle();
  EXPECT_TRUE(tables->view()->isVisible());
  tables->hidePopup();
  settle();
  EXPECT_FALSE(tables->view()->isVisible());
  s->allTables()->setChecked(true);
  EXPECT_FALSE(tables->isEnabled());
  QTest::mouseClick(s->backButton(), Qt::LeftButton);
}

TEST_F(CheckScreens, OneSchoolScreenRefusesWithoutASchool) {
  CheckScreen* s = open("dmcheckx");
  ASSERT_TRUE(s);
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  EXPECT_TRUE(dialogs.showed("请选择学校代码！"));
  EXPECT_EQ(find<CheckScreen>(), s);
  // A school of the list that the register no longer holds is refused and not recorded.
  s->schoolList()->addItem("9999999999  x", "9999999999");
  // The code is the item's data, not its label, so this row stands for 9999999999, a code that was
  // never added to the register.
  s->schoolList()->setCurrentIndex(0);
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  EXPECT_TRUE(dialogs.showed("您所设定的学校代码不存在，请在学校代码编辑中输入！"));
  EXPECT_EQ(model::readFlag(inst(), "xxdm1", "chkxxdm"), "");
  EXPECT_EQ(find<CheckScreen>(), s);
}

TEST_F(CheckScreens, PreUploadQuestion) {
  int sent = 0;
  // Stands in for the real sender and counts its calls. The counter is declared first because the
  // lambda holds a reference to it and must not outlive it.
  ScopedOpener stub("sendzjj", [&](AppContext&) { ++sent; });
  // Starts from a clear lock, so that a lock found set afterwards was set by the opening itself.
  shell->lock().clear();
  dialogs.queueAnswer(Answer::Cancel);
  Registry::instance().open("sendzjjask", shell->context());
  EXPECT_EQ(sent, 0);
  EXPECT_FALSE(shell->lock().isSet());
  EXPECT_EQ(dialogs.shown().back().text, "上报前是否进行数据校验?");

  dialogs.queueAnswer(Answer::No);
  Registry::instance().open("sendzjjask", shell->context());
  EXPECT_EQ(sent, 1);
  EXPECT_TRUE(shell->lock().isSet());

  // The No branch left the lock set. Yes runs the check first, and the count moves from 1 to 2
  // only when the viewer's go-on button is pressed.
  shell->lock().clear();
  dialogs.queueAnswer(Answer::Yes);
  Registry::instance().open("sendzjjask", shell->context());
  ReportViewer* v = find<ReportViewer>();
  ASSERT_TRUE(v);
  EXPECT_EQ(report()[0], std::string(25, ' ') + "[基表数据检测报告]");
  ASSERT_TRUE(v->goOnButton());
  QTest::mouseClick(v->goOnButton(), Qt::LeftButton);
  EXPECT_EQ(sent, 2);
  EXPECT_TRUE(shell->lock().isSet()) << "sending takes the lock over";
}

}  // namespace
}  // namespace velm::app

namespace velm::app {
namespace {

TEST_F(CheckScreens, AccessKeys) {
  CheckScreen* s = open("check1");
  ASSERT_TRUE(s);
  s->oneTable()->setChecked(true);
  // Y acts as the OK button and is refused because no table is picked. The screen therefore
  // survives for R, which leaves it and clears the lock.
  EXPECT_TRUE(pressAccessKey(s, QChar('Y')));
  EXPECT_TRUE(dialogs.showed("请选择基表！"));
  EXPECT_TRUE(pressAccessKey(s, QChar('R')));
  EXPECT_FALSE(find<CheckScreen>());
  EXPECT_FALSE(shell->lock().isSet());
}

}  // namespace
}  // namespace velm::app
