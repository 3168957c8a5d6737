// Alt+letter on an open screen presses the screen's button of that letter, even while the
// menu bar carries a pad of the same letter (disabled by the lock or not).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <functional>

#include "app/app_test_support.h"
#include "app/codes/code_descriptor.h"
#include "app/codes/code_screens.h"
#include "app/shell/setup_screen.h"
#include "app/shell/shell.h"
#include "app/shell/wiring.h"
#include "app/ui/browse_window.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/registry.h"
#include "app/ui/report_viewer.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/model/flags.h"
#include "core/model/structures.h"

namespace velm::app {
namespace {

class AccessKeysTest : public test::ShellFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startShell());
    model::writeFlags(inst(), "flag1", {{"level1", "1"}});
    shell->installMenuBar("velm");
    shell->lock().set();
    ASSERT_NO_FATAL_FAILURE(activate());
  }

  // Closes every screen of the workspace.
  void closeAll() {
    for (QMdiSubWindow* sub : shell->mainWindow()->workspace()->subWindowList())
      if (auto* s = qobject_cast<Screen*>(sub->widget())) s->closeScreen();
    QApplication::processEvents();
  }
  template <class T>
  T* screen() {
    return test::findShownScreen<T>(shell->mainWindow());
  }
  static QChar letterOf(const QString& text) {
    qsizetype i = text.indexOf(QLatin1Char('&'));
    return i >= 0 && i + 1 < text.size() ? text.at(i + 1).toUpper() : QChar();
  }
  void pressAlt(QChar letter) {
    QWidget* target = QApplication::focusWidget();
    if (!target) target = shell->mainWindow();
    QTest::keyClick(target, static_cast<Qt::Key>(letter.unicode()), Qt::AltModifier);
  }

  // Opens the screen afresh for each of its access keys and presses Alt+key: the button of
  // that key, and no other, is clicked. The buttons' own work is cut off, so that only the
  // routing of the key is seen here.
  void eachKeyPressesItsButton(const std::function<Screen*()>& open) {
    closeAll();
    Screen* first = open();
    ASSERT_TRUE(first);
    QList<QChar> letters;
    for (QAbstractButton* b : first->findChildren<QAbstractButton*>())
      if (b->isVisible() && b->isEnabled() && !letterOf(b->text()).isNull())
        letters << letterOf(b->text());
    ASSERT_FALSE(letters.isEmpty());
    for (QChar letter : letters) {
      closeAll();
      Screen* s = open();
      ASSERT_TRUE(s);
      QAbstractButton* target = nullptr;
      std::vector<std::unique_ptr<QSignalSpy>> others;
      for (QAbstractButton* b : s->findChildren<QAbstractButton*>()) {
        QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
        if (letterOf(b->text()) == letter && b->isVisible() && !target)
          target = b;
        else
          others.push_back(std::make_unique<QSignalSpy>(b, &QAbstractButton::clicked));
      }
      ASSERT_TRUE(target);
      QSignalSpy clicked(target, &QAbstractButton::clicked);
      pressAlt(letter);
      EXPECT_EQ(clicked.count(), 1)
          << s->metaObject()->className() << " Alt+" << QString(letter).toStdString();
      for (auto& o : others) EXPECT_EQ(o->count(), 0) << QString(letter).toStdString();
    }
    closeAll();
  }
};

