// Every grid kind driven by keys only, as a user at the keyboard drives it: a run of moves lands
// on exactly the cell it names, no move opens a cell, the next typed text goes whole into the
// cell shown as current, and the stored record holds it there (and nowhere else) afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "app/app_test_support.h"
#include "app/codes/code_screens.h"
#include "app/codes/training_records.h"
#include "app/entry/entry_screens.h"
#include "app/shell/shell.h"
#include "app/shell/wiring.h"
#include "app/ui/cell_grid.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/record_grid.h"
#include "app/ui/record_grid_model.h"
#include "app/ui/registry.h"
#include "core/model/flags.h"
#include "core/model/picklists.h"

namespace velm::app {
namespace {

using Fields = test::FieldValues;

// One grid of the program, opened on a seeded record.
struct GridKind {
  // Also becomes the last part of the test's name, so it has to be unique and made of letters and
  // digits.
  const char* name;
  // Opens the screen; the grid's fields in column order.
  std::function<CellGrid*(class GridKeysTest&)> open;
  // The first of six neighbouring cells that take input, and what each of them takes.
  std::string stretch;
  // Text the named field accepts on saving; it must fit whichever cell of the stretch a sequence
  // lands on.
  std::function<QString(const std::string& field)> sample;
  std::function<void(GridKeysTest&)> save;
  // Reads the table and not the grid, so text that is merely displayed doesn't pass for saved.
  std::function<std::string(GridKeysTest&, const std::string& field)> stored;
};

// Shared by TEST_P and TEST_F tests. GetParam has a value only in the former, so the TEST_F ones
// must not call it.
class GridKeysTest : public test::ShellFixtureOf<::testing::TestWithParam<GridKind>> {
 protected:
  void SetUp() override {
    // The tests also call SetUp themselves between cases, when a shell from the case before still
    // exists; its entry tables are released before another is started.
    if (shell) releaseEntryTables(shell->context());
    ASSERT_NO_FATAL_FAILURE(startShell());
    registerCodeScreens(Registry::instance());
    ASSERT_NO_FATAL_FAILURE(activate());
  }
  // Works from the outside in: popups, then screens, then queued events, and the entry tables
  // last, when no screen uses them any more.
  void TearDown() override {
    while (QWidget* p = QApplication::activePopupWidget()) p->close();
    for (QMdiSubWindow* sub : shell->mainWindow()->workspace()->subWindowList())
      if (auto* s = qobject_cast<Screen*>(sub->widget())) s->closeScreen();
    QApplication::processEvents();
    if (shell) releaseEntryTables(shell->context());
  }

