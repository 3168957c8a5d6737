#pragma once
// The fixed registry of what the menus and the screens may open by name: screens ("zjj24b"),
// batches and tools. Names read from data (a menu item's action, the screen to return to after
// a check) go through here only; an unknown name gives a message and clears the menu lock.
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/invocation.h"
#include "core/model/edition.h"
#include "core/model/installation.h"

namespace velm::app {

struct AppContext;
class ScopedOpener;

using Opener = std::function<void(AppContext&)>;
using ActionOpener = std::function<void(AppContext&, const Invocation&)>;

class Registry {
 public:
  // The one registry of the application.
  static Registry& instance();

  void add(const std::string& name, Opener open);
  void addAction(const std::string& name, ActionOpener open);
  bool has(const std::string& name) const;
  // Marks an operation that works on the current school of the edition (sending, receiving,
  // exports, one school's work): at school level it is refused while none is chosen. The mark
  // stays with the name whoever registers or replaces its opener.
  void needsCurrentSchool(const std::string& name, model::Edition edition);
  // Why the operation cannot run now, naming what to do; none when it can.
  std::optional<QString> refusal(const std::string& name, const model::Installation& inst) const;
  // Opens by name inside an operation boundary. Unknown: "<name> 尚未提供" and the lock cleared;
  // refused: the refusal in a notice and the lock cleared. Returns whether the name was known
  // and opened without failing.
  bool open(const std::string& name, AppContext& ctx, const Invocation& how = {}) const;

 private:
  friend class ScopedOpener;
  std::map<std::string, ActionOpener> openers_;
  std::map<std::string, model::Edition> needsSchool_;
};

// Registers every screen, batch and tool of the application (each subsystem adds its own).
void registerAll();

}  // namespace velm::app

#include "app/ui/scoped_opener.h"
