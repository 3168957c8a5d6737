// The base-table chooser and row editor offscreen: the choice, seeding, typing, the keys, the
// split, and the specialty table's naming and save.
#include "app/entry/entry_screens.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>

#include "app/app_test_support.h"
#include "app/shell/edition_choice.h"
#include "app/shell/main_window.h"
#include "app/shell/shell.h"
#include "app/shell/wiring.h"
#include "app/ui/browse_window.h"
#include "app/ui/caption_band.h"
#include "app/ui/dialogs.h"
#include "app/ui/frozen_split.h"
#include "app/ui/input_guard.h"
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

// Runs against a started shell with two schools on file. The tests open screens through the
// registry, drive them with key events to whichever widget has the focus, and reopen the tables
// from file to see what was really stored. Three things carry over from one screen to the next:
// the menu lock, the entry tables held loaded for the context, and the list of boxes shown in
// dialogs. A test that opens a second screen has to put these back itself where they matter.
class EntryScreensTest : public test::ShellFixture {
 protected:
  // The order counts: the schools have to be in zjj11 before the pick list is built from it, or
  // the chooser could not offer them. The two fatal-failure wrappers end the set-up as soon as the
  // shell fails to start or to become active, since the steps and tests after them would have
  // nothing to work on.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startShell());
    model::writeFlags(inst(), "flag1", {{"level1", "1"}});
    addSchool("1101050001", "朝阳职业学校");
    addSchool("1101050002", "海淀职业学校");
    model::buildPickList(inst(), model::PickList::Schools, "data\\zjj11");
    shell->lock().set();  // as the menu item leaves it
    ASSERT_NO_FATAL_FAILURE(activate());
  }
  // Popups go first, then the screens, and the held tables last. Screens work on those tables by
  // reference, as the browse test shows when it compares addresses, so releasing them under an
  // open screen would leave it pointing at nothing.
  void TearDown() override {
    while (QWidget* p = QApplication::activePopupWidget()) p->close();
    closeAll();
    releaseEntryTables(ctx());
  }

  // Appends one school row and saves it, so that a later opening of zjj11 finds it. The Chinese
  // text goes through fromUtf8 because the table does not store UTF-8; the codes are plain digits
  // and need no conversion. A pick list built earlier does not learn of the new row: the caller
  // has to build it again, as the long-name test does.
  void addSchool(const std::string& code, const std::string& name) {
    dbf::Table t = model::openTable(inst(), "zjj11");
    std::size_t r = t.appendBlank();
    t.setText(r, t.field("xxdm"), code);
    t.setText(r, t.field("xxmc"), text::fromUtf8(name));
    t.setText(r, t.field("bxlx"), "71");
    t.setText(r, t.field("xxjbz"), "911");
    t.setText(r, t.field("xxjbzname"), text::fromUtf8("911地方教育部门"));
    t.save();
  }
  // Null when no screen of the type is shown, which the tests use both to find a screen and to
  // prove that it has gone. A key that changes screens makes an earlier pointer stale, so call
  // this again after such a key.
  template <class T>
  T* screen() {
    return test::findShownScreen<T>(shell->mainWindow());
  }
  // The shell may be missing here, because gtest runs TearDown even after a fatal failure in
  // SetUp. subWindowList returns its own list, so closing windows inside the loop does not disturb
  // the walk, and the cast passes over windows that hold no Screen.
  void closeAll() {
    if (!shell) return;
    for (QMdiSubWindow* sub : shell->mainWindow()->workspace()->subWindowList())
      if (auto* s = qobject_cast<Screen*>(sub->widget())) s->closeScreen();
    QApplication::processEvents();
  }
  // Opens the chooser and chooses the school as the user does: pick it, leave the list.
  RowEditor* choose(const std::string& table, const std::string& code) {
    // The chooser is registered under the table's name with an a behind it: zjj24 opens as zjj24a.
    // The editor that follows is the matching zjj24b.
    EXPECT_TRUE(Registry::instance().open(table + "a", ctx()));
    EntryChooser* c = screen<EntryChooser>();
    // EXPECT with a return by hand, because the ASSERT macros compile only in functions returning
    // void. Callers must test the result for null.
    EXPECT_TRUE(c);
    if (!c) return nullptr;
    while (QWidget* p = QApplication::activePopupWidget()) p->close();
    // The chooser drops its list open by itself. The popup is closed just above so that the Tab
    // below goes to the box and not to the open list.
    QComboBox* list = c->schoolList();
    list->setCurrentIndex(list->findText(QString::fromStdString(code)));
    // The choice is made when the list loses the focus, so it needs the focus first; the Tab then
    // takes it away for a reason that counts as leaving. Setting the index alone would choose
    // nothing.
    c->schoolList()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(list, Qt::Key_Tab);
    QApplication::processEvents();
    return screen<RowEditor>();
  }
  // Opens the file afresh, apart from the copy the entry screens hold in memory. What was typed
  // but not yet saved is therefore absent here, and the tests rely on that to tell storing from
  // showing.
  dbf::Table read(const std::string& table) { return model::openTable(inst(), table); }
  // Types into a cell through its editor, as the user does.
  void typeCell(RowEditor* e, int row, const std::string& field, const QString& text) {
    EntryGrid* g = e->grid();
    const int col = e->form().columnOf(field);
    g->setFocus();
    g->setCurrentIndex(g->gridModel()->index(row, col));
    if (text.isEmpty()) {
      QTest::keyClick(g, Qt::Key_Delete);
      return;
    }
    test::typeKeys(text);  // the first key opens the cell with itself
    // With the cell open the focus sits in its editor, a line edit for plain cells or a combo box
    // where the column offers a list. If the focus stayed on the grid, the cell took no input, and
    // the message names the field.
    QWidget* in = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(in) || qobject_cast<QComboBox*>(in)) << field;
  }
  // Writes a picture only when VELM_GRAB_DIR is set, so an ordinary run leaves no files behind.
  // The result of save is not looked at: a missing directory costs the picture, not the test.
  void grab(QWidget* w, const char* name) {
    if (const char* dir = std::getenv("VELM_GRAB_DIR"))
      w->grab().save(QString::fromUtf8(dir) + "/" + name);
  }
};

TEST_F(EntryScreensTest, ChooserPresetsAndAnUnknownCodeLeavesWithTheMessage) {
  // The code of the last school used is stored in xxflag1, and the chooser opens on it. The second
  // school is taken here, because the first could also come up simply as the top of the list.
  model::writeFlags(inst(), "xxflag1", {{"combxxdm", "1101050002"}});
  ASSERT_TRUE(Registry::instance().open("zjj24a", ctx()));
  EntryChooser* c = screen<EntryChooser>();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->windowTitle(), QStringLiteral("中职基24  在校学生中其他情况"));
  EXPECT_EQ(c->schoolList()->currentText(), QStringLiteral("1101050002"));
  EXPECT_FALSE(c->exitButton()->isEnabled());
  grab(c, "zjj24a.png");
  while (QWidget* p = QApplication::activePopupWidget()) p->close();

  // A country user whose last school is not in the register: the preset is looked up anyway.
  closeAll();
  releaseEntryTables(ctx());
  model::writeFlags(inst(), "xxflag1", {{"combxxdm", "6501010001"}});
  model::writeFlags(inst(), "flag1", {{"xxdm", ""}});
  // Puts the lock back as a menu item would have set it. Without this, the later check that the
  // refused code frees the menu could pass on a lock that was never set.
  shell->lock().set();
  ASSERT_TRUE(Registry::instance().open("zjj24a", ctx()));
  c = screen<EntryChooser>();
  ASSERT_TRUE(c);
  while (QWidget* p = QApplication::activePopupWidget()) p->close();
  // 6501010001 has no row in zjj11 and so no entry in the list, yet the chooser still reports it
  // as the code to look up. The refusal comes when the list is left, not when the screen opens.
  EXPECT_EQ(c->chosenCode(), "6501010001");
  // Forgets the boxes shown so far, so that showed can match only one raised by the steps that
  // follow.
  dialogs.clear();
  c->schoolList()->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(c->schoolList(), Qt::Key_Tab);
  QApplication::processEvents();
  EXPECT_TRUE(dialogs.showed(QStringLiteral("您所设定的学校代码不存在，请在学校代码编辑中输入！")));
  EXPECT_FALSE(screen<EntryChooser>());
  EXPECT_FALSE(shell->lock().isSet());
  // The refused code must not reach flag1, where a chosen school is recorded for the editor; the
  // value stays the empty one written above.
  EXPECT_EQ(model::readFlag(inst(), "flag1", "xxdm"), "");
}