TEST_F(AccessKeysTest, EveryButtonOfEveryScreenKindAnswersItsAltKey) {
  struct Kind {
    const char* name;
    std::function<Screen*()> open;
  };
  auto byName = [this](const char* name) {
    return [this, name]() -> Screen* {
      EXPECT_TRUE(Registry::instance().open(name, ctx())) << name;
      QMdiSubWindow* sub = shell->mainWindow()->workspace()->activeSubWindow();
      return sub ? qobject_cast<Screen*>(sub->widget()) : nullptr;
    };
  };
  auto editor = [this](const CodeEditorDescriptor& d, const char* code) {
    return [this, &d, code]() -> Screen* {
      model::FlagRecord f(inst(), d.selectionTable);
      f.set(d.selectionField, code);
      if (d.firstSaveGate) f.setLogical("savecod1", true);
      f.save();
      EXPECT_TRUE(Registry::instance().open(d.editorName, ctx()));
      return screen<CodeEditor>();
    };
  };
  const Kind kinds[] = {
      {"school chooser", byName("zjj11a")},
      {"school editor", editor(registerDescriptor(), "1101050001")},
      {"sponsor editor", editor(sponsorDescriptor(), "999")},
      {"sponsor chooser", byName("xxjbza")},
      {"school set-up",
       [this]() -> Screen* {
         SetupScreen::open(ctx(), model::Edition::School);
         return screen<SetupScreen>();
       }},
      {"report viewer",
       [this]() -> Screen* {
         ReportViewer::open(ctx(), model::Viewer::Xxerr1);
         return screen<ReportViewer>();
       }},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    eachKeyPressesItsButton(k.open);
  }
}

TEST_F(AccessKeysTest, TheKeysActOnTheScreen) {
  // Alt+E on the set-up chooses school level although the bar's pad E is there.
  SetupScreen::open(ctx(), model::Edition::School);
  auto* setup = screen<SetupScreen>();
  ASSERT_TRUE(setup);
  QRadioButton* school = nullptr;
  for (auto* r : setup->findChildren<QRadioButton*>())
    if (r->text().startsWith(QStringLiteral("学校级使用"))) school = r;
  ASSERT_TRUE(school);
  pressAlt(QLatin1Char('E'));
  EXPECT_TRUE(school->isChecked());
  closeAll();

  // Alt+X leaves the school chooser, Alt+B opens the browse window over the register.
  ASSERT_TRUE(Registry::instance().open("zjj11a", ctx()));
  ASSERT_TRUE(screen<CodeChooser>());
  pressAlt(QLatin1Char('X'));
  EXPECT_FALSE(screen<CodeChooser>());
}

TEST_F(AccessKeysTest, ADisabledPadTakesNoKey) {
  // No screen open: Alt+B, the letter of the locked pad "数据编辑", neither opens nor highlights
  // it.
  closeAll();
  QMenuBar* bar = shell->mainWindow()->menuBar();
  pressAlt(QLatin1Char('B'));
  EXPECT_FALSE(bar->activeAction());
  EXPECT_FALSE(QApplication::activePopupWidget());
}

}  // namespace
}  // namespace velm::app

namespace velm::app {
namespace {

TEST_F(AccessKeysTest, TheBrowseWindowIsHeadedAsTheEditorHeadsItsColumns) {
  const CodeEditorDescriptor& d = sponsorDescriptor();
  model::FlagRecord f(inst(), d.selectionTable);
  f.set(d.selectionField, "999");
  if (d.firstSaveGate) f.setLogical("savecod1", true);
  f.save();
  ASSERT_TRUE(Registry::instance().open(d.editorName, ctx()));
  CodeEditor* e = screen<CodeEditor>();
  ASSERT_TRUE(e);
  QAbstractItemModel* grid = e->grid()->model();
  QStringList editorHeads;
  for (int c = 0; c < grid->columnCount(); ++c)
    editorHeads << grid->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
  // Browsing saves first: give the new school a name.
  RecordGridModel* m = e->grid()->gridModel();
  ASSERT_TRUE(m->setData(m->index(0, m->columnOf(d.nameField)), QStringLiteral("其他举办者"),
                         Qt::EditRole));
  pressAlt(QLatin1Char('B'));
  BrowseWindow* b = screen<BrowseWindow>();
  ASSERT_TRUE(b) << dialogs.texts().join(QLatin1Char('|')).toStdString();
  QStringList heads;
  for (int c = 0; c < b->browseModel()->columnCount(); ++c)
    heads << b->browseModel()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
  for (const QString& h : editorHeads) EXPECT_TRUE(heads.contains(h)) << h.toStdString();
  EXPECT_FALSE(heads.contains(QString::fromStdString(d.nameField)));
  EXPECT_EQ(b->view()->textElideMode(), Qt::ElideNone);
  b->closeScreen();
  QApplication::processEvents();
}

}  // namespace
}  // namespace velm::app
