/*
 * Exercises the choosers and editors of the code tables: a chooser hands a code to an editor
 * through a flag table, and the editor checks, commits, cancels, prints or deletes the record and
 * then leaves or reopens. The tests type through the grid's model or real cell editors, press
 * buttons or keys, and compare three views: what the grid shows, what the table stores and which
 * screen is open. Many actions close one editor and open another, so the tests look the screen up
 * again instead of keeping the old pointer. The lock is set before an editor opens, and its exit
 * must clear it.
 */
#include "app/codes/code_screens.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "app/app_test_support.h"
#include "app/print/print_output.h"
#include "app/shell/shell.h"
#include "app/shell/wiring.h"
#include "app/ui/browse_window.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/registry.h"
#include "app/ui/report_viewer.h"
#include "core/base/error.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/model/app_settings.h"
#include "core/model/flags.h"
#include "core/model/picklists.h"
#include "core/model/structures.h"

namespace velm::app {
namespace {

using Fields = test::FieldValues;

class CodeScreensTest : public test::ShellFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startShell());
    registerCodeScreens(Registry::instance());
    model::writeFlags(inst(), "flag1", {{"level1", "1"}});
    // Exits are tested by the lock becoming clear, which would prove nothing if it had not been
    // set first.
    shell->lock().set();  // as the menu item leaves it
  }

  // The open (visible) screen of a type in the workspace.
  template <class T>
  T* screen() {
    return test::findShownScreen<T>(shell->mainWindow());
  }
  template <class T>
  int screenCount() {
    int n = 0;
    for (QMdiSubWindow* sub : shell->mainWindow()->workspace()->subWindowList())
      if (qobject_cast<T*>(sub->widget()) && sub->isVisible()) ++n;
    return n;
  }

  void addRecord(const std::string& table, const Fields& fields) {
    test::addRecord(inst(), table, fields);
  }
  // Live records of a table whose field equals the value.
  int count(const std::string& table, const std::string& field, const std::string& value) {
    return test::countLive(inst(), table, field, value);
  }
  std::string stored(const std::string& table, const std::string& key, const std::string& code,
                     const std::string& field) {
    return test::storedValue(inst(), table, key, code, field);
  }

  // Opens the editor of a member on a code, as its chooser would hand it over.
  CodeEditor* openEditor(const CodeEditorDescriptor& d, const std::string& code,
                         bool firstSaved = false) {
    // The editor gets no argument: it reads its code from this flag field, so the flag must be
    // saved before the registry opens the screen. The first-save mark is written only for a member
    // that has the gate; for the others firstSaved has no effect.
    model::FlagRecord f(inst(), d.selectionTable);
    f.set(d.selectionField, code);
    if (d.firstSaveGate) f.setLogical("savecod1", firstSaved);
    f.save();
    EXPECT_TRUE(Registry::instance().open(d.editorName, ctx()));
    return screen<CodeEditor>();
  }
  // Types into the grid's current row as the cell editors would leave it.
  void type(CodeEditor* e, const Fields& cells) {
    RecordGridModel* m = e->grid()->gridModel();
    int row = e->grid()->currentViewRow();
    for (const auto& [f, v] : cells) {
      int col = m->columnOf(f);
      ASSERT_GE(col, 0) << f;
      ASSERT_TRUE(m->setData(m->index(row, col), QString::fromStdString(v), Qt::EditRole)) << f;
    }
  }
  // Reads the grid, so it shows typed text that may not be saved yet; stored() reads the table
  // instead.
  QString cell(CodeEditor* e, const std::string& field) {
    RecordGridModel* m = e->grid()->gridModel();
    return m->index(e->grid()->currentViewRow(), m->columnOf(field)).data().toString();
  }
};

// The cells and boxes of a record that passes every rule of its member.
struct Member {
  const CodeEditorDescriptor* d;
  std::string code;
  const char* nameEmpty;  // the member's message for an empty name
  // The first pair must be the name field: the save test compares its value with the stored name.
  Fields valid;
  Fields lists;  // register: the lists below the grid
};

// The order is part of the contract, because tests pick by position: 1 is the department, 2 the
// sponsors and 3 the training department. A new member belongs at the end.
std::vector<Member> members() {
  const Fields contact = {{"yzbm", "100020"},        {"xxdz", "北京市朝阳区建国路一号"},
                          {"lxdh", "010  65001234"}, {"dzxx", "office@bj.edu.cn"},
                          {"xxxz", "张三"},          {"tbr", "李四"}};
  Fields department = contact;
  // Inserted in front to keep the name as the first pair. The three sx values below go in at
  // position 1 for the same reason.
  department.insert(department.begin(), {"distname", "朝阳区教育委员会"});
  Fields training = department;
  training.insert(training.begin() + 1,
                  {{"sx1", "1是国家级贫困县"}, {"sx2", "0不是民族自治县"}, {"sx3", "0不是边疆县"}});
  Fields school = {{"xxmc", "朝阳职业学校"},     {"xxqhm", "110105"},      {"xxdz", "建国路一号"},
                   {"yzbm", "100020"},           {"lxdh", "010  6500123"}, {"czdh", "010  6500124"},
                   {"tbrdzxx", "tbr@cy.edu.cn"}, {"xxxz", "王五"},         {"tbr", "赵六"}};
  return {
      {&registerDescriptor(),
       "1101050001",
       "学校名称为空，请输入学校名称！",
       school,
       {{"bxlxname", "71中等技术学校"}, {"xxjbzname", "911地方教育部门"}, {"xxszd", "1城市"}}},
      {&departmentDescriptor(), "9901050000", "单位名称为空，请输入单位名称！", department, {}},
      {&sponsorDescriptor(),
       "912",
       "学校举办者名称为空，请输入学校举办者名称！",
       {{"xxjbzname", "区教育局"}},
       {}},
      {&trainingDepartmentDescriptor(),
       "110105001000",
       "单位名称为空，请输入单位名称！",
       training,
       {}},
  };
}