TEST_F(EntryScreensTest, AWindowSwitchOrThePopupDoesNotChoose) {
  ASSERT_TRUE(Registry::instance().open("zjj24a", ctx()));
  EntryChooser* c = screen<EntryChooser>();
  ASSERT_TRUE(c);
  while (QWidget* p = QApplication::activePopupWidget()) p->close();
  // The two focus losses are built by hand and delivered at once by sendEvent, since their reason
  // is what matters. Compare choose, where a Tab takes the same focus away and the choice is made.
  // If these reasons counted too, switching windows or opening the list would commit a school the
  // user had not settled on.
  QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(c->schoolList(), &away);
  QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
  QApplication::sendEvent(c->schoolList(), &popup);
  EXPECT_TRUE(screen<EntryChooser>());
  EXPECT_EQ(model::readFlag(inst(), "flag1", "xxdm"), "");
}

TEST_F(EntryScreensTest, ZJJ24SeedTypeSaveAndExit) {
  RowEditor* e = choose("zjj24", "1101050001");
  ASSERT_TRUE(e);
  EXPECT_EQ(model::readFlag(inst(), "flag1", "xxdm"), "1101050001");
  EntryGridModel* m = e->grid()->gridModel();
  // The eight rows are seeded in memory for a school that has none on file. They reach zjj24 with
  // the first key that saves.
  ASSERT_EQ(m->rowCount(), 8);
  EXPECT_EQ(m->index(1, 0).data().toString(), QStringLiteral("其中：女"));
  EXPECT_EQ(m->index(0, 2).data().toString(), QString());  // zero shows blank
  EXPECT_EQ(e->nameBox()->text(), QStringLiteral("朝阳职业学校"));
  EXPECT_EQ(e->button(Qt::Key_F3)->text(), QStringLiteral(" 浏览(&B)|F3"));
  EXPECT_EQ(e->button(Qt::Key_F12)->toolTip(),
            QStringLiteral("保存，进入第一张表，功能键F12或ALT+U"));
  EXPECT_TRUE(e->button(Qt::Key_F11)->isEnabled()) << "F11 prints the school's form";
  EXPECT_EQ(e->button(Qt::Key_F11)->toolTip(),
            QStringLiteral("保存，预览打印此学校基表，功能键F11或ALT+P"));

  // A value typed, then F7 while the cell is still open: the key takes it in.
  typeCell(e, 2, "x3", QStringLiteral("12"));
  // The 12 is still in the open line edit at this point. The key has to take it into the model
  // before saving, or row 2 would be stored with x3 at zero.
  ASSERT_TRUE(e->pressFunctionKeyChecked(Qt::Key_F7));
  {
    // Grid rows count from 0 while bh counts from 01, so row 7 carries 08. The rows are read back
    // in the same order as on the screen.
    dbf::Table t = read("zjj24");
    ASSERT_EQ(t.size(), 8u);
    EXPECT_EQ(t.number(2, t.field("x3")).toInt(), 12);
    EXPECT_EQ(text::trim(t.text(7, t.field("bh"))), "08");
  }
  grab(e, "zjj24b.png");

  // Enter in the last value column: the next row's first value column.
  typeCell(e, 3, "x6", QStringLiteral("4"));
  // x6 is the last value column, so from row 3 the cursor wraps to x1 of row 4. The 4 must be in
  // the model by then, because the move closes the editor that held it.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(e->grid()->currentIndex().row(), 4);
  EXPECT_EQ(e->grid()->currentIndex().column(), e->form().columnOf("x1"));
  EXPECT_EQ(m->index(3, e->form().columnOf("x6")).data().toString(), QStringLiteral("4"));

  // F9 drops what no F7 stored and frees the menu.
  ASSERT_TRUE(e->pressFunctionKeyChecked(Qt::Key_F9));
  QApplication::processEvents();
  EXPECT_FALSE(screen<RowEditor>());
  EXPECT_FALSE(shell->lock().isSet());
  // The 4 in row 3 was typed after the F7, so the file still has zero there. Had F9 saved on its
  // way out, this would read 4.
  dbf::Table t = read("zjj24");
  EXPECT_TRUE(t.number(3, t.field("x6")).isZero());
}

TEST_F(EntryScreensTest, ANumberTooWideStaysInItsCellAndNoKeyActs) {
  RowEditor* e = choose("zjj24", "1101050001");
  ASSERT_TRUE(e);
  // Eleven digits are more than the column's width takes. The editor itself lets them be typed;
  // the refusal comes when something tries to take the value in.
  typeCell(e, 0, "x1", QStringLiteral("12345678901"));
  dialogs.clear();
  EXPECT_FALSE(e->pressFunctionKeyChecked(Qt::Key_F7));
  QApplication::processEvents();
  EXPECT_TRUE(dialogs.showed(QStringLiteral("输入的数值超出本栏宽度，请重新输入！")));
  // After the refusal the focus is back in the same editor with all the digits, so the user can
  // correct them instead of typing afresh.
  auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_TRUE(line);
  EXPECT_EQ(line->text(), QStringLiteral("12345678901"));
  // No rows at all: the refused key stopped before the save, and the seeded rows had not been
  // stored yet either.
  EXPECT_EQ(read("zjj24").size(), 0u);
  // A character GBK cannot hold is refused as typed.
  line->clear();
  dialogs.clear();
  // A 7 fits the column, so the cell can now be left. With the refused digits still in it, moving
  // to the name box would raise the box again.
  QTest::keyClicks(line, QStringLiteral("7"));
  EXPECT_EQ(line->text(), QStringLiteral("7"));
  e->nameBox()->setFocus();
  QApplication::processEvents();
  // An emoji typed, and one pasted.
  QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                  QString::fromUtf8("\xF0\x9F\x98\x80"));
  // The key event is built by hand because keyClicks sends single Latin-1 characters, while an
  // emoji takes two UTF-16 units and has no key of its own. The insert that follows brings its
  // text in without a key press, as a paste does, so a check placed in the key handling alone
  // would miss it.
  QApplication::sendEvent(e->nameBox(), &typed);
  e->nameBox()->insert(QString::fromUtf8("\xF0\x9F\x98\x81"));
  QApplication::processEvents();
  EXPECT_TRUE(dialogs.showed(QStringLiteral("含有无法保存的字符，请重新输入！")));
  EXPECT_EQ(e->nameBox()->text(), QStringLiteral("朝阳职业学校"));
  // After the box for a refused number, Esc leaves the cell highlighted as the current one.
  typeCell(e, 1, "x1", QStringLiteral("12345678901"));
  dialogs.clear();
  // The same refusal again, this time to see what Esc leaves behind: the editor closed, the cell
  // still current and still selected.
  EXPECT_FALSE(e->pressFunctionKeyChecked(Qt::Key_F7));
  QApplication::processEvents();
  EXPECT_TRUE(dialogs.showed(QStringLiteral("输入的数值超出本栏宽度，请重新输入！")));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QApplication::processEvents();
  EntryGrid* g = e->grid();
  EXPECT_FALSE(g->isEditing());
  EXPECT_EQ(g->currentIndex(), g->gridModel()->index(1, e->form().columnOf("x1")));
  ASSERT_TRUE(g->selectionModel()->isSelected(g->currentIndex()));
  const QImage shown = g->viewport()->grab().toImage();
  const QRect cell = g->visualRect(g->currentIndex());
  // The neighbour in the same row serves as the comparison. It has to be a cell that takes input,
  // since a protected one is grey anyway and would differ even if the current cell were not
  // highlighted at all.
  const QRect next = g->visualRect(g->gridModel()->index(1, e->form().columnOf("x1") + 1));
  // The current cell is painted in another colour than the editable cell beside it.
  ASSERT_TRUE(g->gridModel()->flags(g->gridModel()->index(1, e->form().columnOf("x1") + 1)) &
              Qt::ItemIsEditable);
  // Both colours are taken three pixels in from the cell's left edge at half its height, where the
  // background shows.
  EXPECT_NE(shown.pixelColor(cell.left() + 3, cell.center().y()),
            shown.pixelColor(next.left() + 3, next.center().y()));
}

