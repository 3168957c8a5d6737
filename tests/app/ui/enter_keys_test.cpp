// Enter and the keypad's Enter press the focused button of every kind: option buttons, picture
// buttons and text buttons on screens, and the buttons of a box.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "app/aggregate/generation.h"
#include "app/app_test_support.h"
#include "app/shell/setup_screen.h"
#include "app/shell/shell.h"
#include "app/shell/wiring.h"
#include "app/ui/choice_screen.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/registry.h"
#include "core/model/flags.h"

namespace velm::app {
namespace {

// Qt reports the two keys differently: the main one as Key_Return, the keypad's as Key_Enter with
// the keypad modifier. Code that looks for one of them misses the other.
struct EnterKey {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers mods;
};
const EnterKey kEnterKeys[] = {{"Return", Qt::Key_Return, Qt::NoModifier},
                               {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier}};

class EnterKeysTest : public test::ShellFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startShell());
    // Records the name instead of building a menu, so a filled string shows that the set-up's OK
    // button really acted.
    shell->setMenuInstaller([this](AppContext&, const std::string& name) { installed = name; });
    // A widget gets the keyboard focus only in the active window, and pressOn insists on that
    // focus.
    ASSERT_NO_FATAL_FAILURE(activate());
  }
  // Focuses the button by Tab's reason and presses the key on it.
  static void pressOn(QAbstractButton* b, const EnterKey& k) {
    b->setFocus(Qt::TabFocusReason);
    // A failure here leaves only this helper; the calling test goes on to its own checks.
    ASSERT_TRUE(b->hasFocus());
    QTest::keyClick(b, k.key, k.mods);
    QCoreApplication::processEvents();
  }
  std::string installed;
};

TEST_F(EnterKeysTest, OptionPictureAndTextButtonsOnScreens) {
  for (const EnterKey& k : kEnterKeys) {
    SCOPED_TRACE(k.name);
    // Back to 5 in each round, because the round before stored 1 and the press has to change
    // something.
    model::writeFlags(shell->installation(), "flag1", {{"level1", "5"}});
    installed.clear();
    SetupScreen::open(shell->context(), model::Edition::School);
    SetupScreen* s = test::findShownScreen<SetupScreen>(shell->mainWindow());
    ASSERT_TRUE(s);
    pressOn(s->levelButton("1"), k);  // an option button
    EXPECT_TRUE(s->levelButton("1")->isChecked());
    EXPECT_EQ(model::readFlag(shell->installation(), "flag1", "level1"), "1");
    pressOn(s->okButton(), k);  // a picture button
    EXPECT_EQ(installed, "velm");

    shell->lock().set();
    ASSERT_TRUE(Registry::instance().open("genz1", shell->context()));
    auto* g = test::findShownScreen<ChoiceScreen>(shell->mainWindow());
    ASSERT_TRUE(g);
    // Without this the message of the first round would satisfy the check in the second.
    dialogs.clear();
    // With no table chosen the button answers with a message and the screen stays open, so the
    // press can be seen without a run.
    pressOn(g->runButton(), k);  // a text button
    EXPECT_TRUE(dialogs.showed(QStringLiteral("请选择表！")));
    pressOn(g->backButton(), k);
    QCoreApplication::processEvents();
    EXPECT_FALSE(test::findShownScreen<ChoiceScreen>(shell->mainWindow()));
    EXPECT_FALSE(shell->lock().isSet());
  }
}

TEST(EnterKeysInBoxes, PressTheFocusedButtonNotTheDefault) {
  for (const EnterKey& k : kEnterKeys) {
    SCOPED_TRACE(k.name);
    QtDialogs boxes;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_TRUE(box);
      QAbstractButton* yes = box->button(QMessageBox::Yes);
      yes->setFocus(Qt::TabFocusReason);
      QTest::keyClick(yes, k.key, k.mods);
    });
    // The default is No: an Enter that went to the default button would return No, so Yes shows
    // that the focused button took it.
    EXPECT_EQ(boxes.question(QStringLiteral("是否继续？"), Buttons::YesNo, Answer::No),
              Answer::Yes);
  }
}

}  // namespace
}  // namespace velm::app