TEST_F(CodeScreensTest, SaveRefusesWithTheRulesTextThenStoresOneRecord) {
  for (const Member& m : members()) {
    SCOPED_TRACE(m.d->table);
    dialogs.clear();
    // Taken before the editor opens, so the later comparisons do not depend on what the table
    // holds at the start.
    const int before = count(m.d->table, m.d->keyField, m.code);
    CodeEditor* e = openEditor(*m.d, m.code);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->windowTitle(), m.d->editorCaption);
    EXPECT_TRUE(e->isNewRecord());
    EXPECT_EQ(e->codeBox()->text().toStdString(), m.code);

    e->button(CodeScreen::Save)->click();
    // The other cells are empty too, yet the list must hold exactly one message: checking stops at
    // the first rule that fails.
    ASSERT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(m.nameEmpty)});
    EXPECT_EQ(count(m.d->table, m.d->keyField, m.code), before) << "nothing written";
    EXPECT_TRUE(e->isVisible());

    type(e, m.valid);
    for (const auto& [key, v] : m.lists)
      e->extraList(key)->setCurrentText(QString::fromStdString(v));
    dialogs.clear();
    if (m.d->firstSaveGate) {
      // The register asks whether to replace: not now, the screen stays.
      dialogs.queueAnswer(Answer::No);
      // One answer for each of the two saves below. Left to the default Yes, the register would
      // replace the data and open another editor, and the pointer would no longer be the screen
      // shown.
      dialogs.queueAnswer(Answer::No);
    }
    e->button(CodeScreen::Save)->click();
    e->button(CodeScreen::Save)->click();  // a second save writes into the same record
    EXPECT_EQ(screen<CodeEditor>(), e);
    // One more than before, although save was clicked twice: the first click appends and the
    // second updates.
    EXPECT_EQ(count(m.d->table, m.d->keyField, m.code), before + 1)
        << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(stored(m.d->table, m.d->keyField, m.code, m.d->nameField), m.valid.front().second);
    if (m.d->showAllAfterFirstSave) {
      // The training editor then shows the whole table, the code box following the cursor.
      EXPECT_GT(e->grid()->gridModel()->rowCount(), 1);
      EXPECT_EQ(e->codeBox()->text().toStdString(), m.code);
    }
    e->button(CodeScreen::Exit)->click();
    EXPECT_FALSE(shell->lock().isSet());
    // The exit has just cleared the lock, and the next member's editor expects it as the menu
    // leaves it.
    shell->lock().set();
  }
  // Derived values the rules and the commit fill in.
  EXPECT_EQ(stored("zjj11", "xxdm", "1101050001", "bxlx"), "71");
  EXPECT_EQ(stored("zjj11", "xxdm", "1101050001", "xxjbz"), "911");
  EXPECT_EQ(stored("xxjdmzp", "distcode", "110105001000", "sx7"), "0");
  // Ten digits that start with those typed for sx1, sx2 and sx3, namely 1, 0 and 0. The fields
  // nobody typed, such as sx7, count as 0.
  EXPECT_EQ(stored("xxjdmzp", "distcode", "110105001000", "sxcode"), "1000000000");
  // The sponsors' exit rebuilt the register editor's sponsor list.
  EXPECT_EQ(count("xxjbzcode", "xxjbzname", "912区教育局"), 1);
}

