/*
 * Drives the setup screen through its buttons and area lists, and checks the flags it stores, the
 * refusals it shows and the menu bar it finally asks for. Choices go to the flag tables as they
 * are made, and OK works from those stored values, so many cases prepare the tables before opening
 * the screen. An accepted OK reaches the installer with a bar name; a refused one leaves a message
 * and installs nothing. School edition cases use "flag1", and the training case uses "flagzp1".
 */
#include "app/shell/setup_screen.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/app_test_support.h"
#include "app/shell/shell.h"
#include "app/shell/wiring.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/model/flags.h"
#include "core/model/structures.h"

namespace velm::app {
namespace {

// Replaces the menu installer with one that just records the bar name, and puts one school of
// county 110105 into the register. That school is what makes the school list non-empty for this
// county.
class SetupScreenTest : public test::ShellFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startShell());
    shell->setMenuInstaller([this](AppContext&, const std::string& name) { installed = name; });
    dbf::Table reg = model::openTable(inst(), "zjj11");
    std::size_t r = reg.appendBlank();
    reg.setText(r, reg.field("xxdm"), "1101050001");
    reg.setText(r, reg.field("xxmc"), text::fromUtf8("朝阳职业学校"));
    reg.save();
  }
  // Opens the screen for an edition and returns the first setup screen in the workspace, or null.
  // A screen left over from an earlier round could be returned instead, so loops must close theirs
  // first.
  SetupScreen* open(model::Edition e) {
    SetupScreen::open(shell->context(), e);
    for (QMdiSubWindow* sub : shell->mainWindow()->workspace()->subWindowList())
      if (auto* s = qobject_cast<SetupScreen*>(sub->widget())) return s;
    return nullptr;
  }
  // Picks an entry by its code, as a user would. Setting the index from code does not emit
  // activated, so the signal is sent by hand. A code missing from the list fails here but returns
  // only from this helper; the calling test runs on.
  void choose(QComboBox* box, const QString& code) {
    int i = box->findData(code);
    ASSERT_GE(i, 0) << code.toStdString();
    box->setCurrentIndex(i);
    emit box->activated(i);
  }

  // Empty until OK is accepted, so an empty value means that no bar was installed.
  std::string installed;
};

TEST_F(SetupScreenTest, SchoolLevelStoresTheSchoolAndInstallsTheBar) {
  SetupScreen* s = open(model::Edition::School);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->windowTitle(), "Scolvane");
  // isVisibleTo asks whether the list would show if the screen did, which does not depend on the
  // main window being shown.
  EXPECT_FALSE(s->schoolList()->isVisibleTo(s));
  QTest::mouseClick(s->levelButton("5"), Qt::LeftButton);
  EXPECT_EQ(model::readFlag(inst(), "flag1", "level1"), "5") << "stored at once";
  EXPECT_TRUE(s->schoolList()->isVisibleTo(s));
  // The areas go from province to prefecture to county, because a lower list is filled from the
  // choice above it and would not hold the code otherwise.
  choose(s->areaList(1), "1100000000");
  choose(s->areaList(2), "1101000000");
  choose(s->areaList(3), "1101050000");
  // OK without a school is refused.
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  EXPECT_TRUE(dialogs.showed("请选择学校(机构)代码！"));
  EXPECT_TRUE(installed.empty());
  choose(s->schoolList(), "1101050001");
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  EXPECT_EQ(installed, "velm");
  EXPECT_FALSE(shell->lock().isSet());
  // The chosen school is stored in three tables, and each copy is checked.
  EXPECT_EQ(model::readFlag(inst(), "flag1", "xxdm"), "1101050001");
  EXPECT_EQ(model::readFlag(inst(), "xxdm1", "xxdm"), "1101050001");
  EXPECT_EQ(model::readFlag(inst(), "xxflag1", "combxxdm"), "1101050001");
}

TEST_F(SetupScreenTest, RefusalsShowTheirExactTexts) {
  model::writeFlags(inst(), "flag1", {{"level1", "2"}, {"dist1", ""}});
  SetupScreen* s = open(model::Edition::School);
  EXPECT_TRUE(s->levelButton("2")->isChecked());
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  ASSERT_FALSE(dialogs.shown().empty());
  EXPECT_EQ(dialogs.shown().back().text, "学校(机构)行政辖区省级设定为空，请选择！");
  EXPECT_EQ(dialogs.shown().back().kind, ScriptedDialogs::Kind::Information);
  // A blank province and an all-zero one are refused with different texts. The flag is rewritten
  // while the screen is open, so the second click must read the stored value again.
  model::writeFlags(inst(), "flag1", {{"dist1", "0000000000"}});
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  EXPECT_EQ(dialogs.shown().back().text, "学校(机构)行政辖区选择错误！请选择省市。");
  EXPECT_TRUE(installed.empty());
  EXPECT_TRUE(shell->lock().isSet());
}

