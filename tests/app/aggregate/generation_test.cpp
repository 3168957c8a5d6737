/*
 * Drives the generation screens "genzall" and "genz1" as a user would, against a fresh
 * installation whose zjj37 table gets one known row. Each test sets the menu lock, opens a program
 * through the registry, finds its screen in the workspace and works it by key or mouse. Results
 * are read back from the stored report, a generated table and the lock, which must outlast a run
 * and clear when the user leaves. The last two tests leave the table list by Alt+X and by the back
 * button, and check when its popup opens and closes.
 */
#include "app/aggregate/generation.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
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
#include "app/ui/drop_list.h"
#include "app/ui/menu_lock.h"
#include "app/ui/registry.h"
#include "app/ui/report_viewer.h"
#include "core/base/text.h"
#include "core/model/flags.h"
#include "core/model/report.h"
#include "core/model/structures.h"

namespace velm::app {
namespace {

class GenerationTest : public test::ShellFixture {
 protected:
  // The base set-up must come first: inst() reads through the shell it creates. The added row
  // carries x1 = 12, the value the batch test looks for in zjz375.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(test::ShellFixture::SetUp());
    model::writeFlags(inst(), "flag1", {{"level1", "4"}});
    dbf::Table t = model::openTable(inst(), "zjj37");
    std::size_t r = t.appendBlank();
    t.setText(r, t.field("xxdm"), "1101010001");
    t.setText(r, t.field("bxlx"), "74");
    t.setText(r, t.field("bh"), "01");
    t.setNumber(r, t.field("x1"), dbf::Decimal::fromInt(12));
    t.save();
  }
  QStringList reportLines() {
    QStringList out;
    // Stored report lines are not UTF-8, so each is converted before it can be compared with the
    // literals.
    for (const std::string& l : model::readReport(inst()))
      out << QString::fromStdString(text::toUtf8(l));
    return out;
  }
};

TEST_F(GenerationTest, TheBatchEndsInTheGenerationReportViewer) {
  shell->lock().set();
  ASSERT_TRUE(Registry::instance().open("genzall", shell->context()));
  ReportViewer* v = find<ReportViewer>();
  ASSERT_TRUE(v);
  QStringList lines = reportLines();
  EXPECT_EQ(lines.first(), QString(45, ' ') + QStringLiteral("[数据汇总报告]"));
  // Empty tables, split members without their class, and a county missing from the codes.
  EXPECT_TRUE(
      lines.contains(QStringLiteral("zjj37 表中无调整后中等职业学校数据，生成后的zjz372表为空!.")));
  EXPECT_TRUE(lines.last().contains(QStringLiteral("]条警示信息，未生成正确综表！***")));
  // Row 0, field 5 of zjz375 must hold the 12 that SetUp put in x1 of zjj37, which shows that the
  // batch read the base table and wrote its result to disk.
  EXPECT_EQ(model::openTable(shell->installation(), "zjz375").number(0, 5).toInt(), 12);
  // The lock stays set while the report viewer is open; the viewer's Alt+R releases it.
  EXPECT_TRUE(shell->lock().isSet());
  grab("genzall.png");
  pressAlt(Qt::Key_R);
  EXPECT_FALSE(shell->lock().isSet());
}

TEST_F(GenerationTest, SingleTableScreenRefusesNoChoiceThenRunsTheChosenGenerator) {
  // Leaves an old report behind, so that the check for its line further down proves a single-table
  // run starts the report afresh.
  model::startReport(shell->installation(), text::fromUtf8("[数据汇总报告]"), 45);
  model::appendReport(shell->installation(), {text::fromUtf8("旧的一行")});
  shell->lock().set();
  ASSERT_TRUE(Registry::instance().open("genz1", shell->context()));
  auto* s = find<ChoiceScreen>();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->windowTitle(), QStringLiteral("综表单表生成"));
  // The parent is the MDI subwindow around the screen; without a close button there, the user has
  // to leave by the screen's own controls.
  EXPECT_FALSE(s->parentWidget()->windowFlags() & Qt::WindowCloseButtonHint);
  ASSERT_EQ(s->list()->count(), 86);
  // Index -1 means nothing is chosen, the state that makes Alt+G below end in a message instead of
  // a run.
  EXPECT_EQ(s->list()->currentIndex(), -1);
  EXPECT_EQ(s->list()->itemText(0), QStringLiteral("zjz11   基本情况"));
  EXPECT_EQ(s->list()->itemText(73), QStringLiteral("zjz4121 资产情况（总计）"));
  grab("genz1.png");

  pressAlt(Qt::Key_G);
  EXPECT_TRUE(dialogs.showed(QStringLiteral("请选择表！")));
  EXPECT_EQ(dialogs.shown().back().kind, ScriptedDialogs::Kind::Information);
  // The same pointer shows that the refusal kept this screen open, not that another one replaced
  // it.
  EXPECT_EQ(find<ChoiceScreen>(), s);

