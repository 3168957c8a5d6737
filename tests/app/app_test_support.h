#pragma once
// Screen tests run offscreen against a fresh installation in a temporary folder, made by the
// installer as every start makes it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/main_window.h"
#include "app/shell/shell.h"
#include "app/shell/wiring.h"
#include "app/ui/dialogs.h"
#include "app/ui/menu_lock.h"
#include "app/ui/registry.h"
#include "core/base/text.h"
#include "core/dbf/table.h"
#include "core/fresh_installation.h"
#include "core/model/report.h"
#include "core/model/structures.h"

namespace velm::app::test {

class TempRoot {
 public:
  TempRoot() : dir_(QDir::tempPath() + QStringLiteral("/velm-app-XXXXXX")) {}
  // A root that already holds a fresh installation, copied rather than installed (see
  // core/fresh_installation.h): for screens whose first start is not what they test.
  struct Installed {};
  explicit TempRoot(Installed) : TempRoot() { velm::test::installFresh(path()); }
  std::filesystem::path path() const { return std::filesystem::path(dir_.path().toStdString()); }
  QString qpath() const { return dir_.path(); }

 private:
  QTemporaryDir dir_;
};

// The first screen of type T open in the main window's workspace, or null.
template <class T>
T* findScreen(MainWindow* window) {
  for (QMdiSubWindow* sub : window->workspace()->subWindowList())
    if (auto* v = qobject_cast<T*>(sub->widget())) return v;
  return nullptr;
}

// The first shown screen of type T in the main window's workspace, or null.
template <class T>
T* findShownScreen(MainWindow* window) {
  for (QMdiSubWindow* sub : window->workspace()->subWindowList())
    if (auto* s = qobject_cast<T*>(sub->widget()); s && sub->isVisible()) return s;
  return nullptr;
}

// A screen test's start: the shell started over a fresh installation with every program wired,
// dialogs scripted. The default set-up also brings the main window forward, as keys need it;
// a test that must not take the focus calls startShell() alone.
template <class Base = ::testing::Test>
class ShellFixtureOf : public Base {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startShell());
    ASSERT_NO_FATAL_FAILURE(activate());
  }
  void TearDown() override {
    while (QWidget* p = QApplication::activePopupWidget()) p->close();
  }
  void startShell(const std::filesystem::path& at = {}) {
    shell = std::make_unique<Shell>(model::Installation(at.empty() ? root.path() : at), dialogs);
    wire(*shell);
    ASSERT_TRUE(shell->start());
  }
  void activate() {
    shell->mainWindow()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell->mainWindow()));
  }
  const model::Installation& inst() { return shell->installation(); }
  AppContext& ctx() { return shell->context(); }
  template <class W>
  W* find() {
    return findScreen<W>(shell->mainWindow());
  }
  // Opens a program as its menu item does: the menu lock first.
  bool openItem(const std::string& name, const Invocation& how = {}) {
    shell->lock().set();
    return Registry::instance().open(name, shell->context(), how);
  }
  void pressAlt(Qt::Key key) {
    QWidget* target = QApplication::focusWidget();
    if (!target) target = shell->mainWindow();
    QTest::keyClick(target, key, Qt::AltModifier);
    QCoreApplication::processEvents();
  }
  // Screenshots of the main window at both sizes into $VELM_GRAB, when asked for.
  void grab(const QString& name) {
    if (!qEnvironmentVariableIsSet("VELM_GRAB")) return;
    for (QSize size : {QSize(1280, 800), QSize(1024, 720)}) {
      shell->mainWindow()->resize(size);
      QCoreApplication::processEvents();
      shell->mainWindow()->grab().save(qEnvironmentVariable("VELM_GRAB") + "/" +
                                       QString::number(size.width()) + "-" + name);
    }
  }

  TempRoot root;
  ScriptedDialogs dialogs;
  std::unique_ptr<Shell> shell;
};
using ShellFixture = ShellFixtureOf<>;

// Types text as a user does: each key goes to whatever has the focus at that moment (the first
// key on a grid cell opens its editor, the rest go into it). ASCII comes key by key; a run of
// Chinese comes as an input method composes and commits it.
inline void typeKeys(const QString& text) {
  for (qsizetype i = 0; i < text.size();) {
    QApplication::processEvents();
    QWidget* to = QApplication::focusWidget();
    if (!to) return;
    if (text.at(i).unicode() < 128) {
      QTest::keyClick(to, text.at(i).toLatin1());
      ++i;
      continue;
    }
    qsizetype end = i;
    while (end < text.size() && text.at(end).unicode() >= 128) ++end;
    // The input method composes first (the pinyin shown as typed), then commits the characters.
    QInputMethodEvent compose(QStringLiteral("pinyin"), {});
    QApplication::sendEvent(to, &compose);
    QApplication::processEvents();
    QInputMethodEvent commit;
    commit.setCommitString(text.mid(i, end - i));
    QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : to,
                            &commit);
    i = end;
  }
  QApplication::processEvents();
}

// The message report's rows as UTF-8.
inline std::vector<std::string> reportUtf8(const model::Installation& inst) {
  std::vector<std::string> out;
  for (const std::string& l : model::readReport(inst)) out.push_back(text::toUtf8(l));
  return out;
}

// Field values by name, in UTF-8.
using FieldValues = std::vector<std::pair<std::string, std::string>>;

// Appends one record to an installation's table.
inline void addRecord(const model::Installation& inst, const std::string& table,
                      const FieldValues& fields) {
  dbf::Table t = model::openTable(inst, table);
  std::size_t r = t.appendBlank();
  for (const auto& [f, v] : fields) t.setText(r, t.field(f), text::fromUtf8(v));
  t.save();
}

// Live records of a table whose trimmed field equals the value.
inline int countLive(const model::Installation& inst, const std::string& table,
                     const std::string& field, const std::string& value) {
  dbf::Table t = model::openTable(inst, table);
  int n = 0;
  t.forEachLive([&](std::size_t r) {
    if (text::toUtf8(text::trim(t.text(r, t.field(field)))) == value) ++n;
  });
  return n;
}

// The trimmed field of the first live record whose key is the code, or "<none>".
inline std::string storedValue(const model::Installation& inst, const std::string& table,
                               const std::string& key, const std::string& code,
                               const std::string& field) {
  dbf::Table t = model::openTable(inst, table);
  for (std::size_t r : t.live())
    if (text::trim(t.text(r, t.field(key))) == code)
      return text::toUtf8(text::trim(t.text(r, t.field(field))));
  return "<none>";
}

}  // namespace velm::app::test
