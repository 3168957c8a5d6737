// Every screen the three menu bars reach, at 1024×720 and by keyboard alone: each key goes to
// whatever holds the focus. At each stage the screen lies inside the workspace, the keyboard
// starts inside it on a widget that shows it, a typed "1" lands in the box that holds the
// cursor, and Esc leaves it; once the last screen is gone the menu lock is clear.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <set>

#include "app/app_test_support.h"
#include "app/entry/entry_screens.h"
#include "app/shell/menu_bars.h"
#include "app/ui/choice_screen.h"
#include "app/ui/menu_lock.h"
#include "app/ui/screen.h"
#include "core/model/flags.h"

namespace velm::app {
namespace {

// Items that start another program of the desktop rather than a screen.
const std::set<std::string> kOutside = {"startexcel", "return"};

class ScreenWalk : public test::ShellFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(test::ShellFixture::SetUp());
    model::writeFlags(inst(), "flag1", {{"level1", "1"}});
    model::writeFlags(inst(), "flagzp1", {{"level1", "1"}, {"level2", "2"}});
    // Registers that hold a unit: the choosers then hold the user in their lists.
    test::addRecord(
        inst(), "zjj11",
        {{"xxdm", "1101050001"}, {"xxmc", "第一职校"}, {"xxqhm", "110105"}, {"bxlx", "71"}});
    test::addRecord(inst(), "zpxj11", {{"xxdm", "110105000001"}, {"xxmc", "第一培训中心"}});
    shell->mainWindow()->showNormal();
    shell->mainWindow()->resize(1024, 720);
    QApplication::processEvents();
  }

  std::set<std::string> walked;  // the kinds of screen met
  QMdiArea* workspace() { return shell->mainWindow()->workspace(); }
  Screen* active() {
    QMdiSubWindow* sub = workspace()->activeSubWindow();
    if (!sub)
      for (QMdiSubWindow* s : workspace()->subWindowList(QMdiArea::StackingOrder))
        if (s->isVisible()) sub = s;
    return sub ? qobject_cast<Screen*>(sub->widget()) : nullptr;
  }
  void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  void key(Qt::Key k) {
    QWidget* to = QApplication::focusWidget();
    ASSERT_TRUE(to) << "no widget has the keyboard";
    QTest::keyClick(to, k);
    settle();
  }

  // The widget that holds the keyboard, belonging to the screen: an open list of the screen
  // counts as its list.
  QWidget* keyboardIn(Screen* s) {
    QWidget* f = QApplication::focusWidget();
    if (QWidget* popup = QApplication::activePopupWidget())
      for (QWidget* w = popup; w; w = w->parentWidget())
        if (auto* list = qobject_cast<QComboBox*>(w)) return s->isAncestorOf(list) ? list : nullptr;
    if (!f || (f != s && !s->isAncestorOf(f))) return nullptr;
    return f;
  }

