// The training edition's register editors on the code-table pair: the chooser hands a typed
// code over, the editor saves and replaces into the variant's tables, and a deletion name acts
// only through "保存置换".
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include "app/app_test_support.h"
#include "app/codes/code_screens.h"
#include "app/codes/training_records.h"
#include "app/shell/menu_bars.h"
#include "app/shell/shell.h"
#include "app/shell/wiring.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/registry.h"
#include "app/ui/report_viewer.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/model/flags.h"
#include "core/model/picklists.h"
#include "core/model/structures.h"

namespace velm::app {
namespace {

using Fields = test::FieldValues;

// Sets up a county-level training installation. The helpers prepare register and base-table rows
// directly on disk, open editors without the chooser and read the stored values back, so that the
// tests judge the tables and not only the screen.
class TrainingRegisterScreens : public test::ShellFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startShell());
    registerCodeScreens(Registry::instance());
    // The three districts nest by prefix: 11, 1101, 110105. The last one is what the institution
    // chooser compares a typed code with, so the codes used at this level begin with 110105.
    model::writeFlags(inst(), "flagzp1",
                      {{"level1", "4"},
                       {"dist1", "110000000000"},
                       {"dist2", "110100000000"},
                       {"dist3", "110105000000"}});
    shell->lock().set();  // as the menu item leaves it
  }

  template <class T>
  T* screen() {
    return test::findShownScreen<T>(shell->mainWindow());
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
  // A code with its register record and two rows in each base table of the variant.
  void seed(const CodeEditorDescriptor& d, const std::string& code, const Fields& record) {
    // Works on a copy, because the shared constants carry no key. The key field is put in front,
    // which lets one set of values serve several codes.
    Fields r = record;
    r.insert(r.begin(), {d.keyField, code});
    addRecord(d.table, r);
    const bool county = d.table == "zpfj11";
    // Each code gets four base rows, two in each table, with the old name and nature "1". A later
    // count of 2 per table therefore means that every row was replaced, and 0 that every row was
    // removed.
    for (const char* t : county ? std::vector{"zpfj21", "zpfj31"} : std::vector{"zpxj21", "zpxj31"})
      for (const char* bh : {"01", "02"})
        addRecord(t, {{d.keyField, code}, {d.nameField, "旧名称"}, {"xz", "1"}, {"bh", bh}});
  }
  CodeEditor* openEditor(const CodeEditorDescriptor& d, const std::string& code, bool firstSaved) {
    // Hands the code over as the chooser would, through the selection record, which must be saved
    // before the editor opens. firstSaved decides whether the editor starts with its first-save
    // gate open; with false, buttons such as Browse stay disabled.
    model::FlagRecord f(inst(), d.selectionTable);
    f.set(d.selectionField, code);
    f.setLogical("savecod1", firstSaved);
    f.save();
    EXPECT_TRUE(Registry::instance().open(d.editorName, ctx()));
    return screen<CodeEditor>();
  }
  void type(CodeEditor* e, const Fields& cells) {
    // Writes through the grid's model into the current row, without opening a cell editor. Pairs
    // are applied in order, so when a field occurs twice the later value stands.
    RecordGridModel* m = e->grid()->gridModel();
    int row = e->grid()->currentViewRow();
    for (const auto& [f, v] : cells) {
      int col = m->columnOf(f);
      ASSERT_GE(col, 0) << f;
      ASSERT_TRUE(m->setData(m->index(row, col), QString::fromStdString(v), Qt::EditRole)) << f;
    }
  }
  void grab(QWidget* w, const char* name) {
    // Does nothing unless VELM_SCREENSHOTS names a directory. The result of saving is ignored, so
    // a picture that cannot be written does not fail a test.
    const char* dir = std::getenv("VELM_SCREENSHOTS");
    if (dir) w->window()->grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
  }
};

