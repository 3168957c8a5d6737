/*
 * Saves the opener held under the lower-cased name on construction and restores it on destruction,
 * so objects sharing a name must be destroyed in reverse order.
 */
#include "app/ui/scoped_opener.h"

#include "core/base/text.h"

namespace velm::app {

ScopedOpener::ScopedOpener(const std::string& name, Opener open) : key_(text::asciiLower(name)) {
  auto& map = Registry::instance().openers_;
  auto it = map.find(key_);
  if (it != map.end()) {
    had_ = true;
    previous_ = it->second;
  }
  Registry::instance().add(name, std::move(open));
}

ScopedOpener::ScopedOpener(const std::string& name) : key_(text::asciiLower(name)) {
  auto& map = Registry::instance().openers_;
  auto it = map.find(key_);
  // had_ stays false, so the destructor erases whatever was registered under the key meanwhile.
  if (it == map.end()) return;
  had_ = true;
  previous_ = std::move(it->second);
  map.erase(it);
}

ScopedOpener::~ScopedOpener() {
  auto& map = Registry::instance().openers_;
  if (had_)
    map[key_] = previous_;
  else
    map.erase(key_);
}

}  // namespace velm::app
