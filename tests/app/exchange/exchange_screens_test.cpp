#include "app/exchange/exchange_screens.h"

#include <gtest/gtest.h>

#include <fstream>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "app/app_test_support.h"
#include "app/shell/main_window.h"
#include "app/shell/shell.h"
#include "app/shell/wiring.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/multi_select_list.h"
#include "app/ui/registry.h"
#include "app/ui/report_viewer.h"
#include "app/ui/wait_window.h"
#include "core/base/text.h"
#include "core/base/trash.h"
#include "core/dbf/table.h"
#include "core/model/flags.h"
#include "core/model/report.h"
#include "core/model/structures.h"

namespace velm::app {
namespace {

namespace fs = std::filesystem;

// Keeps the installation in v and the exchange files in out, both under one temporary root, so a
// count of files in out is not mixed with the program's own tables.
class ExchangeScreenTest : public test::ShellFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startShell(root.path() / "v"));
    fs::create_directories(root.path() / "out");
  }
  // Returns the first subwindow whose widget is a T, or null. With two screens of one type open,
  // the earlier in the workspace list wins, so a test must finish with one before it looks up the
  // next.
  template <class T>
  T* screen() {
    for (QMdiSubWindow* sub : shell->mainWindow()->workspace()->subWindowList())
      if (auto* v = qobject_cast<T*>(sub->widget())) return v;
    return nullptr;
  }
  // Events run before the lookup so that work queued by opening has taken place. The result is
  // null when the item opened no folder screen, which callers check before using it.
  FolderScreen* open(const char* name, const Invocation& how = {}) {
    EXPECT_TRUE(openItem(name, how));
    QCoreApplication::processEvents();
    return screen<FolderScreen>();
  }
  void grab(QWidget* w, const char* name) {
    if (const char* dir = std::getenv("VELM_GRAB"))
      w->grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
  }
};

// Two refused attempts must leave the same screen open with the lock set; a valid folder then lets
// the sending finish and close it.
TEST_F(ExchangeScreenTest, FolderMessagesKeepTheScreenOpen) {
  model::writeFlags(
      inst(), "flag1",
      {{"level1", "4"}, {"dist3", "1101050000"}, {"distna3", text::fromUtf8("朝阳区")}});
  FolderScreen* s = open("sendzjj");
  ASSERT_TRUE(s);
  grab(s, "sendzjj");
  EXPECT_EQ(s->windowTitle(), "数据上报");
  EXPECT_EQ(s->lineLabel()->text(), "县级上报：上报1101050000朝阳区的全部基表");
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  s->folderBox()->setText(root.qpath() + "/nope");
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  // The whole list is compared, so an extra message or a different order fails as well as a wrong
  // text.
  EXPECT_EQ(dialogs.texts(), (QStringList{"请按《浏览》按钮，选择数据存放路径！",
                                          "目录不存在,请重新选择数据存放路径！"}));
  EXPECT_EQ(screen<FolderScreen>(), s);
  EXPECT_TRUE(shell->lock().isSet());
  // A cancelled folder dialog empties the box.
  QTest::mouseClick(s->browseButton(), Qt::LeftButton);
  EXPECT_TRUE(s->folderBox()->text().isEmpty());
  // The queued folder has no trailing slash, while the box must end with one after browsing.
  dialogs.queueFolder(root.qpath() + "/out");
  QTest::mouseClick(s->browseButton(), Qt::LeftButton);
  EXPECT_TRUE(s->folderBox()->text().endsWith('/'));
  // Alt+Y goes to whichever widget has the focus, so the shortcut must work from where the folder
  // dialog left it. It confirms the screen just as a click on the OK button does.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::AltModifier);
  QCoreApplication::processEvents();
  EXPECT_FALSE(screen<FolderScreen>());
  EXPECT_FALSE(shell->lock().isSet());
  EXPECT_TRUE(fs::exists(root.path() / "out" / "zjj91.dbf"));
}