  // One stage: where it stands, where the keys go, and that Esc leaves it.
  void checkStage(const std::string& where) {
    Screen* s = active();
    ASSERT_TRUE(s) << where;
    const std::string at =
        where + " / " + s->windowTitle().toStdString() + " (" + s->metaObject()->className() + ")";
    auto* sub = qobject_cast<QMdiSubWindow*>(s->parentWidget());
    ASSERT_TRUE(sub) << at;
    EXPECT_TRUE(workspace()->viewport()->rect().contains(sub->geometry())) << at;
    EXPECT_FALSE(workspace()->horizontalScrollBar()->isVisible()) << at;
    EXPECT_FALSE(workspace()->verticalScrollBar()->isVisible()) << at;

    QWidget* f = keyboardIn(s);
    ASSERT_TRUE(f) << at << ": the keyboard is outside the screen";
    EXPECT_TRUE(f->isVisible()) << at;
    if (f == s) {
      EXPECT_NE(s->focusPolicy(), Qt::NoFocus) << at << ": keys go to no input";
    }

    if (!QApplication::activePopupWidget()) {
      dialogs.clear();
      auto* was = qobject_cast<QLineEdit*>(f);
      // A full box takes no more.
      const bool full = was && was->text().size() >= was->maxLength();
      test::typeKeys(QStringLiteral("1"));
      QWidget* now = QApplication::focusWidget();
      if (auto* box = qobject_cast<QLineEdit*>(now); box && !box->isReadOnly() && !full) {
        EXPECT_TRUE(box->text().contains('1') || !dialogs.shown().empty())
            << at << ": the typed 1 vanished";
      }
      if (auto* memo = qobject_cast<QPlainTextEdit*>(now); memo && !memo->isReadOnly()) {
        EXPECT_TRUE(memo->toPlainText().contains('1')) << at << ": the typed 1 vanished";
      }
    }

    const std::string typedInto = QApplication::focusWidget()
                                      ? QApplication::focusWidget()->objectName().toStdString() +
                                            "/" +
                                            QApplication::focusWidget()->metaObject()->className()
                                      : "";
    // Esc: an open list or cell first gives it up, then the screen goes.
    walked.insert(s->metaObject()->className());
    grab(QString::fromStdString(s->objectName().isEmpty() ? s->metaObject()->className()
                                                          : s->objectName().toStdString())
             .remove("velm::app::") +
         ".png");
    QPointer<Screen> stage(s);
    for (int i = 0; i < 4 && stage && stage->isVisible(); ++i)
      ASSERT_NO_FATAL_FAILURE(key(Qt::Key_Escape));
    EXPECT_TRUE(!stage || !stage->isVisible())
        << at << ": Esc does not leave it (keyboard on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                        : "nothing")
        << " "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : "")
        << " typed into " << typedInto << "; boxes: " << dialogs.texts().join(" | ").toStdString()
        << ")";
  }

  void walk(const std::string& where) {
    for (int stage = 0; stage < 6 && active(); ++stage) {
      QPointer<Screen> before(active());
      ASSERT_NO_FATAL_FAILURE(checkStage(where));
      if (before && before->isVisible()) return;  // held: said above
    }
    EXPECT_FALSE(active()) << where << ": still open after six stages";
    EXPECT_FALSE(shell->lock().isSet()) << where << ": the menu lock stays set";
  }

  void closeAll() {
    while (QWidget* p = QApplication::activePopupWidget()) p->close();
    for (QMdiSubWindow* sub : workspace()->subWindowList())
      if (auto* s = qobject_cast<Screen*>(sub->widget())) s->closeScreen();
    settle();
    releaseEntryTables(shell->context());
  }

  void walkBar(const std::string& bar) {
    closeAll();
    EditionMenu menu(shell->context(), bar);
    std::function<void(const std::vector<model::MenuItem>&, const std::string&)> visit =
        [&](const std::vector<model::MenuItem>& items, const std::string& path) {
          for (const model::MenuItem& item : items) {
            const std::string here = path + "/" + item.caption;
            if (!item.children.empty()) {
              visit(item.children, here);
              continue;
            }
            if (item.action.empty() || kOutside.count(item.action)) continue;
            // Once as opened, once more taking the entry its open list offers (a chooser
            // hands over to its editor).
            for (bool forward : {false, true}) {
              shell->lock().clear();
              dialogs.clear();
              menu.trigger(item);
              settle();
              if (forward) {
                Screen* first = active();
                if (!first || !QApplication::activePopupWidget()) {
                  closeAll();
                  break;
                }
                ASSERT_NO_FATAL_FAILURE(key(Qt::Key_Return));
                if (active() == first) {
                  closeAll();
                  break;
                }
              }
              walk(bar + here + (forward ? " (chosen)" : ""));
              closeAll();
            }
          }
        };
    visit(menu.table().pads, "");
  }
};

