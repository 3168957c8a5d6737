#pragma once
// The description of one table's form: what the entry chooser and row editor, the printed form
// and the spreadsheet header take from it. Shipped as data/forms/<table>.txt (format.md gives
// the format); texts are UTF-8. Base tables have entry forms; the summary tables have summary
// forms (no screens, no seeding), one file serving a family of six, a column set taken from a
// base form by reference.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/edition.h"
#include "core/model/setup.h"

namespace velm::model {

enum class ColumnRole {
  Caption,  // the row caption (bhname): read-only
  Code,     // the row code (bh): read-only
  Name,     // a name filled by the system (zydmname1): read-only
  OwnName,  // the school's own name (zydmname2): open only while a row is entered
  Key,      // the typed row code of free rows (zydm)
  Text,     // another typed text cell (nz)
  Value,    // a number
};

struct FormColumn {
  std::string field;   // lower case
  std::string header;  // grid header ("甲", "乙", "1" ...)
  ColumnRole role = ColumnRole::Value;
  int width = 70;  // pixels on the screen
  // The caption band above the column: its labels from the top ("\n" breaks a label's line).
  std::vector<std::string> band;
  // Per label: it keeps a cell of its own even where the neighbour's labels agree.
  std::vector<bool> bandOwn;
  bool zeroBlank = true;  // a zero shows as a blank cell (value columns)
  int maskDigits = 0;     // an input mask of this many digit positions
  std::string allowed;    // a text cell takes only these characters (empty: any)

  bool readOnly() const {
    return role == ColumnRole::Caption || role == ColumnRole::Code || role == ColumnRole::Name;
  }
};

// Cells protected in the editor: rows by their code ("08" is 8), grid columns from 1; inclusive.
struct CellRange {
  int row1 = 0, row2 = 0, col1 = 0, col2 = 0;
  bool contains(int row, int col) const {
    return row >= row1 && row <= row2 && col >= col1 && col <= col2;
  }
};

enum class FormKind {
  Entry,    // a base table's form: entry screens, printed form, spreadsheet header
  Summary,  // a summary table's form: printed form and spreadsheet header only
  List,     // a derived list's form (jbqk): the spreadsheet header only
};

enum class RowModel {
  Catalogue,  // seeded from the row catalogue bhzjj, "01" upward
  Free,       // free rows keyed by a typed code, filled up with blank rows
};

struct FormDescription {
  FormKind kind = FormKind::Entry;
  std::string table;        // "zjj24"
  std::string designation;  // "中职基24"
  std::string title;        // "在校学生中其他情况"
  std::string prompt;       // menu prompt after the designation; the title when not given
  std::string browseTitle;  // "浏览" + designation when not given

  // The edition whose tables, records and code scheme the screens use.
  Edition edition = Edition::School;
  // The unit a row belongs to, and the register that holds the units.
  std::string unitField = "xxdm";
  std::string registerTable = "zjj11";
  // The selection record's field of the last chosen unit and the unit record's fields of the
  // unit to check and to delete; `current`: choosing also sets the settings' current school.
  std::string lastChosenField = "combxxdm";
  std::string checkField = "chkxxdm";
  std::string deleteField = "delxxdm";
  bool current = true;
  // The header fields every row of a unit carries, as the register and the selection record
  // name them: the unit's code first, its name second.
  std::vector<std::string> header{"xxdm",  "xxmc",      "xxqhm", "bxlx",
                                  "xxjbz", "xxjbzname", "xxszd", "xz"};
  // Later visits write the register's header fields anew onto the unit's rows.
  bool restamp = true;
  // The lookup's message for a code the register does not hold.
  std::string notFound = kSchoolNotFound;

  // The labels of the header boxes: code, name, and the further boxes (field, label, width in
  // pixels) after them.
  std::string codeLabel = "学校代码";
  std::string nameLabel = "学校名称";
  struct HeaderBox {
    std::string field, label;
    int width = 50;
  };
  std::vector<HeaderBox> boxes{{"bxlx", "办学类型", 44}, {"xxjbz", "学校举办者", 56}};
  // Screen texts where the unit is not a school: F4's caption and tooltip, and a chooser
  // button in place of F8's (caption, tooltip).
  std::string nextCaption = "下一所";
  std::string nextTooltip = "保存，进入下一所学校，功能键F4或ALT+N";
  std::string chooserF8Caption, chooserF8Tooltip;

