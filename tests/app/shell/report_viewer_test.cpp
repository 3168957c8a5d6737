/*
 * Writes report files and flags into a temporary installation, opens viewers by their registry
 * names and checks the lines shown and what the close button does. A plain viewer gives up the
 * menu lock on closing, while "bxxerr1" goes on to the screen named in the chkform flag. The
 * report has to be started before a viewer is opened on it. The last case tests the line model
 * alone, without a shell.
 */
#include "shell/report_viewer.h"

#include <gtest/gtest.h>

#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include "app/app_test_support.h"
#include "model/flags.h"
#include "model/report.h"
#include "base/text.h"
#include "shell/shell.h"
#include "shell/wiring.h"
#include "ui/dialogs.h"
#include "ui/menu_lock.h"
#include "ui/registry.h"

namespace velm::app {
namespace {

// Starts a fully wired shell for each case and finds the open viewer among the workspace's
// subwindows. The shell is declared last and so destroyed first, while the dialogs and the
// temporary folder it was built with still exist.
class ViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shell = std::make_unique<Shell>(model::Installation(root.path()), dialogs);
    wire(*shell);
    ASSERT_TRUE(shell->start());
  }
  // Returns the first viewer in the list, or null when none is open, so a viewer from an earlier
  // round must be gone before the next lookup.
  ReportViewer* viewer() {
    for (QMdiSubWindow* sub : shell->mainWindow()->workspace()->subWindowList())
      if (auto* v = qobject_cast<ReportViewer*>(sub->widget())) return v;
    return nullptr;
  }
  QString last(ReportViewer* v) {
    QAbstractItemModel* m = v->list()->model();
    return m->data(m->index(m->rowCount() - 1, 0)).toString();
  }
  test::TempRoot root;
  ScriptedDialogs dialogs;
  std::unique_ptr<Shell> shell;
};

TEST_F(ViewerTest, EachKindShowsItsVerdictAndExitClearsTheLock) {
  const model::Installation& inst = shell->installation();
  struct Case {
    const char* name;
    std::vector<std::string> findings;
    const char* verdict;
  } cases[] = {
      {"xxerr1", {}, "***本次校验没有发现错误***"},
      {"xxerr1", {"", "finding"}, "***本次校验共有[ 2 ]条警示信息***"},
      {"xxerr2", {}, "***本次汇总完毕，成功生成综表！***"},
      {"xxerr3", {"x"}, "***本次过录表生成共有[ 1 ]条警示信息，未生成正确过录表！***"},
      {"xxerr6", {}, "***本次基表迭加完毕***"},
  };
  // The same kind gives different verdicts by count: "xxerr1" with no findings reports no error,
  // and with two it reports [ 2 ], the empty line included.
  for (const Case& c : cases) {
    model::startReport(inst, text::fromUtf8("[报告]"), 45);
    model::appendReport(inst, c.findings);
    shell->lock().set();
    ASSERT_TRUE(Registry::instance().open(c.name, shell->context()));
    ReportViewer* v = viewer();
    ASSERT_TRUE(v) << c.name;
    EXPECT_EQ(v->windowTitle(), "报告");
    EXPECT_EQ(last(v).trimmed(), QString::fromUtf8(c.verdict)) << c.name;
    // Four lines surround the findings, so two findings make 6 rows and none make 4.
    EXPECT_EQ(v->model()->rowCount(), static_cast<int>(c.findings.size()) + 4);
    QTest::mouseClick(v->closeButton(), Qt::LeftButton);
    // Lets the closing finish before the next round searches for its viewer.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shell->lock().isSet()) << c.name;
  }
}

TEST_F(ViewerTest, TheCheckViewerReturnsToTheEntryScreenWithTheLockSet) {
  const model::Installation& inst = shell->installation();
  model::startReport(inst, "t", 45);
  model::writeFlags(inst, "xxdm1", {{"chkform", "nosuchform"}});
  shell->lock().set();
  Registry::instance().open("bxxerr1", shell->context());
  ReportViewer* v = viewer();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->closeButton()->text(), "返回到本表数据编辑(&R)");
  int reopened = 0;
  ScopedOpener stub("zjj24b", [&](AppContext&) { ++reopened; });
  // The flag changes after the viewer has opened, from "nosuchform" to the stubbed name. One call
  // of the stub therefore shows that the screen name is read when the button is clicked.
  model::writeFlags(inst, "xxdm1", {{"chkform", "zjj24b"}});
  QTest::mouseClick(v->closeButton(), Qt::LeftButton);
  EXPECT_EQ(reopened, 1);
  EXPECT_TRUE(shell->lock().isSet()) << "the entry screen carries the lock on";
}

TEST_F(ViewerTest, AnUnknownScreenNameGivesAMessageAndClearsTheLock) {
  const model::Installation& inst = shell->installation();
  model::startReport(inst, "t", 45);
  model::writeFlags(inst, "xxdm1", {{"chkform", "nosuch"}});
  shell->lock().set();
  Registry::instance().open("bxxerr1", shell->context());
  QTest::mouseClick(viewer()->closeButton(), Qt::LeftButton);
  EXPECT_TRUE(dialogs.showed("nosuch"));
  EXPECT_FALSE(shell->lock().isSet());
}

// Moves the lines into the model and reads just the last one; its 120 ASCII characters must come
// back as 120 QChars.
TEST(ReportModel, AMillionLinesAreShownWithoutConvertingThemAll) {
  std::vector<std::string> lines(1000000, std::string(120, 'a'));
  ReportModel m(std::move(lines));
  EXPECT_EQ(m.rowCount(), 1000000);
  EXPECT_EQ(m.data(m.index(999999, 0), Qt::DisplayRole).toString().size(), 120);
}

}  // namespace
}  // namespace velm::app
