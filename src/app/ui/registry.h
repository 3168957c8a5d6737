#pragma once
// The fixed registry of what the menus and the screens may open by name: screens ("zjj24b"),
// batches and tools. Names read from data (a menu item's action, the screen to return to after
// a check) go through here only; an unknown name gives a message and clears the menu lock.
#include <QString>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace velm::app {

struct AppContext;

// What a menu item passes to the operation it opens.
struct Invocation {
  std::vector<std::string> args;
  std::string picture;  // operation picture while the program runs
};

using Opener = std::function<void(AppContext&)>;
using ActionOpener = std::function<void(AppContext&, const Invocation&)>;

class Registry {
 public:
  // The one registry of the application.
  static Registry& instance();

  void add(const std::string& name, Opener open);
  void addAction(const std::string& name, ActionOpener open);
  bool has(const std::string& name) const;
  // Opens by name inside an operation boundary. Unknown: "<name> 尚未提供" and the lock cleared.
  // Returns whether the name was known and opened without failing.
  bool open(const std::string& name, AppContext& ctx, const Invocation& how = {}) const;

 private:
  friend class ScopedOpener;
  std::map<std::string, ActionOpener> openers_;
};

// Stands in for an opener while it lives and puts the previous one back (or none) when it
// goes, so a test's stub never outlives the test.
class ScopedOpener {
 public:
  ScopedOpener(const std::string& name, Opener open);
  ~ScopedOpener();
  ScopedOpener(const ScopedOpener&) = delete;
  ScopedOpener& operator=(const ScopedOpener&) = delete;

 private:
  std::string key_;
  bool had_ = false;
  ActionOpener previous_;
};

// Registers every screen, batch and tool of the application (each subsystem adds its own).
void registerAll();

}  // namespace velm::app
