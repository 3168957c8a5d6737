/*
 * Opens the grouping screen, the single-table screens and the batches for transcribing base tables
 * by their menu names and checks the tables and reports they leave. Opening an item sets the menu
 * lock; a run writes its report into the installation and shows it in a viewer, and Alt+X leaves
 * the viewer and clears the lock. The runs share the flags in flag1 and one school's records in
 * two base tables, so the row counts of glzjj36 tell the kinds of run apart.
 */
#include "app/transcribe/base_transcription.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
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
#include "core/model/structures.h"

namespace velm::app {
namespace {

class BaseTranscriptionScreenTest : public test::ShellFixture {
 protected:
  // Sets county level and grouping code 1, and gives one school a record in each of zjj231 and
  // zjj36. The other base tables get no rows, which the count of empty-table lines in the batch
  // test relies on.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(test::ShellFixture::SetUp());
    model::writeFlags(inst(), "flag1",
                      {{"level1", "4"}, {"djgllevel", "1"}, {"xxdm", "1101010001"}});
    for (const char* table : {"zjj231", "zjj36"})
      test::addRecord(
          inst(), table,
          {{"xxdm", "1101010001"}, {"xxmc", "甲校"}, {"bxlx", "74"}, {"bh", "01"}, {"x1", "12"}});
  }
  // The short wait lets the event loop deliver focus and drop the list open, both of which the
  // tests look at right afterwards.
  void open(const char* name) {
    ASSERT_TRUE(openItem(name));
    QTest::qWait(20);
  }
  std::string grouping() { return model::readFlag(inst(), "flag1", "djgllevel"); }
};

// P, C and D write 1, 2 and 3; N leaves the code as it was, even one the screen has no button for,
// such as 9.
TEST_F(BaseTranscriptionScreenTest, TheGroupingScreenFocusesTheCurrentCodeAndWritesTheChosenOne) {
  const struct {
    const char* current;
    const char* focused;  // object name of the focused button; nullptr: none
    Qt::Key key;
    const char* after;
  } cases[] = {{"1", "rows", Qt::Key_C, "2"},
               {"2", "types", Qt::Key_D, "3"},
               {"3", "sponsors", Qt::Key_N, "3"},
               {"", nullptr, Qt::Key_P, "1"},
               {"9", nullptr, Qt::Key_N, "9"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.current);
    // Has to come before opening, since the screen picks the button to focus from the stored code.
    model::writeFlags(inst(), "flag1", {{"djgllevel", c.current}});
    open("djgllevl");
    auto* s = find<FlagChoiceScreen>();
    ASSERT_TRUE(s);
    // The screen sits inside a subwindow, so the window flags are those of its parent.
    EXPECT_FALSE(s->parentWidget()->windowFlags() & Qt::WindowTitleHint);
    EXPECT_EQ(s->findChild<QLabel*>()->text(), QStringLiteral("请选择按何种代码迭加过录："));
    // The cast gives null both when nothing has the focus and when something other than a button
    // has it.
    auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
    if (c.focused) {
      ASSERT_TRUE(focused);
      EXPECT_EQ(focused->objectName(), QString::fromUtf8(c.focused));
    } else {
      EXPECT_FALSE(focused);
    }
    if (c.key == Qt::Key_C) grab("djgllevl.png");
    pressAlt(c.key);
    EXPECT_FALSE(find<FlagChoiceScreen>());
    EXPECT_FALSE(shell->lock().isSet());
    EXPECT_EQ(text::trimmed(grouping()), c.after);
  }
}

TEST_F(BaseTranscriptionScreenTest, SingleTableScreensRefuseNoChoiceThenRunTheChosenTable) {
  const struct {
    const char* name;
    const char* title;
    const char* prompt;
    const char* verdict;
    // Both runs start from the same single record of zjj36. The second follows the first and must
    // leave 1 row where there were 2, so a run replaces the result table and does not add to it.
    int rows;  // of glzjj36 after the run
  } cases[] = {
      {"glj1", "基表过录", "请选择要对哪一张基表进行过录：", "***本次过录表生成完毕***", 2},
      {"djj1", "基表迭加", "请选择要对哪一张基表进行迭加：", "***本次基表迭加完毕***", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.name);
    auto* s = find<ChoiceScreen>();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->windowTitle(), QString::fromUtf8(c.title));
    EXPECT_EQ(s->findChild<QLabel*>()->text(), QString::fromUtf8(c.prompt));
    EXPECT_FALSE(s->parentWidget()->windowFlags() &
                 (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint));
    ASSERT_EQ(s->list()->count(), 17);
    EXPECT_EQ(s->list()->currentIndex(), -1);
    EXPECT_EQ(s->list()->itemText(12), QStringLiteral("zjj36   专任教师变动情况  "));
    // The list holds the focus and drops open.
    EXPECT_TRUE(s->list()->view()->isVisible());
    grab(QString::fromUtf8(c.name) + ".png");
    // The open drop-down takes the keyboard, so it is closed first; otherwise the Alt keys below
    // would not reach the screen.
    QTest::keyClick(QApplication::activePopupWidget()->focusWidget(), Qt::Key_Escape);
    QTest::qWait(20);
    EXPECT_TRUE(s->list()->hasFocus());

    pressAlt(Qt::Key_C);
    EXPECT_TRUE(dialogs.showed(QStringLiteral("请选择表！")));
    EXPECT_EQ(dialogs.shown().back().kind, ScriptedDialogs::Kind::Information);
    EXPECT_EQ(find<ChoiceScreen>(), s);
    EXPECT_TRUE(shell->lock().isSet());

    s->list()->setCurrentIndex(12);
    // setCurrentIndex alone does not send activated, which is what makes the screen store the
    // entry. It is read back without the two trailing spaces it has in the list.
    emit s->list()->activated(12);
    EXPECT_EQ(text::toUtf8(model::readFlag(inst(), "xxflag1", "combt1na")),
              "zjj36   专任教师变动情况");
    pressAlt(Qt::Key_C);
    EXPECT_FALSE(find<ChoiceScreen>());
    ASSERT_TRUE(find<ReportViewer>());
    std::vector<std::string> lines = test::reportUtf8(inst());
    EXPECT_EQ(lines.front(), std::string(45, ' ') + "glzjj36.dbf ->迭加、过 录 表 生 成 报 告");
    EXPECT_NE(lines.back().find(c.verdict), std::string::npos);
    EXPECT_EQ(model::openTable(inst(), "glzjj36").size(), static_cast<std::size_t>(c.rows));
    EXPECT_TRUE(shell->lock().isSet());
    grab(QString::fromUtf8(c.name) + "-report.png");
    pressAlt(Qt::Key_X);
    EXPECT_FALSE(shell->lock().isSet());
  }
  // 返回 closes the screen and clears the lock.
  open("glj1");
  // The reopened screen drops its list open again, so that has to be closed before Alt+X can leave
  // the screen.
  QTest::keyClick(QApplication::activePopupWidget()->focusWidget(), Qt::Key_Escape);
  pressAlt(Qt::Key_X);
  EXPECT_FALSE(find<ChoiceScreen>());
  EXPECT_FALSE(shell->lock().isSet());
}

