#include <gtest/gtest.h>

#include <fstream>

#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include "app/app_test_support.h"
#include "base/text.h"
#include "maintenance/chosen_tables_screen.h"
#include "maintenance/header_copy_screens.h"
#include "maintenance/incoming_replace_screens.h"
#include "maintenance/table_viewer.h"
#include "model/flags.h"
#include "model/picklists.h"
#include "model/structures.h"
#include "shell/main_window.h"
#include "shell/shell.h"
#include "shell/wiring.h"
#include "ui/code_pick_list.h"
#include "ui/dialogs.h"
#include "ui/menu_lock.h"
#include "ui/multi_select_list.h"
#include "ui/registry.h"

namespace velm::app {
namespace {

class MaintenanceScreensTest : public test::ShellFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(test::ShellFixture::SetUp());
    model::writeFlags(inst(), "flag1", {{"level1", "4"}, {"dist1", "1100000000"}, {"dist2", "1101000000"},
                                        {"dist3", "1101050000"}});
    for (const char* table : {"zjj11", "zjj21"})
      test::addRecord(inst(), table, {{"xxdm", "1101050001"}, {"xxmc", "甲校"}, {"bxlx", "74"}});
  }
  void open(const char* name) {
    ASSERT_TRUE(openItem(name));
    QTest::qWait(20);
  }
  std::size_t rows(const char* table) { return model::openTable(inst(), table).liveCount(); }
};

TEST_F(MaintenanceScreensTest, ThePrefixSpinnerDrivesTheCaptionTheWarningAndTheBoxes) {
  open("repx10pl");
  auto* s = find<PrefixReplaceScreen>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->oldCaption()->text(), QStringLiteral("请输入原10位学校代码的前4位"));
  s->digits()->setValue(6);
  EXPECT_EQ(s->oldCaption()->text(), QStringLiteral("请输入原10位学校代码的前6位"));
  EXPECT_EQ(s->warningLine()->text(), QStringLiteral("前6位，后4位保持不变"));
  EXPECT_EQ(s->oldPrefix()->maxLength(), 6);
  s->digits()->setValue(9);
  EXPECT_EQ(s->digits()->value(), 6);
  grab("repx10pl.png");
  s->oldPrefix()->setText("110105");
  s->newPrefix()->setText("1101");
  QTest::mouseClick(s->replaceButton(), Qt::LeftButton);
  EXPECT_TRUE(dialogs.showed(QStringLiteral("置换的学校代码前几位位数不够，请输入！")));
  s->newPrefix()->setText("110106");
  QTest::mouseClick(s->replaceButton(), Qt::LeftButton);
  QTest::qWait(20);
  EXPECT_EQ(find<PrefixReplaceScreen>(), nullptr);
  EXPECT_FALSE(shell->lock().isSet());
  dbf::Table t = model::openTable(inst(), "zjj21");
  EXPECT_EQ(std::string(t.text(t.live()[0], t.field("xxdm"))), "1101060001");
}

TEST_F(MaintenanceScreensTest, TheHeaderChooserTakesTheSchoolOnLeavingItsList) {
  model::buildPickList(inst(), model::PickList::Schools, "data\\zjj11");
  open("repxzdma");
  auto* chooser = find<HeaderChooser>();
  ASSERT_NE(chooser, nullptr);
  chooser->list()->setFocus(Qt::TabFocusReason);
  QTest::qWait(20);
  while (QWidget* p = QApplication::activePopupWidget()) p->close();
  chooser->list()->setCurrentIndex(0);
  chooser->goOnButton()->setFocus(Qt::TabFocusReason);
  QTest::qWait(50);
  auto* replace = find<HeaderReplaceScreen>();
  ASSERT_NE(replace, nullptr);
  EXPECT_EQ(replace->boxes()[0]->text(), QStringLiteral("1101050001"));
  EXPECT_EQ(replace->boxes()[1]->text(), QStringLiteral("甲校"));
  grab("repxzdmb.png");
  EXPECT_EQ(text::trim(model::readFlag(inst(), "flag1", "xxdm")), "1101050001");
  QTest::mouseClick(replace->replaceButton(), Qt::LeftButton);
  QTest::qWait(20);
  EXPECT_FALSE(shell->lock().isSet());
}

TEST_F(MaintenanceScreensTest, TheChosenTablesScreenCountsTheSelectionAndClearsOnlyThose) {
  open("deltabn");
  auto* s = find<ChosenTablesScreen>();
  ASSERT_NE(s, nullptr);
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  EXPECT_TRUE(dialogs.showed(QStringLiteral("请选择要清空的表！")));
  s->tables()->list()->item(1)->setSelected(true);  // zjj21
  EXPECT_EQ(s->tables()->countBox()->text(), QStringLiteral("1"));
  grab("deltabn.png");
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  QTest::qWait(20);
  EXPECT_EQ(rows("zjj21"), 0u);
  EXPECT_EQ(rows("zjj11"), 1u);
  EXPECT_FALSE(shell->lock().isSet());
}

TEST_F(MaintenanceScreensTest, TheViewerListsTheFolderAndShowsAPickedFileReadOnly) {
  std::ofstream(inst().resolve("data") / "zjjbad.dbf") << "not a table";
  open("dabrowj");
  auto* v = find<TableViewer>();
  ASSERT_NE(v, nullptr);
  ASSERT_GT(v->names()->count(), 19);
  EXPECT_EQ(v->names()->item(0)->text(), QStringLiteral("zjj11.dbf"));
  v->names()->setCurrentRow(0);
  EXPECT_EQ(v->tableLabel()->text(), QStringLiteral("zjj11.dbf表数据"));
  ASSERT_NE(v->grid()->model(), nullptr);
  EXPECT_EQ(v->grid()->model()->rowCount(), 1);
  grab("dabrowj.png");
  for (int i = 0; i < v->names()->count(); ++i)
    if (v->names()->item(i)->text() == QStringLiteral("zjjbad.dbf")) v->names()->setCurrentRow(i);
  EXPECT_TRUE(dialogs.showed(QStringLiteral("zjjbad.dbf 无法打开：")));
}

}  // namespace
}  // namespace velm::app