TEST_F(EntryScreensTest, ChainKeysKeepTheSchoolAndTheSplitFollowsSidewaysScrolling) {
  RowEditor* e = choose("zjj24", "1101050001");
  ASSERT_TRUE(e);
  // Taken before the first F5, because that key closes this editor and its frame; the next
  // editor's frame is compared with the remembered value.
  const int top = e->parentWidget()->y();
  ASSERT_TRUE(e->pressFunctionKeyChecked(Qt::Key_F5));  // zjj232b
  QApplication::processEvents();
  // F5 replaced the editor by the next table's, so the old pointer must not be used any more. The
  // same look-up follows each chain key below.
  e = screen<RowEditor>();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->form().table, "zjj232");
  EXPECT_NE(e->grid()->height(), 0);
  EXPECT_EQ(e->parentWidget()->y(), top) << "the screens of a chain open at one place";
  EXPECT_EQ(e->codeBox()->text(), QStringLiteral("1101050001"));
  EXPECT_EQ(read("zjj24").size(), 8u);                  // F5 stored the seeded rows
  ASSERT_TRUE(e->pressFunctionKeyChecked(Qt::Key_F5));  // zjj231b
  QApplication::processEvents();
  e = screen<RowEditor>();
  ASSERT_TRUE(e);
  ASSERT_EQ(e->form().table, "zjj231");
  ASSERT_TRUE(e->split());
  EXPECT_FALSE(e->split()->isSplit());
  EntryGrid* g = e->grid();
  g->setFocus();
  // Making a far column current scrolls the grid sideways, and the split follows the scroll
  // position: closed at 0, open once columns have moved out of view on the left.
  g->setCurrentIndex(g->gridModel()->index(0, e->form().columnOf("x16")));
  QApplication::processEvents();
  EXPECT_GT(g->horizontalScrollBar()->value(), 0);
  EXPECT_TRUE(e->split()->isSplit());
  EXPECT_EQ(e->split()->pane()->width(), 195);
  grab(e, "zjj231b-split.png");
  // No sliver of a value shows beside the pane: a cell running under its edge paints no text.
  for (int col = 0; col < g->gridModel()->columnCount(); ++col)
    if (e->form().columns[static_cast<std::size_t>(col)].role == model::ColumnRole::Value)
      g->gridModel()->setData(g->gridModel()->index(0, col), QStringLiteral("8888"), Qt::EditRole);
  // Goes through the scroll positions one by one, since where the pane's edge cuts a column
  // changes with each step.
  for (int step = 1; step <= g->horizontalScrollBar()->maximum(); ++step) {
    g->horizontalScrollBar()->setValue(step);
    QApplication::processEvents();
    const int edge = e->split()->pane()->width();
    const int cut = g->columnAt(edge);
    const int right = g->columnViewportPosition(cut) + g->columnWidth(cut);
    // Skips positions with nothing to look at: no column at the edge, a column that begins at the
    // edge or beyond it and so is not cut, or one with at most two pixels left beside the pane.
    if (cut < 0 || g->columnViewportPosition(cut) >= edge || right <= edge + 2) continue;
    const QImage shown = g->viewport()->grab().toImage();
    // The part of the cut cell beside the pane, drawn in a little to keep grid lines out. With the
    // edge at 195 and a cut column running from 180 to 240, it starts at 196 and is 240 - 195 - 3
    // = 42 pixels wide, so it ends at 237.
    const QRect beside(edge + 1, g->rowViewportPosition(0) + 2, right - edge - 3,
                       g->rowHeight(0) - 4);
    // Counts pixels darker than middle grey. Digits would leave some, while the plain background
    // leaves none.
    int dark = 0;
    for (int y = beside.top(); y <= beside.bottom(); ++y)
      for (int x = beside.left(); x <= beside.right(); ++x)
        if (qGray(shown.pixel(x, y)) < 128) ++dark;
    EXPECT_EQ(dark, 0) << "scrolled by " << step;
  }
  g->setCurrentIndex(g->gridModel()->index(0, 2));
  g->horizontalScrollBar()->setValue(0);
  QApplication::processEvents();
  // Back at position 0 the split closes again, so it depends on the scrolling and does not stay
  // once it has been opened.
  EXPECT_FALSE(e->split()->isSplit());
}

TEST_F(EntryScreensTest, ProtectedCellsFollowTheRowCodeAndTheChainRunsOnToTheStaffTables) {
  RowEditor* e = choose("zjj26", "1101050001");
  ASSERT_TRUE(e);
  ASSERT_TRUE(e->button(Qt::Key_F6)->isEnabled());
  ASSERT_TRUE(e->pressFunctionKeyChecked(Qt::Key_F6));
  QApplication::processEvents();
  e = screen<RowEditor>();
  ASSERT_TRUE(e);
  ASSERT_EQ(e->form().table, "zjj31");
  EntryGridModel* m = e->grid()->gridModel();
  ASSERT_EQ(m->rowCount(), 14);
  const int x9 = e->form().columnOf("x9");
  struct Case {
    int row, col;
    bool editable;
  };
  // x9 is open in row 6 and closed in rows 7 and 13, while the column before it is open in row 7.
  // The pairs show that a cell is closed by its row and column together, not as a whole row or a
  // whole column.
  const Case cases[] = {{6, x9, true}, {7, x9, false}, {13, x9, false}, {7, x9 - 1, true}};
  for (const Case& c : cases) {
    e->grid()->setCurrentIndex(m->index(c.row, c.col));
    EXPECT_EQ(bool(m->flags(m->index(c.row, c.col)) & Qt::ItemIsEditable), c.editable) << c.row;
    // A protected cell shows grey like the other closed cells; an open one does not.
    EXPECT_EQ(m->data(m->index(c.row, c.col), Qt::BackgroundRole).isValid(), !c.editable) << c.row;
  }
  grab(e, "zjj31b.png");
  // The tables in the order F6 must reach them. Each pass presses the key on the editor the last
  // one found, so a wrong table stops the walk at once and the message names the one expected.
  for (const char* next :
       {"zjj32", "zjj33", "zjj34", "zjj35", "zjj36", "zjj37", "zjj411", "zjj412", "zjj42"}) {
    ASSERT_TRUE(e->pressFunctionKeyChecked(Qt::Key_F6)) << next;
    QApplication::processEvents();
    e = screen<RowEditor>();
    ASSERT_TRUE(e);
    ASSERT_EQ(e->form().table, next);
    // The joined name is a temporary that lives until the end of this statement, long enough for
    // grab to use the pointer. Do not store that pointer.
    grab(e, (std::string(next) + "b.png").c_str());
  }
  // The last table: F6 goes on to zjj91, whose F6 ends at the first table's chooser.
  ASSERT_TRUE(e->pressFunctionKeyChecked(Qt::Key_F6));
  QApplication::processEvents();
  e = screen<RowEditor>();
  ASSERT_TRUE(e);
  ASSERT_EQ(e->form().table, "zjj91");
  grab(e, "zjj91b.png");
  ASSERT_TRUE(e->pressFunctionKeyChecked(Qt::Key_F6));
  QApplication::processEvents();
  while (QWidget* p = QApplication::activePopupWidget()) p->close();
  EntryChooser* c = screen<EntryChooser>();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->form().table, "zjj21");
  // The chain has come round to a chooser, which is still an entry screen, so the menu stays
  // locked.
  EXPECT_TRUE(shell->lock().isSet());
}

