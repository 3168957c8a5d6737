/*
 * Writes a report into the installation, sets the menu lock and opens the viewer on it by name
 * through the registry. The name decides the closing verdict line and what leaving does: the
 * xxerr1 viewer clears the lock, while bxxerr1 opens the screen named in the chkform field of
 * xxdm1 and lets that screen carry the lock on. The report and the lock have to be in place before
 * the viewer opens. The other tests check that text of any width can be read, by scrolling, a
 * smaller font or wrapping, that the keyboard reaches it, and that a failed print is told.
 */
#include "app/ui/report_viewer.h"

#include <gtest/gtest.h>

#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "app/app_test_support.h"
#include "app/shell/shell.h"
#include "app/shell/wiring.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/registry.h"
#include "core/base/text.h"
#include "core/model/flags.h"
#include "core/model/report.h"

namespace velm::app {
namespace {

class ViewerTest : public test::ShellFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(startShell()); }
  // Gives the first report viewer in the workspace, visible or not, or null. A viewer left over
  // from an earlier case would be found first, so the tests close one and let events run before
  // they open the next.
  ReportViewer* viewer() {
    for (QMdiSubWindow* sub : shell->mainWindow()->workspace()->subWindowList())
      if (auto* v = qobject_cast<ReportViewer*>(sub->widget())) return v;
    return nullptr;
  }
  // Reads the text of the bottom row, where the verdict stands.
  QString last(ReportViewer* v) {
    QAbstractItemModel* m = v->list()->model();
    return m->data(m->index(m->rowCount() - 1, 0)).toString();
  }
};

TEST_F(ViewerTest, EachKindShowsItsVerdictAndExitClearsTheLock) {
  const model::Installation& inst = shell->installation();
  struct Case {
    const char* name;
    // An empty finding counts as one too: the pair of "" and "finding" below gives a verdict of 2.
    std::vector<std::string> findings;
    const char* verdict;
  } cases[] = {
      {"xxerr1", {}, "***本次校验没有发现错误***"},
      {"xxerr1", {"", "finding"}, "***本次校验共有[ 2 ]条警示信息***"},
      {"xxerr2", {}, "***本次汇总完毕，成功生成综表！***"},
      {"xxerr3", {"x"}, "***本次过录表生成共有[ 1 ]条警示信息，未生成正确过录表！***"},
      {"xxerr6", {}, "***本次基表迭加完毕***"},
  };
  for (const Case& c : cases) {
    model::startReport(inst, text::fromUtf8("[报告]"), 45);
    model::appendReport(inst, c.findings);
    shell->lock().set();
    ASSERT_TRUE(Registry::instance().open(c.name, shell->context()));
    ReportViewer* v = viewer();
    ASSERT_TRUE(v) << c.name;
    EXPECT_EQ(v->windowTitle(), "报告");
    // Trimmed because only the wording is checked here, not the blanks that place the line.
    EXPECT_EQ(last(v).trimmed(), QString::fromUtf8(c.verdict)) << c.name;
    // Four rows come on top of the findings whatever their number: no findings give 4 rows, two
    // give 6.
    EXPECT_EQ(v->model()->rowCount(), static_cast<int>(c.findings.size()) + 4);
    QTest::mouseClick(v->closeButton(), Qt::LeftButton);
    // Lets the closed viewer leave the workspace, so that viewer() finds the new one in the next
    // case.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shell->lock().isSet()) << c.name;
  }
}

TEST_F(ViewerTest, TheCheckViewerReturnsToTheEntryScreenWithTheLockSet) {
  const model::Installation& inst = shell->installation();
  model::startReport(inst, "t", 45);
  // This name has no screen behind it and is replaced before the exit button is pressed. The test
  // can pass only if the name is read on leaving, not when the viewer opens.
  model::writeFlags(inst, "xxdm1", {{"chkform", "nosuchform"}});
  shell->lock().set();
  Registry::instance().open("bxxerr1", shell->context());
  ReportViewer* v = viewer();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->closeButton()->text(), "返回到本表数据编辑(&R)");
  int reopened = 0;
  // Takes the place of the entry screen and counts its openings, so no real entry tables are
  // needed.
  ScopedOpener stub("zjj24b", [&](AppContext&) { ++reopened; });
  model::writeFlags(inst, "xxdm1", {{"chkform", "zjj24b"}});
  QTest::mouseClick(v->closeButton(), Qt::LeftButton);
  EXPECT_EQ(reopened, 1);
  EXPECT_TRUE(shell->lock().isSet()) << "the entry screen carries the lock on";
}