using test::kInstitution;
// A county unit that passes the save rules once it has a key. The attribute values are pick-list
// texts whose first character is the digit that counts: 1, 0 and 0 for sx1 to sx3.
const Fields kUnit = {{"distname", "朝阳区职业技术培训中心"},
                      {"sx1", "1是国家级贫困县"},
                      {"sx2", "0不是民族自治县"},
                      {"sx3", "0不是边疆县"},
                      {"yzbm", "100020"},
                      {"xxdz", "北京市朝阳区朝阳路一号"},
                      {"lxdh", "010  65001234"},
                      {"dzxx", "px@bj.edu.cn"},
                      {"dwfzr", "张三"},
                      {"tbr", "李四"}};

TEST_F(TrainingRegisterScreens, AnInstitutionTypedInTheChooserIsSavedAndReplacedIntoItsTables) {
  activate();
  const CodeEditorDescriptor& d = institutionRegisterDescriptor();
  // Level 2 is "2" for the institutions and "1" for the county units throughout these tests, so it
  // has to match the descriptor in use.
  model::writeFlags(inst(), "flagzp1", {{"level2", "2"}});
  seed(d, "110105000002", kInstitution);
  // Opening by name through the registry goes past the menu item, so the pick list is built here
  // by hand, after the seeding, to include the stored code.
  model::buildPickList(inst(), d.pickList, d.pickSource);
  ASSERT_TRUE(Registry::instance().open("zpxj11a", ctx()));
  CodeChooser* c = screen<CodeChooser>();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->windowTitle(), "职技培训基11  基本情况");
  grab(c, "zpxj11a");
  // The nature column is headed short in the chooser, in full in the editor.
  auto xzHeader = [&](CodeScreen* s) {
    // Relies on grid columns standing in the same order as the descriptor's columns. If the field
    // is not found the header comes back empty and the comparison fails.
    for (std::size_t i = 0; i < d.columns.size(); ++i)
      if (d.columns[i].field == "xz")
        return s->grid()->model()->headerData(static_cast<int>(i), Qt::Horizontal).toString();
    return QString();
  };
  EXPECT_EQ(xzHeader(c), "Xz");
  c->addButton()->click();
  // Each code breaks one rule: 110106000001 belongs to another county than the chosen 110105,
  // while 110105001000 has the right county but ends in 000.
  for (auto [typed, message] :
       {std::pair{"110106000001", "学校代码前6位与您选择的县级码不一致,请重新输入！"},
        {"110105001000", "学校代码输入错误，后3位不能全为0，请重新输入！"}}) {
    dialogs.clear();
    c->codeBox()->setFocus();
    c->codeBox()->setText(typed);
    // The typed code is examined when the box loses the focus, so moving on as Tab would do is
    // what triggers the message. No button is pressed.
    c->exitButton()->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(message)}) << typed;
  }
  c->codeBox()->setFocus();
  c->codeBox()->setText("110105000002");
  c->exitButton()->setFocus(Qt::TabFocusReason);
  CodeEditor* e = screen<CodeEditor>();
  ASSERT_TRUE(e);
  EXPECT_FALSE(screen<CodeChooser>());
  EXPECT_FALSE(e->isNewRecord()) << "a stored code opens its record";
  EXPECT_FALSE(e->button(CodeScreen::Browse)->isEnabled()) << "gated until the first save";
  // The accepted code is left in the selection record, which is how the editor learns what to
  // open.
  EXPECT_EQ(model::readFlag(inst(), "flagzp1", "xxdm"), "110105000002");
  EXPECT_EQ(xzHeader(e), "Xz(性质代码)");

  dialogs.clear();
  // The spaces around the name are deliberate: the stored value and the replaced rows are expected
  // without them.
  type(e, {{"xxmc", " 新名称中心 "}, {"xz", "22"}});
  // This value is typed in a box outside the grid, yet must land in the same register record on
  // saving.
  e->extraBox("jgdm")->setText("9311000001");
  grab(e, "zpxj11b");
  e->button(CodeScreen::Save)->click();  // Yes is the default answer
  EXPECT_TRUE(dialogs.showed(QStringLiteral(
      "本次编辑如果修改了学校名称、性质，则必须同步置换数据中的学校名称性质！是否置换？")));
  EXPECT_EQ(stored("zpxj11", "xxdm", "110105000002", "xxmc"), "新名称中心");
  EXPECT_EQ(stored("zpxj11", "xxdm", "110105000002", "jgdm"), "9311000001");
  // Both seeded rows of both base tables must carry the new name and the new nature, which shows
  // that the replacement is not limited to the register.
  for (const char* t : {"zpxj21", "zpxj31"}) {
    EXPECT_EQ(count(t, "xxmc", "新名称中心"), 2) << t;
    EXPECT_EQ(count(t, "xz", "22"), 2) << t;
  }
  // The editor is looked up afresh after the save rather than reached through the earlier pointer.
  // Its Browse button, disabled before, is now enabled because the first save has been made.
  CodeEditor* again = screen<CodeEditor>();
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->button(CodeScreen::Browse)->isEnabled());
  EXPECT_TRUE(shell->lock().isSet());
}