 public:
  const model::Installation& inst() { return shell->installation(); }
  template <class T>
  T* screen() {
    return test::findShownScreen<T>(shell->mainWindow());
  }
  // Stores the record, names its code in the descriptor's selection table and opens the editor,
  // which finds its record through that selection. The chooser is skipped. The result is null if
  // no editor is showing, so callers check it.
  CodeEditor* openRegister(const CodeEditorDescriptor& d, const std::string& code,
                           const Fields& record) {
    model::writeFlags(inst(), "flagzp1",
                      {{"level1", "4"},
                       {"dist1", "110000000000"},
                       {"dist2", "110100000000"},
                       {"dist3", "110105000000"}});
    // A copy, because the key goes in at the front. The caller's list has no key, and positions in
    // it count from its first data field.
    Fields r = record;
    r.insert(r.begin(), {d.keyField, code});
    test::addRecord(inst(), d.table, r);
    model::FlagRecord f(inst(), d.selectionTable);
    f.set(d.selectionField, code);
    f.setLogical("savecod1", true);
    f.save();
    shell->lock().set();
    EXPECT_TRUE(Registry::instance().open(d.editorName, shell->context()));
    return screen<CodeEditor>();
  }
  // Takes the user's way in: for "zjj22" it opens the chooser "zjj22a", picks the school and
  // leaves the list by Tab, which brings up the row editor. Null if either screen fails to appear.
  RowEditor* openEntry(const std::string& table) {
    model::writeFlags(inst(), "flag1", {{"level1", "1"}});
    test::addRecord(inst(), "zjj11",
                    {{"xxdm", "1101050001"},
                     {"xxmc", "朝阳职业学校"},
                     {"bxlx", "71"},
                     {"xxjbz", "911"},
                     {"xxjbzname", "911地方教育部门"}});
    // Built from zjj11, so it has to follow the record added above; otherwise the school would not
    // be found in the chooser's list.
    model::buildPickList(inst(), model::PickList::Schools, "data\\zjj11");
    shell->lock().set();
    EXPECT_TRUE(Registry::instance().open(table + "a", shell->context()));
    EntryChooser* c = screen<EntryChooser>();
    if (!c) return nullptr;
    while (QWidget* p = QApplication::activePopupWidget()) p->close();
    // The drop-down was closed just before, as an open popup would take the Tab meant for the list
    // itself.
    c->schoolList()->setCurrentIndex(c->schoolList()->findText(QStringLiteral("1101050001")));
    c->schoolList()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(c->schoolList(), Qt::Key_Tab);
    QApplication::processEvents();
    return screen<RowEditor>();
  }
};

using test::kInstitution;
// The order counts: the refusal test blanks entry 5, counted from 0, which is xxdz.
const Fields kUnit = {{"distname", "朝阳区职业技术培训中心"},
                      {"sx1", "1"},
                      {"sx2", "0"},
                      {"sx3", "0"},
                      {"yzbm", "100020"},
                      {"xxdz", "北京市朝阳区朝阳路一号"},
                      {"lxdh", "010  65001234"},
                      {"dzxx", "px@bj.edu.cn"},
                      {"dwfzr", "张三"},
                      {"tbr", "李四"}};

// The values differ from those seeded in kUnit, so finding one in the table means that it was
// typed. Fields without a line of their own get the name at the end.
QString registerSample(const std::string& field) {
  if (field == "yzbm") return QStringLiteral("300201");
  if (field == "lxdh") return QStringLiteral("022  87654321");
  if (field == "dzxx") return QStringLiteral("tj@hx.cn");
  if (field == "xxdz") return QStringLiteral("天津市河西区友谊路10号");
  return QStringLiteral("天津王五");
}

std::string registerStored(GridKeysTest& t, const CodeEditorDescriptor& d, const std::string& code,
                           const std::string& field) {
  return test::storedValue(t.inst(), d.table, d.keyField, code, field);
}

// Passes a missing editor on as null, so that the test's own assertion reports it.
CellGrid* registerGrid(CodeEditor* e) { return e ? e->grid() : nullptr; }

void saveRegister(GridKeysTest& t) {
  CodeEditor* e = t.screen<CodeEditor>();
  ASSERT_TRUE(e);
  e->button(CodeScreen::Save)->click();  // the replace question's default is Yes
}

const GridKind kKinds[] = {
    {"zpxj11b",
     [](GridKeysTest& t) {
       return registerGrid(
           t.openRegister(institutionRegisterDescriptor(), "110105000002", kInstitution));
     },
     "xxmc", registerSample, saveRegister,
     [](GridKeysTest& t, const std::string& f) {
       return registerStored(t, institutionRegisterDescriptor(), "110105000002", f);
     }},
    {"zpfj11b",
     [](GridKeysTest& t) {
       return registerGrid(t.openRegister(countyUnitRegisterDescriptor(), "110105000000", kUnit));
     },
     "yzbm", registerSample, saveRegister,
     [](GridKeysTest& t, const std::string& f) {
       return registerStored(t, countyUnitRegisterDescriptor(), "110105000000", f);
     }},
    {"zjj22",
     [](GridKeysTest& t) -> CellGrid* {
       RowEditor* e = t.openEntry("zjj22");
       return e ? e->grid() : nullptr;
     },
     "x3", [](const std::string&) { return QStringLiteral("7"); },
     [](GridKeysTest& t) {
       RowEditor* e = t.screen<RowEditor>();
       ASSERT_TRUE(e);
       ASSERT_TRUE(e->pressFunctionKeyChecked(Qt::Key_F7));
     },
     [](GridKeysTest& t, const std::string& f) {
       // Opened afresh after the save, and only live rows are searched, so a deleted row 01 can't
       // be mistaken for the current one.
       dbf::Table rows = model::openTable(t.inst(), "zjj22");
       for (std::size_t r : rows.live())
         if (text::trim(rows.text(r, rows.field("bh"))) == "01") {
           const std::string v(text::trim(rows.text(r, rows.field(f))));
           // Saving one cell creates the whole row, and untouched numbers may then read 0. Before
           // the save there is no row and the answer is empty; with 0 also read as empty, an
           // untouched start cell compares equal before and after.
           return v == "0" ? std::string() : v;
         }
       return std::string();  // no row yet: every cell empty
     }},
};

// A step of a key sequence: a key, or a click on the current cell, or typing thrown away by Esc.
constexpr int kClick = -1;
// Negative, so that neither marker can coincide with a Qt key code, which is positive.
constexpr int kTypedThenEsc = -2;
struct Step {
  int key;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

struct KeyCase {
  const char* name;
  std::vector<Step> steps;
  // Counted in columns: three times Left gives -3, while Left, Right, Left gives -1.
  int offset;  // where the typed text lands, from the cell the sequence starts on
};

// The offsets must stay between -3 and 2, the reach of the six-cell stretch around the start cell.
// A wider one needs a longer stretch in each grid kind.
const KeyCase kCases[] = {
    {"Left three times", {{Qt::Key_Left}, {Qt::Key_Left}, {Qt::Key_Left}}, -3},
    {"Right twice", {{Qt::Key_Right}, {Qt::Key_Right}}, 2},
    {"Shift+Tab twice goes back two cells",
     {{Qt::Key_Backtab, Qt::ShiftModifier}, {Qt::Key_Backtab, Qt::ShiftModifier}},
     -2},
    {"Tab once", {{Qt::Key_Tab}}, 1},
    {"Enter once", {{Qt::Key_Return}}, 1},
    {"there and back", {{Qt::Key_Left}, {Qt::Key_Right}, {Qt::Key_Left}}, -1},
    {"typing thrown away by Esc, then typing", {{kTypedThenEsc}}, 0},
    {"Delete, a click on the current cell and typing at once", {{Qt::Key_Delete}, {kClick}}, 0},
};

TEST_P(GridKeysTest, EachKeySequenceLandsTheTypedTextInTheCellItNames) {
  const GridKind& kind = GetParam();
  for (const KeyCase& c : kCases) {
    SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
    // The messages are judged at the end of the case, so those of earlier cases must be gone.
    dialogs.clear();
    CellGrid* g = kind.open(*this);
    ASSERT_TRUE(g);
    QAbstractItemModel* m = g->model();
    // The grid's fields in column order.
    std::vector<std::string> fields;
    // The register grids carry the field names in their model; the entry grid's come from the form
    // of its row editor, in the same column order.
    if (auto* rm = qobject_cast<RecordGridModel*>(m))
      for (const GridColumn& col : rm->columns()) fields.push_back(col.field);
    else if (auto* e = screen<RowEditor>())
      for (const model::FormColumn& col : e->form().columns) fields.push_back(col.field);
    const int first =
        static_cast<int>(std::find(fields.begin(), fields.end(), kind.stretch) - fields.begin());
    // Also catches a stretch field that isn't in the grid: find then yields the list's size, and
    // size + 5 is never below it. Without this the indexing below would run past the end.
    ASSERT_LT(first + 5, static_cast<int>(fields.size()));
    // Starts on the fourth cell of the stretch. With first at 4, start is 7, and the offsets -3 to
    // 2 reach columns 4 to 9.
    const int start = first + 3, target = start + c.offset;
    const std::string startField = fields[static_cast<std::size_t>(start)];
    const std::string targetField = fields[static_cast<std::size_t>(target)];
    const std::string before = kind.stored(*this, startField);

    g->setFocus(Qt::TabFocusReason);
    g->setCurrentIndex(m->index(0, start));
    for (const Step& s : c.steps) {
      // Asked for again at each step, because a step may move the focus between the grid and an
      // open cell.
      QWidget* to = QApplication::focusWidget();
      ASSERT_TRUE(to);
      if (s.key == kClick) {
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                          g->visualRect(g->currentIndex()).center());
        continue;  // the text follows at once, with no pause
      }
      if (s.key == kTypedThenEsc) {
        // The first digit opens the cell, so Esc has to go to whatever holds the focus by then and
        // not to the grid.
        test::typeKeys(QStringLiteral("99"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_FALSE(g->isEditing());
        EXPECT_TRUE(g->selectionModel()->isSelected(g->currentIndex()))
            << "highlighted again after Esc";
        continue;
      }
      QTest::keyClick(to, Qt::Key(s.key), s.modifiers);
      QApplication::processEvents();
      EXPECT_FALSE(g->isEditing()) << "a move opened a cell";
    }
    // Qt keeps the current cell and the selection apart, so both are checked: the one takes the
    // typing, the other is what the user sees.
    EXPECT_EQ(g->currentIndex(), m->index(0, target));
    EXPECT_TRUE(g->selectionModel()->isSelected(g->currentIndex()))
        << "the current cell shows as current";
    const QString typed = kind.sample(targetField);
    test::typeKeys(typed);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // takes the text in
    QApplication::processEvents();
    kind.save(*this);
    QApplication::processEvents();
    // Requests to the user contain "请", so one here means that the save refused; other notices are
    // let through.
    EXPECT_TRUE(dialogs.texts().filter(QStringLiteral("请")).isEmpty())
        << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(kind.stored(*this, targetField), typed.toStdString());
    // With offset 0 the start cell is the target itself and has rightly changed.
    if (target != start) {
      EXPECT_EQ(kind.stored(*this, startField), before) << "the cell it started on";
    }
    // GoogleTest calls these only around the whole test, so each case gets its fresh shell by
    // hand. The last SetUp leaves a running shell for the framework's own TearDown.
    TearDown();
    SetUp();
  }
}

// After a save step refuses, the focus is back in the grid on the cell the message names, so
// what the user types next goes there.
TEST_F(GridKeysTest, AfterARefusalTypingGoesIntoTheNamedCell) {
  struct Case {
    const CodeEditorDescriptor& d;
    const char* code;
    Fields record;
    const char* message;
    const char* field;
    const char* typed;
  };
  // Each copy is spoiled in one entry, so that the save has a single reason to refuse. The
  // positions are those before openRegister puts the key in front, which shifts each entry by one.
  Fields badPhone = kInstitution, noHead = kInstitution, noAddress = kUnit;
  badPhone[3].second = "12345";
  noHead[5].second = "";
  noAddress[5].second = "";
  const Case cases[] = {
      {institutionRegisterDescriptor(), "110105000002", badPhone, "电话号码输入不完整，请补充！",
       "lxdh", "022  87654321"},
      {institutionRegisterDescriptor(), "110105000003", noHead, "校长为空，请输入！", "xxxz",
       "王五"},
      {countyUnitRegisterDescriptor(), "110105000000", noAddress, "详细地址非法，请输入详细地址！",
       "xxdz", "天津市河西区友谊路10号"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    dialogs.clear();
    CodeEditor* e = openRegister(c.d, c.code, c.record);
    ASSERT_TRUE(e);
    // Moves the focus out of the grid and presses the button by key. With a bare click() the focus
    // could have been in the grid all along, and finding it there afterwards would show nothing.
    e->button(CodeScreen::Save)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(e->button(CodeScreen::Save), Qt::Key_Space);
    QApplication::processEvents();
    // Compared as a whole list: this message and no second one.
    EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(c.message)});
    ASSERT_EQ(QApplication::focusWidget(), e->grid());
    EXPECT_EQ(e->grid()->currentIndex().column(), e->grid()->gridModel()->columnOf(c.field));
    // No cell is chosen here, so the text goes where the refusal left the focus. It must also
    // replace the old content: the stored phone is to be the typed number alone, without the 12345
    // before it.
    test::typeKeys(QString::fromUtf8(c.typed));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Drops the refusal just seen, so that only the second save is judged.
    dialogs.clear();
    e->button(CodeScreen::Save)->click();
    EXPECT_TRUE(dialogs.texts().filter(QStringLiteral("请")).isEmpty())
        << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(test::storedValue(inst(), c.d.table, c.d.keyField, c.code, c.field), c.typed);
    TearDown();
    SetUp();
  }
}

// A drop-down cell opens with its list shown on Alt+Down and on F4 (there the cell's key, not
// the button's), the cell closed or open.
TEST_F(GridKeysTest, ADropDownCellOpensWithAltDownAndF4) {
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool cellOpen;
  };
  const Case cases[] = {
      {"Alt+Down", Qt::Key_Down, Qt::AltModifier, false},
      {"F4", Qt::Key_F4, Qt::NoModifier, false},
      {"F4 in the open cell", Qt::Key_F4, Qt::NoModifier, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CodeEditor* e = openRegister(countyUnitRegisterDescriptor(), "110105000000", kUnit);
    ASSERT_TRUE(e);
    RecordGrid* g = e->grid();
    g->setFocus(Qt::TabFocusReason);
    g->setCurrentIndex(g->gridModel()->index(0, g->gridModel()->columnOf("sx1")));
    // A click on the current cell opens it. This is asserted, since with a closed cell the third
    // case would merely repeat the second.
    if (c.cellOpen) {
      QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                        g->visualRect(g->currentIndex()).center());
      QApplication::processEvents();
      ASSERT_TRUE(g->isEditing());
    }
    // Goes to the grid while the cell is closed and to the cell's own editor once it is open, so
    // both must handle the key.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(c.key), c.modifiers);
    QApplication::processEvents();
    // The widget lying on the cell; a closed cell has none and gives null.
    auto* box = qobject_cast<QComboBox*>(g->indexWidget(g->currentIndex()));
    ASSERT_TRUE(box) << "the cell is open";
    EXPECT_TRUE(QApplication::activePopupWidget()) << "the list is shown";
    EXPECT_EQ(QApplication::focusWidget(), box->view()) << "the keys go into the list";
    // An F4 that reached a button as well could have closed the editor.
    EXPECT_TRUE(screen<CodeEditor>()) << "no button acted";
    TearDown();
    SetUp();
  }
}

// Repeats only the TEST_P test, once for each grid kind; the TEST_F tests run a single time. The
// lambda ends the test's name with the kind's, such as zjj22, in place of a bare index.
INSTANTIATE_TEST_SUITE_P(Kinds, GridKeysTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<GridKind>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
}  // namespace velm::app