TEST_F(EntryScreensTest, AProtectedCellHoldingAValueIsMarkedAndTakesOnlyZero) {
  RowEditor* e = choose("zjj31", "1101050001");
  ASSERT_TRUE(e);
  // F7 puts the seeded rows on file, so that there are rows 08 and 09 to change. F9 then closes
  // the editor and lets go of the held tables; with them still loaded, the next opening could show
  // the old values instead of those written below.
  ASSERT_TRUE(e->pressFunctionKeyChecked(Qt::Key_F7));
  ASSERT_TRUE(e->pressFunctionKeyChecked(Qt::Key_F9));
  QApplication::processEvents();
  {
    // Received values in x9 of rows 08 and 09, where the screen takes none.
    dbf::Table t = model::openTable(inst(), "zjj31");
    for (std::size_t r = 0; r < t.size(); ++r) {
      // Finds the rows by their code, trimmed of the field's padding, rather than by position, so
      // the order of the rows on file does not matter here.
      const std::string bh(text::trim(t.text(r, t.field("bh"))));
      if (bh == "08" || bh == "09") t.setNumber(r, t.field("x9"), dbf::Decimal::fromInt(7));
    }
    t.save();
  }
  e = choose("zjj31", "1101050001");
  ASSERT_TRUE(e);
  EntryGrid* g = e->grid();
  EntryGridModel* m = g->gridModel();
  const int x9 = e->form().columnOf("x9");
  const QModelIndex r08 = m->index(7, x9), r09 = m->index(8, x9), r10 = m->index(9, x9);
  // Row 10 is closed and holds no value, so its background is the ordinary grey. It is the measure
  // for both the mark on a cell with a value and its disappearance later.
  const QVariant plain = m->data(r10, Qt::BackgroundRole);
  EXPECT_NE(m->data(r08, Qt::BackgroundRole), plain);  // marked
  // The value is what opens this cell: it has to take input so that the user can clear it. Row 10,
  // in the same column without a value, stays closed.
  EXPECT_TRUE(m->flags(r08) & Qt::ItemIsEditable);
  EXPECT_FALSE(m->flags(r10) & Qt::ItemIsEditable);
  grab(e, "zjj31b-protected.png");
  // 5 is refused; 0 is taken, and the cell is closed like the others.
  typeCell(e, 7, "x9", QStringLiteral("5"));
  // Down closes the editor and offers the 5 to the model. After the refusal the cell shows the
  // received 7 again.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QApplication::processEvents();
  EXPECT_EQ(m->data(r08, Qt::DisplayRole).toString(), QStringLiteral("7"));
  typeCell(e, 7, "x9", QStringLiteral("0"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QApplication::processEvents();
  // Zero shows as blank, so the empty text means that the 0 was taken. With the value gone the
  // reason to open the cell has gone too: it refuses input and turns plain grey again.
  EXPECT_EQ(m->data(r08, Qt::DisplayRole).toString(), QString());
  EXPECT_FALSE(m->flags(r08) & Qt::ItemIsEditable);
  EXPECT_EQ(m->data(r08, Qt::BackgroundRole), plain);
  // Delete empties the other one.
  g->setFocus();
  g->setCurrentIndex(r09);
  // Delete works on the current cell without opening an editor, so there is nothing to leave
  // afterwards and the cell closes at once.
  QTest::keyClick(g, Qt::Key_Delete);
  EXPECT_EQ(m->data(r09, Qt::DisplayRole).toString(), QString());
  EXPECT_FALSE(m->flags(r09) & Qt::ItemIsEditable);
  ASSERT_TRUE(e->pressFunctionKeyChecked(Qt::Key_F7));
  dbf::Table t = read("zjj31");
  for (std::size_t r = 0; r < t.size(); ++r) EXPECT_TRUE(t.number(r, t.field("x9")).isZero()) << r;
}

TEST_F(EntryScreensTest, ZJJ91KeepsTheHistoryTypedLastAndF9DropsIt) {
  RowEditor* e = choose("zjj91", "1101050001");
  ASSERT_TRUE(e);
  ASSERT_TRUE(e->historyBox());
  e->historyBox()->setFocus();
  QApplication::processEvents();
  // Inserted straight into the box, which keeps the focus. The text is therefore still pending
  // when the key is pressed.
  e->historyBox()->insertPlainText(QStringLiteral("1958年建校。"));
  ASSERT_TRUE(e->pressFunctionKeyChecked(Qt::Key_F7));  // without leaving the box first
  {
    dbf::Table t = read("zjj91");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(text::toUtf8(t.memo(0, t.field("x10"))), "1958年建校。");
  }
  EXPECT_EQ(e->historyBox()->toPlainText(), QStringLiteral("1958年建校。"));
  e->historyBox()->setFocus();
  e->historyBox()->insertPlainText(QStringLiteral("又一行"));
  // The second text was never saved. F9 must not store it on the way out, so the file below still
  // has the first sentence alone.
  ASSERT_TRUE(e->pressFunctionKeyChecked(Qt::Key_F9));
  QApplication::processEvents();
  dbf::Table t = read("zjj91");
  EXPECT_EQ(text::toUtf8(t.memo(0, t.field("x10"))), "1958年建校。");
}

TEST_F(EntryScreensTest, ZJJ21TypesACodeNamesItAndF7StoresTheRowsInCodeOrder) {
  RowEditor* e = choose("zjj21", "1101050001");
  ASSERT_TRUE(e);
  EntryGridModel* m = e->grid()->gridModel();
  // The grid offers a fixed stock of rows here, most of them blank. Saving leaves the blank ones
  // out: two typed rows give two stored rows further down.
  EXPECT_EQ(m->rowCount(), 1000);
  {
    // Scrolled to the end both ways, the last column shows whole beside the vertical bar.
    EntryGrid* g = e->grid();
    g->verticalScrollBar()->setValue(g->verticalScrollBar()->maximum());
    g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    ASSERT_TRUE(g->verticalScrollBar()->isVisible());
    const int last = m->columnCount() - 1;
    // The last column's left edge plus its width must lie within the viewport, which already
    // leaves out the vertical bar. Both bars go back to 0 afterwards, so that the typing below
    // starts from the top left.
    EXPECT_LE(g->columnViewportPosition(last) + g->columnWidth(last), g->viewport()->width());
    g->verticalScrollBar()->setValue(0);
    g->horizontalScrollBar()->setValue(0);
  }
  // The own name is closed while the row has no code. It opens once a code has been taken in and
  // named, as checked below.
  const int own = e->form().columnOf("zydmname2");
  EXPECT_FALSE(m->flags(m->index(0, own)) & Qt::ItemIsEditable);

  typeCell(e, 0, "zydm", QStringLiteral("12099900"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // on to the own name
  // Two rounds, so that work queued during the first one is carried out as well before the row is
  // looked at.
  QApplication::processEvents();
  QApplication::processEvents();
  // The name comes from looking up the code. The own name starts as a copy of it, which the user
  // may then change.
  EXPECT_EQ(m->index(0, e->form().columnOf("zydmname1")).data().toString(),
            QStringLiteral("信息技术类其他专业"));
  EXPECT_EQ(m->index(0, own).data().toString(), QStringLiteral("信息技术类其他专业"));
  EXPECT_TRUE(m->flags(m->index(0, own)) & Qt::ItemIsEditable);
  // Enter in the own name goes on to the programme length.
  EXPECT_EQ(e->grid()->currentIndex().column(), own);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(e->grid()->currentIndex().column(), e->form().columnOf("nz"));
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("3"));
  typeCell(e, 0, "x1", QStringLiteral("30"));
  // Typed second but due first on file: compared as text, 11 stands before 12099900. That is what
  // makes the check of the order after F7 tell something.
  typeCell(e, 1, "zydm", QStringLiteral("11"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QApplication::processEvents();
  typeCell(e, 1, "x1", QStringLiteral("9"));
  EXPECT_EQ(m->index(1, own).data().toString(), QStringLiteral("其中：女"));
  grab(e, "zjj21b.png");
  // A right click on this grid does nothing.
  {
    QWidget* vp = e->grid()->viewport();
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 20),
                            vp->mapToGlobal(QPoint(20, 20)));
    // Sent to the viewport, the widget that is under the mouse in a real click. Should a menu open
    // all the same, the loop below closes it, so that it cannot swallow the keys of the remaining
    // steps.
    QApplication::sendEvent(vp, &click);
    QApplication::processEvents();
    EXPECT_FALSE(QApplication::activePopupWidget());
    while (QWidget* p = QApplication::activePopupWidget()) p->close();
  }
  ASSERT_TRUE(e->pressFunctionKeyChecked(Qt::Key_F7));
  QApplication::processEvents();
  // Looked up again instead of relying on the old pointer, so the test holds whether or not the
  // save put a new editor in place.
  e = screen<RowEditor>();
  ASSERT_TRUE(e);
  dbf::Table t = read("zjj21");
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(text::trim(t.text(0, t.field("zydm"))), "11");
  EXPECT_EQ(text::trim(t.text(1, t.field("zydm"))), "12099900");
  EXPECT_EQ(e->grid()->gridModel()->rowCount(), 1000);

  // F12 writes the totals and opens the editor again.
  dialogs.clear();
  ASSERT_TRUE(e->pressFunctionKeyChecked(Qt::Key_F12));
  QApplication::processEvents();
  t = read("zjj21");
  // The totals are rows of the table themselves. One coded 01 now stands first, ahead of the typed
  // 11.
  EXPECT_EQ(text::trim(t.text(0, t.field("zydm"))), "01");
  EXPECT_TRUE(screen<RowEditor>());
  ASSERT_TRUE(screen<RowEditor>()->pressFunctionKeyChecked(Qt::Key_F9));
  QApplication::processEvents();
  // Leaving by F9 also lets go of the tables held in memory, so the next opening reads the files
  // again.
  EXPECT_FALSE(entryTablesHeld(ctx()));
}

TEST_F(EntryScreensTest, ChooserListShowsCodeAndTheLongestNameWhole) {
  const std::string longName = "北京市朝阳区第一职业技术学校附属高级技工";
  addSchool("1101050003", longName);
  // The list built in SetUp has two schools; without building it again the new one could not be
  // found below.
  model::buildPickList(inst(), model::PickList::Schools, "data\\zjj11");
  ASSERT_TRUE(Registry::instance().open("zjj24a", ctx()));
  EntryChooser* c = screen<EntryChooser>();
  ASSERT_TRUE(c);
  while (QWidget* p = QApplication::activePopupWidget()) p->close();
  CodePickList* list = c->schoolList();
  list->setCurrentIndex(list->findText(QStringLiteral("1101050003")));
  ASSERT_GE(list->currentIndex(), 0);
  // The width of a whole entry: the code, two blanks and the name, measured in the list's own
  // font. The box must be wider still, since its frame takes room as well.
  const int needed = list->fontMetrics().horizontalAdvance(QStringLiteral("1101050003  ") +
                                                           QString::fromStdString(longName));
  EXPECT_GT(list->width(), needed);
  for (QWidget* w : c->findChildren<QWidget*>()) {
    // geometry is given in the parent's coordinates, so it can be compared with the chooser's
    // rectangle for direct children alone. Hidden widgets are passed over, as their place does not
    // matter.
    if (w->isVisible() && w->parentWidget() == c) {
      EXPECT_TRUE(c->rect().contains(w->geometry())) << w->objectName().toStdString();
    }
  }
  grab(c, "zjj24a-long.png");
}

// F3 stores what was typed, then shows the whole table as the entry screens hold it loaded
// (every school, read-only) from the school's first row; closing it brings the editor back.
TEST_F(EntryScreensTest, F3SavesThenBrowsesTheLoadedTableAndReturnsToTheSchool) {
  RowEditor* e = choose("zjj24", "1101050001");
  ASSERT_TRUE(e);
  ASSERT_TRUE(e->pressFunctionKeyChecked(Qt::Key_F7));
  // F4 saves nothing new here but leads to a chooser, which closeAll then closes so that choose
  // can open its own. The first school's eight rows stay on file and make the table larger than
  // one school.
  ASSERT_TRUE(e->pressFunctionKeyChecked(Qt::Key_F4));  // next school: the chooser
  QApplication::processEvents();
  closeAll();
  e = choose("zjj24", "1101050002");
  ASSERT_TRUE(e);
  typeCell(e, 0, "x1", QStringLiteral("7"));  // the cell still open
  ASSERT_TRUE(e->pressFunctionKeyChecked(Qt::Key_F3));
  QApplication::processEvents();
  EXPECT_FALSE(screen<RowEditor>());
  BrowseWindow* b = screen<BrowseWindow>();
  ASSERT_TRUE(b);
  EXPECT_EQ(b->windowTitle(), QStringLiteral("浏览中职基24"));
  EXPECT_EQ(
      b->browseModel()
          ->headerData(b->browseModel()->table().field("xxdm"), Qt::Horizontal, Qt::DisplayRole)
          .toString(),
      QStringLiteral("学校代码"));
  grab(b, "zjj24-browse.png");
  ASSERT_TRUE(entryTablesHeld(ctx()));
  // Compares addresses, not contents: both tables could hold equal rows and still be two copies.
  EXPECT_EQ(&b->browseModel()->table(), &entryTables(ctx()).get("zjj24", "bh").table())
      << "the browse reads the table held loaded, not the file again";
  const QAbstractItemModel* m = b->view()->model();
  ASSERT_EQ(m->rowCount(), 16);
  // The first school has rows 0 to 7 of the 16, so the second one starts at row 8.
  EXPECT_EQ(b->view()->currentIndex().row(), 8) << "on the school's first row";
  const int xxdm = b->browseModel()->table().field("xxdm");
  const int x1 = b->browseModel()->table().field("x1");
  EXPECT_EQ(m->index(0, xxdm).data().toString(), QStringLiteral("1101050001"));
  EXPECT_EQ(m->index(8, xxdm).data().toString(), QStringLiteral("1101050002"));
  EXPECT_EQ(m->index(8, x1).data().toString(), QStringLiteral("7"));
  EXPECT_FALSE(m->flags(m->index(8, x1)) & Qt::ItemIsEditable);
  EXPECT_EQ(read("zjj24").size(), 16u) << "the typed value was stored before the browse";
  EXPECT_TRUE(shell->lock().isSet());

  b->closeScreen();
  // Waits up to two seconds, since the editor may come back only after further events have been
  // handled.
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen<RowEditor>() != nullptr; }, 2000));
  e = screen<RowEditor>();
  EXPECT_EQ(e->codeBox()->text(), QStringLiteral("1101050002"));
  EXPECT_EQ(e->grid()->gridModel()->index(0, e->form().columnOf("x1")).data().toString(),
            QStringLiteral("7"));
  EXPECT_TRUE(shell->lock().isSet());
}

