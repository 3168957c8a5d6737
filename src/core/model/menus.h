#pragma once
// The three menu bars (school edition "velm", training edition "zpschool" and "zpnschoo") as
// data: a tree of pads and bars, each bar naming the operation it dispatches to and how it
// treats the menu lock `j1`. The bars are shipped as data/menus/<name>.txt; the column
// meanings are described at the top of those files.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/picklists.h"

namespace velm::model {

enum class MenuKind {
  Pad,        // on the menu bar: opens its pop-up (children) or runs its action
  Cascade,    // a bar that opens a further pop-up (children)
  Action,     // a bar that runs an operation
  Separator,  // a line; takes a bar number, cannot be chosen
};

// How an item treats the menu lock `j1`.
enum class LockPolicy {
  None,      // never touches it
  First,     // sets it before its first step
  Question,  // sets it only once the user's answer starts work; a "no" leaves it alone
  Level,     // tests the user's level first: a refusal (message box) leaves it alone
  After,     // runs its program first, then sets it before its screen opens
};

// Levels (codes of `level1` in the settings record) at which the item refuses, and the
// exact text it refuses with. Empty: no gate.
struct LevelGate {
  std::set<std::string> refused;
  std::string message;
  bool empty() const { return refused.empty(); }
};

// The pick list rebuilt just before the item's screen opens.
struct MenuPickList {
  PickList list;
  std::string builder;  // the builder's name as the menu gives it ("combtemp", "combtemz", ...)
  std::string source;   // the source table, "data\zjj11"
};

// What follows an item's own program.
struct MenuFollow {
  enum class Kind {
    None,
    Viewer,   // a message-report viewer; its exit clears the lock
    Preview,  // a report layout to a modal preview; the lock is cleared when it closes
    Screen,   // a screen, which clears the lock when the user leaves it
  };
  Kind kind = Kind::None;
  std::string name;
};

struct MenuItem {
  MenuKind kind = MenuKind::Action;
  std::string caption;              // UTF-8, byte for byte as shown
  char key = 0;                     // pads only: the access letter, 'A' to 'Z'
  bool skippedWhileLocked = false;  // pads only
  std::string action;               // operation id; empty for pop-up pads, cascades, lines
  std::vector<std::string> args;    // what the item passes to its operation
  LockPolicy lock = LockPolicy::None;
  LevelGate gate;
  std::optional<MenuPickList> pickList;
  std::string picture;  // operation picture while the item's program runs
  MenuFollow then;
  std::vector<MenuItem> children;  // the pop-up of a pad or cascade

  bool opensPopup() const { return !children.empty(); }
};

struct MenuBar {
  std::string name;
  std::vector<MenuItem> pads;
};

// Parses one menu-bar file; `name` names the bar in error messages. Throws velm::Error on a
// malformed file (unknown kind or lock word, a depth that skips a level, a pop-up without
// bars, an action without an operation, an access letter used twice, ...).
MenuBar parseMenuBar(std::string_view text, const std::string& name);

// The shipped bar "velm", "zpschool" or "zpnschoo", parsed once. Throws velm::Error for any
// other name.
const MenuBar& menuBar(std::string_view name);

// The message with which the item refuses at this level (the `level1` code of the settings
// record, surrounding blanks ignored), or nothing when the item runs at that level.
std::optional<std::string> refusal(const MenuItem& item, std::string_view level);

}  // namespace velm::model