TEST_F(TrainingRegisterScreens,
       ACountyUnitIsSavedWithItsAttributeCodeAndReplacedIntoTheCountyTables) {
  const CodeEditorDescriptor& d = countyUnitRegisterDescriptor();
  seed(d, "110105000000", {{"distname", "旧名称"}});
  CodeEditor* e = openEditor(d, "110105000000", false);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->windowTitle(), "职技培训综11基表  职业技术培训机构县级基表代码编辑");
  Fields cells = kUnit;
  // kUnit already has an sx3 value, and this later pair overrides it. The third attribute becomes
  // 2, which is out of range, while everything else stays valid, so only one message can be due.
  cells.push_back({"sx3", "2"});
  type(e, cells);
  e->button(CodeScreen::Save)->click();
  // Comparing the whole list shows that the rejected save stops at the message and never reaches
  // the question about replacing. The stored name and the base rows must be untouched.
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("属性代码第三位[2]==> 超界！")});
  EXPECT_EQ(stored("zpfj11", "distcode", "110105000000", "distname"), "旧名称");
  EXPECT_EQ(count("zpfj21", "distname", "旧名称"), 2) << "nothing replaced";

  dialogs.clear();
  // Only the faulty cell is typed again. The other edits are still held by the open editor, so the
  // next save must store them as well.
  type(e, {{"sx3", "1是边疆县"}});
  grab(e, "zpfj11b");
  e->button(CodeScreen::Save)->click();
  EXPECT_TRUE(dialogs.showed(QStringLiteral(
      "本次编辑如果修改了单位名称、属性，则必须同步置换数据中的单位名称属性！是否置换？")));
  // The code is put together from the leading digits of the attributes: 1 from sx1, 0 from sx2, 1
  // from sx3 and 0 for the seven others, giving 1010000000. An attribute that was never typed,
  // such as sx7, is stored as "0" and not left blank.
  EXPECT_EQ(stored("zpfj11", "distcode", "110105000000", "sxcode"), "1010000000");
  EXPECT_EQ(stored("zpfj11", "distcode", "110105000000", "sx7"), "0");
  EXPECT_EQ(dialogs.texts().size(), 1) << dialogs.texts().join('|').toStdString();
  for (const char* t : {"zpfj21", "zpfj31"}) {
    EXPECT_EQ(count(t, "sxcode", "1010000000"), 2) << t;
    EXPECT_EQ(count(t, "distname", "朝阳区职业技术培训中心"), 2) << t;
  }
  ASSERT_TRUE(screen<CodeEditor>());
  EXPECT_TRUE(screen<CodeEditor>()->button(CodeScreen::Next)->isEnabled());
}