TEST_F(CodeScreensTest, TheFirstFailingRuleIsShownAndTheTypingStays) {
  struct Case {
    Fields cells;
    const char* message;
  } cases[] = {
      {{{"yzbm", "10002"}}, "邮政编码非法，请输入邮政编码！"},
      {{{"xxdz", "朝阳区"}}, "详细地址非法，请输入详细地址！"},
      {{{"lxdh", "01065"}}, "电话号码输入不完整，请补充！"},
      {{{"dzxx", "a@b.com"}}, "电子信箱非法，请输入电子信箱！"},
  };
  const Member m = members()[1];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    CodeEditor* e = openEditor(*m.d, m.code);
    ASSERT_TRUE(e);
    type(e, m.valid);
    // Lays one bad cell over a full valid set, so no other rule can be the one that fails. In the
    // first case the post code goes from 100020 to 10002, five digits instead of six.
    type(e, c.cells);
    dialogs.clear();
    e->button(CodeScreen::Save)->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(c.message)});
    EXPECT_EQ(cell(e, c.cells.front().first).toStdString(), c.cells.front().second);
    EXPECT_EQ(count("xxjdm", "distcode", m.code), 0);
    e->button(CodeScreen::Cancel)->click();
    // Cancel opens a new editor in place of the old one, so the exit button has to be taken from
    // the screen found now and not from the earlier pointer.
    ASSERT_TRUE(screen<CodeEditor>());
    screen<CodeEditor>()->button(CodeScreen::Exit)->click();
  }
}

// The training department editor's print button asks only that post code, address and e-mail
// are given: a short one that the save button refuses is saved and printed.
TEST_F(CodeScreensTest, TheTrainingDepartmentsPrintTakesAShortButPresentValue) {
  const Member m = members()[3];
  CodeEditor* e = openEditor(*m.d, m.code);
  ASSERT_TRUE(e);
  type(e, m.valid);
  // Three values are too short at once, but the save names only the post code, whose rule comes
  // first.
  type(e, {{"yzbm", "1000"}, {"xxdz", "某路"}, {"dzxx", "a@b"}});
  dialogs.clear();
  e->button(CodeScreen::Save)->click();
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("邮政编码非法，请输入邮政编码！")});
  // With the e-mail emptied, print complains about that alone and passes over the four-digit post
  // code and the two-character address.
  type(e, {{"dzxx", ""}});
  dialogs.clear();
  e->button(CodeScreen::Print)->click();
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("电子信箱为空，请输入电子信箱！")});
  EXPECT_EQ(count("xxjdmzp", "distcode", m.code), 0);
  type(e, {{"dzxx", "a@b"}});
  dialogs.clear();
  e->button(CodeScreen::Print)->click();
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("打印预览")})
      << "the list's preview, no refusal";
  // The short post code reached the table, so print saved the record before it showed the preview
  // and closed the editor.
  EXPECT_EQ(stored("xxjdmzp", "distcode", m.code, "yzbm"), "1000");
  EXPECT_EQ(screen<CodeEditor>(), nullptr);
}

TEST_F(CodeScreensTest, AFailedCommitIsReportedAndKeepsWhatWasTyped) {
  const Member m = members()[1];
  CodeEditor* e = openEditor(*m.d, m.code);
  ASSERT_TRUE(e);
  type(e, m.valid);
  const std::filesystem::path file = model::tableFile(inst(), "xxjdm");
  std::filesystem::path blocked = file;
  // Appends to the file name itself and does not make a path below it. The commit writes its new
  // file under this name, so a folder there makes the write fail.
  blocked += ".tmp";
  {
    // The open editor holds the table: another program cannot take it meanwhile.
    EXPECT_THROW(dbf::Table::open(file, dbf::OpenMode::Exclusive), Error);
    // The save cannot write its new file (a folder stands in its way).
    std::filesystem::create_directory(blocked);
    e->button(CodeScreen::Save)->click();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_TRUE(dialogs.showed("数据未能保存")) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(count("xxjdm", "distcode", m.code), 0);
    EXPECT_EQ(cell(e, "distname"), QString::fromUtf8("朝阳区教育委员会"));
    // Must stay true after the failure: nothing was appended, so the retry below still has to add
    // the record, and it ends with exactly one.
    EXPECT_TRUE(e->isNewRecord());
    // Leaving towards the chooser is refused the same way: the save step fails first.
    e->button(CodeScreen::Next)->click();
    EXPECT_EQ(screen<CodeEditor>(), e);
  }
  // Clears the obstacle; the same editor, with its typing untouched, can then save without another
  // word.
  std::filesystem::remove(blocked);
  dialogs.clear();
  e->button(CodeScreen::Save)->click();
  EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
  EXPECT_EQ(count("xxjdm", "distcode", m.code), 1);
  EXPECT_FALSE(e->isNewRecord());
}

TEST_F(CodeScreensTest, CancelDiscardsTheEditAndReopensOnTheStoredRecord) {
  addRecord("xxjdm", {{"distcode", "9901050000"}, {"distname", "朝阳区教育委员会"}});
  CodeEditor* e = openEditor(departmentDescriptor(), "9901050000");
  ASSERT_TRUE(e);
  EXPECT_FALSE(e->isNewRecord());
  type(e, {{"distname", "改过的名称"}, {"tbr", "某人"}});
  e->button(CodeScreen::Cancel)->click();
  CodeEditor* again = screen<CodeEditor>();
  ASSERT_TRUE(again);
  // A different object: the screen was closed and opened again on the stored record, not refilled
  // in place.
  EXPECT_NE(again, e);
  EXPECT_EQ(cell(again, "distname"), QString::fromUtf8("朝阳区教育委员会"));
  EXPECT_EQ(stored("xxjdm", "distcode", "9901050000", "distname"), "朝阳区教育委员会");
  EXPECT_EQ(stored("xxjdm", "distcode", "9901050000", "tbr"), "");
  EXPECT_TRUE(shell->lock().isSet());

  // A code never saved leaves nothing behind.
  again->button(CodeScreen::Exit)->click();
  shell->lock().set();
  CodeEditor* fresh = openEditor(sponsorDescriptor(), "870");
  type(fresh, {{"xxjbzname", "未保存"}});
  fresh->button(CodeScreen::Cancel)->click();
  ASSERT_TRUE(screen<CodeEditor>());
  // After the cancel the code still counts as new, which shows that typing alone adds no record to
  // the table.
  EXPECT_TRUE(screen<CodeEditor>()->isNewRecord());
  screen<CodeEditor>()->button(CodeScreen::Exit)->click();
  EXPECT_EQ(count("xxjbz", "xxjbz", "870"), 0);
}