// Follows one selection through the count box, the mirrored list and the list1 buffer table, then
// checks that sending writes files for the chosen tables and empties the buffer.
TEST_F(ExchangeScreenTest, SelectionCountMirrorAndBuffer) {
  model::writeFlags(inst(), "flag1", {{"level1", "1"}});
  FolderScreen* s = open("sendtabn");
  ASSERT_TRUE(s);
  ASSERT_EQ(s->tableSelect()->list()->count(), 19);
  s->folderBox()->setText(root.qpath() + "/out");
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  EXPECT_TRUE(dialogs.showed("请选择要上报的表！"));
  // Rows 18 and 1 stay selected, while row 3 is selected and dropped again, so the count must be 2
  // and not 3. Row 18 is the last of the 19 entries.
  s->tableSelect()->list()->item(18)->setSelected(true);
  s->tableSelect()->list()->item(1)->setSelected(true);
  s->tableSelect()->list()->item(3)->setSelected(true);
  s->tableSelect()->list()->item(3)->setSelected(false);
  grab(s, "sendtabn");
  EXPECT_EQ(s->tableSelect()->countBox()->text(), "2");
  ASSERT_EQ(s->tableSelect()->chosenList()->count(), 2);
  // Row 18 was picked before row 1, yet zjj21 comes first, so the mirrored list does not keep the
  // order of picking.
  EXPECT_EQ(s->tableSelect()->chosenList()->item(0)->text(), "zjj21");
  dbf::Table buf = model::openTable(inst(), "list1");
  EXPECT_EQ(buf.liveCount(), 2u);
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_TRUE(fs::exists(root.path() / "out" / "zjj21.dbf"));
  EXPECT_TRUE(fs::exists(root.path() / "out" / "zjj91.dbf"));
  EXPECT_FALSE(fs::exists(root.path() / "out" / "zjj11.dbf"));
  // Opened afresh after the sending, so the count shows the stored state and not what buf read
  // earlier.
  EXPECT_EQ(model::openTable(inst(), "list1").liveCount(), 0u);
  EXPECT_FALSE(screen<FolderScreen>());
  EXPECT_FALSE(shell->lock().isSet());
}

// The out folder exists but holds no files, so once a table is chosen the receive runs and its
// outcome is a report line instead of a folder message.
TEST_F(ExchangeScreenTest, OneTableReceiveAsksForATableThenShowsTheReport) {
  model::writeFlags(inst(), "flag1", {{"level1", "1"}});
  FolderScreen* s = open("recej1");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->lineLabel()->text(), "国家级接收：");
  // No table is preselected, which is why the first click on OK asks for one.
  EXPECT_EQ(s->tableChoice()->currentIndex(), -1);
  s->folderBox()->setText(root.qpath() + "/out");
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  EXPECT_TRUE(dialogs.showed("请选择表！"));
  s->tableChoice()->setCurrentIndex(2);
  grab(s, "recej1");
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  QCoreApplication::processEvents();
  ReportViewer* v = screen<ReportViewer>();
  ASSERT_TRUE(v);
  // The report takes over from the folder screen, so the lock must not be released in between.
  EXPECT_TRUE(shell->lock().isSet());
  std::vector<std::string> rep = model::readReport(inst());
  ASSERT_GE(rep.size(), 3u);
  // The folder was entered without a trailing slash, so the expected path shows one added before
  // zjj22.dbf.
  EXPECT_EQ(text::toUtf8(rep[2]),
            "??[" + (root.path() / "out").string() + "/zjj22.dbf] 不存在  无法接收??");
  // combt1na keeps the chosen entry as the table name padded to eight characters and then its
  // title: zjj22 takes five, so three spaces follow.
  EXPECT_EQ(text::toUtf8(model::readFlag(inst(), "xxflag1", "combt1na")),
            "zjj22   在校学生分年龄情况");
}

// The table name and its caption arrive through the Invocation, and the window title and line
// label are both built from that pair.
TEST_F(ExchangeScreenTest, DepartmentReceiveCaptionsAndLockedTableBox) {
  FolderScreen* s = open("rececd", Invocation{{"xxjdm", "主管代码"}, {}});
  ASSERT_TRUE(s);
  EXPECT_EQ(s->windowTitle(), "主管代码(xxjdm)数据接收");
  EXPECT_EQ(s->lineLabel()->text(), "接收主管代码(xxjdm)");
  grab(s, "rececd");
  s->folderBox()->setText(root.qpath() + "/out");
  {
    // The lock is held just for this block, so the receive meets a table in use. It must report
    // that and still free the menu lock.
    dbf::TableLock held(model::tableFile(inst(), "xxjdm"));
    QTest::mouseClick(s->okButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
  }
  EXPECT_TRUE(dialogs.showed("正被其他程序使用"));
  EXPECT_FALSE(shell->lock().isSet());
}

// The question, the report and the folder screen form one chain. Yes leads to the report, going on
// leads to sending, and going back from there ends the chain.
TEST_F(ExchangeScreenTest, TrainingCheckQuestionLeadsToTheReportAndOnToSending) {
  model::writeFlags(inst(), "flagzp1", {{"level1", "6"}, {"xxdm", "110105000001"}});
  // Queued before the item is opened, because the question is asked while opening.
  dialogs.queueAnswer(Answer::Yes);
  // Starting from a cleared lock means the later isSet() check proves that this path set it.
  shell->lock().clear();
  ASSERT_TRUE(Registry::instance().open("sendzpxjask", shell->context()));
  QCoreApplication::processEvents();
  ReportViewer* r = screen<ReportViewer>();
  ASSERT_TRUE(r);
  grab(r, "sderrzpxj");
  QStringList lines = r->model()->allLines();
  ASSERT_GE(lines.size(), 4);
  EXPECT_EQ(lines[0], QString(25, ' ') + "[基表数据检测报告]");
  // Four lines of the report are fixed and the others are findings. A report of 4 lines gives 0
  // and must end with the no-error text; one of 7 lines gives 3 and must end with that number.
  const int findings = static_cast<int>(lines.size()) - 4;
  EXPECT_EQ(lines.back(),
            findings == 0
                ? QString(30, ' ') + "***本次校验没有发现错误***"
                : QString(26, ' ') + QString("***本次校验共有[ %1 ]条警示信息***").arg(findings));
  EXPECT_TRUE(shell->lock().isSet());
  QTest::mouseClick(r->goOnButton(), Qt::LeftButton);
  QCoreApplication::processEvents();
  FolderScreen* s = screen<FolderScreen>();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->lineLabel()->text(), "学校级上报：上报110105000001的全部基表");
  EXPECT_TRUE(shell->lock().isSet());
  QTest::mouseClick(s->backButton(), Qt::LeftButton);
  EXPECT_FALSE(shell->lock().isSet());
}