TEST_F(ViewerTest, AnUnknownScreenNameGivesAMessageAndClearsTheLock) {
  const model::Installation& inst = shell->installation();
  model::startReport(inst, "t", 45);
  // With no screen to hand the lock to, the viewer has to clear it itself, or the menus would stay
  // locked after the message.
  model::writeFlags(inst, "xxdm1", {{"chkform", "nosuch"}});
  shell->lock().set();
  Registry::instance().open("bxxerr1", shell->context());
  QTest::mouseClick(viewer()->closeButton(), Qt::LeftButton);
  EXPECT_TRUE(dialogs.showed("nosuch"));
  EXPECT_FALSE(shell->lock().isSet());
}

TEST(ReportModel, AMillionLinesAreShownWithoutConvertingThemAll) {
  std::vector<std::string> lines(1000000, std::string(120, 'a'));
  // The lines are moved in, which spares a second copy of some 120 MB of text. Just the last row
  // is then asked for its text.
  ReportModel m(std::move(lines));
  EXPECT_EQ(m.rowCount(), 1000000);
  EXPECT_EQ(m.data(m.index(999999, 0), Qt::DisplayRole).toString().size(), 120);
}

}  // namespace
}  // namespace velm::app

namespace velm::app {
namespace {

TEST_F(ViewerTest, ALongTitleAndALongFindingShowWholeWithTheVerdictInView) {
  shell->mainWindow()->showNormal();
  shell->mainWindow()->resize(1280, 800);
  QCoreApplication::processEvents();
  const model::Installation& inst = shell->installation();
  // The title has 45 leading blanks, the same number that is passed to startReport() as its last
  // argument.
  const std::string title =
      std::string(45, ' ') + text::fromUtf8("中等职业学校基层统计报表校验报告");
  model::startReport(inst, title, 45);
  std::string finding = text::fromUtf8("学校代码1101050001 中职基21 第01行");
  for (int i = 0; i < 8; ++i)
    finding += text::fromUtf8("：专业名称与专业代码不相符，请核对后重新输入");
  // Sixty short findings make the list taller than its window, so the verdict is in view only if
  // the viewer has scrolled down to it. The long finding comes after them.
  std::vector<std::string> findings(60, text::fromUtf8("一般提示"));
  findings.push_back(finding);
  model::appendReport(inst, findings);
  shell->lock().set();
  ASSERT_TRUE(Registry::instance().open("xxerr1", shell->context()));
  ReportViewer* v = viewer();
  ASSERT_TRUE(v);
  QCoreApplication::processEvents();

  // A large window of the workspace, the user may resize it.
  auto* sub = qobject_cast<QMdiSubWindow*>(v->parentWidget());
  ASSERT_TRUE(sub);
  const QSize room = shell->mainWindow()->workspace()->viewport()->size();
  // Whole-number arithmetic: a workspace 1280 wide asks for a window of at least 1280 * 8 / 10 =
  // 1024.
  EXPECT_GE(sub->width(), room.width() * 8 / 10);
  EXPECT_GE(sub->height(), room.height() * 8 / 10);
  // A window of fixed size has equal minimum and maximum sizes, so a difference shows that it can
  // be resized.
  EXPECT_NE(sub->minimumSize(), sub->maximumSize());

  // Every line can be scrolled to its end and is never elided.
  QListView* list = v->list();
  EXPECT_EQ(list->textElideMode(), Qt::ElideNone);
  const QFontMetrics fm(list->font());
  QAbstractItemModel* m = list->model();
  int widest = 0;
  for (int r = 0; r < m->rowCount(); ++r)
    widest = std::max(widest, fm.horizontalAdvance(m->index(r, 0).data().toString()));
  EXPECT_GE(list->horizontalScrollBar()->maximum() + list->viewport()->width(), widest);
  EXPECT_GE(list->visualRect(m->index(m->rowCount() - 2, 0)).width(), widest);
  // One Chinese character takes two Latin columns: the title's blanks line it up.
  EXPECT_EQ(fm.horizontalAdvance(QStringLiteral("中")), 2 * fm.horizontalAdvance(QLatin1Char(' ')));

  // The verdict, the last line, is in view.
  const QRect last = list->visualRect(m->index(m->rowCount() - 1, 0));
  // It is enough that the row is partly visible.
  EXPECT_TRUE(list->viewport()->rect().intersects(last));
  if (qEnvironmentVariableIsSet("VELM_GRAB"))
    shell->mainWindow()->grab().save(qEnvironmentVariable("VELM_GRAB") + "/viewer.png");
}

}  // namespace
}  // namespace velm::app

