// The training edition's summary, transcription and county generation batches and single-table
// screens and the transcription level screen, offscreen: the variant's list, the refusal with
// nothing chosen or at school level, the run's title and viewer, the lock held until the viewer
// is left.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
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

namespace velm::app {
namespace {

class TrainingSummaryScreens : public test::ShellFixture {
 protected:
  // Level 4 is the county, at which the transcriptions are allowed; the tests that need the school
  // switch to 6 themselves. No rows are added to any table, so most reports below consist of
  // complaints about empty tables. The gllevel of 3 differs from what the first case of the level
  // screen test writes, so that case shows a real change.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(test::ShellFixture::SetUp());
    model::writeFlags(inst(), "flagzp1", {{"level1", "4"}, {"gllevel", "3"}});
  }
  // Reads the report from the installation on each call and converts it to UTF-8. It must
  // therefore be called after the run it is meant to show; a list taken earlier does not follow
  // later runs.
  QStringList lines() {
    QStringList out;
    for (const std::string& l : model::readReport(inst()))
      out << QString::fromStdString(text::toUtf8(l));
    return out;
  }
};

TEST_F(TrainingSummaryScreens, EachBarsBatchRunsItsVariantUnderItsTitle) {
  const struct {
    const char* item;
    const char* title;
    // The two variants name a table differently in their reports: one by its bare name, the other
    // with its folder and extension.
    const char* line;  // the empty tables' line of the variant
  } cases[] = {
      {"genzzpall", "[职业技术培训机构学校基表数据汇总报告]",
       "zpxj21 表中无数据，不能生成正确综表!."},
      {"genzfzpall", "[职业技术培训机构县级基表数据汇总报告]",
       "\\Velmarcorine\\data\\zpfj21.dbf 表中无数据，不能生成正确综表!."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    // Opening through the registry does not go through the menu, so the test sets the lock itself,
    // as the menu item would have done.
    shell->lock().set();
    ASSERT_TRUE(Registry::instance().open(c.item, shell->context()));
    ASSERT_TRUE(find<ReportViewer>());
    QStringList l = lines();
    EXPECT_EQ(l.first(), QString(30, ' ') + QString::fromUtf8(c.title));
    EXPECT_TRUE(l.contains(QString::fromUtf8(c.line)));
    // The text starts at the closing bracket, so the number of warnings before it is left open.
    EXPECT_TRUE(l.last().contains(QStringLiteral("]条警示信息，未生成正确综表！***")));
    EXPECT_TRUE(shell->lock().isSet());
    // The viewers of the generation runs are left with Alt+R, those of the transcriptions with
    // Alt+X. Either way the lock goes with the viewer.
    pressAlt(Qt::Key_R);
    EXPECT_FALSE(find<ReportViewer>());
    EXPECT_FALSE(shell->lock().isSet());
  }
}

// Runs each screen twice: first with nothing chosen, by the keyboard, then with zpz21 chosen, by
// the mouse.
TEST_F(TrainingSummaryScreens, SingleTableScreensListTheirVariantsTablesAndRunTheChosenOne) {
  const struct {
    const char* item;
    const char* title;  // of the run of zpz21
  } cases[] = {{"genzzp1", "zpz21->数 据 汇 总 报 告"},
               {"genzfzp1", "zpz21.dbf ->数 据 汇 总 报 告"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    shell->lock().set();
    ASSERT_TRUE(Registry::instance().open(c.item, shell->context()));
    auto* s = find<ChoiceScreen>();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->windowTitle(), QStringLiteral("综表单表生成"));
    ASSERT_EQ(s->list()->count(), 3);
    EXPECT_EQ(s->list()->itemText(0), QStringLiteral("zpz11   基本情况"));
    EXPECT_EQ(s->list()->itemText(1), QStringLiteral("zpz21   学生及教职工情况"));
    EXPECT_EQ(s->list()->itemText(2), QStringLiteral("zpz31   资产情况"));
    // Nothing is preselected, which is what makes the refusal below reachable.
    EXPECT_EQ(s->list()->currentIndex(), -1);
    grab(QString::fromUtf8(c.item) + ".png");
    // Forgets earlier dialogs, so that the exact comparison below covers only what the key press
    // shows.
    dialogs.clear();
    pressAlt(Qt::Key_G);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("请选择表！")});
    // The same object as before: the refusal leaves the screen open and does not replace it with a
    // new one.
    ASSERT_EQ(find<ChoiceScreen>(), s);
    s->list()->setCurrentIndex(1);
    QTest::mouseClick(s->runButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(find<ChoiceScreen>());
    ASSERT_TRUE(find<ReportViewer>());
    // Index 1 is zpz21, the table named in the title. Single-table titles are indented by 45
    // spaces, those of the batches above by 30.
    EXPECT_EQ(lines().first(), QString(45, ' ') + QString::fromUtf8(c.title));
    EXPECT_TRUE(shell->lock().isSet());
    pressAlt(Qt::Key_R);
    EXPECT_FALSE(shell->lock().isSet());
  }
}

// The cases build on each other. P changes the 3 from SetUp to 2, N leaves the screen without
// writing and so still finds 2, C writes 4 and D writes 3. Reordering them changes what N has to
// expect.
TEST_F(TrainingSummaryScreens, TheLevelScreenWritesTheTrainingSettings) {
  const struct {
    Qt::Key key;
    const char* level;
  } cases[] = {{Qt::Key_P, "2"}, {Qt::Key_N, "2"}, {Qt::Key_C, "4"}, {Qt::Key_D, "3"}};
  for (const auto& c : cases) {
    shell->lock().set();
    ASSERT_TRUE(Registry::instance().open("gllevelzp", shell->context()));
    auto* s = find<FlagChoiceScreen>();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->findChild<QLabel*>()->text(), QStringLiteral("请选择过录级别："));
    if (c.key == Qt::Key_P) grab("gllevelzp.png");
    pressAlt(c.key);
    EXPECT_FALSE(find<FlagChoiceScreen>());
    EXPECT_FALSE(shell->lock().isSet());
    EXPECT_EQ(model::readFlag(inst(), "flagzp1", "gllevel"), c.level);
  }
}

