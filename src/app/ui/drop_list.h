#pragma once
// The drop-down list of every screen: choice only, and it drops open as soon as the user brings
// the focus into it (Tab, Backtab, an access key, a click). The focus that comes back when its
// own entries close, or when a box or another window goes away, opens nothing, so the user can
// always leave it. Open, the current entry (or the first) is highlighted, Down and Up move from
// it, Enter takes it, and Tab or Backtab take the highlighted entry and go on.
#include <QComboBox>
#include <functional>

namespace velm::app {

class DropList : public QComboBox {
  Q_OBJECT
 public:
  explicit DropList(QWidget* parent = nullptr);

  // Runs each time the user brings the focus in, before the entries open (a preset, a refill);
  // false keeps them closed.
  void onUserFocus(std::function<bool()> hook) { hook_ = std::move(hook); }
  // Whether reaching the list opens its entries (default yes).
  void setOpensOnFocus(bool opens) { opensOnFocus_ = opens; }
  // Opens the entries once the current event is done, if the list still has the focus then.
  void openSoon();

  // A focus change the user made inside a screen, not a window or a popup coming and going.
  static bool byUser(Qt::FocusReason reason);

  void showPopup() override;

 protected:
  void focusInEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void watchView();
  std::function<bool()> hook_;
  bool opensOnFocus_ = true;
  QObject* watchedView_ = nullptr;
};

}  // namespace velm::app
