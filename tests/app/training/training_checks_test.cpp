// The training edition's check screens and items, offscreen.
#include "app/training/training_checks.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <map>

#include "app/app_test_support.h"
#include "app/shell/main_window.h"
#include "app/shell/shell.h"
#include "app/shell/wiring.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/registry.h"
#include "app/ui/report_viewer.h"
#include "core/base/text.h"
#include "core/model/flags.h"
#include "core/model/report.h"
#include "core/model/structures.h"

namespace velm::app {
namespace {

class TrainingChecks : public test::ShellFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startShell());
    model::writeFlags(inst(), "flagzp1", {{"level1", "1"}, {"level2", "1"}});
  }
  // Uses EXPECT because the ASSERT macros work only in functions returning void. The result is
  // null when no check screen came up, so callers have to test it before use.
  CheckScreen* open(const std::string& name, const Invocation& how = {}) {
    EXPECT_TRUE(openItem(name, how));
    return find<CheckScreen>();
  }
  std::vector<std::string> report() { return test::reportUtf8(inst()); }
  // Fields not named in f stay blank. The table is saved at once so that the next check run reads
  // the new row.
  void addRow(const char* table, const std::map<std::string, std::string>& f) {
    dbf::Table t = model::openTable(inst(), table);
    std::size_t r = t.appendBlank();
    for (const auto& [k, v] : f) t.setText(r, t.field(k), text::fromUtf8(v));
    t.save();
  }
  // An ASSERT failing in here ends only this helper; the calling test carries on. It expects a
  // viewer to be open and the lock to be set, and leaves the lock clear.
  void closeViewer() {
    ReportViewer* v = find<ReportViewer>();
    ASSERT_TRUE(v);
    EXPECT_TRUE(shell->lock().isSet()) << "the lock stays set while the viewer is open";
    QTest::mouseClick(v->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(shell->lock().isSet());
  }
};

TEST_F(TrainingChecks, AllTablesScreensOfBothVariants) {
  struct Case {
    const char* screen;
    const char* second;
    // Null marks the screen that must not write such a line.
    const char* registerLine;  // a line only the screen's register check writes
  } cases[] = {{"checkxzp1", "zpxj21   学生及教职工情况", "->机构代码 ==>非法代码"},
               {"checkxzp1_nj", "zpxj21   学生及教职工情况", nullptr},
               {"checkfzp1", "zpfj21   学生及教职工情况",
                "zpfj11->单位(110105001000)->属性代码==> 非法编码"}};
  // Both rows stay in place for all the cases. checkxzp1 and checkxzp1_nj therefore see the same
  // school without an institution code, and only the first may complain about it.
  addRow("zpxj11", {{"xxdm", "110105000001"}});
  addRow("zpfj11", {{"distcode", "110105001000"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    CheckScreen* s = open(c.screen);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->windowTitle(), "全部数据校验");
    ASSERT_EQ(s->tableList()->count(), 3);
    EXPECT_EQ(s->tableList()->itemText(1), c.second);
    // Pressed without touching the choice, which checks all the tables.
    QTest::mouseClick(s->okButton(), Qt::LeftButton);
    std::vector<std::string> lines = report();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], std::string(45, ' ') + "[基表数据检测报告]");
    // A line counts if it mentions 机构代码 or equals registerLine in full. The first test serves
    // checkxzp1, the second checkfzp1, whose line is about the 属性代码 instead.
    bool found = false;
    for (const std::string& l : lines)
      found = found || l.find("机构代码") != std::string::npos ||
              (c.registerLine && l == c.registerLine);
    EXPECT_EQ(found, c.registerLine != nullptr);
    closeViewer();
  }
  // The single-table choice runs "chk" + the code with its own title.
  CheckScreen* s = open("checkxzp1_nj");
  s->oneTable()->setChecked(true);
  s->tableList()->setCurrentIndex(0);
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  EXPECT_EQ(report()[0], std::string(45, ' ') + "zpxj11->数 据 检 测 报 告");
  closeViewer();
}

// The list of units comes from combtempzp, while the chosen code is looked up again in the
// register zpfj11. The second unit is in the list only, so choosing it leads to the refusal.
TEST_F(TrainingChecks, OneUnitScreenRevalidatesAndRecordsTheUnit) {
  addRow("zpfj11", {{"distcode", "110105001000"}, {"distname", "东城区"}});
  addRow("combtempzp", {{"xxdm", "110105001000"}, {"xxmc", "东城区"}});
  addRow("combtempzp", {{"xxdm", "110105002000"}, {"xxmc", "西城区"}});  // not in the register
  Invocation how;
  // Names the register table; the screen stores it in deltab as soon as it opens.
  how.args = {"data\\zpfj11"};
  CheckScreen* s = open("dmcheckfzp", how);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->windowTitle(), "单一单位数据校验");
  EXPECT_EQ(model::readFlag(inst(), "xxflagzp1", "deltab"), "data\\zpfj11");
  ASSERT_EQ(s->schoolList()->count(), 2);
  s->schoolList()->setCurrentIndex(1);
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  EXPECT_TRUE(dialogs.showed("您所设定的学校代码不存在，请在学校代码编辑中输入！"));
  EXPECT_EQ(find<CheckScreen>(), s);
  // A refused code is not recorded: chkdist stays empty until a choice has passed the lookup.
  EXPECT_EQ(model::readFlag(inst(), "xxdmzp1", "chkdist"), "");

  s->schoolList()->setCurrentIndex(0);
  QTest::mouseClick(s->okButton(), Qt::LeftButton);
  // An accepted code is written to two places, chkdist and the distcode of flagzp1.
  EXPECT_EQ(model::readFlag(inst(), "xxdmzp1", "chkdist"), "110105001000");
  EXPECT_EQ(model::readFlag(inst(), "flagzp1", "distcode"), "110105001000");
  std::vector<std::string> lines = report();
  ASSERT_GE(lines.size(), 3u);
  // The unit has a register row but none in zpfj31, which the run reports as a line of its own
  // instead of stopping.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "zpfj31->单位[110105001000] 不存在  无法校验"),
            lines.end());
  closeViewer();
}

TEST_F(TrainingChecks, SummaryRunAndTheRegisterCodeCheckItem) {
  shell->lock().set();
  ASSERT_TRUE(Registry::instance().open("chkzpzall", shell->context()));
  EXPECT_EQ(report()[0], std::string(30, ' ') + "[职业技术培训机构综表数据检测报告]");
  closeViewer();

  shell->lock().set();
  Invocation how;
  how.args = {"true", "true"};
  ASSERT_TRUE(Registry::instance().open("chkzpfj11", shell->context(), how));
  // The whole report is compared: with no row added it is the title alone, without a verdict.
  EXPECT_EQ(report(), std::vector<std::string>{std::string(45, ' ') + "zpfj11->数 据 检 测 报 告"});
  // The test releases the lock itself here, as it does not go through closeViewer().
  shell->lock().clear();
}

}  // namespace
}  // namespace velm::app
