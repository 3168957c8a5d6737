#pragma once
// The base-table pair: the school chooser <table>a and the row editor <table>b, one of each
// for every table with a form description. The specialty table zjj21 adds its own behaviour
// (naming, the own-name lock, the re-sorting save, the subtotal key).
#include <QPushButton>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/entry/entry_grid.h"
#include "app/ui/editor_frame.h"
#include "core/entry/catalogues.h"
#include "core/entry/entry_tables.h"
#include "core/entry/school_rows.h"
#include "core/model/form.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QStandardItemModel;
class QVBoxLayout;

namespace velm::app {

class CaptionBand;
class FrozenSplit;
class Registry;

// Registers <table>a and <table>b of every table that has a form.
void registerEntryScreens(Registry& registry);

// The browse window's column headings of a form's table: the editor's captions, never a
// field's name.
TableBrowseModel::Captions browseCaptions(const model::FormDescription& form);

// The tables the entry screens of the open chain share; released when the chain ends.
entry::EntryTables& entryTables(AppContext& ctx);
void releaseEntryTables(AppContext& ctx);
bool entryTablesHeld(const AppContext& ctx);

// What chooser and editor show alike: the header boxes, the caption band and grid, the
// button row.
class EntryScreen : public EditorFrame {
  Q_OBJECT
 public:
  // The buttons by their function key.
  QPushButton* button(int key) const;
  EntryGrid* grid() const { return grid_; }
  CaptionBand* band() const { return band_; }
  FrozenSplit* split() const { return split_; }
  QLineEdit* nameBox() const { return name_; }
  QLineEdit* typeBox() const { return type_; }
  QLineEdit* sponsorBox() const { return sponsor_; }
  // The history box of a form that has one (zjj91), else null.
  QPlainTextEdit* historyBox() const { return history_; }
  const model::FormDescription& form() const { return form_; }

 protected:
  EntryScreen(AppContext& ctx, const model::FormDescription& form, bool chooser);
  // The code box (editor) or the school list (chooser) goes first in the top row.
  void buildLayout(QWidget* codeWidget);
  bool editHeld() const override;
  void dropEdit() override;

  const model::FormDescription& form_;
  const bool chooser_;
  EntryGrid* grid_ = nullptr;
  CaptionBand* band_ = nullptr;
  FrozenSplit* split_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLineEdit* type_ = nullptr;
  QLineEdit* sponsor_ = nullptr;
  std::vector<std::pair<std::string, QLineEdit*>> boxFields_;  // further header boxes by field
  QPlainTextEdit* history_ = nullptr;
  std::map<int, QPushButton*> buttons_;
};

class EntryChooser : public EntryScreen {
  Q_OBJECT
 public:
  EntryChooser(AppContext& ctx, const model::FormDescription& form, QWidget* parent = nullptr);
  static EntryChooser* open(AppContext& ctx, const model::FormDescription& form);

  CodePickList* schoolList() const { return list_; }
  QPushButton* exitButton() const { return exit_; }
  // The code the choice takes: the list's item, or the preset that the list does not hold.
  std::string chosenCode() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void listFocused() override;
  void choose();

  CodePickList* list_;
  QPushButton* exit_ = nullptr;
  std::string preset_;  // a preset code the list does not hold (country level)
};

class RowEditor : public EntryScreen {
  Q_OBJECT
 public:
  RowEditor(AppContext& ctx, const model::FormDescription& form, QWidget* parent = nullptr);
  ~RowEditor() override;
  static RowEditor* open(AppContext& ctx, const model::FormDescription& form);

  QLineEdit* codeBox() const { return code_; }
  entry::SchoolRows* rows() const { return rows_.get(); }
  bool pressFunctionKeyChecked(int key) { return pressFunctionKey(key); }

 protected:
  // Reads the school from the selection record and opens its rows.
  virtual void load();
  // The save step. False (a message shown, everything kept) when the commit failed.
  bool saveStep() override;
  // The save step; `sortToEnd`: the school's rows go together to the table's end.
  bool saveRows(bool sortToEnd);
  // Everything not committed dropped, the table's stray rows removed, the screen closed.
  void leave() override;
  void keyFailed() override;
  void currentMoved(const QModelIndex& now, const QModelIndex& before);
  // One of the form's protected cells, by the row's code and the column.
  bool isProtectedCell(int viewRow, int column) const;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The history box's text into the row (the box leaves it there when it loses the focus).
  void takeHistory();
  virtual void afterMove(const QModelIndex& now, const QModelIndex& before);
  virtual void enterInLastColumn(int viewRow);
  void moveToNextRow(int viewRow);
  // The grid's first cell that takes input, with the keyboard.
  void toFirstCell();
  void showRows();
  bool hasTarget(const std::string& screen) const;

  // Keys.
  void browse();
  void nextSchool();
  void chain(const std::string& screen);
  virtual void save();
  void check();
  void exitEditor();
  void print();
  virtual void key12();
  // Runs a key's work at the operation boundary, with the saving notice where the form says.
  void keyAct(const char* key, const std::function<void()>& body);

  QLineEdit* code_;
  std::unique_ptr<entry::SchoolRows> rows_;
};

// The specialty table's editor.
class SpecialtyEditor : public RowEditor {
  Q_OBJECT
 public:
  using RowEditor::RowEditor;

 protected:
  void load() override;
  void afterMove(const QModelIndex& now, const QModelIndex& before) override;
  void enterInLastColumn(int viewRow) override;
  void save() override;
  void key12() override;

 private:
  void nameRow(int viewRow);
  // The codes the row's code cell offers, opening on the category of the row above.
  EntryCellDelegate::KeyChoices codeChoices(int viewRow) const;
  // Why the row's code is marked: neither catalogue names it.
  QString codeNote(int viewRow) const;
  std::unique_ptr<entry::SpecialtyNaming> naming_;
  bool missingShown_ = false;
};

}  // namespace velm::app
