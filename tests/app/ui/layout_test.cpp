// Every screen at the two common screen sizes: each control lies whole inside its screen and
// the screen inside the workspace. With VELM_GRAB=<folder> each one is also saved as a PNG.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <functional>

#include "app/app_test_support.h"
#include "codes/code_descriptor.h"
#include "codes/code_screens.h"
#include "model/flags.h"
#include "model/report.h"
#include "shell/report_viewer.h"
#include "shell/setup_screen.h"
#include "shell/shell.h"
#include "shell/wiring.h"
#include "ui/dialogs.h"
#include "ui/help.h"
#include "ui/menu_lock.h"
#include "ui/registry.h"

namespace velm::app {
namespace {

class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shell = std::make_unique<Shell>(model::Installation(root.path()), dialogs);
    wire(*shell);
    ASSERT_TRUE(shell->start());
    model::writeFlags(inst(), "flag1", {{"level1", "5"}});
  }
  const model::Installation& inst() { return shell->installation(); }
  void closeAll() {
    for (QMdiSubWindow* sub : shell->mainWindow()->workspace()->subWindowList())
      if (auto* s = qobject_cast<Screen*>(sub->widget())) s->closeScreen();
    QApplication::processEvents();
  }
  Screen* active() {
    QMdiSubWindow* sub = shell->mainWindow()->workspace()->activeSubWindow();
    return sub ? qobject_cast<Screen*>(sub->widget()) : nullptr;
  }

  test::TempRoot root;
  ScriptedDialogs dialogs;
  std::unique_ptr<Shell> shell;
};

TEST_F(LayoutTest, EveryScreenFitsAtBothSizes) {
  auto byName = [this](const char* name) {
    return [this, name] { Registry::instance().open(name, shell->context()); };
  };
  auto editor = [this](const CodeEditorDescriptor& d, const char* code) {
    return [this, &d, code] {
      model::FlagRecord f(inst(), d.selectionTable);
      f.set(d.selectionField, code);
      if (d.firstSaveGate) f.setLogical("savecod1", true);
      f.save();
      Registry::instance().open(d.editorName, shell->context());
    };
  };
  const std::pair<const char*, std::function<void()>> screens[] = {
      {"edition-choice", [this] { shell->showEditionChoice(); }},
      {"school-setup", [this] { SetupScreen::open(shell->context(), model::Edition::School); }},
      {"training-setup",
       [this] { SetupScreen::open(shell->context(), model::Edition::Training); }},
      {"school-chooser", byName("zjj11a")},
      {"school-editor", editor(registerDescriptor(), "1101050001")},
      {"sponsor-chooser", byName("xxjbza")},
      {"sponsor-editor", editor(sponsorDescriptor(), "999")},
      {"department-editor", editor(departmentDescriptor(), "1101050000")},
      {"viewer",
       [this] {
         model::startReport(inst(), std::string(45, ' ') + "REPORT", 45);
         ReportViewer::open(shell->context(), model::Viewer::Xxerr1);
       }},
      {"help", [this] { openHelp(shell->context()); }},
  };
  const QString grab = qEnvironmentVariable("VELM_GRAB");
  for (QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
    shell->mainWindow()->showNormal();
    shell->mainWindow()->resize(size);
    QApplication::processEvents();
    for (const auto& [name, open] : screens) {
      SCOPED_TRACE(std::string(name) + " at " + std::to_string(size.width()));
      closeAll();
      shell->lock().set();
      open();
      QApplication::processEvents();
      Screen* s = active();
      ASSERT_TRUE(s);
      const QRect room = shell->mainWindow()->workspace()->viewport()->rect();
      auto* sub = qobject_cast<QMdiSubWindow*>(s->parentWidget());
      ASSERT_TRUE(sub);
      EXPECT_TRUE(room.contains(sub->geometry())) << "the screen is cut by the workspace";
      for (QWidget* w : s->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->parentWidget() != s) continue;
        EXPECT_TRUE(s->rect().contains(w->geometry()))
            << w->metaObject()->className() << " " << w->objectName().toStdString()
            << " is cut by its screen";
      }
      if (!grab.isEmpty())
        shell->mainWindow()->grab().save(
            QStringLiteral("%1/%2-%3.png").arg(grab, QString::fromLatin1(name)).arg(size.width()));
    }
  }
  closeAll();
}

}  // namespace
}  // namespace velm::app