TEST_F(CodeScreensTest, ADeletionNameRemovesTheRecordWhenTheEditorIsLeft) {
  addRecord("xxjdm", {{"distcode", "9901050000"}, {"distname", "朝阳区教育委员会"}});
  addRecord("xxjdm", {{"distcode", "9901060000"}, {"distname", "丰台区教育委员会"}});
  CodeEditor* e = openEditor(departmentDescriptor(), "9901050000");
  ASSERT_TRUE(e);
  type(e, {{"distname", "  Dele"}});  // no field rule applies to a deletion name
  e->button(CodeScreen::Save)->click();
  EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
  EXPECT_EQ(count("xxjdm", "distcode", "9901050000"), 0) << "marked deleted at the commit";
  e->button(CodeScreen::Exit)->click();
  // Opened after the exit because the clean-up runs on leaving. The size includes rows marked
  // deleted and the live count does not, so equal numbers mean the marked row is physically gone.
  dbf::Table t = model::openTable(inst(), "xxjdm");
  EXPECT_EQ(t.size(), t.liveCount()) << "packed out by the leaving clean-up";
  EXPECT_EQ(count("xxjdm", "distcode", "9901060000"), 1);
  EXPECT_FALSE(shell->lock().isSet());
}

class RegisterScreenTest : public CodeScreensTest {
 protected:
  // Gives both schools a complete register record that passes the save rules, and two rows each in
  // zjj21 and zjj24. Later tests rely on these numbers: one register record and two rows per base
  // table for each school.
  void SetUp() override {
    CodeScreensTest::SetUp();
    for (const char* code : {"1101050001", "1101050002"}) {
      addRecord("zjj11", {{"xxdm", code},
                          {"xxmc", std::string("学校") + code},
                          {"xxqhm", "110105"},
                          {"xxdz", "建国路一号"},
                          {"yzbm", "100020"},
                          {"lxdh", "010  6500123"},
                          {"czdh", "010  6500124"},
                          {"tbrdzxx", "tbr@cy.edu.cn"},
                          {"xxxz", "王五"},
                          {"tbr", "赵六"},
                          {"bxlxname", "71中等技术学校"},
                          {"bxlx", "71"},
                          {"xxjbzname", "911地方教育部门"},
                          {"xxjbz", "911"},
                          {"xxszd", "1城市"}});
      // The row number goes into zydm in zjj21 and into bh in zjj24. The comparison wraps one side
      // in std::string so that it compares text and not pointers.
      for (const char* table : {"zjj21", "zjj24"})
        for (const char* bh : {"01", "02"})
          addRecord(table, {{"xxdm", code},
                            {"xxmc", std::string("学校") + code},
                            {table == std::string("zjj21") ? "zydm" : "bh", bh}});
    }
  }
  // True when browse, next and check are all disabled. Print is not part of this test and is
  // checked separately where it matters.
  bool gated(CodeEditor* e) {
    return !e->button(CodeScreen::Browse)->isEnabled() &&
           !e->button(CodeScreen::Next)->isEnabled() && !e->button(CodeScreen::Check)->isEnabled();
  }
};

