#pragma once
// What a menu item, or a screen that opens a program by name, passes to the operation it opens.
#include <string>
#include <vector>

namespace velm::app {

struct Invocation {
  std::vector<std::string> args;
  std::string picture;  // operation picture while the program runs
  std::string preview =
      {};  // the layout the menu's "preview:" follow-up names for the program's work table
  std::string unit =
      {};  // GBK: the unit a single-unit check program checks, as its caller chose it
};

}  // namespace velm::app
