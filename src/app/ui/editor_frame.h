#pragma once
// What the chooser-and-editor screens share (the code-table pair and the base-table pair):
// the screen itself (background picture, icon, shortcut edit menu, no close box), the button
// row with its access keys, tooltips and function keys, the calculator, the chooser's list of
// codes and its focus handling, the editor's keys built from its save step and leave protocol,
// and the table a screen edits through an edit buffer.
#include "ui/drop_list.h"
#include <QPixmap>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbf/edit_buffer.h"
#include "dbf/table.h"
#include "model/installation.h"
#include "model/picklists.h"
#include "ui/browse_window.h"
#include "ui/screen.h"

class QAbstractButton;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QStandardItemModel;

namespace velm::app {

struct AppContext;
class Dialogs;
class Operation;

// Runs a commit; a failure is shown in "信息窗口" with its reason, and what was typed stays:
// returns false then.
bool commitShown(Dialogs& dialogs, const std::function<void()>& commit);

// A table opened for one screen with buffered editing, and the rows the screen shows of it.
class BufferedView {
 public:
  // Opens the declared table (shared: the screen's own copy; exclusive: its lock held until
  // discard()) and starts buffering.
  void open(const model::Installation& inst, std::string_view table,
            dbf::OpenMode mode = dbf::OpenMode::Shared);
  bool isOpen() const { return buffer_ != nullptr; }

  dbf::Table& table() { return *table_; }
  dbf::EditBuffer& buffer() { return *buffer_; }
  std::vector<std::size_t>& rows() { return rows_; }
  const std::vector<std::size_t>& rows() const { return rows_; }

  // Live rows whose field, trimmed, equals the value, in stored order.
  std::vector<std::size_t> rowsWhere(std::string_view field, std::string_view value) const;

  // Commits every buffered change as one atomic save. A failure is shown in "信息窗口" and
  // keeps the buffer, so what was typed stays on the screen; returns false then.
  bool commit(Dialogs& dialogs);
  // Drops the view, reverts every change still buffered, ends buffering and closes the table.
  void discard();

 private:
  std::unique_ptr<dbf::Table> table_;
  std::unique_ptr<dbf::EditBuffer> buffer_;
  std::vector<std::size_t> rows_;
};

// One button of a screen's button row.
struct ButtonDef {
  ButtonDef() = default;
  ButtonDef(QString caption, QChar accessKey, QString tooltip, QString picture, QString objectName)
      : caption(std::move(caption)),
        accessKey(accessKey),
        tooltip(std::move(tooltip)),
        picture(std::move(picture)),
        objectName(std::move(objectName)) {}

  QString caption;  // shown text without the access key ("浏览"); empty for a picture
  QChar accessKey;  // Alt+key; null for none
  QString tooltip;
  QString picture;  // "graphics\\calc2.ico" for a picture button
  QString objectName;
  QString tag;       // shown after the access key ("|F3")
  int key = 0;       // the function key that presses it; 0 for none
  int minWidth = 0;  // 0: as wide as its caption needs
};

// The chooser's drop-down list over a pick list: two columns, code and name, from which one
// can only choose. The code is the list's value (its item text); the closed list shows code
// and name and is as wide as the longest of them needs.
class CodePickList : public DropList {
  Q_OBJECT
 public:
  // `codeChars`: the width of the codes, in digits.
  CodePickList(int codeChars, QWidget* parent);

  // Fills the list from the pick list's table (first field the code, second the name) and
  // sizes it; nothing is chosen afterwards.
  void load(const model::Installation& inst, model::PickList list);
  // The code of a row (GBK), and the chosen one (empty when nothing is chosen).
  std::string codeAt(int row) const;
  std::string chosenCode() const;
  QString nameAt(int row) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // The list drops open below the box, clear of the labels and boxes beside it.
  void showPopup() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString shown(int row) const;
  void fit();

  QStandardItemModel* items_;
  int codeChars_;
  int width_ = 0;
};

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
  void presetList(CodePickList* list, QPushButton* exit,
                  const std::function<void()>& preset);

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
