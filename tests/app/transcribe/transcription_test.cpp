/*
 * Opens the level screen, the single-table screen and the batch by their registry names and drives
 * them with key presses and clicks. What they leave behind is then read from outside: the flag
 * table, the report lines and the table glzjz375. The fixture seeds one record whose x1 is 12, and
 * that number has to come out at the far end of a run. The shell's lock is set before a name is
 * opened, and closing the last screen of an operation clears it. Settings are rewritten between
 * steps to move the user in and out of school level, level1 5.
 */
#include "app/transcribe/transcription.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include "app/app_test_support.h"
#include "app/shell/main_window.h"
#include "app/shell/shell.h"
#include "app/shell/wiring.h"
#include "app/ui/choice_screen.h"
#include "app/ui/dialogs.h"
#include "app/ui/flag_choice_screen.h"
#include "app/ui/menu_lock.h"
#include "app/ui/registry.h"
#include "app/ui/report_viewer.h"
#include "core/base/text.h"
#include "core/model/flags.h"
#include "core/model/report.h"
#include "core/model/structures.h"

namespace velm::app {
namespace {

class TranscriptionScreenTest : public test::ShellFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(test::ShellFixture::SetUp());
    model::writeFlags(inst(), "flag1", {{"level1", "4"}, {"gllevel", "4"}, {"xxdm", "1101010001"}});
    // The 12 in x1 is the value that both run tests look for in row 0, column 5 of glzjz375.
    test::addRecord(inst(), "zjj37",
                    {{"xxdm", "1101010001"}, {"bxlx", "74"}, {"bh", "01"}, {"x1", "12"}});
  }
  std::string gllevel() { return model::readFlag(inst(), "flag1", "gllevel"); }
};

TEST_F(TranscriptionScreenTest, LevelScreenWritesTheChosenLevelAndGiveUpWritesNothing) {
  const struct {
    Qt::Key key;
    // The order of the cases matters, because the flag carries over from one to the next: P writes
    // 2, D writes 3, N gives up and so leaves that 3, C writes 4. Put first, N would have to
    // expect the seeded 4.
    const char* level;
  } cases[] = {{Qt::Key_P, "2"}, {Qt::Key_D, "3"}, {Qt::Key_N, "3"}, {Qt::Key_C, "4"}};
  for (const auto& c : cases) {
    // Set anew in each round, since closing the screen clears it; otherwise the check after the
    // key would hold without the screen doing anything.
    shell->lock().set();
    ASSERT_TRUE(Registry::instance().open("gllevel", shell->context()));
    auto* s = find<FlagChoiceScreen>();
    ASSERT_TRUE(s);
    // The parent is the workspace window around the screen; without this hint it has no title bar.
    EXPECT_FALSE(s->parentWidget()->windowFlags() & Qt::WindowTitleHint);
    if (c.key == Qt::Key_P) {
      EXPECT_TRUE(s->findChild<QLabel*>()->text() == QStringLiteral("请选择过录级别："));
      grab("gllevel.png");
    }
    pressAlt(c.key);
    EXPECT_FALSE(find<FlagChoiceScreen>());
    EXPECT_FALSE(shell->lock().isSet());
    EXPECT_EQ(gllevel(), c.level);
  }
}