namespace velm::app {
namespace {

TEST_F(ViewerTest, PrintingGoesThroughThePreviewAndAFailureIsShown) {
  model::startReport(shell->installation(), text::fromUtf8("报告"), 45);
  shell->lock().set();
  ASSERT_TRUE(Registry::instance().open("xxerr1", shell->context()));
  ReportViewer* v = viewer();
  ASSERT_TRUE(v);
  // The user prints from the preview to a printer that cannot start.
  dialogs.onPreview = [](QPrintPreviewDialog& preview) {
    // A PDF printer whose folder does not exist cannot open its file, so painting fails at the
    // start. Emitting paintRequested is what Qt's preview dialog does when it wants the pages
    // drawn, so the viewer's own painting code runs here.
    QPrinter broken;
    broken.setOutputFormat(QPrinter::PdfFormat);
    broken.setOutputFileName(QStringLiteral("/nonexistent-folder/x.pdf"));
    emit preview.paintRequested(&broken);
  };
  QTest::mouseClick(v->printButton(), Qt::LeftButton);
  ASSERT_FALSE(dialogs.shown().empty());
  // The preview is recorded first and the failure message after it.
  EXPECT_EQ(dialogs.shown().front().kind, ScriptedDialogs::Kind::Preview);
  EXPECT_TRUE(dialogs.showed(QStringLiteral("打印未能完成")));
}

}  // namespace
}  // namespace velm::app

namespace velm::app {
namespace {

// A long report is read by keyboard: Tab reaches the text, the keys scroll it to its first and
// last lines (its long lines wrap, nothing lies sideways), and Esc leaves as the exit button does.
TEST_F(ViewerTest, ALongReportIsReadByKeyboardAndEscLeaves) {
  const model::Installation& inst = shell->installation();
  model::startReport(inst, text::fromUtf8("[报告]"), 45);
  std::vector<std::string> lines;
  // The row number at the end makes each of the 300 lines different, and 200 letters are more than
  // fits across.
  for (int i = 0; i < 300; ++i) lines.push_back(std::string(200, 'x') + std::to_string(i));
  model::appendReport(inst, lines);
  shell->lock().set();
  shell->mainWindow()->activateWindow();
  // Keyboard focus works only in an active window; without this wait focusWidget() could be null
  // further down.
  ASSERT_TRUE(QTest::qWaitForWindowActive(shell->mainWindow()));
  ASSERT_TRUE(Registry::instance().open("xxerr1", shell->context()));
  ReportViewer* v = viewer();
  ASSERT_TRUE(v);
  QApplication::processEvents();
  QScrollBar* down = v->list()->verticalScrollBar();
  QScrollBar* across = v->list()->horizontalScrollBar();
  // From the exit button Tab goes round to the text.
  v->closeButton()->setFocus(Qt::TabFocusReason);
  QWidget* at = v->closeButton();
  // At most four Tab presses, so a list outside the Tab order ends in the assertion below instead
  // of an endless loop.
  for (int i = 0; i < 4 && at != v->list(); ++i) {
    QTest::keyClick(at, Qt::Key_Tab);
    at = QApplication::focusWidget();
  }
  ASSERT_EQ(at, v->list()) << "the text takes the focus in the Tab order";
  EXPECT_EQ(down->value(), down->maximum()) << "opens on the verdict";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
  EXPECT_LT(down->value(), down->maximum());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(down->value(), 0) << "the title is reached";
  // One press at the top must already scroll. A key that merely moved a current row within the
  // view would leave the bar at 0.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_GT(down->value(), 0);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(down->value(), down->maximum());
  EXPECT_EQ(across->maximum(), 0) << "the long lines wrap: nothing lies across";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  // The viewer may leave the workspace only once events have run, so this comes before the check
  // that it is gone.
  QApplication::processEvents();
  EXPECT_FALSE(viewer()) << "Esc is the exit button";
  EXPECT_FALSE(shell->lock().isSet());
}

}  // namespace
}  // namespace velm::app