  // Entries are found by the table code in their item data; the shown text also holds the caption.
  s->list()->setCurrentIndex(s->list()->findData(QStringLiteral("zjz375")));
  grab("genz1-chosen.png");
  QTest::mouseClick(s->runButton(), Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_FALSE(find<ChoiceScreen>());
  ReportViewer* v = find<ReportViewer>();
  ASSERT_TRUE(v);
  QStringList lines = reportLines();
  EXPECT_EQ(lines.first(), QString(45, ' ') + QStringLiteral("zjz375->数 据 汇 总 报 告"));
  EXPECT_FALSE(lines.contains(QStringLiteral("旧的一行")));
  EXPECT_TRUE(shell->lock().isSet());
}

TEST_F(GenerationTest, ReturnClosesTheScreenAndClearsTheLock) {
  shell->lock().set();
  ASSERT_TRUE(Registry::instance().open("genz1", shell->context()));
  auto* s = find<ChoiceScreen>();
  ASSERT_TRUE(s);
  s->list()->setFocus();
  QCoreApplication::processEvents();
  QTest::qWait(20);
  EXPECT_TRUE(s->list()->view()->isVisible());  // the entries open on focus
  // The popup is a window of its own, so it is grabbed directly; grab() takes the main window
  // alone.
  if (qEnvironmentVariableIsSet("VELM_GRAB"))
    s->list()->view()->window()->grab().save(qEnvironmentVariable("VELM_GRAB") + "/genz1-list.png");
  // The popup is closed first so that Alt+X is tried on the screen, not on an open list.
  s->list()->hidePopup();
  pressAlt(Qt::Key_X);
  EXPECT_FALSE(find<ChoiceScreen>());
  EXPECT_FALSE(shell->lock().isSet());
}

// The list opens when the user reaches it, and choosing (by keyboard or mouse) or Esc leaves it
// closed, so the buttons can be reached.
TEST_F(GenerationTest, TheListOpensOnceAndEveryButtonStaysWithinReach) {
  shell->lock().set();
  ASSERT_TRUE(Registry::instance().open("genz1", shell->context()));
  auto* s = find<ChoiceScreen>();
  ASSERT_TRUE(s);
  DropList* list = s->list();
  auto settle = [] { QTest::qWait(30); };
  // The target is looked up anew for each key: the open popup's focus widget if there is one,
  // otherwise the application's. A failed assertion in here leaves only the lambda, not the test.
  auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* to = QApplication::activePopupWidget()
                      ? QApplication::activePopupWidget()->focusWidget()
                      : QApplication::focusWidget();
    ASSERT_TRUE(to);
    QTest::keyClick(to, key, mods);
    settle();
  };
  // Reads the popup's highlight, which moves with Down while the list's own currentIndex() waits
  // for Enter.
  auto highlighted = [&] { return list->view()->currentIndex().row(); };
  settle();
  // The run button has the focus at the start, so one Backtab reaches the list and two Tabs from
  // the list reach the back button.
  ASSERT_TRUE(s->runButton()->hasFocus());

  // Keyboard: reached by Backtab, the first entry is highlighted; Down, Enter take the second.
  press(Qt::Key_Backtab);
  ASSERT_TRUE(list->view()->isVisible());
  EXPECT_EQ(highlighted(), 0);
  press(Qt::Key_Down);
  EXPECT_EQ(highlighted(), 1);
  press(Qt::Key_Return);
  EXPECT_EQ(list->currentIndex(), 1);
  EXPECT_FALSE(list->view()->isVisible()) << "closing it does not open it again";
  EXPECT_TRUE(list->hasFocus());
  press(Qt::Key_Tab);
  EXPECT_TRUE(s->runButton()->hasFocus());
  press(Qt::Key_Tab);
  EXPECT_TRUE(s->backButton()->hasFocus());

  // Back in the list the chosen entry is highlighted; Esc closes it for good.
  list->setFocus(Qt::ShortcutFocusReason);
  settle();
  ASSERT_TRUE(list->view()->isVisible());
  EXPECT_EQ(highlighted(), 1);
  press(Qt::Key_Escape);
  EXPECT_FALSE(list->view()->isVisible());
  EXPECT_EQ(list->currentIndex(), 1);

  // Mouse: a click opens it, a click on an entry takes that entry and closes it.
  QTest::mouseClick(list, Qt::LeftButton);
  settle();
  ASSERT_TRUE(list->view()->isVisible());
  const QModelIndex fifth = list->model()->index(4, 0);
  // An entry scrolled out of sight has its rectangle outside the viewport, where the click would
  // miss it.
  list->view()->scrollTo(fifth);
  QTest::qWait(QApplication::doubleClickInterval() + 50);  // the list ignores a release that quick
  // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
  // view.
  QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {},
                    list->view()->visualRect(fifth).center());
  settle();
  EXPECT_FALSE(list->view()->isVisible());
  EXPECT_EQ(list->currentIndex(), 4);
  QTest::mouseClick(s->backButton(), Qt::LeftButton);
  settle();
  EXPECT_FALSE(find<ChoiceScreen>());
  EXPECT_FALSE(shell->lock().isSet());
}

}  // namespace
}  // namespace velm::app