// At school level, 6, the screen and the batch refuse in different ways: the screen shows a
// message and stays open, while the batch writes the refusal into its report and opens the viewer
// on it.
TEST_F(TrainingSummaryScreens, BaseTranscriptionScreensAndBatchesRefuseTheSchoolLevel) {
  model::writeFlags(inst(), "flagzp1", {{"level1", "6"}, {"level2", "2"}});
  const struct {
    const char* screen;
    const char* batch;
    const char* title;  // of the batch
  } cases[] = {{"gljzp1", "gljzpall", "[职业技术培训机构基表过录表生成报告]"},
               {"djjzp1", "djjzpall", "[职业技术培训机构基表迭加表生成报告]"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen);
    model::writeFlags(inst(), "flagzp1", {{"level1", "6"}});
    shell->lock().set();
    ASSERT_TRUE(Registry::instance().open(c.screen, shell->context()));
    auto* s = find<ChoiceScreen>();
    ASSERT_TRUE(s);
    ASSERT_EQ(s->list()->count(), 2);
    EXPECT_EQ(s->list()->itemText(0), QStringLiteral("zpxj21   学生及教职工情况"));
    EXPECT_EQ(s->list()->itemText(1), QStringLiteral("zpxj31   资产情况"));
    if (c.screen == std::string("gljzp1")) grab("gljzp1.png");
    // A table is chosen first, so that the message can only be about the level and not about a
    // missing choice.
    s->list()->setCurrentIndex(0);
    dialogs.clear();
    QTest::mouseClick(s->runButton(), Qt::LeftButton);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("学校级没有此功能！")});
    ASSERT_EQ(find<ChoiceScreen>(), s);

    // At county level the chosen table runs under its own title.
    model::writeFlags(inst(), "flagzp1", {{"level1", "4"}});
    // The screen is still the one opened at school level. That the second click now runs shows
    // that the level is read when the button is pressed, not when the screen is opened.
    QTest::mouseClick(s->runButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(find<ReportViewer>());
    // Both screens write this same title, and it names the result table, glzpxj21, rather than the
    // zpxj21 picked from the list.
    EXPECT_EQ(lines().first(),
              QString(45, ' ') + QStringLiteral("glzpxj21.dbf ->迭加、过 录 表 生 成 报 告"));
    pressAlt(Qt::Key_X);
    EXPECT_FALSE(shell->lock().isSet());

    // Back to the school level for the batch, which would otherwise run.
    model::writeFlags(inst(), "flagzp1", {{"level1", "6"}});
    shell->lock().set();
    ASSERT_TRUE(Registry::instance().open(c.batch, shell->context()));
    ASSERT_TRUE(find<ReportViewer>());
    QStringList l = lines();
    // Guards the three indexed lines that follow: the title, a blank line and the refusal.
    ASSERT_GE(l.size(), 3);
    EXPECT_EQ(l[0], QString(30, ' ') + QString::fromUtf8(c.title));
    EXPECT_EQ(l[1].trimmed(), QString());
    EXPECT_EQ(l[2], QStringLiteral("学校级用户没有此功能！"));
    pressAlt(Qt::Key_X);
    EXPECT_FALSE(shell->lock().isSet());
  }
}

