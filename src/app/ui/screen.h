#pragma once
// Screens live in the main window's workspace as sub-windows. A screen without a close box can
// only be closed by its own buttons (closeScreen()); the close shortcuts of the workspace have
// no effect on it.
#include <QWidget>
#include <functional>

class QAbstractButton;
class QMdiArea;
class QMdiSubWindow;

namespace velm::app {

class Screen : public QWidget {
  Q_OBJECT
 public:
  explicit Screen(QWidget* parent = nullptr);

  // Whether the user may close the screen from its frame (default: no).
  void setUserClosable(bool closable) { userClosable_ = closable; }
  // Closes the screen (and its sub-window); the focus goes back to the active screen.
  void closeScreen();
  // The screens of a chain stand at one height: their top no lower than this in the workspace
  // (default: centred).
  void setPlaceTop(int top) { placeTop_ = top; }
  int placeTop() const { return placeTop_; }
  // Puts the screen's controls into a scrolled area of their own, for a workspace too small to
  // show them whole; the screen itself may then take any size.
  void scrollInside();
  bool scrollsInside() const { return scrolled_; }

  // What Esc does: the screen's exit. A button given here is pressed whatever its state (a
  // chooser switches its exit off while the user is meant to choose; Esc still leaves). With
  // neither given, the screen's visible button captioned as an exit ("退出", "返回", "放弃",
  // "取消", with or without its access key) is the exit.
  void setExitButton(QAbstractButton* button);
  void setExit(std::function<void()> exit) { exit_ = std::move(exit); }
  // The exit button Esc presses, or null (an exit function given, or no exit at all).
  QAbstractButton* exitButton() const;
  // Leaves the screen as its exit does; false when it has none.
  bool leaveByEscape();

 signals:
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  bool userClosable_ = false;
  bool closing_ = false;
  int placeTop_ = -1;
  bool scrolled_ = false;
  QAbstractButton* exitButton_ = nullptr;
  std::function<void()> exit_;
};

// After a modal box, a preview or a closed screen: the main window active again and the focus
// back in the active screen (no window manager gives it back by itself). Nothing happens while
// the focus is still in an active window or a popup or modal box is open.
void restoreWorkFocus(QWidget* window);
// After a box: the keyboard back on what the user was on before the key that raised it (an
// access key or a function key moves the focus to its button first), when the focus is still on
// that button.
void returnKeyFocus();
// Where a screen's keyboard starts when nothing else is given: its first input in Tab order.
QWidget* firstInput(QWidget* screen);

// The screen whose access keys answer Alt+letter now: the one holding the focus, else the
// active screen of the main window's workspace. Null when none is open.
Screen* activeScreen();
// Presses the visible, enabled button of the screen whose access key is the letter, as Alt+letter
// does. False when the screen has no such button.
bool pressAccessKey(Screen* screen, QChar letter);

enum class Frame {
  None,         // no caption bar at all; the screen cannot be moved
  CaptionOnly,  // caption and icon, no close, minimize or maximize button
  WithClose,    // caption, icon and a close button (windows the user may close at any time)
};

enum class Size {
  Own,        // the screen's own size, fixed
  Workspace,  // most of the workspace, and the user may resize it (viewers and listings)
};

// Opens the screen in the workspace, centred (and kept centred when the workspace is
// resized). The sub-window is deleted with the screen when it closes.
QMdiSubWindow* openCentred(QMdiArea* workspace, Screen* screen, Frame frame, Size size = Size::Own);

struct AppContext;
// Opens the screen in the main window of the context, or as a window of its own when there is
// no main window (tests of a screen alone).
void showScreen(AppContext& ctx, Screen* screen, Frame frame, Size size = Size::Own);

}  // namespace velm::app