TEST_F(SetupScreenTest, ChangingTheProvinceClearsTheLowerAreasAndBackKeepsChoices) {
  model::writeFlags(inst(), "flag1", {{"level1", "4"}});
  SetupScreen* s = open(model::Edition::School);
  choose(s->areaList(1), "1100000000");
  choose(s->areaList(2), "1101000000");
  choose(s->areaList(3), "1101050000");
  // Going from 11 to 12 at province level must blank the stored prefecture 1101 and county 110105,
  // which belong to the old province.
  choose(s->areaList(1), "1200000000");
  EXPECT_EQ(model::readFlag(inst(), "flag1", "dist2"), "");
  EXPECT_EQ(model::readFlag(inst(), "flag1", "dist3"), "");
  EXPECT_EQ(s->areaList(2)->itemData(0).toString().left(2), "12") << "the list follows";
  QTest::mouseClick(s->backButton(), Qt::LeftButton);
  // Going back keeps what was stored, here the new province.
  EXPECT_EQ(model::readFlag(inst(), "flag1", "dist1"), "1200000000");
  EXPECT_TRUE(shell->editionChoice());
}

TEST_F(SetupScreenTest, TrainingKindDecidesTheBarAndCaption) {
  // Training areas have 12 digits where the school edition has 10. Here level2 "1" checks the
  // first kind button and leads to the bar "zpnschoo", while level1 "4" gives the county caption.
  model::writeFlags(inst(), "flagzp1",
                    {{"level1", "4"},
                     {"level2", "1"},
                     {"dist1", "110000000000"},
                     {"dist2", "110100000000"},
                     {"dist3", "110105000000"}});
  SetupScreen* s = open(model::Edition::Training);
  EXPECT_EQ(s->windowTitle(), "Trevindal");
  EXPECT_TRUE(s->kindButton("1")->isChecked());
  EXPECT_FALSE(s->levelButton("6")->isEnabled()) << "school level never with county tables";
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  EXPECT_EQ(installed, "zpnschoo");
  EXPECT_EQ(shell->mainWindow()->windowTitle(), "Trevindal   县级基表   ");
}

// Each row stores a level with its areas and presses OK once. Level "3" is refused without a
// prefecture and accepted with 1101000000, although the county is still blank; level "4" needs the
// county too, and level "5" also a school.
TEST_F(SetupScreenTest, OkAtEachLevelWantsTheLevelsOwnArea) {
  struct Case {
    const char* level;
    const char* d1;
    const char* d2;
    const char* d3;
    const char* refusal;  // nullptr: accepted
  } cases[] = {
      {"3", "1100000000", "", "", "学校(机构)行政辖区地级设定为空，请选择！"},
      {"3", "1100000000", "1101000000", "", nullptr},
      {"4", "1100000000", "1101000000", "", "学校(机构)行政辖区县级设定为空，请选择！"},
      {"4", "1100000000", "1101000000", "1101050000", nullptr},
      {"5", "1100000000", "1101000000", "", "学校(机构)行政辖区县级设定为空，请选择！"},
      // The county's register holds a school: it must be chosen.
      {"5", "1100000000", "1101000000", "1101050000", "请选择学校(机构)代码！"},
  };
  for (const Case& c : cases) {
    model::writeFlags(inst(), "flag1",
                      {{"level1", c.level}, {"dist1", c.d1}, {"dist2", c.d2}, {"dist3", c.d3}});
    model::writeFlags(inst(), "xxflag2", {{"xxdm", ""}});
    // Clears the results of the previous row, so an old bar name or message cannot satisfy this
    // one.
    installed.clear();
    dialogs.clear();
    SetupScreen* s = open(model::Edition::School);
    ASSERT_TRUE(s);
    QTest::mouseClick(s->okButton(), Qt::LeftButton);
    if (c.refusal) {
      EXPECT_TRUE(dialogs.showed(QString::fromUtf8(c.refusal)))
          << c.level << " " << dialogs.texts().join('|').toStdString();
      EXPECT_TRUE(installed.empty());
      // A refused screen stays open, and open() returns the first one it finds, so it must go
      // before the next row.
      s->closeScreen();
    } else {
      EXPECT_EQ(installed, "velm") << c.level << " " << dialogs.texts().join('|').toStdString();
    }
    QCoreApplication::processEvents();
  }
}

