#include "shell/setup_screen.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/app_test_support.h"
#include "dbf/table.h"
#include "model/flags.h"
#include "model/structures.h"
#include "base/text.h"
#include "shell/shell.h"
#include "shell/wiring.h"
#include "ui/dialogs.h"
#include "ui/menu_lock.h"

namespace velm::app {
namespace {

class SetupScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shell = std::make_unique<Shell>(model::Installation(root.path()), dialogs);
    wire(*shell);
    ASSERT_TRUE(shell->start());
    shell->setMenuInstaller([this](AppContext&, const std::string& name) { installed = name; });
    dbf::Table reg = model::openTable(inst(), "zjj11");
    std::size_t r = reg.appendBlank();
    reg.setText(r, reg.field("xxdm"), "1101050001");
    reg.setText(r, reg.field("xxmc"), text::fromUtf8("朝阳职业学校"));
    reg.save();
  }
  const model::Installation& inst() { return shell->installation(); }
  SetupScreen* open(model::Edition e) {
    SetupScreen::open(shell->context(), e);
    for (QMdiSubWindow* sub : shell->mainWindow()->workspace()->subWindowList())
      if (auto* s = qobject_cast<SetupScreen*>(sub->widget())) return s;
    return nullptr;
  }
  void choose(QComboBox* box, const QString& code) {
    int i = box->findData(code);
    ASSERT_GE(i, 0) << code.toStdString();
    box->setCurrentIndex(i);
    emit box->activated(i);
  }

  test::TempRoot root;
  ScriptedDialogs dialogs;
  std::unique_ptr<Shell> shell;
  std::string installed;
};

TEST_F(SetupScreenTest, SchoolLevelStoresTheSchoolAndInstallsTheBar) {
  SetupScreen* s = open(model::Edition::School);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->windowTitle(), "Scolvane");
  EXPECT_FALSE(s->schoolList()->isVisibleTo(s));
  QTest::mouseClick(s->levelButton("5"), Qt::LeftButton);
  EXPECT_EQ(model::readFlag(inst(), "flag1", "level1"), "5") << "stored at once";
  EXPECT_TRUE(s->schoolList()->isVisibleTo(s));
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
  choose(s->areaList(1), "1200000000");
  EXPECT_EQ(model::readFlag(inst(), "flag1", "dist2"), "");
  EXPECT_EQ(model::readFlag(inst(), "flag1", "dist3"), "");
  EXPECT_EQ(s->areaList(2)->itemData(0).toString().left(2), "12") << "the list follows";
  QTest::mouseClick(s->backButton(), Qt::LeftButton);
  EXPECT_EQ(model::readFlag(inst(), "flag1", "dist1"), "1200000000");
  EXPECT_TRUE(shell->editionChoice());
}

TEST_F(SetupScreenTest, TrainingKindDecidesTheBarAndCaption) {
  model::writeFlags(inst(), "flagzp1", {{"level1", "4"}, {"level2", "1"}});
  SetupScreen* s = open(model::Edition::Training);
  EXPECT_EQ(s->windowTitle(), "Trevindal");
  EXPECT_TRUE(s->kindButton("1")->isChecked());
  EXPECT_FALSE(s->levelButton("6")->isEnabled()) << "school level never with county tables";
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  EXPECT_EQ(installed, "zpnschoo");
  EXPECT_EQ(shell->mainWindow()->windowTitle(), "Trevindal   县级基表   ");
}

}  // namespace
}  // namespace velm::app