// A deletion name saved by another button drops the edit and leaves the stored record and its
// rows; through "保存置换" and OK the code leaves every table of the variant.
TEST_F(TrainingRegisterScreens, OnlySaveAndReplaceActsOnADeletionName) {
  // Both variants go through the same steps, since they differ only in descriptor, tables and key
  // field.
  const CodeEditorDescriptor* both[] = {&institutionRegisterDescriptor(),
                                        &countyUnitRegisterDescriptor()};
  for (const CodeEditorDescriptor* d : both) {
    SCOPED_TRACE(d->table);
    const bool county = d->table == "zpfj11";
    const std::string code = county ? "110105000000" : "110105000001";
    model::writeFlags(inst(), "flagzp1", {{"level2", county ? "1" : "2"}});
    seed(*d, code, county ? kUnit : kInstitution);
    CodeEditor* e = openEditor(*d, code, true);
    ASSERT_TRUE(e);
    // Leading spaces, mixed case and a shortened word make this a deletion name too, so the test
    // shows that it is the button and not the spelling that holds the deletion back.
    type(e, {{d->nameField, "  Dele"}});
    e->button(CodeScreen::Next)->click();
    EXPECT_TRUE(screen<CodeChooser>());
    EXPECT_EQ(count(d->table, d->keyField, code), 1);
    EXPECT_EQ(stored(d->table, d->keyField, code, d->nameField), "朝阳区职业技术培训中心");
    EXPECT_EQ(count(county ? "zpfj21" : "zpxj21", d->keyField, code), 2);
    // The chooser is closed before an editor is opened again, so that the next lookup by type
    // cannot meet a screen from the first half.
    screen<CodeChooser>()->closeScreen();

    // No new seeding is needed: the first half must have left the record and its rows in place,
    // and the second half depends on that.
    e = openEditor(*d, code, true);
    type(e, {{d->nameField, "delete"}});
    dialogs.clear();
    e->button(CodeScreen::Save)->click();  // OK is the default answer
    EXPECT_TRUE(dialogs.showed(county
                                   ? QStringLiteral("在删除此单位代码的同时删除该单位的全部数据。")
                                   : QStringLiteral("在删除此学校代码的同时删除该校的全部数据。")));
    // Live rows are counted in the register and in both base tables. One row left in any of them
    // would be data without its code.
    for (const char* t : county ? std::vector{"zpfj11", "zpfj21", "zpfj31"}
                                : std::vector{"zpxj11", "zpxj21", "zpxj31"})
      EXPECT_EQ(count(t, d->keyField, code), 0) << t;
    CodeChooser* c = screen<CodeChooser>();
    ASSERT_TRUE(c);
    // The deleted code was the only one in this register, so the list the user comes back to must
    // be empty.
    EXPECT_EQ(c->pickList()->count(), 0);
    c->closeScreen();
  }
}

TEST_F(TrainingRegisterScreens, TheCountyChooserTestsNoProvinceAtCountryLevel) {
  activate();
  // At country level no province is set, so dist1 is blank. The code typed below begins with 65,
  // which would not fit the 11 that the set-up leaves.
  model::writeFlags(inst(), "flagzp1", {{"level1", "1"}, {"level2", "1"}, {"dist1", ""}});
  model::buildPickList(inst(), model::PickList::TrainingUnits, "data\\zpfj11");
  ASSERT_TRUE(Registry::instance().open("zpfj11a", ctx()));
  CodeChooser* c = screen<CodeChooser>();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->windowTitle(), "职技培训综11基表  职业技术培训机构县基表代码编辑");
  EXPECT_TRUE(c->exitButton()->isEnabled()) << "an empty pick list";
  grab(c, "zpfj11a");
  c->addButton()->click();
  c->codeBox()->setFocus();
  c->codeBox()->setText("650101000000");
  c->exitButton()->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
  CodeEditor* e = screen<CodeEditor>();
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->isNewRecord());
  // The new code is in the selection record before anything is saved, so finding it there does not
  // mean that the register holds it.
  EXPECT_EQ(model::readFlag(inst(), "xxflagzp1", "distcode"), "650101000000");
  // Leaves without saving. The lock must be free again and the register still without the unit,
  // although its code was already handed over.
  e->button(CodeScreen::Exit)->click();
  EXPECT_FALSE(shell->lock().isSet());
  EXPECT_EQ(count("zpfj11", "distcode", "650101000000"), 0)
      << "a new unit left unsaved is not stored";
}