// County 110108 has no school, as the one in the register lies in 110105. The list is empty, so
// demanding a choice would block the user for good; OK goes through and a message names the school
// code editor.
TEST_F(SetupScreenTest, AFreshCountyLetsSchoolLevelThroughWithANotice) {
  // No school of this county in the register yet.
  model::writeFlags(
      inst(), "flag1",
      {{"level1", "5"}, {"dist1", "1100000000"}, {"dist2", "1101000000"}, {"dist3", "1101080000"}});
  SetupScreen* s = open(model::Edition::School);
  EXPECT_EQ(s->schoolList()->count(), 0);
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  EXPECT_EQ(installed, "velm");
  EXPECT_TRUE(dialogs.showed(QStringLiteral("学校代码编辑")))
      << dialogs.texts().join('|').toStdString();
}

TEST_F(SetupScreenTest, AnAreaListReachedByTheKeyboardIsRefilledAndDropsOpen) {
  model::writeFlags(inst(), "flag1", {{"level1", "4"}, {"dist1", "1100000000"}});
  SetupScreen* s = open(model::Edition::School);
  shell->mainWindow()->activateWindow();
  // Widgets get keyboard focus only in an active window, so the focus steps below depend on this
  // wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(shell->mainWindow()));
  // The province changed behind the screen: the prefecture list follows it on focus.
  model::writeFlags(inst(), "flag1", {{"dist1", "1200000000"}});
  s->areaList(2)->setFocus(Qt::TabFocusReason);
  // The list may drop open a little after the focus arrives, so this polls for up to 1000 ms.
  EXPECT_TRUE(QTest::qWaitFor([&] { return s->areaList(2)->view()->isVisible(); }, 1000));
  ASSERT_GT(s->areaList(2)->count(), 0);
  EXPECT_EQ(s->areaList(2)->itemData(0).toString().left(2), "12");
  s->areaList(2)->hidePopup();
  // A mouse focus leaves the list closed.
  s->areaList(3)->setFocus(Qt::MouseFocusReason);
  QCoreApplication::processEvents();
  EXPECT_FALSE(s->areaList(3)->view()->isVisible());
}

TEST_F(SetupScreenTest, AChoiceThatCannotBeStoredPutsTheControlBack) {
  model::writeFlags(inst(), "flag1", {{"level1", "4"}, {"dist1", "1100000000"}});
  SetupScreen* s = open(model::Edition::School);
  {
    // Another program holds the settings.
    dbf::Table held = dbf::Table::open(model::tableFile(inst(), "flag1"), dbf::OpenMode::Exclusive);
    // The exclusive hold on flag1 makes the store fail, so the screen must show a message and
    // return the buttons to level "4", the value still in the table.
    QTest::mouseClick(s->levelButton("3"), Qt::LeftButton);
    EXPECT_FALSE(dialogs.shown().empty());
    EXPECT_TRUE(s->levelButton("4")->isChecked());
    EXPECT_FALSE(s->levelButton("3")->isChecked());
    dialogs.clear();
    // The same rule for a list: the failed store must bring the province back from 12 to 11.
    choose(s->areaList(1), "1200000000");
    EXPECT_FALSE(dialogs.shown().empty());
    EXPECT_EQ(s->areaList(1)->currentData().toString(), "1100000000");
  }
  // Read after the block, once the held table has been released.
  EXPECT_EQ(model::readFlag(inst(), "flag1", "level1"), "4");
  EXPECT_EQ(model::readFlag(inst(), "flag1", "dist1"), "1100000000");
}

// A list reached and closed again opens from the keyboard with Alt+Down and F4, as well as Space.
TEST_F(SetupScreenTest, AClosedListOpensWithAltDownAndF4) {
  ASSERT_NO_FATAL_FAILURE(activate());
  SetupScreen* s = open(model::Edition::School);
  ASSERT_TRUE(s);
  QApplication::processEvents();
  s->areaList(1)->setFocus(Qt::TabFocusReason);  // reached as by Tab: it opens
  QTest::qWait(20);
  struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
  } keys[] = {{Qt::Key_Down, Qt::AltModifier},
              {Qt::Key_F4, Qt::NoModifier},
              {Qt::Key_Space, Qt::NoModifier}};
  // Each key must open the list from its closed state, so the round first closes whatever the
  // focus or the previous key opened.
  for (const Key& k : keys) {
    // Esc goes to the popup's focus widget, or to the popup itself if it has none, and repeats
    // until no popup is left.
    while (QWidget* p = QApplication::activePopupWidget())
      QTest::keyClick(p->focusWidget() ? p->focusWidget() : p, Qt::Key_Escape);
    QTest::qWait(20);
    // Closing the list must hand the keyboard back to the combo box, otherwise the next key would
    // go elsewhere.
    ASSERT_EQ(QApplication::focusWidget(), s->areaList(1));
    QTest::keyClick(QApplication::focusWidget(), k.key, k.mods);
    QTest::qWait(20);
    EXPECT_TRUE(QApplication::activePopupWidget()) << k.key;
  }
  EXPECT_TRUE(s->isVisible()) << "Esc in the open list leaves the screen standing";
}

}  // namespace
}  // namespace velm::app
