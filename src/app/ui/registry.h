#pragma once
// The fixed registry of what the menus and the screens may open by name: screens ("zjj24b"),
// batches and tools. Names read from data (a menu item's action, the screen to return to after
// a check) go through here only; an unknown name gives a message and clears the menu lock.
#include <QString>
#include <functional>
#include <map>
#include <string>

namespace velm::app {

struct AppContext;

using Opener = std::function<void(AppContext&)>;

class Registry {
 public:
  // The one registry of the application.
  static Registry& instance();

  void add(const std::string& name, Opener open);
  bool has(const std::string& name) const;
  // Opens by name inside an operation boundary. Unknown: "<name> 尚未提供" and the lock cleared.
  // Returns whether the name was known and opened without failing.
  bool open(const std::string& name, AppContext& ctx) const;

 private:
  std::map<std::string, Opener> openers_;
};

// Registers every screen, batch and tool of the application (each subsystem adds its own).
void registerAll();

}  // namespace velm::app
