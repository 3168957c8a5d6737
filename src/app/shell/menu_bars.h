#pragma once
// The edition menu bars on the main window, built from their tables: each bar dispatches to the
// operation it names through the registry, with the menu lock, level gate and pick list its row
// gives. Every pad but help is disabled while the lock is set; an item whose operation is not
// provided yet is shown disabled with the tooltip "尚未提供".
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <string>

#include "core/model/menus.h"

class QMenu;
class QAction;

namespace velm::app {

struct AppContext;

class EditionMenu : public QObject {
  Q_OBJECT
 public:
  // Builds the bar and puts it on the main window (replacing any bar there).
  EditionMenu(AppContext& ctx, const std::string& name, QObject* parent = nullptr);

  QMenuBar* bar() const { return bar_; }
  const model::MenuBar& table() const { return *table_; }
  // The action of an item found by its captions from the pad down ("代码管理", "学校代码管理",
  // ...).
  QAction* find(const QStringList& path) const;

  // Runs an item as a click on it does.
  void trigger(const model::MenuItem& item);

 private:
  void fill(QMenu* menu, const std::vector<model::MenuItem>& items);
  void updateLock(bool locked);

  AppContext& ctx_;
  const model::MenuBar* table_;
  QPointer<QMenuBar> bar_;
  std::vector<std::pair<QAction*, bool>> pads_;  // action, skipped while locked
};

// Installs a bar by name on the main window of the context (used by the set-up screens).
void installEditionMenu(AppContext& ctx, const std::string& name);

}  // namespace velm::app
