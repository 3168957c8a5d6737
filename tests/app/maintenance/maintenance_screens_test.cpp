/*
 * Runs the maintenance items for replacing codes, deleting data, browsing tables and choosing
 * areas against real dbf files. The fixture seeds one school; a test adds what it needs, opens an
 * item, works its widgets by focus, click or key, and then counts rows or reads flags. Focus is
 * part of the behaviour under test, because several screens act when a box or list is left.
 * Screens pass choices on through flag tables, so a choice made in one can be checked in storage
 * or in the next. Finished jobs are confirmed by closing notices over the main window and by the
 * menu lock being released.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include "app/app_test_support.h"
#include "app/maintenance/area_choice_screen.h"
#include "app/maintenance/chosen_tables_screen.h"
#include "app/maintenance/confirm_screen.h"
#include "app/maintenance/header_copy_screens.h"
#include "app/maintenance/incoming_replace_screens.h"
#include "app/maintenance/maintenance_screens.h"
#include "app/maintenance/redundant_screen.h"
#include "app/maintenance/replace_screen.h"
#include "app/maintenance/school_deletion_screen.h"
#include "app/maintenance/table_viewer.h"
#include "app/shell/main_window.h"
#include "app/shell/shell.h"
#include "app/shell/wiring.h"
#include "app/ui/code_pick_list.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/multi_select_list.h"
#include "app/ui/registry.h"
#include "app/ui/wait_window.h"
#include "core/base/text.h"
#include "core/maintenance/deletion.h"
#include "core/model/flags.h"
#include "core/model/menus.h"
#include "core/model/picklists.h"
#include "core/model/structures.h"
#include "core/test_support.h"

namespace velm::app {
namespace {

class MaintenanceScreensTest : public test::ShellFixture {
 protected:
  // The school 1101050001 stands once in zjj11 and once in zjj21; the row counts in the tests
  // start from that. The macro around the base call is needed because a failed ASSERT there
  // returns only from the base SetUp, and this one would go on without a working shell.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(test::ShellFixture::SetUp());
    model::writeFlags(inst(), "flag1",
                      {{"level1", "4"},
                       {"dist1", "1100000000"},
                       {"dist2", "1101000000"},
                       {"dist3", "1101050000"}});
    for (const char* table : {"zjj11", "zjj21"})
      test::addRecord(inst(), table, {{"xxdm", "1101050001"}, {"xxmc", "甲校"}, {"bxlx", "74"}});
  }
  // A failed ASSERT in here leaves just this helper, not the test, so the tests still check the
  // screen pointer they look up next. The wait lets queued opening work run first.
  void open(const char* name) {
    ASSERT_TRUE(openItem(name));
    QTest::qWait(20);
  }
  std::size_t rows(const char* table) { return model::openTable(inst(), table).liveCount(); }
  // The closing words standing over the main window.
  QStringList notices() {
    // Searches the whole child tree of the main window, so a notice is found as long as its window
    // exists, even after the screen that raised it is gone.
    QStringList out;
    for (WaitWindow* w : shell->mainWindow()->findChildren<WaitWindow*>()) out << w->text();
    return out;
  }
  // Tabs into a list as the user does, and closes the drop-down that opens.
  void reach(QWidget* list) {
    // The focus reason matters, since the list is to react as if reached with Tab. An open
    // drop-down would take the keys and clicks that follow, so popups are closed until none is
    // left.
    list->setFocus(Qt::TabFocusReason);
    QTest::qWait(20);
    while (QWidget* p = QApplication::activePopupWidget()) p->close();
  }
};

TEST_F(MaintenanceScreensTest, ThePrefixSpinnerDrivesTheCaptionTheWarningAndTheBoxes) {
  open("repx10pl");
  auto* s = find<PrefixReplaceScreen>();
  ASSERT_NE(s, nullptr);
  // The screen starts at 4 digits. Raising the spinner to 6 has to change the caption, the warning
  // and the length limit of the box together; of a 10-digit code, 10 - 6 = 4 digits then stay as
  // they are.
  EXPECT_EQ(s->oldCaption()->text(), QStringLiteral("请输入原10位学校代码的前4位"));
  s->digits()->setValue(6);
  EXPECT_EQ(s->oldCaption()->text(), QStringLiteral("请输入原10位学校代码的前6位"));
  EXPECT_EQ(s->warningLine()->text(), QStringLiteral("前6位，后4位保持不变"));
  EXPECT_EQ(s->oldPrefix()->maxLength(), 6);
  // A value beyond the range is held at the upper limit, so asking for 9 leaves 6.
  s->digits()->setValue(9);
  EXPECT_EQ(s->digits()->value(), 6);
  grab("repx10pl.png");
  s->oldPrefix()->setText("110105");
  // Four digits where six are set: the replacement is refused and the screen stays open, so the
  // same pointer is used for the second attempt.
  s->newPrefix()->setText("1101");
  QTest::mouseClick(s->replaceButton(), Qt::LeftButton);
  EXPECT_TRUE(dialogs.showed(QStringLiteral("置换的学校代码前几位位数不够，请输入！")));
  s->newPrefix()->setText("110106");
  QTest::mouseClick(s->replaceButton(), Qt::LeftButton);
  QTest::qWait(20);
  EXPECT_EQ(find<PrefixReplaceScreen>(), nullptr);
  EXPECT_FALSE(shell->lock().isSet());
  dbf::Table t = model::openTable(inst(), "zjj21");
  // 110105 followed by 0001 becomes 110106 followed by 0001: the prefix changes and the last four
  // digits survive.
  EXPECT_EQ(std::string(t.text(t.live()[0], t.field("xxdm"))), "1101060001");
}

TEST_F(MaintenanceScreensTest, TheHeaderChooserTakesTheSchoolOnLeavingItsList) {
  // The chooser's list is filled from this pick list, so it has to be built before the item opens.
  model::buildPickList(inst(), model::PickList::Schools, "data\\zjj11");
  open("repxzdma");
  auto* chooser = find<HeaderChooser>();
  ASSERT_NE(chooser, nullptr);
  reach(chooser->list());
  chooser->list()->setCurrentIndex(0);
  // The button is not clicked. Taking the focus away from the list is enough to accept the school,
  // store its code in flag1 and replace the chooser by the next screen.
  chooser->goOnButton()->setFocus(Qt::TabFocusReason);
  QTest::qWait(50);
  auto* replace = find<HeaderReplaceScreen>();
  ASSERT_NE(replace, nullptr);
  EXPECT_EQ(replace->boxes()[0]->text(), QStringLiteral("1101050001"));
  EXPECT_EQ(replace->boxes()[1]->text(), QStringLiteral("甲校"));
  grab("repxzdmb.png");
  EXPECT_EQ(text::trim(model::readFlag(inst(), "flag1", "xxdm")), "1101050001");
  // The boxes are left as they were filled, so this checks that the screen finishes and frees the
  // lock, not that any data changes.
  QTest::mouseClick(replace->replaceButton(), Qt::LeftButton);
  QTest::qWait(20);
  EXPECT_FALSE(shell->lock().isSet());
}

TEST_F(MaintenanceScreensTest, TheChosenTablesScreenCountsTheSelectionAndClearsOnlyThose) {
  open("deltabn");
  auto* s = find<ChosenTablesScreen>();
  ASSERT_NE(s, nullptr);
  // Nothing is selected yet, so the button must answer with a request and leave the screen open
  // for the steps below.
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  EXPECT_TRUE(dialogs.showed(QStringLiteral("请选择要清空的表！")));
  s->tables()->list()->item(1)->setSelected(true);  // zjj21
  EXPECT_EQ(s->tables()->countBox()->text(), QStringLiteral("1"));
  grab("deltabn.png");
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  QTest::qWait(20);
  // The unselected zjj11 keeps its row, which shows that the clearing keeps to the selection.
  EXPECT_EQ(rows("zjj21"), 0u);
  EXPECT_EQ(rows("zjj11"), 1u);
  EXPECT_FALSE(shell->lock().isSet());
  EXPECT_TRUE(notices().contains("数据清空完成：本机数据库中的表已改写。"))
      << notices().join("|").toStdString();
}

TEST_F(MaintenanceScreensTest, TheViewerListsTheFolderAndShowsAPickedFileReadOnly) {
  // Written before the viewer opens, so that the file is among the names it lists. Its content is
  // plain text and cannot be read as a table.
  std::ofstream(inst().resolve("data") / "zjjbad.dbf") << "not a table";
  open("dabrowj");
  auto* v = find<TableViewer>();
  ASSERT_NE(v, nullptr);
  ASSERT_GT(v->names()->count(), 19);
  EXPECT_EQ(v->names()->item(0)->text(), QStringLiteral("zjj11.dbf"));
  v->names()->setCurrentRow(0);
  EXPECT_EQ(v->tableLabel()->text(), QStringLiteral("zjj11.dbf表数据"));
  ASSERT_NE(v->grid()->model(), nullptr);
  // The one row is the school seeded by the fixture.
  EXPECT_EQ(v->grid()->model()->rowCount(), 1);
  grab("dabrowj.png");
  // The broken file is found by its name, as its place among the others is not fixed. Selecting it
  // must lead to a message and not to a crash.
  for (int i = 0; i < v->names()->count(); ++i)
    if (v->names()->item(i)->text() == QStringLiteral("zjjbad.dbf")) v->names()->setCurrentRow(i);
  EXPECT_TRUE(dialogs.showed(QStringLiteral("zjjbad.dbf 无法打开：")));
}

// The items of the two maintenance pads that this module provides, each enabled in its menu.
TEST(MaintenanceMenus, EveryMaintenanceItemOfTheThreeBarsIsProvided) {
  // Two registries are compared: the shared one with everything registered, and a private one
  // holding just what the maintenance module registers. The private one tells which menu items
  // belong to this module.
  registerAll();
  Registry own;
  registerMaintenance(own);
  // Expected numbers of maintenance items under the two pads, for each bar. A menu change that
  // adds or removes such an item has to be matched here; an item that stands in two places counts
  // twice.
  const struct {
    const char* bar;
    std::size_t codes, data;
  } bars[] = {{"velm", 8, 12}, {"zpschool", 4, 13}, {"zpnschoo", 4, 12}};
  for (const auto& b : bars) {
    std::size_t counts[2] = {0, 0};
    for (const model::MenuItem& pad : model::menuBar(b.bar).pads) {
      // Index 0 collects the code pad and 1 the data pad; any other pad gives -1 and is skipped.
      const int which = pad.caption == "代码管理" ? 0 : pad.caption == "数据管理" ? 1 : -1;
      if (which < 0) continue;
      // Held in a std::function because the lambda calls itself, which it could not do through an
      // auto variable of its own. Items without an action, or provided by another module, are not
      // counted, but their children are still visited.
      std::function<void(const model::MenuItem&)> walk = [&](const model::MenuItem& item) {
        if (!item.action.empty() && own.has(item.action)) {
          ++counts[which];
          EXPECT_TRUE(Registry::instance().has(item.action)) << b.bar << ": " << item.action;
        }
        for (const model::MenuItem& c : item.children) walk(c);
      };
      walk(pad);
    }
    EXPECT_EQ(counts[0], b.codes) << b.bar << " 代码管理";
    EXPECT_EQ(counts[1], b.data) << b.bar << " 数据管理";
  }
}

// A confirmation: its question and scopes as shown, "放弃" by its access key changes nothing;
// Enter on the focused "确定" runs the deletion and clears the lock.
TEST_F(MaintenanceScreensTest, AConfirmationAsksThenRunsOnEnterOrChangesNothingOnCancel) {
  open("delall");
  auto* s = find<ConfirmScreen>();
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->scopes(), nullptr);
  EXPECT_EQ(s->scopes()->buttons().size(), 4);
  // The buttons carry the ids 1 to 4, and the first scope is the preset one.
  EXPECT_TRUE(s->scopes()->button(1)->isChecked());
  EXPECT_EQ(s->scopes()->button(4)->text(),
            QStringLiteral("清空综表、过录表、打印表、基本情况表中的全部数据"));
  grab("delall.png");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::AltModifier);
  QTest::qWait(20);
  EXPECT_EQ(find<ConfirmScreen>(), nullptr);
  EXPECT_FALSE(shell->lock().isSet());
  // The seeded row is still there, so cancelling with Alt+X deleted nothing.
  EXPECT_EQ(rows("zjj21"), 1u);

  // Rows with an empty school code are what the next item removes. Each table now holds two rows
  // and must end with one.
  test::addRecord(inst(), "zjj21", {{"xxdm", ""}, {"zydm", "02"}});
  test::addRecord(inst(), "zjj11", {{"xxdm", ""}});
  open("del1kall");
  s = find<ConfirmScreen>();
  ASSERT_NE(s, nullptr);
  // This confirmation offers no choice of scope, so the button group is null and must not be used
  // without a check.
  EXPECT_EQ(s->scopes(), nullptr);
  grab("del1kall.png");
  // Enter goes to the widget that has the focus, so the button needs it first.
  s->okButton()->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTest::qWait(20);
  EXPECT_EQ(find<ConfirmScreen>(), nullptr);
  EXPECT_FALSE(shell->lock().isSet());
  EXPECT_EQ(rows("zjj21"), 1u);
  EXPECT_EQ(rows("zjj11"), 1u);
  EXPECT_TRUE(notices().contains("数据删除完成：本机数据库中的表已改写。"))
      << notices().join("|").toStdString();
}

// The single-code replacement: the list preset with the code chosen last, a new code that rows
// already carry refused with the focus on the new code, then the replacement everywhere.
TEST_F(MaintenanceScreensTest, TheCodeReplacementRefusesACodeInUseThenReplaces) {
  test::addRecord(inst(), "zjj11", {{"xxdm", "1101050002"}, {"xxmc", "乙校"}, {"bxlx", "74"}});
  model::buildPickList(inst(), model::PickList::Schools, "data\\zjj11");
  // The code chosen last is kept in this flag. Storing the second school there shows that the
  // preset comes from the flag and not from the top of the list.
  model::writeFlags(inst(), "xxflag1", {{"combxxdm", "1101050002"}});
  open("repx10");
  auto* s = find<CodeReplaceScreen>();
  ASSERT_NE(s, nullptr);
  reach(s->list());
  EXPECT_EQ(s->list()->chosenCode(), "1101050002");
  s->list()->setCurrentIndex(0);
  EXPECT_EQ(s->list()->chosenCode(), "1101050001");
  // The second school already carries this code. Replacing would merge the two schools' rows under
  // one code, so the screen refuses, stays open and puts the focus back on the box to correct.
  s->newCode()->setText("1101050002");
  grab("repx10.png");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::AltModifier);
  EXPECT_TRUE(dialogs.showed(QStringLiteral("置换的学校代码已存在，请重新输入！")));
  EXPECT_EQ(QApplication::focusWidget(), s->newCode());
  s->newCode()->setText("1101050009");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::AltModifier);
  QTest::qWait(20);
  EXPECT_EQ(find<CodeReplaceScreen>(), nullptr);
  EXPECT_FALSE(shell->lock().isSet());
  // The code moves in the register and in the base table alike; the old one is gone from zjj21.
  EXPECT_EQ(test::countLive(inst(), "zjj11", "xxdm", "1101050009"), 1);
  EXPECT_EQ(test::countLive(inst(), "zjj21", "xxdm", "1101050009"), 1);
  EXPECT_EQ(test::countLive(inst(), "zjj21", "xxdm", "1101050001"), 0);
  EXPECT_TRUE(notices().contains("代码置换完成：本机数据库中的表已改写。"))
      << notices().join("|").toStdString();
}

// Deleting one school: nothing chosen is refused; the second scope removes the school from the
// register and the base tables; the third hands over to the chosen-tables screen, lock kept.
TEST_F(MaintenanceScreensTest, TheSchoolDeletionTakesItsScopeOrHandsOverToTheTables) {
  test::addRecord(inst(), "zjj11", {{"xxdm", "1101050002"}, {"xxmc", "乙校"}, {"bxlx", "74"}});
  test::addRecord(inst(), "zjj21", {{"xxdm", "1101050002"}, {"xxmc", "乙校"}});
  // Built after the second school was added, so that it stands at index 1 of the list.
  model::buildPickList(inst(), model::PickList::Schools, "data\\zjj11");
  shell->lock().set();
  // Opened through the registry because this item needs an argument, the register to delete from.
  // The screen stores it in the flag deltab, which is checked below.
  ASSERT_TRUE(Registry::instance().open("delx", shell->context(), Invocation{{"data\\zjj11"}, ""}));
  QTest::qWait(20);
  auto* s = find<SchoolDeletionScreen>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(text::trim(model::readFlag(inst(), "xxflag1", "deltab")), "data\\zjj11");
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  EXPECT_TRUE(dialogs.showed(QStringLiteral("请选择学校代码！")));
  s->list()->setCurrentIndex(1);
  s->scopes()->button(2)->click();
  grab("delx.png");
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  QTest::qWait(20);
  EXPECT_EQ(find<SchoolDeletionScreen>(), nullptr);
  EXPECT_FALSE(shell->lock().isSet());
  EXPECT_EQ(test::countLive(inst(), "zjj11", "xxdm", "1101050002"), 0);
  EXPECT_EQ(test::countLive(inst(), "zjj21", "xxdm", "1101050002"), 0);
  // The other school's row must survive the deletion.
  EXPECT_EQ(test::countLive(inst(), "zjj21", "xxdm", "1101050001"), 1);
  EXPECT_TRUE(notices().contains("数据删除完成：本机数据库中的表已改写。"))
      << notices().join("|").toStdString();

  // The pick list still dates from before the deletion, so it is rebuilt from the register as it
  // now stands.
  model::buildPickList(inst(), model::PickList::Schools, "data\\zjj11");
  shell->lock().set();
  ASSERT_TRUE(Registry::instance().open("delx", shell->context(), Invocation{{"data\\zjj11"}, ""}));
  QTest::qWait(20);
  s = find<SchoolDeletionScreen>();
  ASSERT_NE(s, nullptr);
  s->list()->setCurrentIndex(0);
  s->scopes()->button(3)->click();
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  QTest::qWait(20);
  auto* tables = find<ChosenTablesScreen>();
  ASSERT_NE(tables, nullptr);
  EXPECT_TRUE(shell->lock().isSet());
  // The screen is replaced by another, so the chosen code travels through storage; it is read back
  // for the deletion family of "delx".
  EXPECT_EQ(maintenance::handedOverCode(inst(), maintenance::deletionFamily("delx")), "1101050001");
  grab("del1tabn.png");
}

// The incoming-folder replacement: the old code looked up in the folder's register on leaving
// its box (not on the way to "返回"), the missing files told, only the folder's files changed.
TEST_F(MaintenanceScreensTest, TheIncomingFolderReplacementLooksUpTheNameAndChangesOnlyTheFolder) {
  velm::test::TempDir incoming;
  namespace fs = std::filesystem;
  // The copy is named in capitals on purpose: files in an incoming folder must be found whatever
  // the case of their names, also on a case-sensitive file system.
  fs::copy_file(inst().resolve("data") / "zjj11.dbf", incoming.path() / "ZJJ11.DBF");
  fs::copy_file(inst().resolve("data") / "zjj21.dbf", incoming.path() / "zjj21.dbf");
  open("repx10js");
  auto* s = find<IncomingCodeScreen>();
  ASSERT_NE(s, nullptr);
  QTest::mouseClick(s->replaceButton(), Qt::LeftButton);
  EXPECT_TRUE(dialogs.showed(QStringLiteral("请按《浏览》按钮，选择待接收数据存放路径！")));
  // The folder dialog takes its answer from the queue, so the answer has to be there before the
  // click.
  dialogs.queueFolder(QString::fromStdString(incoming.path().string()));
  QTest::mouseClick(s->browseButton(), Qt::LeftButton);
  EXPECT_EQ(s->folder()->text().toStdString(), incoming.path().string());
  s->oldCode()->setFocus(Qt::OtherFocusReason);
  test::typeKeys(QStringLiteral("1101050001"));
  // The same box is left twice. Going to the back button must not look up the name, while going to
  // the new code must, so the name is empty first and 甲校 after.
  s->backButton()->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(s->name()->text(), QString()) << "no lookup on the way to 返回";
  s->oldCode()->setFocus(Qt::OtherFocusReason);
  s->newCode()->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(s->name()->text(), QStringLiteral("甲校"));
  test::typeKeys(QStringLiteral("1101050009"));
  grab("repx10js.png");
  // The warning about missing files is expected from the replacement itself, so earlier messages
  // are dropped first.
  dialogs.clear();
  QTest::mouseClick(s->replaceButton(), Qt::LeftButton);
  QTest::qWait(20);
  EXPECT_EQ(find<IncomingCodeScreen>(), nullptr);
  EXPECT_FALSE(shell->lock().isSet());
  // A missing zjj22.dbf is reported but does not stop the job: the two files that are present are
  // still changed, as checked next.
  EXPECT_TRUE(dialogs.showed(QString::fromStdString((incoming.path() / "zjj22.dbf").string()) +
                             QStringLiteral(" 不存在，请将其拷贝到 ")));
  for (const char* name : {"ZJJ11.DBF", "zjj21.dbf"}) {
    dbf::Table t = dbf::Table::open(incoming.path() / name);
    EXPECT_EQ(std::string(t.text(t.live()[0], t.field("xxdm"))), "1101050009") << name;
  }
  EXPECT_EQ(test::countLive(inst(), "zjj11", "xxdm", "1101050001"), 1)
      << "the database is not touched";
  EXPECT_TRUE(notices().contains(QStringLiteral("代码置换完成：") +
                                 QString::fromStdString(incoming.path().string()) +
                                 QStringLiteral(" 中的表已改写。")))
      << notices().join("|").toStdString();
  // The next replacement in an incoming folder starts on this one.
  open("repx10pljs");
  auto* next = find<PrefixReplaceScreen>();
  ASSERT_NE(next, nullptr);
  // The folder was stored by the first screen and comes back in another one, although the screen
  // that chose it is closed.
  EXPECT_EQ(next->folder()->text().toStdString(), incoming.path().string());
}

// The training area choice: the level and each area are stored the moment they are chosen,
// the lists below follow the one above.
TEST_F(MaintenanceScreensTest, TheAreaChoiceStoresEachChoiceAtOnce) {
  // Two provinces, a city area under each and one district: enough to see whether the second list
  // follows the first.
  for (const auto& [code, name] :
       {std::pair{"110000000000", "北京市"}, std::pair{"120000000000", "天津市"},
        std::pair{"110100000000", "市辖区"}, std::pair{"120100000000", "天津市辖区"},
        std::pair{"110105000000", "朝阳区"}})
    test::addRecord(inst(), "xxjdmzp", {{"distcode", code}, {"distname", name}});
  open("delsdxzpx");
  auto* s = find<AreaChoiceScreen>();
  ASSERT_NE(s, nullptr);
  ASSERT_GE(s->list(0)->count(), 2);
  s->levels()->button(3)->click();
  EXPECT_EQ(text::trim(model::readFlag(inst(), "flagzp1", "dellevel")), "3");
  // Looked up by code, as the position in the list depends on what else the table holds.
  const int beijing = s->list(0)->findData(QStringLiteral("110000000000"));
  ASSERT_GE(beijing, 0);
  s->list(0)->setCurrentIndex(beijing);
  // QComboBox emits activated only when a user picks an entry, not on setCurrentIndex, so the
  // signal is sent by hand to stand in for the user's choice.
  emit s->list(0)->activated(beijing);
  EXPECT_EQ(text::trim(model::readFlag(inst(), "flagzp1", "deldist1")), "110000000000");
  reach(s->list(1));
  ASSERT_GE(s->list(1)->count(), 1);
  EXPECT_GE(s->list(1)->findData(QStringLiteral("110100000000")), 0);
  // With 110000000000 chosen above, entries must begin with 11; 120100000000 would show that the
  // list was not narrowed.
  for (int i = 0; i < s->list(1)->count(); ++i)
    EXPECT_TRUE(s->list(1)->itemData(i).toString().startsWith(QStringLiteral("11"))) << i;
  grab("delsdxzpx.png");
}

// The redundant-code report: the detection's lines shown; the deletion asks (Yes the default),
// removes the listed code from the register and shows the new report.
TEST_F(MaintenanceScreensTest, TheRedundantCodeReportDeletesTheListedCodesAndShowsTheNewReport) {
  // This school stands in the register zjj11 but has no row in zjj21, which makes its code
  // redundant. The seeded school has rows in both tables and must be kept.
  test::addRecord(inst(), "zjj11", {{"xxdm", "1101050002"}, {"xxmc", "乙校"}, {"bxlx", "74"}});
  test::addRecord(inst(), "zjj21",
                  {{"xxdm", "1101050001"}, {"zydm", "01"}, {"xxmc", "甲校"}, {"bxlx", "74"}});
  shell->lock().set();
  // The detection has to run first, since the item opened next shows the report it leaves.
  ASSERT_TRUE(Registry::instance().open("chkzzddm", shell->context()));
  open("zzddm");
  auto* s = find<RedundantCodesScreen>();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->text()->toPlainText().contains(QStringLiteral("代码(1101050002)---->乙校")));
  grab("zzddm.png");
  QTest::mouseClick(s->deleteButton(), Qt::LeftButton);
  QTest::qWait(50);
  ASSERT_FALSE(dialogs.shown().empty());
  EXPECT_EQ(dialogs.shown().back().kind, ScriptedDialogs::Kind::Question);
  // No answer was queued, so the Yes recorded here is the question's default.
  EXPECT_EQ(dialogs.shown().back().answer, Answer::Yes);
  EXPECT_EQ(test::countLive(inst(), "zjj11", "xxdm", "1101050002"), 0);
  EXPECT_EQ(test::countLive(inst(), "zjj11", "xxdm", "1101050001"), 1);
  // The report is shown anew after the deletion, so the screen is looked up again instead of
  // relying on the old pointer.
  s = find<RedundantCodesScreen>();
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->text()->toPlainText().contains(QStringLiteral("1101050002")));
  QTest::mouseClick(s->exitButton(), Qt::LeftButton);
  QTest::qWait(20);
  EXPECT_FALSE(shell->lock().isSet());
}

}  // namespace
}  // namespace velm::app