  RowModel rowModel = RowModel::Catalogue;
  std::string catalogueCode;  // the catalogue's table code, blank-padded: "zjj24  ", "zpxj21"
  std::string keyField = "bh";
  int blankRows = 0;  // free rows: the school is filled up to this many rows

  std::vector<FormColumn> columns;
  std::vector<CellRange> readOnlyCells;
  int splitEditor = 0;  // pixels, 0 for no split
  int splitChooser = 0;
  std::string enterField;    // Enter in this column moves to the next row; empty: none
  std::string historyField;  // a memo shown in a text box below the grid (zjj91 x10)
  std::string historyLabel;

  std::string prev;                // F5: a screen name ("zjj232b")
  std::string next;                // F6
  std::string first;               // F12; empty when the key does something else
  std::string check;               // F8: the check program's name ("chkzjj24")
  std::string print;               // F11: the print work table ("pzjj24")
  bool chooserPrint = false;       // the chooser shows a disabled print button
  bool chooserKeys = false;        // the chooser forwards the function keys to its buttons
  bool browseFromTop = false;      // F3 starts at the table's first row
  bool gridShortMenu = true;       // a right click on the grid opens the shortcut edit menu
  std::set<std::string> waitKeys;  // keys that first show the saving notice ("F3" ...)

  const CodeScheme& scheme() const { return codeScheme(edition); }
  std::string caption() const { return designation + "  " + title; }
  std::string menuPrompt() const { return designation + " " + (prompt.empty() ? title : prompt); }
  std::string chooserName() const { return table + "a"; }
  std::string editorName() const { return table + "b"; }
  int columnOf(std::string_view field) const;  // -1 when not a column
  // The number of label rows of the caption band.
  int bandDepth() const;
};

// One cell of the caption band: rows and columns from 0; columns are grid columns.
struct BandCell {
  int row = 0, rowSpan = 1, col = 0, colSpan = 1;
  std::string text;
};

// The band's cells. A column's labels stand from the top; neighbours whose labels agree down
// to a row share one cell there; a column's last label reaches down to the band's bottom, and
// a column without labels gets one empty cell of the band's whole depth.
std::vector<BandCell> bandCells(const FormDescription& form);

// Parses a form description; `name` names it in error messages. Throws velm::Error.
FormDescription parseForm(std::string_view text, const std::string& name);

// The shipped form of a table, parsed once; throws velm::Error when there is none.
const FormDescription& form(std::string_view table);
const FormDescription* findForm(std::string_view table);
// The tables that have a shipped entry form, in name order.
std::vector<std::string> formTables();
// The summary tables that have a shipped form, in name order.
std::vector<std::string> summaryFormTables();

// A summary form file before its family and its borrowed columns are resolved: `like` takes
// the value columns of a base form (all of them, or the named ones, `x11:x7` renaming), put
// where the line stands; `member` makes one form per member of a family, titled with the
// member's words in brackets.
struct SummaryFormFile {
  FormDescription form;
  std::string like;  // the base form lent from
  std::vector<std::pair<std::string, std::string>>
      likeFields;                                            // field taken, field named; empty: all
  std::size_t likeAt = 0;                                    // where the borrowed columns go
  std::vector<std::pair<std::string, std::string>> members;  // table, class words
};

// Parses a summary form file (`kind summary`), its family and borrowing unresolved.
SummaryFormFile parseSummaryFormFile(std::string_view text, const std::string& name);
// The forms a summary form file makes, `lender` giving the base form of `like`.
std::vector<FormDescription> resolveSummaryForms(const SummaryFormFile& file,
                                                 const FormDescription* lender);

// Checks the shipped forms against the declared tables (every column a field, the key and the
// Enter column among them) and the chain (a named neighbour's form exists and names this one
// back). Returns the faults found, empty when all is sound.
std::vector<std::string> checkForms();

}  // namespace velm::model