// Runs without a shell, so it calls registerAll() itself before looking the names up. A missing
// name is printed by the failure.
TEST(ExchangeRegistry, EveryMenuItemOfTheExchangeIsRegistered) {
  registerAll();
  for (const char* n :
       {"sendtabn",   "sendzjz",    "sendglzjj",   "sendglzjz",   "sd1xxjdm",    "recej",
        "recej1",     "recewtj",    "recwtjdf",    "rececd",      "sendzpxjask", "sendtabnzp",
        "sendzpz",    "sendglzpxj", "sendglzpz",   "sd1xxjdmzp",  "recejzp",     "recej1zp",
        "recewtjzpx", "rececdzp",   "sendzpfjask", "sendtabnfzp", "recefzp",     "recef1zp",
        "recewtjzpf", "sendzjj",    "sderrzpz",    "convzpzask"})
    EXPECT_TRUE(Registry::instance().has(n)) << n;
}

// Sending over an earlier set: its files go to the user's trash, made on a fresh account; where
// no trash can be made the set is replaced all the same and the user is told once.
TEST_F(ExchangeScreenTest, SendingOverAnEarlierSetTrashesItOrSaysOnceThatItCannot) {
  model::writeFlags(
      inst(), "flag1",
      {{"level1", "4"}, {"dist3", "1101050000"}, {"distna3", text::fromUtf8("朝阳区")}});
  const fs::path out = root.path() / "out";
  // An ASSERT inside the lambda returns from the lambda alone, so the checks after a call still
  // run when the screen did not open.
  auto send = [&] {
    FolderScreen* s = open("sendzjj");
    ASSERT_TRUE(s);
    s->folderBox()->setText(QString::fromStdString(out.string()) + "/");
    QTest::mouseClick(s->okButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
  };
  send();
  // The first sending goes into an empty folder, so the count of its entries is the size of one
  // full set and the yardstick for both cases below.
  const std::size_t setSize = std::distance(fs::directory_iterator(out), fs::directory_iterator());
  ASSERT_GT(setSize, 10u);
  // A regular file, so no directory can be made beneath plain/share and creating a trash there has
  // to fail.
  std::ofstream(root.path() / "plain") << "";
  const struct {
    const char* name;
    fs::path dataHome;
    bool trashWorks;
  } cases[] = {{"fresh account", root.path() / "home/.local/share", true},
               {"no trash", root.path() / "plain/share", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The trash is expected under this directory, in Trash/files. The variable is set just around
    // the sending and removed before the checks, so a failing check cannot leave it behind.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(c.dataHome.string()));
    // Drops the texts of the previous sending; without this the count of trash messages would span
    // more than one case.
    dialogs.clear();
    dialogs.queueAnswer(Answer::Yes);  // overwrite all
    send();
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(dialogs.texts().count(QString::fromUtf8(trash::kNoTrash)), c.trashWorks ? 0 : 1)
        << dialogs.texts().join("|").toStdString();
    // The same number of files as before means the old set was replaced, with nothing left beside
    // the new one.
    EXPECT_EQ(std::size_t(std::distance(fs::directory_iterator(out), fs::directory_iterator())),
              setSize);
    if (c.trashWorks) {
      // This trash starts out empty, so it must hold one entry for each file of the replaced set.
      EXPECT_EQ(std::size_t(std::distance(fs::directory_iterator(c.dataHome / "Trash/files"),
                                          fs::directory_iterator())),
                setSize);
    }
    EXPECT_FALSE(shell->lock().isSet());
  }
}

}  // namespace
}  // namespace velm::app