// Both screens are opened at school level, but only the one for level2 = 2 refuses it; the other
// goes on to run at level 6.
TEST_F(TrainingSummaryScreens, SummaryTranscriptionScreensRunTheirVariantsProgram) {
  const struct {
    const char* screen;
    const char* level2;
    bool refusesSchool;
    const char* title;  // of the run of zpz31
  } cases[] = {{"glzzp1", "2", true, "GLZPZ31->过 录 表 生 成 报 告"},
               {"glzfzp1", "1", false, "glzpz31.dbf ->过 录 表 生 成 报 告"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen);
    model::writeFlags(inst(), "flagzp1", {{"level1", "6"}, {"level2", c.level2}});
    shell->lock().set();
    ASSERT_TRUE(Registry::instance().open(c.screen, shell->context()));
    auto* s = find<ChoiceScreen>();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->windowTitle(), QStringLiteral("综表过录"));
    // The list starts at zpz21: zpz11, which the generation screens offer, has no entry here.
    ASSERT_EQ(s->list()->count(), 2);
    EXPECT_EQ(s->list()->itemText(0), QStringLiteral("zpz21   学生及教职工情况"));
    EXPECT_EQ(s->list()->itemText(1), QStringLiteral("zpz31   资产情况"));
    EXPECT_EQ(s->list()->currentIndex(), -1);
    grab(QString::fromUtf8(c.screen) + ".png");
    dialogs.clear();
    pressAlt(Qt::Key_C);
    // The missing choice is reported before the level: this is the only message, even for the
    // variant that also refuses schools.
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("请选择表！")});
    s->list()->setCurrentIndex(1);
    grab(QString::fromUtf8(c.screen) + "-chosen.png");
    // Only the refusing variant is moved to county level; the key press after this block then runs
    // the table in either case.
    if (c.refusesSchool) {
      dialogs.clear();
      pressAlt(Qt::Key_C);
      EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("学校级没有此功能！")});
      ASSERT_EQ(find<ChoiceScreen>(), s);
      model::writeFlags(inst(), "flagzp1", {{"level1", "4"}});
    }
    pressAlt(Qt::Key_C);
    EXPECT_FALSE(find<ChoiceScreen>());
    ASSERT_TRUE(find<ReportViewer>());
    QStringList l = lines();
    EXPECT_EQ(l.first(), QString(45, ' ') + QString::fromUtf8(c.title));
    // The source tables are empty, so the run ends with the verdict that no correct table was
    // made, and still opens its viewer.
    EXPECT_TRUE(l.last().contains(QStringLiteral("未生成正确过录表")));
    EXPECT_TRUE(shell->lock().isSet());
    pressAlt(Qt::Key_X);
    EXPECT_FALSE(shell->lock().isSet());
  }
}

// The first two cases are the same batch at school and at county level; the third is the other
// variant, with its own source tables.
TEST_F(TrainingSummaryScreens, SummaryTranscriptionBatchesRunBothTablesOfTheirVariant) {
  const struct {
    const char* batch;
    const char* level1;
    const char* level2;
    std::vector<const char*> lines;  // after the title, in order
  } cases[] = {
      {"glzzpall", "6", "2", {"", "学校级用户没有此功能！"}},
      {"glzzpall",
       "4",
       "2",
       {"zpxj21 表中无数据，不能生成正确表!.", "zpxj31 表中无数据，不能生成正确表!."}},
      {"glzfzpall",
       "4",
       "1",
       {"\\Velmarcorine\\data\\zpfj21.dbf 表中无数据，不能生成正确表!.",
        "\\Velmarcorine\\data\\zpfj31.dbf 表中无数据，不能生成正确表!."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.batch) + " at " + c.level1);
    model::writeFlags(inst(), "flagzp1", {{"level1", c.level1}, {"level2", c.level2}});
    shell->lock().set();
    ASSERT_TRUE(Registry::instance().open(c.batch, shell->context()));
    ASSERT_TRUE(find<ReportViewer>());
    QStringList l = lines();
    // One more than the expected lines, for the title, so that the loop below cannot index past
    // the end.
    ASSERT_GE(l.size(), static_cast<int>(c.lines.size()) + 1);
    EXPECT_EQ(l[0], QString(30, ' ') + QStringLiteral("[职业技术培训机构综表过录表生成报告]"));
    // Line i of the case stands at i + 1 in the report. For the refused run, l[1] is the blank
    // line and l[2] the refusal.
    for (std::size_t i = 0; i < c.lines.size(); ++i)
      EXPECT_EQ(l[static_cast<int>(i) + 1].trimmed(), QString::fromUtf8(c.lines[i]));
    // Holds for the refused run too: the verdict is written after the refusal.
    EXPECT_TRUE(l.last().contains(QStringLiteral("未生成正确过录表")));
    pressAlt(Qt::Key_X);
    EXPECT_FALSE(shell->lock().isSet());
  }
}

