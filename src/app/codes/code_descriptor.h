#pragma once
// The settings that make one code table's chooser and editor out of the common pair: the
// table, captions and labels, the grid and the further boxes, the buttons' options, the
// hand-over records, and the core operations that test, hand over, save and check a code.
//
// The screens collect what the user typed as values by name (GBK bytes): the code box under
// the table's key field, each grid cell of the current row under its field, each further box
// under its key (a list with its read-only box under key + "List" and key + "Box"). The
// member's core functions take it from there.
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui/grid_column.h"
#include "core/codes/code_editing.h"
#include "core/model/installation.h"
#include "core/model/picklists.h"
#include "core/model/report.h"
#include "core/model/run_context.h"

namespace velm::dbf {
class EditBuffer;
}

namespace velm::app {

using CodeValues = codes::CodeValues;

// A further control of the editor beside the grid.
struct CodeExtra {
  enum class Kind {
    Box,     // a box bound to the field `key`
    Choice,  // a read-only box on the field `key` and a list "将…修改为：" that accepts typing
  };
  Kind kind = Kind::Box;
  std::string key;    // the field
  QString label;      // the box's label
  QString listLabel;  // Choice: the list's label
  QString hint;       // Box: a note beside it
  InputKind input = InputKind::Text;
  int maxBytes = 0;
  int width = 120;
  bool beforeGrid = false;  // placed (and in the tab order) before the grid
  // Choice: the list's entries (UTF-8).
  std::function<QStringList(const model::Installation&)> entries;
  // Choice: the list starts from the stored value when it receives the focus.
  bool presetStored = false;
};

// A register's save-and-replace ("保存置换"): the question before each cascade and the two
// cascades over the register's family of tables.
struct RegisterCascade {
  QString replaceQuestion;  // Yes and No, Yes the default
  QString deleteQuestion;   // OK and Cancel, OK the default
  // The saved record's values into every row of its code (the editor has closed its view).
  std::function<void(model::RunContext&, const CodeValues&)> replace;
  // The code out of every table of the family and the register.
  std::function<void(model::RunContext&, std::string_view code)> remove;
  bool replacePacks = true;  // the closing pack runs before the replacement
};

struct CodeEditorDescriptor {
  // The code table and its two screens.
  std::string table;      // "zjj11"
  std::string keyField;   // "xxdm"
  std::string nameField;  // "xxmc"
  std::size_t keyWidth = 10;
  std::string chooserName;  // "zjj11a"
  std::string editorName;   // "zjj11b"
  QString chooserCaption;
  QString editorCaption;

  // Hand-over records: the current selection record and the unit under work.
  std::string selectionTable = "xxflag1";
  std::string selectionField;   // where the chosen code goes: "xxdm", "distcode", "xxjbz"
  std::string lastChoiceField;  // the chooser preselects it when set ("combxxdm")
  std::string unitTable = "xxdm1";
  std::string unitCheckField;  // "chkxxdm", "chkdist"

  // Chooser.
  QString listLabel;   // "选择学校代码"
  QString inputLabel;  // "输入学校代码"
  QString addCaption;  // "添加学校"
  bool chooserExitCleansUp = true;
  bool chooserKeysAll = true;  // F2-F9 on buttons 1-8; false: F9 on exit only
  model::PickList pickList = model::PickList::Schools;
  std::string pickSource;     // "data\\zjj11"
  bool trainingArea = false;  // the user's area of the training edition's settings

  // Editor.
  QString codeLabel;
  std::vector<GridColumn> columns;
  std::map<std::string, QString> chooserHeaders;  // columns the chooser's grid heads otherwise
  std::vector<CodeExtra> extras;
  QString calculatorTip = QStringLiteral("计算器");
  QString nextCaption = QStringLiteral("下一个");
  QString nextTip = QStringLiteral("保存，进入下一个单位，功能键ALT+N");
  QString saveCaption = QStringLiteral("保存");
  QString saveTip = QStringLiteral("保存，功能键ALT+S");
  bool firstSaveGate = false;       // browse, next, check, print wait for a first save
  bool deletionOnlyBySave = false;  // other saving buttons commit nothing for a deletion name
  bool checkEnabled = true;
  bool gridShortMenu = false;         // a right click on the grid opens the shortcut edit menu
  bool browseCleansUp = true;         // browse closes the editor through the leaving clean-up
  bool browseByRecordNumber = false;  // else on the first record of the code
  QString browseTitle;
  // Browse headings of fields the editor shows in no box of their own (by field name).
  std::map<std::string, QString> browseCaptions;
  bool showAllAfterFirstSave = false;  // the grid then shows the whole table
  model::Viewer viewer = model::Viewer::Bxxerr1;
  int gridHeight = 96;
  int screenWidth = 900;

  // Core operations of the member.
  std::function<std::optional<std::string>(const model::Installation&, std::string_view code)>
      checkTyped;
  std::function<std::optional<std::string>(std::string_view code)> checkChosen;
  std::function<void(const model::Installation&, std::string_view code, bool fromList)> handOver;
  // The save step's rules; may fill in values (which the screen then shows).
  std::function<std::optional<std::string>(CodeValues&)> checkSave;
  // The print button's rules where they differ from the save step's (unset: checkSave).
  std::function<std::optional<std::string>(CodeValues&)> checkPrint;
  // Writes the values into the record (the caller then marks and commits).
  std::function<void(dbf::EditBuffer&, std::size_t row, const CodeValues&)> commitRecord;
  // The single-code check, with the switches true and false, over the code (GBK) the editor shows.
  std::function<void(const model::Installation&, const std::string& code)> check;
  // Runs when the pair ends through an exit button.
  std::function<void(const model::Installation&)> atEnd;
  // Set for a register: its save button replaces or deletes the code in the family's tables.
  std::optional<RegisterCascade> cascade;
};

// The members: the school register, the department codes of both editions, the sponsors.
const CodeEditorDescriptor& registerDescriptor();
const CodeEditorDescriptor& departmentDescriptor();
const CodeEditorDescriptor& sponsorDescriptor();
const CodeEditorDescriptor& trainingDepartmentDescriptor();
// The training edition's registers: institutions (zpxj11) and county units (zpfj11).
const CodeEditorDescriptor& institutionRegisterDescriptor();
const CodeEditorDescriptor& countyUnitRegisterDescriptor();

}  // namespace velm::app
