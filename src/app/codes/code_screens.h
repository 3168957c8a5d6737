#pragma once
// The code-table pair: a chooser, in which the user picks a code from the pick list or types a
// new one, and an editor of that one code's record, both made from a member's descriptor on
// the editor frame that the base-table pair shares.
// The school register, the department codes of both editions, the sponsor codes and the
// training edition's two registers are its members; a register's editor adds the replacement
// and deletion of a code in the register's family of tables.
#include <QPushButton>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/codes/code_descriptor.h"
#include "app/ui/editor_frame.h"
#include "app/ui/record_grid.h"
#include "app/ui/record_grid_model.h"

class QLineEdit;
class QStandardItemModel;
class QVBoxLayout;

namespace velm::app {

class Registry;

// Registers every screen of the pair by name: zjj11a, zjj11b, xxjdma, xxjdmb, xxjbza, xxjbzb,
// xxjdmzpa, xxjdmzpb, zpxj11a, zpxj11b, zpfj11a, zpfj11b.
void registerCodeScreens(Registry& registry);

// What chooser and editor show alike: the further boxes, the grid and the button row.
class CodeScreen : public EditorFrame {
  Q_OBJECT
 public:
  enum Button { Calculator, Browse, Next, Check, Print, Save, Cancel, Exit };

  const CodeEditorDescriptor& descriptor() const { return d_; }
  RecordGrid* grid() const { return grid_; }
  // Buttons 1 to 8 of the editor (the chooser has no Exit among them: see its own).
  QPushButton* button(Button b) const { return buttons_[b]; }
  // A further box by its field, and the list of a Choice.
  QLineEdit* extraBox(const std::string& key) const;
  DropList* extraList(const std::string& key) const;

 protected:
  CodeScreen(AppContext& ctx, const CodeEditorDescriptor& d, QWidget* parent);
  // Lays out the further boxes, the grid and the buttons (the chooser's without Exit).
  void buildForm(QVBoxLayout* layout, bool chooser);

  struct Extra {
    const CodeExtra* def;
    QLineEdit* box = nullptr;
    DropList* list = nullptr;
  };
  const CodeEditorDescriptor& d_;
  RecordGrid* grid_ = nullptr;
  std::vector<Extra> extras_;
  std::array<QPushButton*, 8> buttons_{};
};

class CodeChooser : public CodeScreen {
  Q_OBJECT
 public:
  CodeChooser(AppContext& ctx, const CodeEditorDescriptor& d, QWidget* parent = nullptr);
  static CodeChooser* open(AppContext& ctx, const CodeEditorDescriptor& d);

  CodePickList* pickList() const { return list_; }
  QLineEdit* codeBox() const { return code_; }
  QPushButton* addButton() const { return add_; }
  QPushButton* enterButton() const { return enter_; }
  QPushButton* exitButton() const { return exit_; }
  // The code chosen in the list (GBK), empty when nothing is chosen.
  std::string chosenCode() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void listFocused() override;
  void add();
  void enter();
  void typedCodeLeft();
  void handOver(const std::string& code, bool fromList);
  void leaveChooser();

  CodePickList* list_;
  QLineEdit* code_;
  QPushButton* add_;
  QPushButton* enter_;
  QPushButton* exit_;
};

// The browse window's headings of a code table: the editor's captions, never a field's name.
TableBrowseModel::Captions browseCaptions(const CodeEditorDescriptor& d);

class CodeEditor : public CodeScreen {
  Q_OBJECT
 public:
  CodeEditor(AppContext& ctx, const CodeEditorDescriptor& d, QWidget* parent = nullptr);
  ~CodeEditor() override;
  static CodeEditor* open(AppContext& ctx, const CodeEditorDescriptor& d);
  // Loads a made editor and shows it; a failure deletes it and goes on to the caller.
  static CodeEditor* show(AppContext& ctx, CodeEditor* editor);

  QLineEdit* codeBox() const { return code_; }
  // Whether the record on screen has never been committed.
  bool isNewRecord() const { return newRecord_; }
  const BufferedView& view() const { return view_; }

 protected:
  // Puts values the rules filled in back into the row, so the screen shows them.
  void writeBack(std::size_t row, const CodeValues& values);
  // Reads the code from the selection record and shows its records, or a new one.
  void load();
  // What the user typed, by name: the code box, the current row's cells, the further boxes.
  CodeValues collect() const;
  CodeValues collectRow(std::size_t row) const;
  std::size_t currentRow() const;
  // The save step: the member's rules, then the commit. False when a rule or the commit
  // failed; the screen and the buffer are then as they were. A deletion name of a member that
  // leaves it to the save button commits nothing here.
  bool saveStep() override;
  // Shows a refusal of the save step, then puts the focus back where typing goes on: on the
  // cell of the field rule that refused, or the cell or box whose caption the message names
  // (the longest where several do), else on the cell that was current.
  void refuse(const std::string& message);
  // Reverts and closes the screen's own view of the table.
  void closeView();
  // The leaving clean-up: the view closed, deletion-named records packed out, the screen
  // closed.
  void leave() override;
  void keyFailed() override;
  void openGatedButtons(bool open);
  void reopen();
  void setFirstSave(bool saved);

  virtual void saveButton();
  void browse();
  void next();
  void check();
  void printCodes();
  void cancel();
  void exitEditor();

  QLineEdit* code_;
  BufferedView view_;
  bool newRecord_ = false;
  bool showingAll_ = false;
  bool printing_ = false;  // the save step runs for the print button
  std::string codeGbk_;
};

// A register's editor: its save button carries the saved record into every table of the
// register's family, or deletes the code everywhere when its name is a deletion name.
class RegisterEditor : public CodeEditor {
  Q_OBJECT
 public:
  using CodeEditor::CodeEditor;

 protected:
  void saveButton() override;
};

}  // namespace velm::app
