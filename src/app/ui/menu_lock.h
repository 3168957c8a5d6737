#pragma once
// The menu lock `j1`: while it is set, every pad of the edition's menu bar except help is
// disabled, so that no second operation starts while one runs. It is set from start-up until a
// set-up screen installs a menu bar.
#include <QObject>

namespace velm::app {

class MenuLock : public QObject {
  Q_OBJECT
 public:
  explicit MenuLock(QObject* parent = nullptr) : QObject(parent) {}

  bool isSet() const { return set_; }
  void set() { setLocked(true); }
  void clear() { setLocked(false); }
  void setLocked(bool locked);

 signals:
  // Emitted only when the state changes.
  void changed(bool locked);

 private:
  bool set_ = true;
};

}  // namespace velm::app