TEST_F(BaseTranscriptionScreenTest, TheBatchesTitleTheReportAndOpenTheirViewers) {
  const struct {
    const char* name;
    const char* title;
    const char* verdict;
    // One record in zjj36 gives 2, 3 or 1 rows depending on the batch. The drop from 3 to 1 in the
    // last case again needs the old rows to be gone.
    std::size_t rows;  // of glzjj36
  } cases[] = {{"gljall", "[基表过录表生成报告]", "***本次过录表生成", 2},
               {"gljbdmall", "[基表过录表生成报告]", "***本次过录表生成", 3},
               {"djjall", "[基表迭加表生成报告]", "***本次基表迭加", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.name);
    ASSERT_TRUE(find<ReportViewer>());
    std::vector<std::string> lines = test::reportUtf8(inst());
    EXPECT_EQ(lines.front(), std::string(45, ' ') + c.title);
    EXPECT_NE(lines.back().find(c.verdict), std::string::npos) << lines.back();
    // Each empty base table says so; zjj231 and zjj36 are written.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                              // The single-table list has 17 base tables and SetUp fills two of
                              // them, which leaves 15 such lines.
                              return l.find("表中无数据，不能生成正确表!.") != std::string::npos;
                            }),
              15);
    EXPECT_GE(model::openTable(inst(), "glzjj231").size(), 1u);
    EXPECT_EQ(model::openTable(inst(), "glzjj36").size(), c.rows);
    EXPECT_TRUE(shell->lock().isSet());
    pressAlt(Qt::Key_X);
    EXPECT_FALSE(shell->lock().isSet());
  }
}

}  // namespace
}  // namespace velm::app