TEST_F(RegisterScreenTest, TheGateOpensOnceTheSchoolHasBeenSaved) {
  CodeEditor* e = openEditor(registerDescriptor(), "1101050001", false);
  ASSERT_TRUE(e);
  EXPECT_TRUE(gated(e));
  EXPECT_FALSE(e->button(CodeScreen::Print)->isEnabled());
  // Answered No: the record is committed and the four buttons open in this screen.
  dialogs.queueAnswer(Answer::No);
  e->button(CodeScreen::Save)->click();
  EXPECT_EQ(screen<CodeEditor>(), e);
  EXPECT_FALSE(gated(e));
  EXPECT_TRUE(e->button(CodeScreen::Print)->isEnabled())
      << "the code-list print opens with the gate";
  // Cancel closes the gate again.
  e->button(CodeScreen::Cancel)->click();
  ASSERT_TRUE(screen<CodeEditor>());
  // The record is committed by now, yet the reopened editor starts closed again: the gate follows
  // the first-save mark, not the presence of the record.
  EXPECT_TRUE(gated(screen<CodeEditor>()));
  // The department codes have no gate.
  screen<CodeEditor>()->button(CodeScreen::Exit)->click();
  CodeEditor* d = openEditor(departmentDescriptor(), "9901050000");
  EXPECT_FALSE(gated(d));

  // Its code-list print checks and saves first: a refused record prints nothing and stays.
  RecordingOutput output;
  // The exit of the register editor cleared the lock, so it is set again for the department
  // editor, whose print must clear it in the end.
  shell->lock().set();
  d->button(CodeScreen::Print)->click();
  EXPECT_TRUE(dialogs.showed("单位名称为空"));
  ASSERT_EQ(screen<CodeEditor>(), d);
  EXPECT_TRUE(output.jobs.empty());
  // Then it closes the editor and previews the department list.
  type(d, {{"distname", "朝阳区教育委员会"},
           {"yzbm", "100020"},
           {"xxdz", "北京市朝阳区建国路一号"},
           {"lxdh", "010  65001234"},
           {"dzxx", "office@bj.edu.cn"},
           {"xxxz", "张三"},
           {"tbr", "李四"}});
  d->button(CodeScreen::Print)->click();
  EXPECT_FALSE(screen<CodeEditor>());
  ASSERT_EQ(output.jobs.size(), 1u);
  EXPECT_EQ(output.jobs[0].doc.title, "教育行政主管部门代码");
  EXPECT_FALSE(shell->lock().isSet()) << "back at the menu";
}

// Tab from the last cell of the one-row grid goes on to the buttons, never round to the name.
TEST_F(RegisterScreenTest, TabFromTheLastCellLeavesTheGridAndKeepsTheName) {
  // Focus can only be followed while the window is active; without this, focusWidget() would not
  // report the cell editor or its successor.
  activate();
  CodeEditor* e = openEditor(registerDescriptor(), "1101050001", true);
  ASSERT_TRUE(e);
  type(e, {{"xxmc", "朝阳职业学校"}});
  RecordGrid* g = e->grid();
  const int last = g->gridModel()->columnCount() - 1;
  const QModelIndex at = g->gridModel()->index(g->currentViewRow(), last);
  g->setFocus();
  g->setCurrentIndex(at);
  g->edit(at);  // F2 is the calculator here; the test opens the cell as a click on it does
  // Gives the editor of an open cell and null for a closed one. It is used both ways here: to get
  // the editor for the last cell, and below to show that the first cell did not open.
  QWidget* cellEditor = g->indexWidget(at);
  ASSERT_TRUE(cellEditor);
  QTest::keyClick(cellEditor, Qt::Key_Tab);
  // Lets focus changes queued by the Tab key take effect before the focus is examined.
  QCoreApplication::processEvents();
  EXPECT_FALSE(g->isAncestorOf(QApplication::focusWidget())) << "the focus went on past the grid";
  EXPECT_NE(QApplication::focusWidget(), g);
  EXPECT_FALSE(g->indexWidget(g->gridModel()->index(g->currentViewRow(), 0)))
      << "no cell was opened at the start";
  EXPECT_EQ(cell(e, "xxmc"), "朝阳职业学校");
}

TEST_F(RegisterScreenTest, SaveAndReplaceCopiesTheHeaderIntoEveryBaseTable) {
  CodeEditor* e = openEditor(registerDescriptor(), "1101050001");
  // Opened with the first-save mark off, so the T found in the flag table and the open gate at the
  // end both come from this save.
  ASSERT_TRUE(e);
  type(e, {{"xxmc", "新名称学校"}});
  // The list entry's leading digits become the code in the base tables, so 74 is expected there.
  e->extraList("bxlxname")->setCurrentText(QStringLiteral("74职业高中学校"));
  e->extraBox("xz")->setText(QStringLiteral("12345"));
  e->button(CodeScreen::Save)->click();  // Yes is the default answer
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(
      dialogs.shown()[0].text,
      QStringLiteral(
          "本次编辑如果修改了学校名称、性质，则必须同步置换数据中的学校名称性质！是否置换？"));
  for (const char* table : {"zjj21", "zjj24"}) {
    // Two is every row the edited school has in the table. The other school's two rows must keep
    // their old name.
    EXPECT_EQ(count(table, "xxmc", "新名称学校"), 2) << table;
    EXPECT_EQ(count(table, "bxlx", "74"), 2) << table;
    EXPECT_EQ(count(table, "xz", "12345"), 2) << table;
    EXPECT_EQ(count(table, "xxmc", "学校1101050002"), 2) << "the other school untouched";
  }
  EXPECT_EQ(model::readFlag(inst(), "xxflag1", "savecod1"), "T");
  CodeEditor* again = screen<CodeEditor>();
  ASSERT_TRUE(again);
  EXPECT_NE(again, e);
  EXPECT_FALSE(gated(again));
}

