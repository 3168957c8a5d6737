// The training edition's checks before reporting upward and before the conversion, offscreen:
// the question, the variant's check run under its title, the report screen holding the menu
// lock until it is left, and the screen it goes on to.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <map>

#include "app/app_test_support.h"
#include "app/exchange/exchange_screens.h"
#include "app/shell/main_window.h"
#include "app/shell/shell.h"
#include "app/shell/wiring.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/registry.h"
#include "app/ui/report_viewer.h"
#include "core/base/text.h"
#include "core/model/flags.h"
#include "core/model/report.h"
#include "core/model/structures.h"

namespace velm::app {
namespace {

class TrainingPreUpload : public test::ShellFixture {
 protected:
  // The lock starts out clear, so wherever a test below finds it set, the item just opened or its
  // screen has set it.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startShell());
    shell->lock().clear();
  }
  // Appends one record and fills only the named fields; the others stay blank, which is what
  // brings out findings such as the illegal 邮政编码 of zpxj11. The values are written here in UTF-8
  // and converted to the table's encoding. The save is needed because the checks read the tables
  // from the installation, not from this object.
  void addRow(const char* table, const std::map<std::string, std::string>& f) {
    dbf::Table t = model::openTable(inst(), table);
    std::size_t r = t.appendBlank();
    for (const auto& [k, v] : f) t.setText(r, t.field(k), text::fromUtf8(v));
    t.save();
  }
  // The answer has to be queued before the item is opened, since the question comes up inside
  // open(). The result only says that the item ran: it is true after Cancel as well, when no
  // screen follows.
  bool ask(const char* item, Answer a) {
    dialogs.queueAnswer(a);
    bool ok = Registry::instance().open(item, shell->context());
    QCoreApplication::processEvents();
    return ok;
  }
};

// One set of rows serves all the cases. The xz of zpxj21 is 2 where zpxj11 has 1 for the same
// school, which gives the mismatch line of the first case; zpfj11 and zpz11 have no attribute
// code.
TEST_F(TrainingPreUpload, YesRunsTheVariantsChecksAndTheReportHoldsTheLock) {
  addRow("zpxj11", {{"xxdm", "110105000001"}, {"xz", "1"}});
  addRow("zpxj21", {{"xxdm", "110105000001"}, {"xz", "2"}, {"bh", "01"}});
  addRow("zpfj11", {{"distcode", "110105001000"}});
  addRow("zpz11", {{"distcode", "000000000000"}});
  struct Case {
    const char* item;
    const char* level2;
    std::string title;
    std::vector<std::string> present;  // lines the run must write
    const char* absent;                // a line part a check the run leaves out would write
    const char* goOn;
    // Stands last with a default, so the first two cases can leave it out and run at level 1.
    const char* level1 = "1";  // the conversion is the county's
  } cases[] = {
      // Before reporting the institutions: the register check without institution codes.
      {"sendzpxjask",
       "2",
       std::string(25, ' ') + "[基表数据检测报告]",
       {"zpxj11->学校(110105000001)->邮政编码==> 非法编码",
        "zpxj21->学校[110105000001]的性质码[2    ]与代码库中的[1    "
        "]不一致，请用对该校的性质码进行置换"},
       "机构代码",
       "数据上报(&S)"},
      // Before reporting the units: the whole unit register check.
      {"sendzpfjask",
       "1",
       std::string(25, ' ') + "[基表数据检测报告]",
       {"zpfj11->单位(110105001000)->属性代码==> 非法编码"},
       "zpxj",
       "数据上报(&S)"},
      {"convzpzask",
       "2",
       std::string(30, ' ') + "[职业技术培训机构综表数据检测报告]",
       {"zpz11->单位(000000000000)->属性代码==> 非法编码"},
       "zpfj11",
       "报表转换并上报(&S)",
       "4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // Written before the item is opened, because the level decides whether the conversion goes
    // ahead at all.
    model::writeFlags(inst(), "flagzp1", {{"level1", c.level1}, {"level2", c.level2}});
    ASSERT_TRUE(ask(c.item, Answer::Yes));
    ReportViewer* r = find<ReportViewer>();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->goOnButton()->text(), QString::fromUtf8(c.goOn));
    std::vector<std::string> lines = test::reportUtf8(inst());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), c.title);
    for (const std::string& want : c.present)
      EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want;
    // The rows for every case are in the tables throughout, so a missing part means that its check
    // was not run. The zpxj11 row, for instance, would give findings in the unit run too if that
    // run covered zpxj.
    for (const std::string& l : lines) EXPECT_EQ(l.find(c.absent), std::string::npos) << l;
    // The verdict counts the findings between the title and the three blank lines.
    EXPECT_EQ(lines.back(), std::string(26, ' ') + "***本次校验共有[ " +
                                std::to_string(lines.size() - 4) + " ]条警示信息***");
    EXPECT_TRUE(shell->lock().isSet()) << "the lock stays set while the report is shown";
    // Leaving by the close button ends the chain: the lock is released and no folder screen is
    // opened. It also leaves no viewer behind for the next case to find.
    QTest::mouseClick(r->closeButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(find<ReportViewer>());
    EXPECT_FALSE(shell->lock().isSet());
  }
}

