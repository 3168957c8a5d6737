#pragma once
// A test's stand-in for a registered opener (or its absence), undone when it goes.
#include <string>

#include "app/ui/registry.h"

namespace velm::app {

// Stands in for an opener while it lives and puts the previous one back (or none) when it
// goes, so a test's stub never outlives the test.
class ScopedOpener {
 public:
  ScopedOpener(const std::string& name, Opener open);
  // Takes the name's opener away while it lives, as if the operation were not provided.
  explicit ScopedOpener(const std::string& name);
  ~ScopedOpener();
  ScopedOpener(const ScopedOpener&) = delete;
  ScopedOpener& operator=(const ScopedOpener&) = delete;

 private:
  std::string key_;
  bool had_ = false;
  ActionOpener previous_;
};

}  // namespace velm::app