TEST_F(RegisterScreenTest, ADeletionNameDeletesTheSchoolEverywhereOrNothing) {
  // Cancelled: nothing is deleted, the chooser follows, dropped open as after any other way back.
  activate();
  CodeEditor* e = openEditor(registerDescriptor(), "1101050001");
  type(e, {{"xxmc", "DELETE"}});
  dialogs.queueAnswer(Answer::Cancel);
  e->button(CodeScreen::Save)->click();
  EXPECT_TRUE(dialogs.showed("在删除此学校代码的同时删除该校的全部数据。"));
  EXPECT_EQ(count("zjj11", "xxdm", "1101050001"), 1);
  // The typed word is a command and never reaches the stored name when the question is cancelled.
  EXPECT_EQ(stored("zjj11", "xxdm", "1101050001", "xxmc"), "学校1101050001");
  ASSERT_TRUE(screen<CodeChooser>());
  // The list drops open some time after the click returns, so the test waits up to two seconds for
  // it.
  EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 2000))
      << "the chooser's list drops open";
  while (QWidget* p = QApplication::activePopupWidget()) p->close();
  screen<CodeChooser>()->closeScreen();

  // A base table held by another program: refused before anything changes.
  e = openEditor(registerDescriptor(), "1101050001");
  type(e, {{"xxmc", "dele"}});
  {
    // The exclusive hold lasts to the end of the inner block. It covers the save and is released
    // before the confirmed deletion further down needs the table.
    dbf::Table held = dbf::Table::open(model::tableFile(inst(), "zjj24"), dbf::OpenMode::Exclusive);
    dialogs.clear();
    e->button(CodeScreen::Save)->click();
  }
  EXPECT_EQ(count("zjj11", "xxdm", "1101050001"), 1);
  // zjj21 was free to be changed, yet it keeps both rows: one blocked table stops the deletion in
  // all of them.
  EXPECT_EQ(count("zjj21", "xxdm", "1101050001"), 2);
  EXPECT_FALSE(shell->lock().isSet()) << "the failure ends the operation";
  EXPECT_FALSE(screen<CodeEditor>());

  // Confirmed: the school is gone from the register and every base table; the chooser's pick
  // list no longer offers it.
  shell->lock().set();
  e = openEditor(registerDescriptor(), "1101050001");
  type(e, {{"xxmc", "  Dele"}});
  // No answer is queued, so the default one confirms the deletion.
  e->button(CodeScreen::Save)->click();
  for (const char* table : {"zjj11", "zjj21", "zjj24"}) {
    EXPECT_EQ(count(table, "xxdm", "1101050001"), 0) << table;
    // The second school keeps its one register record and its two rows in each base table.
    EXPECT_EQ(count(table, "xxdm", "1101050002"), table == std::string("zjj11") ? 1 : 2) << table;
  }
  CodeChooser* c = screen<CodeChooser>();
  ASSERT_TRUE(c);
  ASSERT_EQ(c->pickList()->count(), 1);
  EXPECT_EQ(c->pickList()->itemText(0), "1101050002");
}

TEST_F(RegisterScreenTest, BrowseShowsTheWholeRegisterThenReopensTheEditor) {
  // The first-save mark is on, because a closed gate disables browse and a click on a disabled
  // button does nothing.
  CodeEditor* e = openEditor(registerDescriptor(), "1101050002", true);
  ASSERT_TRUE(e);
  e->button(CodeScreen::Browse)->click();
  EXPECT_FALSE(screen<CodeEditor>());
  BrowseWindow* b = screen<BrowseWindow>();
  ASSERT_TRUE(b);
  EXPECT_EQ(b->windowTitle(), "浏览中职基11");
  EXPECT_EQ(b->view()->model()->rowCount(), 2);
  // Rows count from 0, and this school was the second one added.
  EXPECT_EQ(b->view()->currentIndex().row(), 1) << "on the school's record";
  EXPECT_FALSE(b->view()->model()->flags(b->view()->model()->index(0, 0)) & Qt::ItemIsEditable);
  b->closeScreen();
  // The editor comes back after the browse window has finished closing, not within the call, so
  // the test waits for it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return screen<CodeEditor>() != nullptr; }, 2000));
  EXPECT_FALSE(gated(screen<CodeEditor>()));
  EXPECT_TRUE(shell->lock().isSet());
}

TEST_F(CodeScreensTest, CheckWritesTheUnitUnderWorkAndTheViewerReturnsToTheEditor) {
  addRecord("xxjdm", {{"distcode", "9901050000"}, {"distname", "朝阳区教育委员会"}});
  CodeEditor* e = openEditor(departmentDescriptor(), "9901050000");
  ASSERT_TRUE(e);
  type(e, members()[1].valid);
  e->button(CodeScreen::Check)->click();
  EXPECT_EQ(model::readFlag(inst(), "xxdm1", "chkdist"), "9901050000");
  // Names the editor the check was started from. It is the name the registry opens it by, and the
  // editor found after the viewer closes carries it too.
  EXPECT_EQ(model::readFlag(inst(), "xxdm1", "chkform"), "xxjdmb");
  ReportViewer* v = screen<ReportViewer>();
  ASSERT_TRUE(v);
  v->closeButton()->click();
  ASSERT_TRUE(screen<CodeEditor>());
  EXPECT_EQ(screen<CodeEditor>()->descriptor().editorName, "xxjdmb");
  EXPECT_TRUE(shell->lock().isSet());
}

