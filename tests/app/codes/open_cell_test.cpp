// A cell being edited when a button changes the grid or the record behind it: the value is
// taken in or dropped with the record, and the grid never complains about a stray editor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include "app/app_test_support.h"
#include "app/codes/code_descriptor.h"
#include "app/codes/code_screens.h"
#include "app/shell/shell.h"
#include "app/shell/wiring.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/registry.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/model/flags.h"
#include "core/model/structures.h"

namespace velm::app {
namespace {

// Opens the sponsor code editor with a cell in edit mode. The window has to be active, because the
// tests find the open cell and send keys through the application's focus widget.
class OpenCellTest : public test::ShellFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startShell());
    model::writeFlags(inst(), "flag1", {{"level1", "1"}});
    shell->lock().set();
    ASSERT_NO_FATAL_FAILURE(activate());
  }
  CodeEditor* editor() {
    // Hidden subwindows are passed over, so an editor that has closed but is not yet deleted is
    // not mistaken for the one just opened.
    for (QMdiSubWindow* sub : shell->mainWindow()->workspace()->subWindowList())
      if (auto* s = qobject_cast<CodeEditor*>(sub->widget()); s && sub->isVisible()) return s;
    return nullptr;
  }
  CodeEditor* openSponsor(const char* code) {
    const CodeEditorDescriptor& d = sponsorDescriptor();
    // The code travels to the editor through the selection table, so the record must be saved
    // before the registry opens the screen. Where the descriptor has a first-save gate, savecod1
    // is set so that the gate counts as passed.
    model::FlagRecord f(inst(), d.selectionTable);
    f.set(d.selectionField, code);
    if (d.firstSaveGate) f.setLogical("savecod1", true);
    f.save();
    EXPECT_TRUE(Registry::instance().open(d.editorName, shell->context()));
    return editor();
  }
  // Opens the cell of the name column and types into it, leaving it open.
  void typeIntoOpenCell(CodeEditor* e, const QString& text) {
    RecordGrid* g = e->grid();
    // The loop has no break, so the last editable column of row 0 wins. If no column is editable,
    // col stays -1 and the assertion stops the helper.
    int col = -1;
    for (int c = 0; c < g->gridModel()->columnCount(); ++c)
      if (g->gridModel()->flags(g->gridModel()->index(0, c)) & Qt::ItemIsEditable) col = c;
    ASSERT_GE(col, 0);
    QModelIndex i = g->gridModel()->index(0, col);
    g->setFocus();
    g->setCurrentIndex(i);
    // Making the cell current may already have opened its editor. Calling edit() on an open cell
    // would itself draw the complaint from the view that these tests are about.
    if (!g->indexWidget(i)) g->edit(i);
    auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(box);
    // With the old text selected, insert() replaces it. Nothing commits the value here, so the
    // button under test meets a cell that is still being edited.
    box->selectAll();
    box->insert(text);
  }
};

TEST_F(OpenCellTest, EveryButtonWithACellOpenLeavesNoStrayEditor) {
  // By mouse, by function key and by access key.
  for (int how : {0, 1, 2})
    for (CodeScreen::Button b : {CodeScreen::Cancel, CodeScreen::Check, CodeScreen::Browse,
                                 CodeScreen::Save, CodeScreen::Next, CodeScreen::Exit}) {
      SCOPED_TRACE(std::to_string(how) + " button " + std::to_string(static_cast<int>(b)));
      CodeEditor* e = openSponsor("999");
      ASSERT_TRUE(e);
      typeIntoOpenCell(e, QStringLiteral("新主办"));
      QPushButton* button = e->button(b);
      // Not every button need exist or be enabled on this editor, and such a combination is passed
      // over.
      if (!button || !button->isEnabled()) continue;
      switch (how) {
        case 0:
          QTest::mouseClick(button, Qt::LeftButton);
          break;
        case 1:
          // The function keys follow the button values in order: value 0 is F2, value 1 is F3. The
          // key goes to the open cell, which has the focus, and not to the button, as when a user
          // presses it while typing.
          QTest::keyClick(QApplication::focusWidget(), Qt::Key(int(Qt::Key_F2) + int(b)),
                          Qt::NoModifier);
          break;
        case 2: {
          // The access key is the letter after the ampersand in the caption, so a caption ending
          // in "(&R)" is pressed as Alt+R. A caption without an ampersand fails the test.
          qsizetype amp = button->text().indexOf(QLatin1Char('&'));
          ASSERT_GE(amp, 0);
          QTest::keyClick(QApplication::focusWidget(),
                          Qt::Key(button->text().at(amp + 1).toUpper().unicode()), Qt::AltModifier);
        }
      }
      QApplication::processEvents();
      // A button may have led to another kind of screen, so whatever is open gets closed before
      // the next round. subWindowList() returns a copy, so the loop does not depend on the
      // workspace's own list staying unchanged.
      for (QMdiSubWindow* sub : shell->mainWindow()->workspace()->subWindowList())
        if (auto* s = qobject_cast<Screen*>(sub->widget())) s->closeScreen();
      QApplication::processEvents();
    }
}

}  // namespace
}  // namespace velm::app