TEST_F(ScreenWalk, SchoolEdition) {
  walkBar("velm");
  // The choosers held the user in their lists and handed over to their editors.
  for (const char* kind :
       {"velm::app::CodeChooser", "velm::app::EntryChooser", "velm::app::RowEditor",
        "velm::app::SpecialtyEditor", "velm::app::CodeViewScreen", "velm::app::FolderScreen"})
    EXPECT_TRUE(walked.count(kind)) << kind;
}
TEST_F(ScreenWalk, TrainingCounty) { walkBar("zpnschoo"); }
TEST_F(ScreenWalk, TrainingSchool) { walkBar("zpschool"); }

// Where the keyboard starts and what a first key does there, one screen a row.
TEST_F(ScreenWalk, TheKeyboardStartsOnTheFirstInput) {
  closeAll();
  struct Case {
    const char* action;
    const char* input;  // the class of the widget holding the keyboard
    Qt::Key key;        // a key that acts on it
  } cases[] = {
      {"recej", "QLineEdit", Qt::Key_unknown},  // a typed folder lands in the box
      {"cdxx", "QComboBox", Qt::Key_Space},     // Space opens the province list
      {"year1", "QLineEdit", Qt::Key_unknown},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(openItem(c.action)) << c.action;
    settle();
    QWidget* f = QApplication::focusWidget();
    ASSERT_TRUE(f) << c.action;
    EXPECT_STREQ(f->metaObject()->className(), c.input) << c.action;
    if (c.key != Qt::Key_unknown) {
      ASSERT_NO_FATAL_FAILURE(key(c.key));
      EXPECT_TRUE(QApplication::activePopupWidget()) << c.action;
    }
    closeAll();
  }
}

TEST_F(ScreenWalk, EnterInTheFolderBoxConfirms) {
  closeAll();
  ASSERT_TRUE(openItem("recej"));
  settle();
  dialogs.clear();
  test::typeKeys(QStringLiteral("nowhere"));
  auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text(), "nowhere");
  ASSERT_NO_FATAL_FAILURE(key(Qt::Key_Return));
  EXPECT_FALSE(dialogs.shown().empty()) << "the folder was looked at";
  EXPECT_EQ(QApplication::focusWidget(), box) << "the refused folder keeps the keyboard";
}

// After a box raised by an access key, the keyboard is back where the user was, not on the
// button the key pressed; an open list stays closed then.
TEST_F(ScreenWalk, AfterABoxTheKeyboardIsBackWhereItWas) {
  closeAll();
  ASSERT_TRUE(openItem("genz1"));
  settle();
  auto* screen = find<ChoiceScreen>();
  ASSERT_TRUE(screen);
  ASSERT_NO_FATAL_FAILURE(key(Qt::Key_Backtab));  // into the list, which opens
  ASSERT_TRUE(QApplication::activePopupWidget());
  ASSERT_NO_FATAL_FAILURE(key(Qt::Key_Escape));  // closes the list, not the screen
  ASSERT_FALSE(QApplication::activePopupWidget());
  ASSERT_EQ(QApplication::focusWidget(), screen->list());
  dialogs.clear();
  pressAlt(Qt::Key_G);  // 生成 with nothing chosen
  settle();
  EXPECT_TRUE(dialogs.showed("请选择表！"));
  EXPECT_EQ(QApplication::focusWidget(), screen->list());
  EXPECT_FALSE(QApplication::activePopupWidget());
  // Tab to the button and Enter: the box, and the keyboard stays on the button.
  ASSERT_NO_FATAL_FAILURE(key(Qt::Key_Tab));
  ASSERT_EQ(QApplication::focusWidget(), screen->runButton());
  dialogs.clear();
  ASSERT_NO_FATAL_FAILURE(key(Qt::Key_Return));
  EXPECT_TRUE(dialogs.showed("请选择表！"));
  EXPECT_EQ(QApplication::focusWidget(), screen->runButton());
}

}  // namespace
}  // namespace velm::app