TEST_F(CodeScreensTest, AFunctionKeyTakesTheOpenCellInBeforeItPresses) {
  activate();
  const Member m = members()[2];  // sponsors: F7 is the save button
  CodeEditor* e = openEditor(*m.d, m.code);
  ASSERT_TRUE(e);
  RecordGrid* g = e->grid();
  QModelIndex name = g->gridModel()->index(0, g->gridModel()->columnOf("xxjbzname"));
  g->setFocus();
  g->setCurrentIndex(name);
  g->edit(name);
  // Null when the focus is not in a line edit, so the assertion below catches a cell that failed
  // to open.
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_TRUE(editor) << "a cell editor is open";
  editor->insert(QStringLiteral("区教育局"));
  // No record has the code yet; the text just inserted lives only in the open cell editor.
  EXPECT_EQ(stored("xxjbz", "xxjbz", m.code, "xxjbzname"), "<none>");
  // The key goes to the cell editor, not to the button. The cell's text must be taken into the
  // grid before the save runs, or the name would still be empty and be refused.
  QTest::keyClick(editor, Qt::Key_F7);
  EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
  EXPECT_EQ(stored("xxjbz", "xxjbz", m.code, "xxjbzname"), "区教育局");
  // The calculator key (F2) neither saves nor leaves; without a calculator it says so.
  model::AppSettings settings(inst());
  settings.set(model::AppSettings::kCalculator, "/nonexistent/velm-calculator");
  settings.save();
  // Typed but not saved, so the stored name tells whether F2 triggered a save.
  type(e, {{"xxjbzname", "不保存"}});
  QTest::keyClick(e->button(CodeScreen::Save), Qt::Key_F2);
  EXPECT_TRUE(dialogs.showed("找不到计算器程序")) << dialogs.texts().join('|').toStdString();
  EXPECT_EQ(screen<CodeEditor>(), e);
  EXPECT_EQ(stored("xxjbz", "xxjbz", m.code, "xxjbzname"), "区教育局");
  QTest::keyClick(e->button(CodeScreen::Save), Qt::Key_F9);
  EXPECT_FALSE(screen<CodeEditor>()) << "F9 is the exit button";
  EXPECT_FALSE(shell->lock().isSet());
}

TEST_F(CodeScreensTest, TheChooserTestsATypedCodeWhenTheFocusLeavesIt) {
  activate();
  addRecord("xxjdm", {{"distcode", "9901050000"}, {"distname", "朝阳区教育委员会"}});
  // The chooser offers what this list holds, so it must be built after the record is added and
  // before the screen opens.
  model::buildPickList(inst(), model::PickList::Departments, "local\\xxjdm");
  ASSERT_TRUE(Registry::instance().open("xxjdma", ctx()));
  CodeChooser* c = screen<CodeChooser>();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->windowTitle(), "教育行政主管部门代码编辑");
  EXPECT_FALSE(c->exitButton()->isEnabled()) << "the pick list is not empty";
  EXPECT_FALSE(c->button(CodeScreen::Save)->isEnabled());

  c->enterButton()->click();
  EXPECT_TRUE(dialogs.showed("单位代码为空，请重新选择或按《添加单位》按钮后输入单位代码！"));

  // Switches from picking to typing a code: exit becomes usable and enter is turned off.
  c->addButton()->click();
  EXPECT_TRUE(c->exitButton()->isEnabled());
  EXPECT_FALSE(c->enterButton()->isEnabled());
  // The typed codes fail one rule each: empty, nine digits instead of ten, and ten digits ending
  // in 0001 where 0000 is required. The code accepted further down, 9901060000, meets them all.
  struct Case {
    const char* typed;
    const char* message;
  } cases[] = {{"", "单位代码为空，请输入单位代码！"},
               {"110105000", "单位代码输入不完整，请补充！"},
               {"1101050001", "单位代码输入错误，后4位不全为0，请重新输入！"}};
  for (const Case& k : cases) {
    dialogs.clear();
    // The test runs when the focus leaves the box, so each pass has to put it there first.
    c->codeBox()->setFocus();
    c->codeBox()->setText(QString::fromUtf8(k.typed));
    // Moves the focus to the exit button without pressing it; the refusal must leave the chooser
    // open.
    c->exitButton()->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(k.message)}) << k.typed;
    EXPECT_EQ(screen<CodeChooser>(), c);
  }
  // Enter leaves the box as Tab does: the typed code is tested.
  dialogs.clear();
  c->codeBox()->setFocus();
  c->codeBox()->setText("110105000");
  QTest::keyClick(c->codeBox(), Qt::Key_Return);
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("单位代码输入不完整，请补充！")});
  // A valid code is handed over whichever way the focus goes, and the chooser is gone.
  dialogs.clear();
  c->codeBox()->setFocus();
  c->codeBox()->setText("9901060000");
  // The keypad key, where the refused code above was sent with the main Return key; both have to
  // work.
  QTest::keyClick(c->codeBox(), Qt::Key_Enter);
  EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
  EXPECT_FALSE(screen<CodeChooser>());
  CodeEditor* e = screen<CodeEditor>();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->codeBox()->text(), "9901060000");
  EXPECT_TRUE(e->isNewRecord());
  // The same kind of hand-over that openEditor() imitates: the code waits in a flag field for the
  // editor to read.
  EXPECT_EQ(model::readFlag(inst(), "xxflag1", "distcode"), "9901060000");
  EXPECT_TRUE(shell->lock().isSet());
}