// The code check of one institution: the unit under work names it and the editor, the report
// holds that institution's findings, and the viewer's return reopens the editor, gate open.
TEST_F(TrainingRegisterScreens, CodeCheckReportsTheInstitutionAndReturnsToItsEditor) {
  const CodeEditorDescriptor& d = institutionRegisterDescriptor();
  // The two records are alike except for their codes, so a check that ran over the whole register
  // would report the second one too.
  seed(d, "110105000003", kInstitution);
  seed(d, "110105000004", kInstitution);  // as faulty, and not this check's
  CodeEditor* e = openEditor(d, "110105000003", true);
  ASSERT_TRUE(e);
  e->button(CodeScreen::Check)->click();
  // The unit under work is written down before the report opens: the code limits the check, and
  // the form name tells the viewer which editor to go back to.
  EXPECT_EQ(model::readFlag(inst(), "xxdmzp1", "chkxxdm"), "110105000003");
  EXPECT_EQ(model::readFlag(inst(), "xxdmzp1", "chkform"), "zpxj11b");
  std::vector<std::string> report = test::reportUtf8(inst());
  ASSERT_GE(report.size(), 5u) << "the title, a finding, the three lines of the verdict";
  // Skips the title at index 0 and the last three lines. Adding 3 on the left avoids subtracting
  // from an unsigned size; with five lines only index 1 is looked at.
  for (std::size_t i = 1; i + 3 < report.size(); ++i)
    EXPECT_NE(report[i].find("110105000003"), std::string::npos) << report[i];
  ReportViewer* v = screen<ReportViewer>();
  ASSERT_TRUE(v);
  v->closeButton()->click();
  // The way back goes through a new lookup, because the editor that started the check is not
  // assumed to be still there. The lock stays set, as the user is still inside an editor.
  CodeEditor* again = screen<CodeEditor>();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->descriptor().editorName, "zpxj11b");
  EXPECT_TRUE(again->button(CodeScreen::Browse)->isEnabled());
  EXPECT_TRUE(shell->lock().isSet());
}

// The code-editing items of both training menu bars are enabled and open their choosers on
// a fresh pick list.
TEST_F(TrainingRegisterScreens, TheMenuItemsOpenTheChoosers) {
  // One record in each register, so a chooser showing exactly one entry with the expected code
  // must have read the right table.
  addRecord("zpxj11", {{"xxdm", "110105000001"}, {"xxmc", "培训中心"}});
  addRecord("zpfj11", {{"distcode", "110105000000"}, {"distname", "朝阳区"}});
  struct Item {
    const char* bar;
    QStringList path;
    const char* level2;
    const char* caption;
    const char* listed;
  } items[] = {{"zpschool",
                {"代码管理", "学校基表代码管理", "学校基表代码编辑"},
                "2",
                "职技培训基11  基本情况",
                "110105000001"},
               {"zpnschoo",
                {"代码管理", "县级基表代码管理", "县级基表代码编辑"},
                "1",
                "职技培训综11基表  职业技术培训机构县基表代码编辑",
                "110105000000"}};
  for (const Item& i : items) {
    SCOPED_TRACE(i.bar);
    model::writeFlags(inst(), "flagzp1", {{"level2", i.level2}});
    // The set-up leaves the lock set, while here the menu item has to set it by itself. Clearing
    // it first gives the check after the trigger its meaning.
    shell->lock().clear();
    // The menu is built anew for each bar, after the flags and the lock have been put in the state
    // it should start from.
    EditionMenu menu(ctx(), i.bar);
    QAction* a = menu.find(i.path);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->isEnabled());
    a->trigger();
    CodeChooser* c = screen<CodeChooser>();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->windowTitle(), QString::fromUtf8(i.caption));
    ASSERT_EQ(c->pickList()->count(), 1);
    EXPECT_EQ(c->pickList()->itemText(0), i.listed);
    EXPECT_TRUE(shell->lock().isSet());
    // Closes the chooser before the next bar is tried, so that the following lookup finds the
    // screen opened by its own menu item.
    c->closeScreen();
  }
  // The choosers need their editors registered as well, or a picked code would have nowhere to go.
  for (const char* name : {"zpxj11b", "zpfj11b"})
    EXPECT_TRUE(Registry::instance().has(name)) << name;
}

}  // namespace
}  // namespace velm::app
