// The single-table and printing header exports as a user meets them.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "app/exchange/exchange_screens.h"
#include "app/print/print_output.h"
#include "app/spreadsheet/sheet_screen_fixture.h"
#include "app/ui/drop_list.h"
#include "core/model/flags.h"
#include "core/model/report.h"

namespace velm::app {
namespace {

namespace fs = std::filesystem;

// Adds a school-level installation with a current school to the shared sheet fixture. Tests that
// need another level overwrite level1 before they open a screen, because the level is checked on
// opening.
class SheetExports : public test::SheetScreens {
 protected:
  void SetUp() override {
    test::SheetScreens::SetUp();
    model::writeFlags(inst(), "flag1", {{"level1", "5"}, {"xxdm", "1101050001"}});
  }
  // Hides the template of the same name in the base class, hence the qualified call. The result is
  // null when the screen refuses to open, so callers assert it before use.
  FolderScreen* open(const char* name) { return test::SheetScreens::open<FolderScreen>(name); }
  // Opens the screen, names the folder and presses OK.
  void run(const char* name) {
    FolderScreen* s = open(name);
    ASSERT_TRUE(s) << name;
    s->folderBox()->setText(QString::fromStdString(out.string()) + "/");
    QTest::mouseClick(s->okButton(), Qt::LeftButton);
    // Lets queued events run before the caller looks at the dialogs, the files and the lock.
    QCoreApplication::processEvents();
  }
};

TEST_F(SheetExports, TheSingleTableListsHoldTheirTables) {
  const struct {
    const char* screen;
    const char* level;  // one the screen's level gate lets through
    int entries;
    const char* first;
  } cases[] = {{"excelj1bt", "5", 19, "zjj11   基本情况"},
               {"excelj1gb", "4", 17, "zjj21   分专业学生数"},
               {"excelz1bt", "4", 86, "zjz11   基本情况"},
               {"excelz1gb", "4", 85, "zjz12   中等职业学校机构数"}};
  for (const auto& c : cases) {
    // Written before the screen is opened, since each case has its own permitted level: the first
    // list opens at level 5, the other three at level 4.
    model::writeFlags(inst(), "flag1", {{"level1", c.level}});
    FolderScreen* s = open(c.screen);
    ASSERT_TRUE(s) << c.screen;
    EXPECT_EQ(s->windowTitle(), "单表数据传送到EXCEL");
    ASSERT_TRUE(s->tableChoice());
    EXPECT_EQ(s->tableChoice()->count(), c.entries) << c.screen;
    EXPECT_EQ(s->tableChoice()->itemText(0), QString::fromUtf8(c.first));
    // No table is preselected, so pressing OK straight away meets the refusal that the next test
    // checks.
    EXPECT_EQ(s->tableChoice()->currentIndex(), -1);
    // Leaving by the back button must release the lock; it also clears the screen away before the
    // next case opens its own.
    QTest::mouseClick(s->backButton(), Qt::LeftButton);
    EXPECT_FALSE(shell->lock().isSet());
  }
}

// The level is refused as the screen is asked for, before a table or a folder is; with no entry
// the screen goes and says so; a chosen table is one workbook, asked about when it is there.
TEST_F(SheetExports, ASingleTableExportGatesChoosesAndAsksAboutItsOneFile) {
  const struct {
    const char* level;
    const char* refusal;
  } gates[] = {{"4", "县级没有此功能！"}, {"1", "国家级没有此功能！"}, {"7", "级别错误！"}};
  // A refused level yields no screen, exactly one message and a released lock. Level 7 stands for
  // a value outside the known levels and gets a message of its own.
  for (const auto& g : gates) {
    model::writeFlags(inst(), "flag1", {{"level1", g.level}});
    dialogs.clear();
    EXPECT_FALSE(open("excelj1bt"));
    EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(g.refusal)});
    EXPECT_FALSE(shell->lock().isSet());
  }
  model::writeFlags(inst(), "flag1", {{"level1", "5"}});
  dialogs.clear();
  run("excelj1bt");
  EXPECT_EQ(dialogs.texts(), QStringList{"请选择基表！"});
  EXPECT_FALSE(test::findScreen<FolderScreen>(shell->mainWindow()));
  EXPECT_FALSE(shell->lock().isSet());

