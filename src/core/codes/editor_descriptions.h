#pragma once
// The code tables' chooser and editor pairs as data (data/codes/editors.txt): the table and
// its screens, captions and labels, the grid's columns, the further boxes, the buttons'
// switches, the hand-over records and the texts of a register's cascades. What the members
// do (their tests, hand-overs and cascades) stays code, looked up by the table's name.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velm::codes {

struct EditorColumn {
  std::string field, header;  // header UTF-8
  int width = 100;
  std::string input = "text";  // text, digits, phone
  int maxBytes = 0;            // 0: the field's width
  bool editable = true;
  int attribute = 0;  // 1-10: an attribute column sx<n>, headed and listed by its code list
};

struct EditorExtra {
  bool choice = false;  // a read-only box with a list "将…修改为："; else a plain box
  std::string field, label, listLabel, hint;  // texts UTF-8
  std::string input = "text";
  int maxBytes = 0, width = 120;
  bool beforeGrid = false;
  std::string entries;  // choice: schoolTypes, sponsors, locations
  bool presetStored = false;
};

struct EditorDescription {
  std::string table, keyField, nameField, chooserName, editorName;
  std::size_t keyWidth = 10;
  std::map<std::string, std::string> texts;  // chooserCaption, listLabel, ... (UTF-8)
  std::string selectionTable = "xxflag1", selectionField, lastChoiceField;
  std::string unitTable = "xxdm1", unitCheckField;
  std::string pickList = "schools", pickSource;
  std::map<std::string, bool> switches;  // only those the file sets
  std::string viewer, checkProgram;
  int gridHeight = 96, screenWidth = 900;
  std::vector<EditorColumn> columns;
  std::vector<EditorExtra> extras;
  std::map<std::string, std::string> chooserHeaders, browseCaptions;

  // A text the block gives, or `otherwise`.
  std::string text(const std::string& key, std::string_view otherwise = {}) const;
  bool on(const std::string& key, bool otherwise) const;
};

// Parses a descriptions file; `name` names it in errors ("codes/editors.txt 第N行: …").
std::vector<EditorDescription> parseEditorDescriptions(std::string_view text,
                                                       const std::string& name);
// The shipped description of a code table's pair; an unknown table is an error.
const EditorDescription& editorDescription(std::string_view table);

}  // namespace velm::codes