// F8 stores, names the school and the screen in the unit under work, runs the table's check
// for that school alone and opens the viewer, whose return brings the editor back.
TEST_F(EntryScreensTest, F8ChecksTheOneSchoolAndTheViewerReturnsToTheEditor) {
  // The other school's rows hold the same fault, stored before.
  RowEditor* e = choose("zjj24", "1101050002");
  ASSERT_TRUE(e);
  typeCell(e, 0, "x1", QStringLiteral("3"));
  ASSERT_TRUE(e->pressFunctionKeyChecked(Qt::Key_F7));
  ASSERT_TRUE(e->pressFunctionKeyChecked(Qt::Key_F9));
  QApplication::processEvents();
  // The F9 above freed the menu. Setting the lock again lets the later checks show that it is kept
  // through the check, the viewer and the return.
  shell->lock().set();
  e = choose("zjj24", "1101050001");
  ASSERT_TRUE(e);
  ASSERT_TRUE(e->button(Qt::Key_F8)->isEnabled());
  typeCell(e, 0, "x1", QStringLiteral("5"));  // row 1 no longer the sum of rows 3 to 8
  ASSERT_TRUE(e->pressFunctionKeyChecked(Qt::Key_F8));
  QApplication::processEvents();

  // The check takes its school from xxdm1, and the screen's name is stored beside it. These are
  // not the flags in flag1 that the chooser writes.
  EXPECT_EQ(model::readFlag(inst(), "xxdm1", "chkxxdm"), "1101050001");
  EXPECT_EQ(model::readFlag(inst(), "xxdm1", "chkform"), "zjj24b");
  {
    dbf::Table t = read("zjj24");
    // The row is found by school and row code, because the table now holds both schools. The flag
    // stays false if the row is missing, so an absent row fails just as a wrong value does.
    bool stored = false;
    for (std::size_t r = 0; r < t.size(); ++r)
      if (text::trim(t.text(r, t.field("xxdm"))) == "1101050001" &&
          text::trim(t.text(r, t.field("bh"))) == "01")
        stored = t.number(r, t.field("x1")).toInt() == 5;
    EXPECT_TRUE(stored) << "the save step ran first";
  }
  const std::vector<std::string> lines = test::reportUtf8(inst());
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("zjj24->数 据 检 测 报 告"), std::string::npos) << lines[0];
  // own needs the school's code and the column on one and the same line; other is set by any
  // mention of the second school. Since that school has the same fault on file, a check of the
  // whole table would have to name it.
  bool own = false, other = false;
  for (const std::string& l : lines) {
    if (l.find("1101050001") != std::string::npos && l.find("列号[1]") != std::string::npos)
      own = true;
    if (l.find("1101050002") != std::string::npos) other = true;
  }
  EXPECT_TRUE(own) << "the school's finding is reported";
  EXPECT_FALSE(other) << "only the school under work is checked";

  EXPECT_FALSE(screen<RowEditor>());
  ReportViewer* v = screen<ReportViewer>();
  ASSERT_TRUE(v);
  EXPECT_TRUE(shell->lock().isSet());
  v->closeButton()->click();
  QApplication::processEvents();
  e = screen<RowEditor>();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->form().table, "zjj24");
  EXPECT_EQ(e->codeBox()->text(), QStringLiteral("1101050001"));
  EXPECT_TRUE(shell->lock().isSet());
}