  test::addRecord(inst(), "zjj21", {{"xxdm", "1101050001"}, {"zydm", "051400"}});
  // Each temporary stream closes at the end of its statement, so both files are on disk with 3
  // bytes. That size later tells an untouched file from a replaced one.
  std::ofstream(out / "dzjj21.xlsx") << "old";
  std::ofstream(out / "dzjj22.xlsx") << "old";
  // Cancel has to come first: it needs the old file still in place, and the Ok round then replaces
  // that same file.
  for (Answer a : {Answer::Cancel, Answer::Ok}) {
    dialogs.clear();
    dialogs.queueAnswer(a);
    FolderScreen* s = open("excelj1bt");
    ASSERT_TRUE(s);
    // Index 1 is zjj21, the entry after zjj11, so the workbook in question is dzjj21.xlsx.
    s->tableChoice()->setCurrentIndex(1);
    if (a == Answer::Ok) grab("excelj1bt.png");
    s->folderBox()->setText(QString::fromStdString(out.string()) + "/");
    // Takes the access key instead of a click on OK, so both ways of confirming are covered.
    QTest::keyClick(s, Qt::Key_Y, Qt::AltModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(
        dialogs.showed("您选择的数据存放路径中,带表头的基表的EXCEL文件已存在！请确定覆盖或取消？"));
    // One line serves both rounds: after Cancel the file still has 3 bytes and both sides are
    // false, after Ok it has grown and both are true.
    EXPECT_EQ(fs::file_size(out / "dzjj21.xlsx") > 3, a == Answer::Ok);
    // The neighbouring workbook belongs to a table that was not chosen and must survive both
    // rounds.
    EXPECT_EQ(fs::file_size(out / "dzjj22.xlsx"), 3u);
    EXPECT_FALSE(shell->lock().isSet());
  }
}

// Page 1 of each workbook goes to the printer, or without one into one PDF; a failed print is
// told once and the workbooks are saved all the same.
TEST_F(SheetExports, PrintingTwinsPrintPageOneOfEachWorkbook) {
  test::addRecord(inst(), "zjj11", {{"xxdm", "1101050001"}, {"xxmc", "第一职校"}});
  {
    // Stands in for a machine with a printer and records the jobs. Each block has its own
    // recorder, which ends with the block before the next one is made.
    RecordingOutput output(true);
    FolderScreen* s = open("excljbtp");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->windowTitle(), "数据传送到EXCEL并打印");
    EXPECT_EQ(s->lineLabel()->text(), "将学校级基表数据传送到带表头的EXCEL文件(dzjj**.xlsx)并打印");
    grab("excljbtp.png");
    QTest::mouseClick(s->backButton(), Qt::LeftButton);
    run("excljbtp");
    // One job for each of the 19 school tables, with or without records; just zjj11 was given one.
    ASSERT_EQ(output.jobs.size(), 19u);
    for (const RecordingOutput::Job& j : output.jobs) {
      EXPECT_EQ(j.kind, RecordingOutput::Kind::Printer);
      EXPECT_EQ(j.doc.pages.size(), 1u);
      EXPECT_EQ(j.range.first, 1u);
      EXPECT_EQ(j.range.last, 1u);
    }
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
  }
  {
    RecordingOutput output(false);
    dialogs.clear();
    // The first block left its workbooks in the folder, so this run asks about overwriting and
    // needs an answer ready.
    dialogs.queueAnswer(Answer::Ok);
    run("excljbtp");
    // Without a printer the 19 single pages are gathered into one PDF job instead of 19 jobs.
    ASSERT_EQ(output.jobs.size(), 1u);
    EXPECT_EQ(output.jobs[0].kind, RecordingOutput::Kind::Pdf);
    EXPECT_EQ(output.jobs[0].doc.pages.size(), 19u);
    EXPECT_EQ(
        dialogs.texts().back(),
        "已输出到文件 " +
            QString::fromStdString(
                (inst().root() / "reports/全部基表数据传送到EXCEL(带表头)并打印.pdf").string()));
  }
  {
    RecordingOutput output(true);
    output.fail = true;
    // An emptied folder avoids the overwrite question, so the failure message can be compared as
    // the sole text.
    fs::remove_all(out);
    fs::create_directories(out);
    dialogs.clear();
    run("exclzbtp");
    EXPECT_EQ(dialogs.texts(), QStringList{"未能打印，工作簿已保存。"});
    EXPECT_TRUE(fs::exists(out / "dzjz11.xlsx"));
    EXPECT_TRUE(fs::exists(out / "dzjz91.xlsx"));
    EXPECT_FALSE(shell->lock().isSet());
  }
}

TEST_F(SheetExports, OnlyWithDataSaysSo) {
  model::writeFlags(inst(), "flag1", {{"level1", "1"}});
  FolderScreen* s = open("exclzbtpnk");
  ASSERT_TRUE(s);
  bool told = false;
  // Looks through the labels for the exact sentence; |= keeps a match found earlier when later
  // labels differ.
  for (QLabel* l : s->findChildren<QLabel*>()) told |= l->text() == "只传送打印有数据的综表";
  EXPECT_TRUE(told);
  grab("exclzbtpnk.png");
  RecordingOutput output(true);
  QTest::mouseClick(s->backButton(), Qt::LeftButton);
  run("exclzbtpnk");
  // No records were added, so these two are what is printed for empty tables. The file checks
  // below show the same split: dzjz11 is written, dzjz12 is not.
  EXPECT_EQ(output.jobs.size(), 2u) << "the cover and zjz91";
  EXPECT_TRUE(fs::exists(out / "dzjz11.xlsx"));
  EXPECT_FALSE(fs::exists(out / "dzjz12.xlsx"));
}