TEST_F(TrainingSummaryScreens, CountyGenerationScreenRunsTheChosenTableIntoItsViewer) {
  model::writeFlags(inst(), "flagzp1", {{"level1", "6"}, {"level2", "2"}});
  shell->lock().set();
  ASSERT_TRUE(Registry::instance().open("genzpfj1", shell->context()));
  auto* s = find<ChoiceScreen>();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->windowTitle(), QStringLiteral("县级基表生成"));
  ASSERT_EQ(s->list()->count(), 3);
  EXPECT_EQ(s->list()->itemText(0), QStringLiteral("zpz11   基本情况"));
  EXPECT_EQ(s->list()->currentIndex(), -1);
  grab("genzpfj1.png");
  dialogs.clear();
  pressAlt(Qt::Key_C);
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("请选择表！")});
  // No level is refused: the school level runs it too.
  s->list()->setCurrentIndex(0);
  // Qt sends activated only for a user's choice, not for setCurrentIndex, so the test sends it by
  // hand. The screen answers it by storing the text of the entry in combt1na.
  emit s->list()->activated(0);
  EXPECT_EQ(text::toUtf8(model::readFlag(inst(), "xxflag1", "combt1na")), "zpz11   基本情况");
  pressAlt(Qt::Key_C);
  EXPECT_FALSE(find<ChoiceScreen>());
  ASSERT_TRUE(find<ReportViewer>());
  // The list offers the summary table zpz11, while the report is titled after the county table,
  // ZPFJ11.
  EXPECT_EQ(lines().first(), QString(45, ' ') + QStringLiteral("ZPFJ11->县级基表生成报告"));
  EXPECT_EQ(lines().last().trimmed(), QStringLiteral("***本次县级基表生成完毕***"));
  pressAlt(Qt::Key_X);
  EXPECT_FALSE(shell->lock().isSet());
}

TEST_F(TrainingSummaryScreens, CountyGenerationBatchAsksFirstAndNoChangesNothing) {
  model::writeFlags(inst(), "flagzp1", {{"level2", "2"}});
  // Puts a known report in place, so that a run started in spite of No would show as a change.
  model::startReport(inst(), "before", 0);
  const QStringList before = lines();

  // The question comes up while the item is being opened, so its answer has to be waiting already.
  dialogs.queueAnswer(Answer::No);
  ASSERT_TRUE(Registry::instance().open("genzpfjall", shell->context()));
  EXPECT_EQ(dialogs.texts(),
            QStringList{QStringLiteral("此功能生成的结果将存放于系统的县级基表中。在使用此功能之前"
                                       "，请先将机内的县级基表备份。是否继续生成？")});
  EXPECT_FALSE(find<ReportViewer>());
  EXPECT_FALSE(shell->lock().isSet());
  EXPECT_EQ(lines(), before);

  dialogs.queueAnswer(Answer::Yes);
  ASSERT_TRUE(Registry::instance().open("genzpfjall", shell->context()));
  ASSERT_TRUE(find<ReportViewer>());
  EXPECT_EQ(lines().first(),
            QString(24, ' ') + QStringLiteral("[职业技术培训机构县级基表生成报告]"));
  EXPECT_EQ(lines().last().trimmed(), QStringLiteral("***本次县级基表生成完毕***"));
  // The lock was clear after No and the test does not set it, so here the item took it itself once
  // the answer was Yes.
  EXPECT_TRUE(shell->lock().isSet());
  pressAlt(Qt::Key_X);
  EXPECT_FALSE(shell->lock().isSet());
}

}  // namespace
}  // namespace velm::app
