/*
 * Updates the lock before emitting changed(), so slots that call isSet() see the new state.
 */
#include "app/ui/menu_lock.h"

namespace velm::app {

void MenuLock::setLocked(bool locked) {
  if (set_ == locked) return;
  set_ = locked;
  emit changed(set_);
}

}  // namespace velm::app