// A number too wide for its cell: one box per attempt (the focus going to the box is no second
// leave), the typed text stays open; Esc gives the keys back, and F9 leaves at any time.
TEST_F(EntryScreensTest, ARefusedNumberShowsOneBoxAndNoKeyStaysDead) {
  RowEditor* e = choose("zjj22", "1101050001");
  ASSERT_TRUE(e);
  const int col = e->form().columns.size() > 2 ? 2 : 0;
  const std::string field = e->form().columns[static_cast<std::size_t>(col)].field;
  // Makes sure that the column picked by position really takes numbers. On a text column the long
  // input could be accepted and the rest would test nothing.
  ASSERT_EQ(e->form().columns[static_cast<std::size_t>(col)].role, model::ColumnRole::Value);
  // While the box is open the cell loses the focus to it, as a modal box takes it.
  int boxes = 0;
  // Plays the part of a real box taking the focus while it is shown. Only the first box does so:
  // if the focus loss wrongly raised a second one, an unguarded handler would answer that with
  // another loss, and so on without end.
  dialogs.onShow = [&](const ScriptedDialogs::Shown&) {
    if (++boxes > 1) return;
    if (QWidget* w = QApplication::focusWidget()) {
      QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
      QApplication::sendEvent(w, &out);
    }
  };
  typeCell(e, 0, field, QStringLiteral("123456789012345"));
  dialogs.clear();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  // Several rounds, so that a second box raised late by a queued event would still be caught by
  // the comparison below, which allows exactly one.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("输入的数值超出本栏宽度，请重新输入！")});
  auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_TRUE(line);
  EXPECT_EQ(line->text(), QStringLiteral("123456789012345"));
  EXPECT_FALSE(e->pressFunctionKeyChecked(Qt::Key_F7)) << "held while the cell holds it";
  for (int i = 0; i < 5; ++i) QApplication::processEvents();

  // Esc reverts the cell; every key acts again.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QApplication::processEvents();
  dialogs.clear();
  // The cell is back to its old content after Esc, so nothing holds the key any more, and the 14
  // seeded rows go to the file.
  EXPECT_TRUE(e->pressFunctionKeyChecked(Qt::Key_F7));
  EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
  EXPECT_EQ(read("zjj22").size(), 14u);

  // Refused again, then F9: the editor leaves without a box.
  boxes = 0;
  typeCell(e, 1, field, QStringLiteral("123456789012345"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  dialogs.clear();
  // The cell is still open with the refused number. F9 throws the input away, so it need not be
  // valid; F7 in the same state was held back above.
  ASSERT_TRUE(e->pressFunctionKeyChecked(Qt::Key_F9));
  QApplication::processEvents();
  EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
  EXPECT_FALSE(screen<RowEditor>());
  EXPECT_FALSE(shell->lock().isSet());
  // The handler refers to a counter local to this test, while dialogs belongs to the fixture and
  // outlives it. It is taken out here so that no box shown during the closing steps can reach the
  // dead counter.
  dialogs.onShow = nullptr;
}

// Tab goes from value cell to value cell and from the last value column to the next row's
// first, taking in what was typed; on the last row it goes on to the save button. Backtab
// goes back the same way.
TEST_F(EntryScreensTest, TabMovesAsEnterDoesAndKeepsWhatWasTyped) {
  RowEditor* e = choose("zjj24", "1101050001");
  ASSERT_TRUE(e);
  EntryGrid* g = e->grid();
  EntryGridModel* m = g->gridModel();
  // x5 and x6 are the last two value columns. From x5 the first Tab stays in the row and the
  // second wraps to x1 of the next one.
  const int x1 = e->form().columnOf("x1"), x5 = e->form().columnOf("x5"),
            x6 = e->form().columnOf("x6");
  typeCell(e, 0, "x5", QStringLiteral("4"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QApplication::processEvents();
  EXPECT_EQ(g->currentIndex(), m->index(0, x6));
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QApplication::processEvents();
  EXPECT_EQ(g->currentIndex(), m->index(1, x1));
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("6"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  QApplication::processEvents();
  // Backtab from x1 of row 1 wraps back to x6 of row 0. The 6 typed just before is kept, because a
  // step back takes the input in like a step forward.
  EXPECT_EQ(g->currentIndex(), m->index(0, x6));
  EXPECT_EQ(m->index(0, x5).data().toString(), QStringLiteral("4"));
  EXPECT_EQ(m->index(0, x6).data().toString(), QStringLiteral("5"));
  EXPECT_EQ(m->index(1, x1).data().toString(), QStringLiteral("6"));
  // A Tab on the grid itself (no cell open) moves the same way. Esc closes an open cell only:
  // on the grid itself it leaves the screen.
  if (QApplication::focusWidget() != g)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), g);
  QTest::keyClick(g, Qt::Key_Tab);
  QApplication::processEvents();
  // The cursor stood on x6 of row 0, so the wrap is the same as with an open cell.
  EXPECT_EQ(g->currentIndex(), m->index(1, x1));
  // The last row: Tab from its last value column reaches the save button.
  typeCell(e, m->rowCount() - 1, "x6", QStringLiteral("7"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QApplication::processEvents();
  // There is no next row to wrap to, so the focus leaves the grid, and the 7 must still be taken
  // in first.
  EXPECT_EQ(QApplication::focusWidget(), e->button(Qt::Key_F7));
  EXPECT_EQ(m->index(m->rowCount() - 1, x6).data().toString(), QStringLiteral("7"));
}

// Left and Right move inside a cell's text and, at its edge, on to the neighbouring cell.
TEST_F(EntryScreensTest, ArrowsAtTheEdgeOfTheTextWalkTheRow) {
  RowEditor* e = choose("zjj24", "1101050001");
  ASSERT_TRUE(e);
  EntryGrid* g = e->grid();
  EntryGridModel* m = g->gridModel();
  const int x1 = e->form().columnOf("x1"), x2 = e->form().columnOf("x2");
  typeCell(e, 0, "x1", QStringLiteral("12"));
  auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_TRUE(edit);
  QTest::keyClick(edit, Qt::Key_Left);  // inside the text: the cursor moves, the cell stays
  QApplication::processEvents();
  EXPECT_EQ(g->currentIndex(), m->index(0, x1));
  // Puts the cursor behind the 2, at the right edge of the text. One Right from there has no
  // character to pass and moves to x2, storing the 12.
  QTest::keyClick(edit, Qt::Key_End);
  QTest::keyClick(edit, Qt::Key_Right);
  QApplication::processEvents();
  EXPECT_EQ(g->currentIndex(), m->index(0, x2));
  EXPECT_EQ(m->index(0, x1).data().toString(), QStringLiteral("12"));
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("3"));
  auto* next = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_TRUE(next);
  // The left edge of the text, where Left leaves for x1 and stores the 3. After typing, the cursor
  // would stand behind the 3, and the same key would only move inside the cell.
  next->setCursorPosition(0);
  QTest::keyClick(next, Qt::Key_Left);
  QApplication::processEvents();
  EXPECT_EQ(g->currentIndex(), m->index(0, x1));
  EXPECT_EQ(m->index(0, x2).data().toString(), QStringLiteral("3"));
}

// The browse windows head every column with a caption of the screens, never a field name.
TEST(EntryBrowseHeadings, EveryFieldOfEveryFormHasACaption) {
  for (const std::string& table : model::formTables()) {
    const model::FormDescription& f = model::form(table);
    // Built from the form's description alone, so no shell or open table is needed. The fields
    // come from the table's declared structure, not from the form, so a field the form does not
    // show is checked as well.
    const TableBrowseModel::Captions c = browseCaptions(f);
    const dbf::Structure& st = model::tableDecl(table).structure;
    for (int i = 0; i < st.fieldCount(); ++i) {
      const std::string& name = st.field(i).name;
      auto it = c.find(name);
      EXPECT_NE(it, c.end()) << table << "." << name;
      // Goes on with the next field, as there is no caption to look at; one missing entry does not
      // hide others further on.
      if (it == c.end()) continue;
      EXPECT_FALSE(it->second.trimmed().isEmpty()) << table << "." << name;
      // A caption equal to the field's name means that the name was merely passed through.
      EXPECT_NE(it->second.toStdString(), name) << table;
    }
  }
  const TableBrowseModel::Captions c = browseCaptions(model::form("zjj24"));
  EXPECT_EQ(c.at("xxdm"), QStringLiteral("学校代码"));
  // The line breaks of the screen's heading are part of the caption and are kept in the browse.
  EXPECT_EQ(c.at("x1"), QStringLiteral("共产党员\n1"));
  EXPECT_EQ(c.at("bh"), QStringLiteral("编\n号\n乙"));
}

// Every value column shows its widest value whole in the grid's font.
TEST(EntryGridWidths, EveryValueColumnHoldsItsWidestValue) {
  for (const std::string& table : model::formTables()) {
    const model::FormDescription& f = model::form(table);
    EntryGrid grid(f);
    // The space Qt's styles leave on either side of an item's text, the focus frame margin plus
    // one. It counts twice: a column 60 wide with a margin of 3 has 60 - 6 = 54 pixels for the
    // digits.
    const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    for (std::size_t i = 0; i < f.columns.size(); ++i) {
      if (f.columns[i].role != model::ColumnRole::Value) continue;
      const QString widest = EntryGrid::widestValue(f, static_cast<int>(i));
      const int room = grid.columnWidth(static_cast<int>(i)) - 2 * margin;
      // elidedText returns its input unchanged exactly when the text fits, so the comparison fails
      // as soon as one digit would give way to dots.
      EXPECT_EQ(grid.fontMetrics().elidedText(widest, Qt::ElideRight, room), widest)
          << table << "." << f.columns[i].field;
    }
  }
  // The specialty table's first count has a mask of ten digits.
  EXPECT_EQ(
      EntryGrid::widestValue(model::form("zjj21"), model::form("zjj21").columnOf("x1")).size(), 10);
}

// Where the keys go, point by point: the cell that looks current is the one that takes them,
// and the keys move only over the cells that take input.
TEST_F(EntryScreensTest, TheKeysGoWhereTheCursorShows) {
  // Sends the key to the widget that has the focus now, not to one the test names, so a key that
  // goes astray shows up in the result. The two event rounds let queued moves finish before the
  // next step.
  auto press = [](int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* to = QApplication::focusWidget();
    ASSERT_TRUE(to);
    QTest::keyClick(to, Qt::Key(key), mods);
    QApplication::processEvents();
    QApplication::processEvents();
  };
  // The colour the grid paints its current cell in, as the user sees it.
  auto shownColour = [](EntryGrid* g) {
    // Read from the painted pixels near the cell's left edge, not from the selection state, so it
    // shows what is really drawn.
    const QRect cell = g->visualRect(g->currentIndex());
    const QImage shot = g->viewport()->grab().toImage();
    return QColor(shot.pixel(cell.left() + 3, cell.center().y()));
  };
  auto active = [](EntryGrid* g) {
    return g->palette().color(QPalette::Active, QPalette::Highlight);
  };
  // Colours alike to the eye (the style may shade a selection by a step or two).
  auto alike = [](const QColor& a, const QColor& b) {
    // Adds up the differences of red, green and blue. Two colours 2 apart in each channel give 6
    // and count as alike; 4 apart in each gives 12, which is already too much.
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue()) <
           12;
  };
  auto inactive = [](EntryGrid* g) {
    return g->palette().color(QPalette::Inactive, QPalette::Highlight);
  };
  // One point of behaviour: its wording for the failure trace, the table whose editor is opened,
  // and the steps. The steps are a std::function because they capture the helpers above.
  struct Case {
    const char* point;
    const char* table;
    std::function<void(RowEditor*)> run;
  };
  const Case cases[] = {
      {"opens in the name box; the grid's current cell is drawn inactive", "zjj22",
       [&](RowEditor* e) {
         EXPECT_EQ(QApplication::focusWidget(), e->nameBox());
         EXPECT_TRUE(alike(shownColour(e->grid()), inactive(e->grid())));
         // Makes sure that the two highlight colours can be told apart at all; if they were alike,
         // the colour checks here and in the next case would prove nothing.
         EXPECT_FALSE(alike(inactive(e->grid()), active(e->grid())));
       }},
      {"Tab from the name box: the first cell that takes input, drawn active", "zjj22",
       [&](RowEditor* e) {
         const QString name = e->nameBox()->text();
         press(Qt::Key_Tab);
         EntryGrid* g = e->grid();
         ASSERT_EQ(QApplication::focusWidget(), g);
         EXPECT_EQ(g->currentIndex(), g->gridModel()->index(0, e->form().columnOf("x1")));
         EXPECT_TRUE(alike(shownColour(g), active(g)));
         test::typeKeys(QStringLiteral("960"));
         press(Qt::Key_Tab);
         test::typeKeys(QStringLiteral("3"));
         press(Qt::Key_Return);
         EXPECT_EQ(g->gridModel()->index(0, e->form().columnOf("x1")).data().toString(),
                   QStringLiteral("960"));
         EXPECT_EQ(g->gridModel()->index(0, e->form().columnOf("x2")).data().toString(),
                   QStringLiteral("3"));
         // The digits belong to the grid. Had the name box kept the focus, it would have taken
         // them and its text would have changed.
         EXPECT_EQ(e->nameBox()->text(), name);
       }},
      {"Enter from the name box goes the same way", "zjj22",
       [&](RowEditor* e) {
         press(Qt::Key_Return);
         ASSERT_EQ(QApplication::focusWidget(), e->grid());
         EXPECT_EQ(e->grid()->currentIndex(),
                   e->grid()->gridModel()->index(0, e->form().columnOf("x1")));
       }},
      {"the name box stops taking characters at its field's width", "zjj22",
       [&](RowEditor* e) {
         // With everything selected the first letter replaces the old name, so the result consists
         // of typed letters alone. Fifty of them are offered and the box stops at the width of
         // xxmc; plain letters take one byte each, so width and length agree here.
         e->nameBox()->selectAll();
         test::typeKeys(QString(50, QLatin1Char('a')));
         const dbf::Structure& st = model::tableDecl("zjj22").structure;
         EXPECT_EQ(e->nameBox()->text(),
                   QString(st.field(st.require("xxmc")).width, QLatin1Char('a')));
       }},
      {"Home and End stop at the row's first and last cell that take input", "zjj22",
       [&](RowEditor* e) {
         EntryGrid* g = e->grid();
         g->setFocus();
         g->setCurrentIndex(g->gridModel()->index(2, e->form().columnOf("x3")));
         press(Qt::Key_Home);
         EXPECT_EQ(g->currentIndex(), g->gridModel()->index(2, e->form().columnOf("x1")));
         // x1 is the first cell of the row that takes input, so Left has nowhere to go and the
         // cursor stays.
         press(Qt::Key_Left);
         EXPECT_EQ(g->currentIndex(), g->gridModel()->index(2, e->form().columnOf("x1")));
         press(Qt::Key_End);
         EXPECT_EQ(g->currentIndex(), g->gridModel()->index(2, g->gridModel()->columnCount() - 1));
       }},
      {"Tab passes a grey cell and goes on to the next row's first cell", "zjj31",
       [&](RowEditor* e) {
         EntryGrid* g = e->grid();
         g->setFocus();
         g->setCurrentIndex(g->gridModel()->index(7, e->form().columnOf("x8")));  // row 08
         press(Qt::Key_Tab);
         // x9 is closed in row 08, so from x8 there is no open cell left in that row and Tab goes
         // on to x1 of the next. Backtab below skips the same cell on the way back.
         EXPECT_EQ(g->currentIndex(), g->gridModel()->index(8, e->form().columnOf("x1")));
         test::typeKeys(QStringLiteral("5"));
         press(Qt::Key_Backtab, Qt::ShiftModifier);
         EXPECT_EQ(g->currentIndex(), g->gridModel()->index(7, e->form().columnOf("x8")));
         EXPECT_EQ(g->gridModel()->index(8, e->form().columnOf("x1")).data().toString(),
                   QStringLiteral("5"));
       }},
      {"Down stops above the grey cells of a column", "zjj31",
       [&](RowEditor* e) {
         EntryGrid* g = e->grid();
         g->setFocus();
         g->setCurrentIndex(g->gridModel()->index(6, e->form().columnOf("x9")));  // row 07
         press(Qt::Key_Down);
         // x9 is open in row 07 and closed in the row below, so the cursor stays instead of
         // landing on a cell that takes no keys.
         EXPECT_EQ(g->currentIndex(), g->gridModel()->index(6, e->form().columnOf("x9")));
       }},
      {"zjj21: a click on another row's code cell, then typing, lands there", "zjj21",
       [&](RowEditor* e) {
         EntryGrid* g = e->grid();
         EntryGridModel* m = g->gridModel();
         const int key = e->form().columnOf("zydm"), own = e->form().columnOf("zydmname2");
         typeCell(e, 0, "zydm", QStringLiteral("62099901"));
         // The first row's code is still in its open editor when the click comes. The click has to
         // store it there and move the cursor, so that the 11 goes to row 3 and not into the old
         // cell.
         QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                           g->visualRect(m->index(3, key)).center());
         QApplication::processEvents();
         QApplication::processEvents();
         test::typeKeys(QStringLiteral("11"));
         press(Qt::Key_Return);
         EXPECT_EQ(m->index(3, key).data().toString(), QStringLiteral("11"));
         EXPECT_EQ(m->index(0, key).data().toString(), QStringLiteral("62099901"));
         EXPECT_EQ(m->index(0, own).data().toString(), QStringLiteral("信息技术类其他专业"));
       }},
      {"zjj21: Tab runs left to right, own name, code, length", "zjj21",
       [&](RowEditor* e) {
         EntryGrid* g = e->grid();
         EntryGridModel* m = g->gridModel();
         typeCell(e, 0, "zydm", QStringLiteral("62099901"));
         press(Qt::Key_Return);  // on to the own name, as the form enters a row
         // Return after a code goes to the own name, which stands to the left of the code. Tab
         // then follows the columns as they are laid out, so it passes the code again before
         // reaching nz.
         EXPECT_EQ(g->currentIndex(), m->index(0, e->form().columnOf("zydmname2")));
         press(Qt::Key_Tab);
         EXPECT_EQ(g->currentIndex(), m->index(0, e->form().columnOf("zydm")));
         press(Qt::Key_Tab);
         EXPECT_EQ(g->currentIndex(), m->index(0, e->form().columnOf("nz")));
         press(Qt::Key_Backtab, Qt::ShiftModifier);
         EXPECT_EQ(g->currentIndex(), m->index(0, e->form().columnOf("zydm")));
       }},
      {"zjj21: Alt+Down opens the code list, which writes the code as the table needs it", "zjj21",
       [&](RowEditor* e) {
         EntryGrid* g = e->grid();
         EntryGridModel* m = g->gridModel();
         const int key = e->form().columnOf("zydm");
         typeCell(e, 0, "zydm", QStringLiteral("62099901"));
         press(Qt::Key_Return);
         g->setFocus();
         g->setCurrentIndex(m->index(1, key));
         press(Qt::Key_Down, Qt::AltModifier);
         // The list belongs to the editor laid over the current cell, so it is fetched from the
         // grid by index; null would mean that the key opened no editor.
         auto* box = qobject_cast<QComboBox*>(g->indexWidget(g->currentIndex()));
         ASSERT_TRUE(box);
         EXPECT_EQ(QApplication::focusWidget(), box->view()) << "the keys go into the list";
         EXPECT_TRUE(QApplication::activePopupWidget()) << "the list is shown";
         // The school has 62099901: the same specialty is offered with the next free suffix.
         EXPECT_GE(box->findText(QStringLiteral("62099902")), 0);
         EXPECT_LT(box->findText(QStringLiteral("62099901")), 0);
         EXPECT_GE(box->findText(QStringLiteral("61")), 0) << "the category's female row";
         // It opens on the category of the row above.
         EXPECT_EQ(box->view()->currentIndex().data().toString(), QStringLiteral("62019901"));
         // The open list is a window of its own and would be missing from a picture of the main
         // window.
         if (const char* dir = std::getenv("VELM_GRAB_DIR"))
           QApplication::activePopupWidget()->grab().save(QString::fromUtf8(dir) +
                                                          "/zjj21-code-list.png");
         // The list stood on 62019901. One step down is 62029901, the code expected in the row.
         press(Qt::Key_Down);
         press(Qt::Key_Return);  // takes the entry into the box
         EXPECT_FALSE(QApplication::activePopupWidget());
         press(Qt::Key_Return);  // takes the code into the row
         EXPECT_EQ(m->index(1, key).data().toString(), QStringLiteral("62029901"));
         EXPECT_EQ(m->index(1, e->form().columnOf("zydmname1")).data().toString(),
                   QStringLiteral("资源环境类其他专业"));
       }},
      {"zjj21: a code the catalogue lacks stays unnamed and its cell says why", "zjj21",
       [&](RowEditor* e) {
         EntryGridModel* m = e->grid()->gridModel();
         const int key = e->form().columnOf("zydm");
         typeCell(e, 0, "zydm", QStringLiteral("62123401"));
         press(Qt::Key_Return);
         // The name stays blank, but the code itself is kept in its cell. The tool tip has to
         // mention 62099901, a code that can be used instead.
         EXPECT_EQ(m->index(0, e->form().columnOf("zydmname1")).data().toString(), QString());
         EXPECT_TRUE(m->index(0, key)
                         .data(Qt::ToolTipRole)
                         .toString()
                         .contains(QStringLiteral("62099901")));
         EXPECT_NE(m->index(0, key).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
         typeCell(e, 1, "zydm", QStringLiteral("62099901"));
         press(Qt::Key_Return);
         EXPECT_TRUE(m->index(1, key).data(Qt::ToolTipRole).toString().isEmpty());
       }},
  };
  // Brought to its normal state first, since a maximised window would not keep the size set next.
  shell->mainWindow()->showNormal();
  shell->mainWindow()->resize(1024, 720);  // the smallest screen the program is used at
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point);
    RowEditor* e = choose(c.table, "1101050001");
    ASSERT_TRUE(e);
    // The editor gives the focus to the name box after opening. Steps that send keys to the focus
    // before that would reach another widget.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == e->nameBox(); }, 1000));
    // A failed ASSERT inside the steps ends them alone; the clean-up below still runs and the next
    // case gets its turn.
    c.run(e);
    if (const char* dir = std::getenv("VELM_GRAB_DIR"))
      shell->mainWindow()->grab().save(QStringLiteral("%1/keys-%2-%3.png")
                                           .arg(QString::fromUtf8(dir), QString::fromUtf8(c.table))
                                           .arg(&c - cases));
    while (QWidget* p = QApplication::activePopupWidget()) p->close();
    // F9 drops whatever the case typed. Together with releasing the tables and setting the lock
    // again, it gives the next case the same start, so the cases do not depend on their order.
    ASSERT_TRUE(e->pressFunctionKeyChecked(Qt::Key_F9));
    QApplication::processEvents();
    ASSERT_FALSE(screen<RowEditor>());
    releaseEntryTables(ctx());
    shell->lock().set();
  }
}

// A band label over columns partly scrolled away stands whole in the part still in view.
TEST_F(EntryScreensTest, ABandLabelStaysWholeWhileTheGridScrollsSideways) {
  RowEditor* e = choose("zjj21", "1101050001");
  ASSERT_TRUE(e);
  CaptionBand* band = e->band();
  // Starts at the number of cells, which no index can reach, and so stands for not found until the
  // loop meets the label.
  std::size_t names = band->cells().size();
  for (std::size_t i = 0; i < band->cells().size(); ++i)
    if (band->cells()[i].text == "专业名称") names = i;
  ASSERT_LT(names, band->cells().size());
  EntryGrid* g = e->grid();
  g->horizontalScrollBar()->setValue(1);  // the first column out of view
  QApplication::processEvents();
  ASSERT_GT(g->horizontalScrollBar()->value(), 0);
  const QRect text = band->shownTextRect(names);
  // The band's coordinates include the grid's frame, so the visible stretch starts at the frame's
  // width and is as wide as the viewport.
  const int left = g->frameWidth(), right = left + g->viewport()->width();
  EXPECT_GE(text.left(), left);
  EXPECT_LE(text.right(), right);
  // Room for the whole label: lying inside the view is not enough, as a label cut short would lie
  // inside it too.
  EXPECT_GE(text.width(), band->fontMetrics().horizontalAdvance(QStringLiteral("专业名称")));
  grab(e, "zjj21b-scrolled.png");
}

// The school list drops open below its box, and Tab in the open list closes it and chooses.
TEST_F(EntryScreensTest, TheOpenListStandsBelowItsBoxAndTabChooses) {
  ASSERT_TRUE(Registry::instance().open("zjj24a", ctx()));
  EntryChooser* c = screen<EntryChooser>();
  ASSERT_TRUE(c);
  // The chooser opens the list by itself shortly after it is shown, hence the wait. Unlike the
  // other tests, this one keeps the popup open.
  ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 2000));
  QWidget* popup = QApplication::activePopupWidget();
  // A popup is a window, so its geometry is in screen coordinates; the box's lower edge is mapped
  // to the same before the two are compared.
  EXPECT_GE(popup->geometry().top(),
            c->schoolList()->mapToGlobal(QPoint(0, c->schoolList()->height())).y());
  QWidget* in = QApplication::focusWidget();
  ASSERT_TRUE(in);
  QTest::keyClick(in, Qt::Key_Tab);
  QApplication::processEvents();
  EXPECT_FALSE(QApplication::activePopupWidget());
  EXPECT_FALSE(screen<EntryChooser>());
  RowEditor* e = screen<RowEditor>();
  ASSERT_TRUE(e);
  // Nothing was picked in the list, so Tab chose the entry it stood on, the first school.
  EXPECT_EQ(model::readFlag(inst(), "flag1", "xxdm"), "1101050001");
}