namespace velm::app {
namespace {

// Sets the folder by hand and confirms with Alt+Y, then looks for two of the workbooks as a sample
// of the export.
TEST_F(ExchangeScreenTest, SpreadsheetExportsRunOnTheFolderScreen) {
  model::writeFlags(inst(), "flag1", {{"level1", "1"}});
  FolderScreen* s = open("excelallz");
  ASSERT_TRUE(s);
  grab(s, "excelallz");
  EXPECT_EQ(s->windowTitle(), "数据传送到EXCEL");
  EXPECT_EQ(s->lineLabel()->text(), "将全部综表数据传送到EXCEL");
  s->folderBox()->setText(root.qpath() + "/out/");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::AltModifier);
  QCoreApplication::processEvents();
  EXPECT_FALSE(screen<FolderScreen>());
  EXPECT_FALSE(shell->lock().isSet());
  EXPECT_TRUE(fs::exists(root.path() / "out" / "zjz12.xlsx"));
  EXPECT_TRUE(fs::exists(root.path() / "out" / "zjz91.xlsx"));
}

// A level gate answers as the screen is asked for, before a folder is asked for.
TEST_F(ExchangeScreenTest, ALevelGateAnswersBeforeTheFolderIsAskedFor) {
  // Pairs a refused level with an accepted one for each screen, so both sides of the gate are
  // covered. The flag table differs because the training conversion reads its level from flagzp1.
  const struct {
    const char* screen;
    const char* flag;
    const char* level;
    const char* refusal;  // empty: the screen opens
  } cases[] = {
      {"exceljbt", "flag1", "4", "县级没有此功能！"},
      {"exceljbt", "flag1", "5", ""},
      {"convzpz", "flagzp1", "6", "只有县级才有报表转换！"},
      {"convzpz", "flagzp1", "4", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.screen) + " at level " + c.level);
    model::writeFlags(inst(), c.flag, {{"level1", c.level}, {"xxdm", "1101050001"}});
    dialogs.clear();
    openItem(c.screen);
    QCoreApplication::processEvents();
    FolderScreen* s = screen<FolderScreen>();
    // A refused item must leave no screen, exactly one message and a free lock, all without a
    // click on OK.
    if (*c.refusal) {
      EXPECT_FALSE(s);
      EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(c.refusal)});
      EXPECT_FALSE(shell->lock().isSet());
      continue;
    }
    ASSERT_TRUE(s) << dialogs.texts().join("|").toStdString();
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join("|").toStdString();
    if (std::string(c.screen) == "exceljbt") {
      grab(s, "exceljbt");
      EXPECT_EQ(s->lineLabel()->text(), "将学校级基表数据传送到带表头的EXCEL文件(dzjj**.xlsx)中");
    }
    // Going back ends the accepted case, so the next one starts with the lock free.
    QTest::mouseClick(s->backButton(), Qt::LeftButton);
    EXPECT_FALSE(shell->lock().isSet());
  }
}

// A folder box starts on the folder last used for its kind of work, kept between runs; the
// browse dialog still opens on the kind's own folder. Where the files went is told in full.
TEST_F(ExchangeScreenTest, FolderBoxesStartOnTheFolderLastUsed) {
  model::writeFlags(inst(), "flag1", {{"level1", "1"}});
  // Ends with a slash, the form in which the box is later expected to show it again.
  const QString out = root.qpath() + "/out/";
  FolderScreen* s = open("excelallz");
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->folderBox()->text().isEmpty());
  s->folderBox()->setText(out);
  QTest::keyClick(s, Qt::Key_Y, Qt::AltModifier);
  QCoreApplication::processEvents();
  QStringList notices;
  // The closing notice is a wait window and not a dialog, so its text is collected from the main
  // window's children.
  for (WaitWindow* w : shell->mainWindow()->findChildren<WaitWindow*>()) notices << w->text();
  // The folder was empty before the export, so its entry count equals the number of files the
  // notice must report.
  const auto files =
      std::distance(fs::directory_iterator(root.path() / "out"), fs::directory_iterator());
  // The folder is named in the notice without the trailing slash that was typed into the box.
  EXPECT_TRUE(
      notices.contains(QString("完成！\n已写入 %1 个文件，在 ").arg(files) + root.qpath() + "/out"))
      << notices.join("|").toStdString();
  // The other two exports start on the folder used by excelallz, while receiving and sending stay
  // blank because they have not been used yet in this test.
  const struct {
    const char* screen;
    QString starts;
  } cases[] = {{"excelallj", out}, {"excelxxerr", out}, {"recej", ""}, {"sendzjz", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen);
    FolderScreen* next = open(c.screen);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->folderBox()->text(), c.starts);
    // Leaves through the back button without running an export, so a case does not write files or
    // use a new folder.
    QTest::mouseClick(next->backButton(), Qt::LeftButton);
  }
}

}  // namespace
}  // namespace velm::app
