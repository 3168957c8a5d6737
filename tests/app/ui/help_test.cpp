// F1 and the help pad open the help pages in a window of the application.
#include "app/ui/help.h"

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <filesystem>

#include "app/app_test_support.h"
#include "app/shell/shell.h"
#include "app/shell/wiring.h"
#include "app/ui/dialogs.h"
#include "app/ui/registry.h"

namespace velm::app {
namespace {

class HelpTest : public test::ShellFixture {
 protected:
  // Gives the first visible help window of the workspace, or null. A hidden subwindow is passed
  // over, so a window that was closed but is still in the list does not count as open.
  HelpWindow* help() {
    for (QMdiSubWindow* sub : shell->mainWindow()->workspace()->subWindowList())
      if (auto* h = qobject_cast<HelpWindow*>(sub->widget()); h && sub->isVisible()) return h;
    return nullptr;
  }
  // Falls back to empty text when no help window is open, so a contains() check fails instead of
  // going through a null pointer.
  QString shown() { return help() ? help()->browser()->toPlainText() : QString(); }
};

TEST_F(HelpTest, F1OpensTheHelpWindowAndItsLinksLeadThroughThePages) {
  QTest::keyClick(shell->editionChoice(), Qt::Key_F1);
  ASSERT_TRUE(help());
  EXPECT_TRUE(shown().contains(QStringLiteral("第一次使用"))) << shown().toStdString();
  // Each page the first page links to is there and says something.
  for (const char* page : {"setup.html", "work.html", "menu-school.html", "menu-training.html",
                           "travel.html", "keys.html"}) {
    help()->showPage(QString::fromLatin1(page));
    EXPECT_GT(shown().size(), 200) << page;
    EXPECT_FALSE(shown().contains(QStringLiteral("此帮助页面不存在"))) << page;
  }
  // A second F1 brings the same window forward.
  QTest::keyClick(shell->mainWindow(), Qt::Key_F1);
  int windows = 0;
  // Hidden windows count here, unlike in help(), so a second help window that was created but not
  // shown would also break the count of one.
  for (QMdiSubWindow* sub : shell->mainWindow()->workspace()->subWindowList())
    if (qobject_cast<HelpWindow*>(sub->widget())) ++windows;
  EXPECT_EQ(windows, 1);
  EXPECT_TRUE(dialogs.shown().empty());
  help()->closeScreen();
}

TEST_F(HelpTest, APageMissingFromTheInstallationIsShownAsShipped) {
  // The page is deleted before the window opens, so the text found below cannot have come from the
  // installation's own copy.
  std::filesystem::remove(root.path() / "help" / "index.html");
  ASSERT_TRUE(Registry::instance().open("help", shell->context()));
  ASSERT_TRUE(help());
  EXPECT_TRUE(shown().contains(QStringLiteral("第一次使用")));
  EXPECT_TRUE(dialogs.shown().empty()) << dialogs.texts().join('|').toStdString();
  help()->closeScreen();
}

}  // namespace
}  // namespace velm::app