// A modal box or a closed screen gives the focus back to the screen under work, also where no
// window manager activates the main window again.
TEST_F(EntryScreensTest, AModalBoxOrAClosedScreenGivesTheFocusBack) {
  if (shell->editionChoice()) shell->editionChoice()->closeScreen();  // left open by the start
  RowEditor* e = choose("zjj24", "1101050001");
  ASSERT_TRUE(e);
  e->nameBox()->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == e->nameBox(); }, 1000));
  // A message box: while it is open the main window is not active; nothing activates it after.
  QtDialogs boxes(shell->mainWindow());
  // information blocks in an event loop of its own until the box is closed. The timer is started
  // before the call and fires inside that loop; without it the test would hang here.
  QTimer::singleShot(50, [] {
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
  });
  boxes.information(QStringLiteral("提示"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == e->nameBox(); }, 1000));

  // Another window took the activation and went away; then a screen over the editor closes.
  auto* over = new Screen;
  showScreen(ctx(), over, Frame::CaptionOnly);
  QWidget elsewhere;
  elsewhere.show();
  elsewhere.activateWindow();
  // Until this window is really active, hiding it would prove nothing: the main window has to have
  // lost the activation before the screen over the editor closes.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
  elsewhere.hide();
  QApplication::processEvents();
  // The main window may still be inactive at this point, so the focus has to be handed back to the
  // editor's name box by the closing itself.
  over->closeScreen();
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == e->nameBox(); }, 1000));
}

}  // namespace
}  // namespace velm::app
