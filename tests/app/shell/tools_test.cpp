/*
 * Checks the survey year screen, the printer dialog and the edit shortcut menu. The first two run
 * on a wired and started shell over a temporary folder and are opened through the shell's context,
 * while the menu needs just a plain widget. Results are read from the widgets, the scripted
 * dialogs, the stored flags and the shell's lock.
 */
#include "app/shell/tools.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/app_test_support.h"
#include "app/shell/shell.h"
#include "app/shell/wiring.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/short_menu.h"
#include "core/model/flags.h"

namespace velm::app {
namespace {

TEST(Tools, SurveyYearNeedsFourDigitsAndStoresTheNextYear) {
  test::TempRoot root;
  ScriptedDialogs dialogs;
  Shell shell(model::Installation(root.path()), dialogs);
  wire(shell);
  ASSERT_TRUE(shell.start());
  openSurveyYear(shell.context());
  SurveyYearScreen* s = nullptr;
  // Finds the screen by its type, as the workspace may hold other sub-windows too.
  for (QMdiSubWindow* sub : shell.mainWindow()->workspace()->subWindowList())
    if (auto* y = qobject_cast<SurveyYearScreen*>(sub->widget())) s = y;
  ASSERT_TRUE(s);
  s->yearBox()->clear();
  QTest::mouseClick(s->button("ok"), Qt::LeftButton);
  EXPECT_TRUE(dialogs.showed("请输入四位数字的调查年度！"));
  EXPECT_TRUE(shell.lock().isSet());
  QTest::keyClicks(s->yearBox(), "2031");
  // Typing alone does not make a QLineEdit emit this; that takes Return or a loss of focus.
  // Emitting it by hand stands for leaving the box.
  emit s->yearBox()->editingFinished();
  EXPECT_EQ(s->nextYearBox()->text(), "2032") << "shown before OK";
  // The next year is stored as soon as the box is left, 2031 giving 2032, before OK is pressed.
  EXPECT_EQ(model::readFlag(shell.installation(), "year1", "year2"), "2032");
  QTest::mouseClick(s->button("ok"), Qt::LeftButton);
  EXPECT_FALSE(shell.lock().isSet());
  EXPECT_EQ(model::readFlag(shell.installation(), "year1", "year1"), "2031");
}

// The printer dialog only chooses the default printer: its button reads "确定", not "打印".
TEST(Tools, ThePrinterDialogConfirmsRatherThanPrints) {
  test::TempRoot root;
  ScriptedDialogs dialogs;
  Shell shell(model::Installation(root.path()), dialogs);
  wire(shell);
  ASSERT_TRUE(shell.start());
  openPrinterSetup(shell.context());
  QPushButton* setup = shell.mainWindow()->findChild<QPushButton*>(QStringLiteral("setup"));
  ASSERT_TRUE(setup);
  QStringList buttons, files;
  // The click below blocks in the modal dialog's own event loop. The zero timer fires inside that
  // loop, reads the dialog and rejects it, which lets the click return with both lists filled.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>())
      for (QAbstractButton* b : box->buttons()) buttons << b->text();
    for (QLineEdit* e : dialog->findChildren<QLineEdit*>())
      if (e->objectName() == QStringLiteral("filename")) files << e->text();
    dialog->reject();
  });
  setup->click();
  EXPECT_TRUE(buttons.contains(QStringLiteral("确定"))) << buttons.join("|").toStdString();
  // With a printer installed the file box is not compared, so this branch depends on the machine
  // running the test.
  if (QPrinterInfo::availablePrinters().isEmpty()) {  // the file it offers is where the prints go
    EXPECT_EQ(files,
              QStringList{QString::fromStdString((root.path() / "reports" / "打印.pdf").string())});
  }
  for (const QString& b : buttons)
    EXPECT_FALSE(b.contains(QStringLiteral("打印"))) << b.toStdString();
}

TEST(Tools, ShortcutMenuHasTheEditBarsInOrder) {
  QWidget w;
  QMenu* m = makeShortMenu(&w);
  QStringList captions;
  // Separators become "-" so that their places are compared too. The tab in a caption sets off the
  // shortcut text, which QMenu draws in a column of its own.
  for (QAction* a : m->actions()) captions << (a->isSeparator() ? QString("-") : a->text());
  EXPECT_EQ(captions, (QStringList{"撤消\tCTRL+Z", "-", "剪切\tCTRL+X", "复制\tCTRL+C",
                                   "粘贴\tCTRL+V", "清除\tCTRL+D", "全部选定\tCTRL+A"}));
}

}  // namespace
}  // namespace velm::app
