#pragma once
// What the chooser-and-editor screens share (the code-table pair and the base-table pair):
// the screen itself (background picture, icon, shortcut edit menu, no close box), the button
// row with its access keys, tooltips and function keys, the calculator, the chooser's list of
// codes and its focus handling, the editor's keys built from its save step and leave protocol.
#include <QPixmap>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/browse_window.h"
#include "app/ui/buffered_view.h"
#include "app/ui/button_def.h"
#include "app/ui/code_pick_list.h"
#include "app/ui/input_guard.h"
#include "app/ui/screen.h"
#include "core/dbf/table.h"

class QAbstractButton;
class QPlainTextEdit;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

namespace velm::app {

struct AppContext;
class CellGrid;
class Operation;

// The frame of both chooser-and-editor pairs (the code tables with their descriptors, the
// base tables with their forms): the screen and its button row, the function keys, the
// chooser's list, and the keys an editor combines from its save step and its leave protocol.
class EditorFrame : public Screen {
  Q_OBJECT
 public:
  EditorFrame(AppContext& ctx, QWidget* parent = nullptr);

  AppContext& context() const { return ctx_; }

  // A function key of the screen: it first moves the focus to its button, so that a value
  // being typed in a cell or box is taken in, and then presses the button if it is enabled.
  void bindFunctionKey(int key, QAbstractButton* button);
  // Presses the function key as the user would (tests, and keys forwarded by a child).
  bool pressFunctionKey(int key);
  // The key that leaves without saving: it drops an open cell's typed text first and is never
  // held back by a refused value.
  void setDiscardKey(int key) { discardKey_ = key; }

  // A focus change the user made inside the screen (not a window or a popup coming and going).
  static bool byUser(Qt::FocusReason reason) { return DropList::byUser(reason); }
  // A box shown grey with black text; one that is not editable takes no focus either.
  static void greyBox(QLineEdit* box, bool editable, const QColor& base);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

  // Puts a box or an editable list under the input guard; what it refuses is said in
  // "信息窗口", as for every other input.
  InputGuard* guardInput(QWidget* box, InputKind kind, int maxBytes);
  void guardInput(QPlainTextEdit* memo);
  // Shows what the cells of a grid refuse the same way.
  void showRefusals(CellGrid* grid);

  QPushButton* makeButton(const ButtonDef& def);
  // The button row, centred, in the order given; each button's function key is bound when
  // `bindKeys` is set.
  QHBoxLayout* buttonRow(const std::vector<ButtonDef>& defs, std::vector<QPushButton*>& made,
                         bool bindKeys);
  // The screen's width, or more when its controls need more; once shown it fills its
  // sub-window even when that is wider (see showEvent).
  void setScreenWidth(int width);
  // True while a cell holds a refused value in editing: a function key then presses nothing.
  virtual bool editHeld() const { return false; }
  // Drops an open cell's typed text without taking it in (before the discard key).
  virtual void dropEdit() {}
  // Starts the system calculator without waiting for it; a message when there is none.
  void startCalculator();
  // Runs a button's work at the operation boundary. A failure closes the screen (after the
  // clean-up the work registered), clears the lock and shows the message: the user is back at
  // the menu and no screen is left over a table the failure may have left open.
  bool act(const std::function<void(Operation&)>& body);

  // --- The chooser.
  // Shows a made chooser (deleting it when its list cannot be loaded) with the focus in its
  // list, which is when the list acts on receiving it.
  static void showChooser(AppContext& ctx, EditorFrame* chooser, CodePickList* list,
                          const std::function<void()>& load);
  // The list's own watch: each time the user brings the focus into it, listFocused() runs.
  void watchList(CodePickList* list);
  virtual void listFocused() {}
  // The one empty record the chooser's grid shows, of the table's structure; never written.
  dbf::Table* blankRecord(const std::string& table);
  // The chooser has handed over or been left: it is going and acts on nothing more.
  bool going() const { return going_; }
  void setGoing() { going_ = true; }
  // What the list does on receiving the focus: an empty list stays blank; else the exit
  // button goes off (the user leaves by choosing), `preset` chooses the code to start from
  // and the list drops down.
  void presetList(CodePickList* list, QPushButton* exit, const std::function<void()>& preset);

  // --- The editor.
  // Shows a made editor with the focus in `first`, after loading it; a failed load deletes it
  // (after `failed`) and goes on to the caller.
  static void showEditor(AppContext& ctx, EditorFrame* editor, const std::function<void()>& load,
                         const std::function<QWidget*()>& first,
                         const std::function<void()>& failed = {});
  // The save step: false (a message shown, everything kept) when a rule or the commit failed.
  virtual bool saveStep() { return true; }
  // The leave protocol: nothing left buffered, the table's strays removed, the screen closed.
  virtual void leave() {}
  // Clean-up of a key whose work failed, before the screen closes.
  virtual void keyFailed() {}
  // Runs a key's work at the operation boundary, with `notice` shown while it runs.
  void runKey(const std::function<void()>& body, const QString& notice = {});
  // Save step, leave protocol, then `then`; nothing more when the save step failed.
  void saveLeaveThen(const std::function<void()>& then);
  // The check key after the leave protocol: the unit under work names the code to check and
  // this screen (which the viewer's return button reopens), the check runs, its viewer opens.
  void checkUnit(const std::string& unitTable, const std::string& codeField,
                 const std::string& code, const std::string& screen,
                 const std::function<bool()>& runCheck, const std::function<void()>& openViewer);
  // The browse after the leave protocol: the table read-only from `startRow`; `editor` opens
  // again once the window closes, after `beforeReopen`.
  void browseTable(std::shared_ptr<const dbf::Table> table, const QString& title,
                   std::size_t startRow, TableBrowseModel::Captions captions,
                   const std::string& editor, const std::function<void()>& beforeReopen = {});
  // The exit key: leave protocol, the pair's end, the menu lock cleared.
  void exitPair(const std::function<void()>& atEnd = {});

  AppContext& ctx_;

 private:
  QPixmap background_;
  std::vector<std::pair<int, QAbstractButton*>> keys_;
  std::unique_ptr<dbf::Table> blank_;
  bool going_ = false;
  int screenWidth_ = 0;
  int discardKey_ = 0;
};

}  // namespace velm::app