// The check messages go to their workbook on the folder screen: its refusals, the two questions
// before an old workbook is replaced, and the old one in the trash.
TEST_F(SheetExports, CheckMessagesRefusalsQuestionsAndTheWorkbook) {
  // Gives the screen a report to send; the heading alone is enough.
  model::startReport(inst(), text::fromUtf8("[基表数据检测报告]"), 45);
  FolderScreen* s = open("excelxxerr");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->windowTitle(), "数据传送到EXCEL");
  EXPECT_EQ(s->lineLabel()->text(), "将数据校验信息传送到EXCEL");
  grab("excelxxerr.png");
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  // The first OK found an empty folder box and left the screen open, so the same screen can be
  // tried again with a folder that does not exist.
  s->folderBox()->setText(root.qpath() + "/nosuch");
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  EXPECT_EQ(dialogs.texts(), (QStringList{"请按《浏览》按钮，选择数据存放路径！",
                                          "目录不存在,请重新选择数据存放路径！"}));

  const fs::path target = out / fs::u8path("数据校验信息.xlsx");
  dialogs.clear();
  run("excelxxerr");
  EXPECT_EQ(dialogs.texts(), QStringList{"完成！"});
  EXPECT_TRUE(fs::exists(target));
  EXPECT_FALSE(shell->lock().isSet());

  // Cancel, and No then No, keep the old file and say nothing is done.
  { std::ofstream(target) << "old"; }
  // Cancel ends the matter at the first question. No leads on to a second one, and only a No there
  // as well keeps the file, so that row needs two answers.
  for (std::vector<Answer> answers :
       {std::vector<Answer>{Answer::Cancel}, std::vector<Answer>{Answer::No, Answer::No}}) {
    dialogs.clear();
    for (Answer a : answers) dialogs.queueAnswer(a);
    run("excelxxerr");
    EXPECT_TRUE(dialogs.showed("数据校验信息的EXCEL文件已存在！是否覆盖？"));
    EXPECT_FALSE(dialogs.showed("完成！"));
    EXPECT_EQ(fs::file_size(target), 3u);
    EXPECT_FALSE(shell->lock().isSet());
  }
  const fs::path trash = root.path() / "home/.local/share";
  // Moves the user's trash into the test folder, so the run leaves the real one alone and its
  // contents can be counted.
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString(trash.string()));
  // Two ways to replace the file: No then Yes goes through both questions, while Yes at the first
  // one skips the second.
  for (std::vector<Answer> answers :
       {std::vector<Answer>{Answer::No, Answer::Yes}, std::vector<Answer>{Answer::Yes}}) {
    { std::ofstream(target) << "old"; }
    dialogs.clear();
    for (Answer a : answers) dialogs.queueAnswer(a);
    run("excelxxerr");
    // The second question must appear in the two-answer row and stay away in the other.
    EXPECT_EQ(dialogs.showed("文件已存在，是否替换？"), answers.size() == 2);
    EXPECT_TRUE(dialogs.showed("完成！"));
    EXPECT_GT(fs::file_size(target), 3u);
  }
  qunsetenv("XDG_DATA_HOME");
  // Two rounds replaced a file, so two old workbooks lie in the trash.
  EXPECT_EQ(std::distance(fs::directory_iterator(trash / "Trash/files"), fs::directory_iterator()),
            2);
}

// The spreadsheet program that cannot be started is told in a box without a title; the other
// boxes keep the standard one.
TEST_F(SheetExports, TheSpreadsheetProgramsFailureBoxHasNoTitle) {
  const QByteArray path = qgetenv("PATH");
  // A search path naming a folder that does not exist makes the program impossible to find. The
  // old value is put back right after the call, before anything else could need it.
  qputenv("PATH", QByteArray::fromStdString((root.path() / "nothing").string()));
  Registry::instance().open("startexcel", shell->context());
  qputenv("PATH", path);
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].kind, ScriptedDialogs::Kind::Warning);
  EXPECT_EQ(dialogs.shown()[0].text, "启动Excel失败！\n\n请检查你的系统是否正确安装EXCEL软件！");
  EXPECT_TRUE(dialogs.shown()[0].title.isEmpty());
  dialogs.clear();
  // No table is chosen here, so the run ends in the refusal box, which serves as the example of a
  // standard title.
  run("excelj1bt");
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].title, "信息窗口");
}

}  // namespace
}  // namespace velm::app
