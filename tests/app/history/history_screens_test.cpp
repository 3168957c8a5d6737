/*
 * Drives the history screens the way a user would. A test writes rows into the dbf tables of the
 * fixture's installation, opens an item by its registry name, sends keys, then reads back flags,
 * tables or workbooks. Dialog answers are queued before the step that asks, and the messages shown
 * are searched afterwards. The menu lock is the state shared by the shell and the screens, so the
 * tests check it after a screen opens, hands over or closes. Two tests leave a cell editor open on
 * purpose and expect the next command to commit it.
 */
#include "app/history/history_screens.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QTest>

#include "app/app_test_support.h"
#include "app/shell/main_window.h"
#include "app/shell/shell.h"
#include "app/shell/wiring.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/record_grid.h"
#include "app/ui/record_grid_model.h"
#include "app/ui/registry.h"
#include "app/ui/report_viewer.h"
#include "core/base/text.h"
#include "core/history/basic_list.h"
#include "core/history/basic_list_template.h"
#include "core/model/flags.h"
#include "core/model/run_context.h"
#include "core/model/structures.h"
#include "core/test_support.h"

namespace velm::app {
namespace {

namespace fs = std::filesystem;

// Rows go straight into the dbf files before a screen opens, so the screen meets them as stored
// data and not as something typed.
class HistoryScreens : public test::ShellFixture {
 protected:
  // A school's head row in a school-edition table.
  void addRow(const std::string& folder, const std::string& table, const char* code,
              const char* name) {
    // Passes on to the field-list overload with bxlx fixed at "74"; a row that needs another value
    // has to use that overload directly.
    addRow(folder, table, {{"xxdm", code}, {"xxmc", name}, {"bxlx", "74"}});
  }
  // A head row of a unit: its code and name fields, then any further field given.
  void addRow(const std::string& folder, const std::string& table,
              const std::vector<std::pair<const char*, const char*>>& fields) {
    const fs::path p = inst().tablePath(folder, table);
    // An earlier call may already have made the table. Creating it just when it is absent lets a
    // second call append to the same file instead of starting it again.
    if (!fs::exists(p)) dbf::Table::create(p, model::tableDecl(table).structure);
    dbf::Table t = dbf::Table::open(p);
    const std::size_t r = t.appendBlank();
    for (const auto& [f, v] : fields) t.setText(r, t.field(f), text::fromUtf8(v));
    // Set after the caller's fields, so "01" wins even if the list carries a "bh" of its own.
    t.setText(r, t.field("bh"), "01");
    t.save();
  }
  // Types a new content into the listing's first row, as a user edits a cell.
  void editFirstContent(ListingScreen* s, const QString& typed) {
    RecordGridModel* m = s->grid()->gridModel();
    s->grid()->setFocus();
    // The column is looked up by its heading, so the helper keeps working if the columns are
    // reordered. F2 then opens the cell editor, and selecting its text makes the typed words
    // replace the old content. No Enter or Tab follows: the edit is still pending on return, and
    // the caller's next key has to commit it.
    s->grid()->setCurrentIndex(m->index(0, m->columnOf(text::fromUtf8("内容"))));
    QTest::keyClick(s->grid(), Qt::Key_F2);
    if (auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget())) e->selectAll();
    test::typeKeys(typed);
  }
};

TEST_F(HistoryScreens, ThresholdsAreStoredOnLeavingAndTheOpenBoxBeforeTheReport) {
  shell->lock().set();
  ASSERT_TRUE(Registry::instance().open("flag2zz", shell->context()));
  auto* s = test::findScreen<ThresholdScreen>(shell->mainWindow());
  ASSERT_TRUE(s);
  // Without a close button in the title bar, the user has to leave through the screen's own
  // commands, which is where the storing and the lock clearing checked below take place.
  EXPECT_FALSE(s->parentWidget()->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(s->box("x1")->text(), QStringLiteral("50"));
  EXPECT_FALSE(s->box("x5"));
  grab("flag2zz.png");
  s->box("x1")->setFocus();
  s->box("x1")->selectAll();
  test::typeKeys(QStringLiteral("3a5"));  // digits only
  // Moving the focus off the box is what stores it. Of the keys 3, a, 5 the letter is dropped, so
  // the flag reads 35.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(text::trim(model::readFlag(inst(), "flag2", "x1")), "35");
  s->box("x16")->setFocus();
  s->box("x16")->selectAll();
  test::typeKeys(QStringLiteral("7"));
  // x16 still has the focus here, unlike x1, which was left by Tab. The flag must therefore be
  // stored by the command itself before the screen closes.
  pressAlt(Qt::Key_C);  // the question answers No by default
  EXPECT_EQ(text::trim(model::readFlag(inst(), "flag2", "x16")), "7");
  EXPECT_TRUE(dialogs.showed("是否已将上年数据拷贝到[" +
                             QString::fromStdString((inst().root() / "上年数据").string()) +
                             "]目录中?"));
  EXPECT_FALSE(test::findScreen<ThresholdScreen>(shell->mainWindow()));
  EXPECT_FALSE(shell->lock().isSet());
  // x5 has no box on the screen, yet its flag holds 0 once the screen has been left.
  EXPECT_EQ(text::trim(model::readFlag(inst(), "flag2", "x5")), "0");
}

TEST_F(HistoryScreens, AnEditOfTheListingReachesTheExport) {
  const struct {
    const char* ask;
    const char* table;  // the listing's table and screen
    // The second name in the list matters: it is the table that receives the unit's row, zjj25 in
    // the first case and zpfj31 in the second.
    std::vector<const char*> tables;
    std::vector<std::pair<const char*, const char*>> unit;
    int rows;
    const char* workbook;
  } cases[] = {
      {"chkzzhis1ask",
       "sndzzz",
       {"zjj231", "zjj25", "zjj31", "zjj36", "zjj411", "zjj412", "zjj42"},
       {{"xxdm", "1101010001"}, {"xxmc", "学校甲"}, {"bxlx", "74"}},
       8 + 24,
       "中职与上年数据对照.xlsx"},
      {"chkzpfhis1ask",
       "sndzzpf",
       {"zpfj21", "zpfj31"},
       {{"distcode", "110105000000"}, {"distname", "甲县"}},
       4 + 10,
       "职培与上年数据对照.xlsx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ask);
    // Both cases run in one installation, so a table that is already there is kept.
    for (const char* t : c.tables)
      if (!fs::exists(inst().tablePath("上年数据", t)))
        dbf::Table::create(inst().tablePath("上年数据", t), model::tableDecl(t).structure);
    addRow("data", c.tables[1], c.unit);
    addRow("上年数据", c.tables[1], c.unit);
    // Queued before the item opens, because the question comes up during opening and the listing
    // follows the Yes.
    dialogs.queueAnswer(Answer::Yes);
    ASSERT_TRUE(Registry::instance().open(c.ask, shell->context()));
    auto* s = test::findScreen<ListingScreen>(shell->mainWindow());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->objectName(), QString::fromLatin1(c.table));
    // The test does not set the lock itself. In the second case the first export has just cleared
    // it, so finding it set shows that opening the item sets it.
    EXPECT_TRUE(shell->lock().isSet());
    EXPECT_EQ(s->windowTitle(), QStringLiteral("报告"));
    RecordGridModel* m = s->grid()->gridModel();
    ASSERT_EQ(m->rowCount(), c.rows);
    grab(QString::fromLatin1(c.table) + ".png");
    editFirstContent(s, QStringLiteral("改过的内容"));
    // Pressed while the cell editor is still open. The command has to commit the edit, close the
    // listing and bring up the export screen with the lock still held.
    pressAlt(Qt::Key_T);
    EXPECT_FALSE(test::findScreen<ListingScreen>(shell->mainWindow()));
    auto* e = test::findScreen<ListingExportScreen>(shell->mainWindow());
    ASSERT_TRUE(e);
    EXPECT_TRUE(shell->lock().isSet());
    grab(QStringLiteral("excel") + QString::fromLatin1(c.table) + ".png");
    const fs::path out = root.path() / "out";
    fs::create_directories(out);
    e->folderBox()->setText(QString::fromStdString(out.string()) + "/");
    // Forgets the earlier dialogs, so the closing message found below can come only from the
    // export.
    dialogs.clear();
    pressAlt(Qt::Key_Y);
    EXPECT_TRUE(dialogs.showed(QStringLiteral("完成！")));
    EXPECT_FALSE(shell->lock().isSet());
    // An xlsx file is a zip archive, so the script looks for the edited words in each member
    // decoded as UTF-8. A member that did not decode would end the script before it prints True,
    // and the comparison would fail.
    const velm::test::CommandOutput r = velm::test::runCommand(
        "python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); "
        "print(any('改过的内容' in z.read(n).decode() for n in z.namelist()))\" '" +
        (out / c.workbook).string() + "'");
    EXPECT_EQ(r.out, "True\n");
    // The edit must be in the listing's own table as well as in the workbook; the cell is read by
    // position, first row and field index 3.
    EXPECT_EQ(text::toUtf8(text::trim(model::openTable(inst(), c.table).raw(0, 3))), "改过的内容");
  }
}

// jbqksort shows the stored grouping (the first option for any other value) and stores only on
// "确定"; "返回" leaves it. Both clear the lock.
TEST_F(HistoryScreens, TheGroupingScreenShowsAndStoresTheGrouping) {
  // The stored "1" stands for the sponsor button and "2" for the type button. The last case clicks
  // type before leaving with Alt+R, so the unchanged 7 shows that a click alone stores nothing.
  const struct {
    const char* stored;
    const char* checked;
    Qt::Key key;
    const char* click;
    const char* after;
  } cases[] = {{"2", "type", Qt::Key_Y, "sponsor", "1"},
               {"1", "sponsor", Qt::Key_Y, "type", "2"},
               {"7", "sponsor", Qt::Key_R, "type", "7"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    model::writeFlags(inst(), "flag1", {{"level3", c.stored}});
    shell->lock().set();
    ASSERT_TRUE(Registry::instance().open("jbqksort", shell->context()));
    auto* s = test::findScreen<GroupingScreen>(shell->mainWindow());
    ASSERT_TRUE(s);
    auto* checked = s->findChild<QRadioButton*>(QString::fromLatin1(c.checked));
    ASSERT_TRUE(checked);
    EXPECT_TRUE(checked->isChecked());
    if (std::string(c.stored) == "2") grab("jbqksort.png");
    s->findChild<QRadioButton*>(QString::fromLatin1(c.click))->click();
    pressAlt(c.key);
    // Lets the event loop run, so that work queued by the key press is finished before the screen
    // is looked up.
    QTest::qWait(20);
    EXPECT_FALSE(test::findScreen<GroupingScreen>(shell->mainWindow()));
    EXPECT_FALSE(shell->lock().isSet());
    EXPECT_EQ(text::trim(model::readFlag(inst(), "flag1", "level3")), c.after);
  }
}

// excljbqk writes the workbook from the template and says where; without the template it says
// which file is missing and writes nothing. The lock is as it was.
TEST_F(HistoryScreens, TheBasicListExportTellsWhereOrWhichTemplateIsMissing) {
  addRow("data", "zjj25", "1101010001", "学校甲");
  // addRow has already made zjj25; the others are created empty, so the list is built from a
  // single school.
  for (const char* t : {"zjj21", "zjj231", "zjj31", "zjj32", "zjj33", "zjj35", "zjj36", "zjj411",
                        "zjj412", "zjj42"})
    if (!fs::exists(inst().tablePath("data", t)))
      dbf::Table::create(inst().tablePath("data", t), model::tableDecl(t).structure);
  {
    // The inner block ends the run context before the export item opens.
    model::RunContext run(inst());
    history::buildBasicList(run);
  }
  const fs::path book = inst().resolve("xls") / "中职学校基本情况一览表.xlsx";
  // The export runs once with the lock clear and once with it set, since a single state could not
  // show that it is left alone.
  shell->lock().clear();
  ASSERT_TRUE(Registry::instance().open("excljbqk", shell->context()));
  EXPECT_TRUE(dialogs.showed("已完成！存放在 " +
                             QString::fromStdString(book.parent_path().string()) + " 目录中"));
  EXPECT_FALSE(shell->lock().isSet());
  EXPECT_TRUE(fs::exists(book));
  // Removing the first workbook makes the final check meaningful: a file found there could only
  // come from the second run.
  fs::remove(book);
  fs::remove(history::basicListTemplate(inst()));
  dialogs.clear();
  shell->lock().set();
  Registry::instance().open("excljbqk", shell->context());
  EXPECT_TRUE(
      dialogs.showed(QStringLiteral("\\Velmarcorine\\help\\excel表头\\jbqk.xlsx 不存在。")));
  EXPECT_FALSE(dialogs.showed(QStringLiteral("已完成！")));
  EXPECT_TRUE(shell->lock().isSet()) << "as it was";
  EXPECT_FALSE(fs::exists(book));
}

// "打印" commits an edit first and previews the listing.
TEST_F(HistoryScreens, TheListingPrintsAfterCommittingTheEdit) {
  // No check for existing files is needed here, as this test opens a single listing in a fresh
  // fixture. The earlier tables stay empty, so the school stands only in the current data.
  for (const char* t : {"zjj231", "zjj25", "zjj31", "zjj36", "zjj411", "zjj412", "zjj42"})
    dbf::Table::create(inst().tablePath("上年数据", t), model::tableDecl(t).structure);
  addRow("data", "zjj25", "1101010001", "学校甲");
  dialogs.queueAnswer(Answer::Yes);
  ASSERT_TRUE(Registry::instance().open("chkzzhis1ask", shell->context()));
  auto* s = test::findScreen<ListingScreen>(shell->mainWindow());
  ASSERT_TRUE(s);
  editFirstContent(s, QStringLiteral("印前改过"));
  pressAlt(Qt::Key_P);
  // The preview must be the last dialog shown. The table already holds the edit although the
  // editor was open when Alt+P was pressed.
  EXPECT_EQ(dialogs.shown().back().kind, ScriptedDialogs::Kind::Preview);
  EXPECT_EQ(text::toUtf8(text::trim(model::openTable(inst(), "sndzzz").raw(0, 3))), "印前改过");
  EXPECT_TRUE(test::findScreen<ListingScreen>(shell->mainWindow())) << "the screen stays open";
  EXPECT_TRUE(shell->lock().isSet());
}

}  // namespace
}  // namespace velm::app