namespace velm::app {
namespace {

// At 1024×720 every column of a report shows: a comparison line whole, smaller if need be, and
// a line too long for any legible size wrapped into the rows below it, nothing cut.
TEST_F(ViewerTest, EveryColumnShowsOrTheLineWraps) {
  shell->mainWindow()->showNormal();
  shell->mainWindow()->resize(1024, 720);
  QCoreApplication::processEvents();
  const model::Installation& inst = shell->installation();
  // This line is expected to fit on one row, if need be in a smaller font. The other case, four
  // long sentences joined together, has to wrap.
  const std::string compare = text::fromUtf8(
      " 1101050001 北京市海淀区中等职业技术学校 —>在校生数-本年[        1234] 上年[        1000] "
      "增长率[   23.4000]");
  std::string tooLong;
  for (int i = 0; i < 4; ++i)
    tooLong += text::fromUtf8("专业名称与专业代码不相符，请核对后重新输入；");
  const struct {
    std::string line;
    bool wraps;
  } cases[] = {{compare, false}, {tooLong, true}};
  for (const auto& c : cases) {
    model::startReport(inst, text::fromUtf8("[报告]"), 45);
    model::appendReport(inst, {c.line});
    shell->lock().set();
    ASSERT_TRUE(Registry::instance().open("xxerr1", shell->context()));
    ReportViewer* v = viewer();
    ASSERT_TRUE(v);
    QCoreApplication::processEvents();
    QListView* list = v->list();
    QAbstractItemModel* m = list->model();
    const QFontMetrics fm(list->font());
    QString shown;
    // Rows are joined with nothing between them, so a wrapped line comes together again exactly as
    // written. A character lost, added or moved at a break would make the search below return -1.
    for (int r = 0; r < m->rowCount(); ++r) {
      const QString row = m->index(r, 0).data().toString();
      // Measured in the font the list ended up with, so a reduced size is taken into account.
      EXPECT_LE(fm.horizontalAdvance(row), list->viewport()->width()) << row.toStdString();
      shown += row;
    }
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << "no column out of view";
    EXPECT_NE(shown.indexOf(QString::fromStdString(text::toUtf8(c.line))), -1)
        << "every byte of the line, in order";
    // A wrapped line takes more than one row, so the model then has more rows than the stored
    // report has lines. Without wrapping the two numbers must not differ in that direction.
    EXPECT_EQ(m->rowCount() > static_cast<int>(model::readReport(inst).size()), c.wraps);
    // Sets the floor for shrinking at 12 pixels. pixelSize() gives -1 for a font sized in points,
    // so the list's font has to be set in pixels.
    EXPECT_GE(list->font().pixelSize(), 12);
    if (qEnvironmentVariableIsSet("VELM_GRAB"))
      shell->mainWindow()->grab().save(qEnvironmentVariable("VELM_GRAB") + "/viewer-" +
                                       QString::number(c.wraps) + ".png");
    QTest::mouseClick(v->closeButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
  }
}

}  // namespace
}  // namespace velm::app