TEST_F(TranscriptionScreenTest, SingleTableScreenRefusesNoChoiceAndSchoolLevelThenRunsTheMember) {
  shell->lock().set();
  ASSERT_TRUE(Registry::instance().open("glz1", shell->context()));
  auto* s = find<ChoiceScreen>();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->windowTitle(), QStringLiteral("综表过录"));
  EXPECT_FALSE(s->parentWidget()->windowFlags() &
               (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint));
  ASSERT_EQ(s->list()->count(), 85);
  // No table is chosen yet, which the first press of Alt+C below depends on.
  EXPECT_EQ(s->list()->currentIndex(), -1);
  EXPECT_EQ(s->list()->itemText(0), QStringLiteral("zjz12   中等职业学校机构数"));
  EXPECT_EQ(s->list()->itemText(84), QStringLiteral("zjz91   补充资料"));
  // The list holds the focus and drops open.
  QTest::qWait(20);
  EXPECT_TRUE(s->list()->view()->isVisible());
  grab("glz1.png");
  // The dropped list is a popup and takes the keys, so Esc has to close it before Alt+C can reach
  // the screen.
  QTest::keyClick(QApplication::activePopupWidget()->focusWidget(), Qt::Key_Escape);
  QTest::qWait(20);
  EXPECT_TRUE(s->list()->hasFocus());

  pressAlt(Qt::Key_C);
  EXPECT_TRUE(dialogs.showed(QStringLiteral("请选择表！")));
  EXPECT_EQ(dialogs.shown().back().kind, ScriptedDialogs::Kind::Information);
  s->list()->setCurrentIndex(s->list()->findData(QStringLiteral("zjz375")));
  // A table is chosen by now, so only the level can cause the second refusal. The screen was
  // opened at level 4, so it must read the level at the press.
  model::writeFlags(inst(), "flag1", {{"level1", "5"}});
  pressAlt(Qt::Key_C);
  EXPECT_TRUE(dialogs.showed(QStringLiteral("学校级没有此功能！")));
  EXPECT_EQ(dialogs.shown().back().kind, ScriptedDialogs::Kind::Warning);
  // Neither refusal closes the screen or clears the lock, so the same screen can go on to run.
  EXPECT_EQ(find<ChoiceScreen>(), s);
  EXPECT_TRUE(shell->lock().isSet());

  model::writeFlags(inst(), "flag1", {{"level1", "4"}});
  grab("glz1-chosen.png");
  QTest::mouseClick(s->runButton(), Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_FALSE(find<ChoiceScreen>());
  ASSERT_TRUE(find<ReportViewer>());
  std::vector<std::string> lines = test::reportUtf8(inst());
  EXPECT_EQ(lines.front(), std::string(45, ' ') + "glzjz375->过 录 表 生 成 报 告");
  EXPECT_EQ(model::openTable(inst(), "glzjz375").number(0, 5).toInt(), 12);
  // The chooser is gone, but its report is still open and keeps the lock.
  EXPECT_TRUE(shell->lock().isSet());
  grab("glz1-report.png");
}

TEST_F(TranscriptionScreenTest, ReturnClosesTheScreenAndClearsTheLock) {
  shell->lock().set();
  ASSERT_TRUE(Registry::instance().open("glz1", shell->context()));
  QTest::qWait(20);
  QTest::keyClick(QApplication::activePopupWidget()->focusWidget(), Qt::Key_Escape);
  pressAlt(Qt::Key_X);
  EXPECT_FALSE(find<ChoiceScreen>());
  EXPECT_FALSE(shell->lock().isSet());
}

TEST_F(TranscriptionScreenTest, TheBatchAtSchoolLevelOnlyRefusesAndOtherwiseRunsEveryMember) {
  model::writeFlags(inst(), "flag1", {{"level1", "5"}});
  shell->lock().set();
  ASSERT_TRUE(Registry::instance().open("glzall", shell->context()));
  ASSERT_TRUE(find<ReportViewer>());
  std::vector<std::string> lines = test::reportUtf8(inst());
  // Stops here on a short report, as the lines are indexed up to 2 below.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::string(45, ' ') + "[综表过录表生成报告]");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "学校级用户没有此功能！");
  EXPECT_NE(lines.back().find("共有[ 2 ]条警示信息"), std::string::npos);
  // The refusal is written to the report and no row is generated.
  EXPECT_EQ(model::openTable(inst(), "glzjz375").size(), 0u);
  grab("glzall-school.png");
  pressAlt(Qt::Key_X);
  EXPECT_FALSE(shell->lock().isSet());

  model::writeFlags(inst(), "flag1", {{"level1", "4"}});
  // Closing the first report cleared the lock, so the second run needs it set again.
  shell->lock().set();
  ASSERT_TRUE(Registry::instance().open("glzall", shell->context()));
  EXPECT_EQ(model::openTable(inst(), "glzjz375").number(0, 5).toInt(), 12);
  EXPECT_NE(test::reportUtf8(inst()).back().find("条警示信息，未生成正确过录表！***"),
            std::string::npos);
}

}  // namespace
}  // namespace velm::app
