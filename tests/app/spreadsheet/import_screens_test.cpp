/*
 * Tests the screens that load plain workbooks into the installation's tables. Each import test
 * writes the workbooks it needs with book(), names their folder on the screen and presses OK, then
 * compares row counts, messages, the report and the lock. The whole-set screen loads what it finds
 * and lists the missing workbooks in a report viewer, whereas the chosen-tables screen refuses the
 * lot if one is missing. The remaining tests cover the second browse button and the refusal when
 * no current school is set.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "app/exchange/exchange_screens.h"
#include "app/spreadsheet/chosen_import_screen.h"
#include "app/spreadsheet/sheet_screen_fixture.h"
#include "app/ui/multi_select_list.h"
#include "app/ui/report_viewer.h"
#include "core/model/app_settings.h"
#include "core/model/flags.h"
#include "core/spreadsheet/plain_export.h"

namespace velm::app {
namespace {

namespace fs = std::filesystem;

class ImportScreens : public test::SheetScreens {
 protected:
  void SetUp() override {
    test::SheetScreens::SetUp();
    // Level 4 is the county level. The code and name of the district appear in the screens'
    // captions, and the code decides which schools' rows are taken.
    model::writeFlags(
        inst(), "flag1",
        {{"level1", "4"}, {"dist3", "1101050000"}, {"distna3", text::fromUtf8("朝阳区")}});
  }
  // A plain workbook of the table holding one record a school code.
  void book(const char* table, const std::vector<std::string>& schools) {
    // The table is built in memory from the declared structure, so the workbook gets the columns
    // the import expects. Fields other than the school code stay blank.
    dbf::Table t(model::tableDecl(table).structure);
    for (const std::string& s : schools) t.setText(t.appendBlank(), t.field("xxdm"), s);
    spreadsheet::writePlainWorkbook(t, in / (std::string(table) + ".xlsx"), {});
  }
  // Opens the table anew on each call, so the count shows what the last import wrote.
  int rows(const char* table) {
    return static_cast<int>(model::openTable(inst(), table).liveCount());
  }

  // Another name for the base fixture's folder, which the imports read from. Base members are
  // constructed first, so the reference binds to an existing object.
  fs::path& in = out;
};

// All tables: the county's rows load, each missing workbook is a report line, and the viewer's
// verdict counts them; the lock stays until the viewer is left.
TEST_F(ImportScreens, AllTablesReportTheMissingWorkbooksInTheViewer) {
  // Two schools lie in district 110105 and one in 110106. With dist3 at 1101050000 the third must
  // be left out, which gives the 2 rows expected below.
  book("zjj21", {"1101050001", "1101050002", "1101060001"});
  FolderScreen* s = open<FolderScreen>("xls_dbf");
  ASSERT_TRUE(s);
  grab("xls_dbf.png");
  EXPECT_EQ(s->windowTitle(), "从EXCEL文件装入数据库");
  EXPECT_EQ(s->lineLabel()->text(),
            "县级装入：装入1101050000朝阳区的全部EXCEL文件(不带表头)格式基表");
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  EXPECT_EQ(dialogs.texts(), QStringList{"请按《浏览》按钮，选择数据存放路径！"});
  s->folderBox()->setText(QString::fromStdString(in.string()) + "/");
  QTest::keyClick(s, Qt::Key_Y, Qt::AltModifier);
  QCoreApplication::processEvents();
  EXPECT_FALSE(test::findScreen<FolderScreen>(shell->mainWindow()));
  EXPECT_EQ(rows("zjj21"), 2);
  const std::vector<std::string> report = test::reportUtf8(inst());
  // Asserted because the next checks index the first three lines.
  ASSERT_GE(report.size(), 3u);
  EXPECT_EQ(report[0], "");
  EXPECT_EQ(report[1], "??[" + in.string() + "/zjj11.xlsx] 不存在  无法装入??");
  EXPECT_EQ(report[2], "请先将此EXCEL表拷入[" + in.string() + "/]目录中 再做装入");
  // 19 school tables less the one workbook provided leaves 18. The advice line that follows a
  // missing file does not contain the searched words, so no table is counted twice.
  EXPECT_EQ(
      std::count_if(report.begin(), report.end(),
                    [](const std::string& l) { return l.find("不存在") != std::string::npos; }),
      18);
  ReportViewer* v = test::findScreen<ReportViewer>(shell->mainWindow());
  ASSERT_TRUE(v);
  // The folder screen is gone but the viewer has taken over the lock; closing the viewer releases
  // it.
  EXPECT_TRUE(shell->lock().isSet());
  QTest::mouseClick(v->closeButton(), Qt::LeftButton);
  EXPECT_FALSE(shell->lock().isSet());
}

// Chosen tables: a missing workbook among them loads none and keeps the screen and the lock; the
// rest load once the choice leaves it out, and a second load skips the schools already held.
TEST_F(ImportScreens, ChosenTablesLoadAllOrNothing) {
  book("zjj21", {"1101050001"});
  book("zjj231", {"1101050001"});
  auto* s = open<ChosenImportScreen>("xls1tabn");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->windowTitle(), "从EXCEL装入数据库");
  EXPECT_EQ(s->lineLabel()->text(),
            "县级装入：装入1101050000朝阳区的EXCEL文件(不带表头)格式基表的选定表");
  // isVisibleTo() asks whether the button would show along with its screen, so the answer does not
  // depend on the screen being on display.
  EXPECT_FALSE(s->secondBrowseButton()->isVisibleTo(s)) << "no second folder in the settings";
  QListWidget* list = s->tableSelect()->list();
  ASSERT_EQ(list->count(), 19);
  s->folderBox()->setText(QString::fromStdString(in.string()) + "/");
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  EXPECT_EQ(dialogs.texts(), QStringList{"请选择要装入的.XLS文件！"});
  for (int i : {1, 2, 3}) list->item(i)->setSelected(true);  // zjj21, zjj22 (missing), zjj231
  grab("xls1tabn.png");
  dialogs.clear();
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  EXPECT_EQ(dialogs.texts(), QStringList{"要装入数据库的EXCEL文件不存在，无法装入！"});
  // The workbook for zjj21 exists and stands before the missing one in the list, so a row here
  // would mean that loading began before the files were checked.
  EXPECT_EQ(rows("zjj21"), 0);
  // The same screen object must still be open, since the test goes on with its selection.
  EXPECT_EQ(test::findScreen<ChosenImportScreen>(shell->mainWindow()), s);
  EXPECT_TRUE(shell->lock().isSet());

  // Dropping zjj22 leaves zjj21 and zjj231 selected, and the folder box still holds its path.
  list->item(2)->setSelected(false);
  dialogs.clear();
  QTest::keyClick(s, Qt::Key_Y, Qt::AltModifier);
  QCoreApplication::processEvents();
  EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
  EXPECT_EQ(rows("zjj21"), 1);
  EXPECT_EQ(rows("zjj231"), 1);
  EXPECT_EQ(model::openTable(inst(), "list1").liveCount(), 0u);
  EXPECT_FALSE(test::findScreen<ChosenImportScreen>(shell->mainWindow()));
  EXPECT_FALSE(shell->lock().isSet());

  // The successful load closed the earlier screen, so s has to point to a new one with an empty
  // selection.
  s = open<ChosenImportScreen>("xls1tabn");
  ASSERT_TRUE(s);
  s->tableSelect()->list()->item(1)->setSelected(true);
  s->folderBox()->setText(QString::fromStdString(in.string()) + "/");
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  EXPECT_EQ(dialogs.texts(),
            QStringList{QString::fromStdString("??[" + in.string() +
                                               "/zjj21.xlsx] 学校(1101050001)已存在  未装入??")});
  // The school's existing record is kept and not doubled, and the lock is released even though
  // nothing was loaded.
  EXPECT_EQ(rows("zjj21"), 1);
  EXPECT_FALSE(shell->lock().isSet());
}

TEST_F(ImportScreens, TheSecondBrowseOpensOnTheFolderOfTheSettings) {
  // Saved before the screen is opened, because the setting decides whether the second browse
  // button is shown.
  model::AppSettings settings(inst());
  settings.set(ChosenImportScreen::kSecondFolderKey, (root.path() / "other").string());
  settings.save();
  auto* s = open<ChosenImportScreen>("xls1tabnzp");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->tableSelect()->list()->count(), 3);
  ASSERT_TRUE(s->secondBrowseButton()->isVisibleTo(s));
  // The scripted dialog returns this folder when the button asks for one; the screen adds the
  // closing slash itself.
  dialogs.queueFolder(QString::fromStdString(in.string()));
  QTest::mouseClick(s->secondBrowseButton(), Qt::LeftButton);
  EXPECT_EQ(s->folderBox()->text(), QString::fromStdString(in.string()) + "/");
  QTest::mouseClick(s->backButton(), Qt::LeftButton);
  EXPECT_FALSE(shell->lock().isSet());
}

// They load the current school's rows: at school level without one they do not open.
TEST_F(ImportScreens, SchoolLevelWithoutACurrentSchoolRefuses) {
  // The two families of screens read separate flag tables, so both need a school level and an
  // empty school code.
  model::writeFlags(inst(), "flag1", {{"level1", "5"}, {"xxdm", ""}});
  model::writeFlags(inst(), "flagzp1", {{"level1", "6"}, {"xxdm", ""}});
  for (const char* name : {"xls_dbf", "xls1tabn", "xls_dbfzp", "xls1tabnzp"}) {
    // Set by hand to copy the state a caller leaves when it asks for a screen; a refusal has to
    // release it.
    shell->lock().set();
    EXPECT_FALSE(Registry::instance().open(name, shell->context())) << name;
    EXPECT_FALSE(shell->lock().isSet()) << name;
  }
  // Writes just the school code. The level from above stays at 5, as the school-level caption
  // below confirms.
  model::writeFlags(inst(), "flag1", {{"xxdm", "1101050001"}});
  FolderScreen* s = open<FolderScreen>("xls_dbf");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->lineLabel()->text(), "学校级装入：装入1101050001的全部EXCEL文件(不带表头)格式基表");
}

}  // namespace
}  // namespace velm::app
