#pragma once
// The rule set of one base table, read from data/checks/<table>.txt and compiled once.
//
// A file holds a header of frame parameters, then blocks of rules in test order:
//   table zjj24                    the checked table (its declared tag of the same name)
//   title zjj24->数 据 检 测 报 告    the title of a single-table run (behind 45 blanks)
//   values 6                       x1..x6: negative test, parsed once per row, summed
//                                  (values 0: a table of codes without value columns)
//   indent 30                      blanks before the title (default 45)
//   range 01 08 | range none       the row-code range of the frame's range test
//   sums 20 20                     rows and columns of the per-school sums
//   code bh trim | code zydm raw   the row-code field and how lines show it
//   label 编号                     the word before the row code in the frame's lines
//   catalogue zzzydm               a catalogue opened before the register (incat() seeks it)
//   rowindex EXPR                  the sums row of a row, in place of the range test (0: none)
//   outofrange "TEMPLATE"          the line of a row without a sums row (with rowindex)
//   duplicate all | duplicate when EXPR | duplicate none
//   lead NAME "TEMPLATE"           a text that templates insert as {@NAME}
//   params NAME v1 v2 ...          a parameter table: rows of values up to "end"; one of texts
//                                  with a number last is also read by pick() (expr.h)
//   unit distcode 单位              the code field of a unit's rows and the word the frame's
//                                  lines name it by (default: xxdm 学校)
//   register zpxj11 | register none  the register looked up per row (default zjj11)
//   compare FIELD whole|first "BEFORE" "AFTER"
//                                  a header field of the row compared with the register's:
//                                  the row's trimmed value must begin with the register's
//                                  (with "first" the register's first character); otherwise the
//                                  line
//                                  "<table>->学校[<code>BEFORE<row's>]与代码库中的[<register's>AFTER"
//                                  (the fields of checks/zjjregister.txt, included by the base
//                                  tables; without compare lines nothing is compared)
//   compare none                   no comparisons (those named so far are dropped)
//   regmiss stop                   a code the register lacks ends the run (default: the
//                                  next school is checked)
//   negative no                    no negative-value test
//   chosen xxdmzp1 chkdist         where a single-unit run reads its code (default xxdm1
//                                  chkxxdm)
//   chosenmissing "TEMPLATE"       the line for a chosen code the table lacks ({chosen()}:
//                                  the code as stored)
//   area school | area training [chosen]
//                                  only the units in the user's area of the edition's
//                                  settings; at the edition's school level every unit, and
//                                  with "chosen" only the chosen one whatever the switch says
//   dupline "TEMPLATE"             the line of the duplicate test
//   shownfile ZPXJ11.dbf           the file name the line of a missing checked table shows
//   include NAME                   the lines of data/checks/NAME.txt stand here (rules shared
//                                  by several tables); blocks of one kind add up in order; a
//                                  fault in them is reported under that file's name and line
// Blocks: "row pre" (before the register lookup), "row register" (after its comparisons),
// "row" (after the negative test), "row range" (after the range test), "school" (after the
// school's last row). Inside them:
//   N: EXPR => "TEMPLATE"          a rule: its number, condition and line
//   for c = 1 to 6 ... end         a loop over whole numbers
//   for r m K in NAME ... end      a loop over the rows of a parameter table
//   if EXPR ... end                a guard
//   seek TABLE KEY else "TEMPLATE" ... end
//                                  the row of TABLE whose key begins with the school code and
//                                  KEY; the template is written when there is none; T.field
//                                  reads the found row inside the block
//   choose / when EXPR / else / end  the first branch that applies
// Lines starting with '#' are comments.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/checks/expr.h"

namespace velm::checks {

struct Stmt;
using Body = std::vector<Stmt>;

struct Params {
  std::string name;
  std::vector<std::string> vars;
  std::vector<std::vector<std::pair<Value, std::string>>> rows;  // value, kept text bytes
};

struct SeekDecl {
  std::string table;
  std::vector<std::string> fields;  // the T.fields the block reads
};

struct Stmt {
  enum class Kind { Rule, For, ForParams, If, Seek, Choose };
  Kind kind = Kind::Rule;
  std::string number;              // rule number as written
  int line = 0;                    // source line, for messages
  Expr cond;                       // Rule, If; Seek: key
  std::shared_ptr<Template> text;  // Rule: its line; Seek: the line when missing
  int var = 0;                     // For: slot; ForParams: first slot
  Expr from, to;                   // For
  int params = -1;                 // ForParams: index in RuleSet::params
  int seek = -1;                   // Seek: index in RuleSet::seeks
  Body body;
  std::vector<std::pair<Expr, Body>> branches;  // Choose; an empty Expr is "else"
};

struct RuleSet {
  std::string table;  // "zjj24"
  std::string title;  // GBK
  int values = -1;    // -1 until the header names it
  int titleIndent = 45;
  bool hasRange = true;
  std::string first = "01", last;  // range bounds
  int sumRows = 20, sumCols = 20;
  std::string codeField = "bh";
  bool codeTrimmed = true;
  std::string label;      // GBK
  std::string catalogue;  // empty: none
  Expr rowIndex;          // empty: range test
  std::shared_ptr<Template> outOfRange;
  enum class Duplicate { All, When, None } duplicate = Duplicate::All;
  Expr duplicateWhen;
  std::vector<Params> params;
  std::vector<SeekDecl> seeks;
  std::string unitField = "xxdm";
  std::string unitWord;                 // GBK; empty: 学校
  std::string registerTable = "zjj11";  // empty: none
  // The header fields compared with the register's, in order.
  struct RegisterCompare {
    std::string field;
    bool firstChar = false;     // the register's side by its first character only
    std::string before, after;  // GBK
  };
  std::vector<RegisterCompare> compares;
  bool registerMissStops = false;
  bool negativeTest = true;
  std::string chosenRecord = "xxdm1", chosenField = "chkxxdm";
  std::shared_ptr<Template> chosenMissing;  // empty: the frame's line
  enum class Area { None, School, Training } area = Area::None;
  bool schoolLevelChosen = false;
  std::shared_ptr<Template> duplicateLine;  // empty: the frame's line
  std::string shownFile;                    // empty: the declared file name
  std::vector<std::string> rowFields, regFields;
  Body pre, afterRegister, inRow, afterRange, school;
};

// Compiles a rule file; `name` names it in errors ("checks/zjj24.txt 第12行: ...").
RuleSet compileRuleSet(std::string_view text, const std::string& name);

// The shipped rule set of a table, compiled on first use; nullptr when none is shipped.
const RuleSet* shippedRuleSet(std::string_view table);

}  // namespace velm::checks