// Follows the lock from the report to the folder screen and out again by its back button, then
// takes the two other answers to the question.
TEST_F(TrainingPreUpload, GoOnAndNoReachTheUploadWithTheLockSetCancelDoesNothing) {
  model::writeFlags(inst(), "flagzp1", {{"level1", "1"}, {"level2", "1"}});
  ASSERT_TRUE(ask("sendzpfjask", Answer::Yes));
  ReportViewer* r = find<ReportViewer>();
  ASSERT_TRUE(r);
  // This test adds no rows, so the check has nothing to object to and writes the verdict without a
  // count.
  EXPECT_EQ(test::reportUtf8(inst()).back(), std::string(30, ' ') + "***本次校验没有发现错误***");
  // Unlike the close button, this one passes the lock on: it is still set when the folder screen
  // is up and is released only by that screen's back button.
  QTest::mouseClick(r->goOnButton(), Qt::LeftButton);
  QCoreApplication::processEvents();
  FolderScreen* s = find<FolderScreen>();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->windowTitle(), "数据上报");
  EXPECT_TRUE(shell->lock().isSet());
  QTest::mouseClick(s->backButton(), Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_FALSE(shell->lock().isSet());

  // The report left by the Yes run above is the reference for both the No and the Cancel steps.
  const std::vector<std::string> before = test::reportUtf8(inst());
  ASSERT_TRUE(ask("sendzpxjask", Answer::No));
  s = find<FolderScreen>();
  ASSERT_TRUE(s);
  EXPECT_TRUE(shell->lock().isSet());
  EXPECT_EQ(test::reportUtf8(inst()), before) << "No runs no check";
  QTest::mouseClick(s->backButton(), Qt::LeftButton);
  QCoreApplication::processEvents();

  ASSERT_TRUE(ask("sendzpxjask", Answer::Cancel));
  EXPECT_FALSE(find<FolderScreen>());
  EXPECT_FALSE(find<ReportViewer>());
  EXPECT_FALSE(shell->lock().isSet());
  EXPECT_EQ(test::reportUtf8(inst()), before);
}

TEST_F(TrainingPreUpload, TheConversionScreenRefusesOtherLevelsThenWritesTheCountySet) {
  addRow("zpz21", {{"distcode", "110105000000"}, {"bh", "01"}});
  // Another level hears the refusal before the check question and the folder are asked for.
  model::writeFlags(inst(), "flagzp1", {{"level1", "3"}, {"level2", "2"}});
  // Opened directly and not through ask(), since no question is expected here and a queued answer
  // would be left over. Comparing the whole list of texts shows that the refusal was the only
  // dialog.
  Registry::instance().open("convzpzask", shell->context());
  QCoreApplication::processEvents();
  EXPECT_EQ(dialogs.texts(), QStringList{"只有县级才有报表转换！"});
  EXPECT_FALSE(find<FolderScreen>());
  EXPECT_FALSE(shell->lock().isSet());

  model::writeFlags(inst(), "flagzp1", {{"level1", "4"}});
  ASSERT_TRUE(ask("convzpzask", Answer::No));
  FolderScreen* s = find<FolderScreen>();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->windowTitle(), "报表转换");
  EXPECT_TRUE(shell->lock().isSet());
  // A fresh folder outside the installation, so the files found in it at the end can only come
  // from this conversion.
  test::TempRoot out;
  s->folderBox()->setText(QString::fromStdString(out.path().string() + "/"));
  dialogs.clear();
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_FALSE(find<FolderScreen>());
  EXPECT_FALSE(shell->lock().isSet());
  // All three files are expected, although the test put a row into zpz21 alone.
  for (const char* f : {"zpfj11.dbf", "zpfj21.dbf", "zpfj31.dbf"})
    EXPECT_TRUE(std::filesystem::exists(out.path() / f)) << f;
}

}  // namespace
}  // namespace velm::app