TEST_F(CodeScreensTest, EveryScreenIsRegisteredByName) {
  // Four pairs, the choosers ending in a and the editors in b. This checks that the names are
  // known and opens nothing.
  for (const char* name :
       {"zjj11a", "zjj11b", "xxjdma", "xxjdmb", "xxjbza", "xxjbzb", "xxjdmzpa", "xxjdmzpb"})
    EXPECT_TRUE(Registry::instance().has(name)) << name;
}

}  // namespace
}  // namespace velm::app

namespace velm::app {
namespace {

// The closed list shows code and name, and is wide enough for the longest name of the list.
TEST_F(CodeScreensTest, ChooserListShowsCodeAndTheLongestNameWhole) {
  // Twenty characters, next to a second school with a four-character name, so the width has to
  // follow the longest entry and not the current one.
  const std::string longName = "北京市朝阳区第一职业技术学校附属高级技工";
  addRecord("zjj11", {{"xxdm", "1101050001"}, {"xxmc", longName}});
  addRecord("zjj11", {{"xxdm", "1101050002"}, {"xxmc", "海淀职校"}});
  model::buildPickList(inst(), model::PickList::Schools, "data\\zjj11");
  ASSERT_TRUE(Registry::instance().open("zjj11a", ctx()));
  CodeChooser* c = screen<CodeChooser>();
  ASSERT_TRUE(c);
  while (QWidget* p = QApplication::activePopupWidget()) p->close();
  CodePickList* list = c->pickList();
  ASSERT_EQ(list->count(), 2);
  list->setCurrentIndex(1);
  EXPECT_EQ(list->currentText(), "1101050002") << "the code stays the list's value";
  EXPECT_EQ(list->chosenCode(), "1101050002");
  // The width of the text alone: a ten-digit code, two blanks and the name. The list has to be
  // wider, since it also draws its frame and arrow.
  const int needed = list->fontMetrics().horizontalAdvance(QStringLiteral("1101050001  ") +
                                                           QString::fromStdString(longName));
  EXPECT_GT(list->width(), needed);
  // The list's geometry is relative to its parent widget, so it is moved into the screen's
  // coordinates before the two rectangles are compared.
  EXPECT_TRUE(
      c->rect().contains(list->geometry().translated(list->parentWidget()->mapTo(c, QPoint()))))
      << "the list lies whole inside its screen";
  // Saves pictures of the closed and the open list when the variable names a folder. It asserts
  // nothing, and the test passes the same way without it.
  if (const char* dir = std::getenv("VELM_GRAB_DIR")) {
    list->setCurrentIndex(0);
    c->grab().save(QString::fromUtf8(dir) + "/zjj11a-long.png");
    list->showPopup();
    QApplication::processEvents();
    list->view()->window()->grab().save(QString::fromUtf8(dir) + "/zjj11a-popup.png");
    list->hidePopup();
  }
}

}  // namespace
}  // namespace velm::app

namespace velm::app {
namespace {

// The browse windows of the code tables head every field with a caption of the editor.
TEST(CodeBrowseHeadings, EveryFieldHasACaption) {
  for (const CodeEditorDescriptor* d :
       {&registerDescriptor(), &departmentDescriptor(), &sponsorDescriptor(),
        &trainingDepartmentDescriptor(), &institutionRegisterDescriptor(),
        &countyUnitRegisterDescriptor()}) {
    // Maps field names to headings. No shell is needed, because captions and table structure both
    // come from declarations.
    const TableBrowseModel::Captions c = browseCaptions(*d);
    const dbf::Structure& st = model::tableDecl(d->table).structure;
    for (int i = 0; i < st.fieldCount(); ++i) {
      const std::string& name = st.field(i).name;
      auto it = c.find(name);
      EXPECT_NE(it, c.end()) << d->table << "." << name;
      // A missing caption has been reported by now; going on lets one run list every missing field
      // and keeps the end iterator from being read.
      if (it == c.end()) continue;
      // A heading that merely repeats the field's own name counts as missing.
      EXPECT_NE(it->second.toStdString(), name) << d->table;
    }
  }
  EXPECT_EQ(browseCaptions(registerDescriptor()).at("xxdm"), QStringLiteral("学校（机构）代码"));
}

}  // namespace
}  // namespace velm::app
