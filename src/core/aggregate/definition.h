#pragma once
// The summary definitions: how each summary table (综表) is built from the base tables. They are
// shipped as data (data/aggregate/summaries.txt); a family is written once there and expands
// here into its six (or seven) members.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/edition.h"

namespace velm::aggregate {

inline constexpr int kMaxSlots = 30;
inline constexpr int kMaxBuckets = 30;
inline constexpr int kMaxColumns = 20;

// Which rows of a source a rule takes.
enum class Select { Range, BhIn, BhMap, ZydmKind, Subject, All };
// Which bucket a taken row adds into. Code: one bucket per row code as stored, every code met
// (blank and codes beyond the form's too), the code's first row giving the other fields.
enum class BucketKind { Fixed, Value, Subject, FirstChar, Map, Dims, Code };

struct ColumnPair {
  int source = 0;  // source column xN
  int bucket = 0;  // bucket column, 1-based
};

struct Rule {
  Select select = Select::All;
  std::string lo, hi;                            // Range: two-character codes
  std::vector<std::string> codes;                // BhIn, ZydmKind: two-character codes
  std::vector<std::pair<std::string, int>> map;  // BhMap: code -> bucket
  bool specialtyFilled = true;  // ZydmKind: characters 3-8 of zydm filled (or blank)
  BucketKind bucket = BucketKind::Fixed;
  int fixed = 0;
  std::array<int, 10> firstChar{};  // FirstChar: digit of zydm's first character -> bucket
  bool ifDims = false;              // Fixed: only when no dim refused the row
  bool count = false;               // adds one into the column the dims chose
  std::vector<ColumnPair> columns;
};

// The school-type split (or the student-category split) as a source filter: the field's first
// characters equal one of the values.
struct Filter {
  std::string field;  // empty: no filter
  std::vector<std::string> values;
};

struct Source {
  std::string table;  // base table in data\, or "schools" (the school list)
  Filter filter;
  std::vector<Rule> rules;
};

struct DimClass {
  enum Kind { Equal, Below, Between } kind = Equal;
  std::string a, b;
  int target = 0;  // bucket (or bucket column for the second dim in column mode)
};

struct Dim {
  std::string name;
  std::string field;
  std::string line;  // UTF-8; <t> the source, <x> the school code
  std::vector<DimClass> classes;
};

struct Derived {
  int column = 0;
  std::vector<int> sumOf;
};

struct OutputRule {
  int first = 1, last = 1, step = 1;
};

enum class DefKind { Cover, Engine };

// A field copied from the reporting area's record into the summary: from (the area's table)
// and to (the summary's field).
struct FieldMap {
  std::string from, to;
};

// The header the summary's rows get from the reporting area and the lines of a missing one.
// The area is the key code (a source row's code) cut to the user's level; at school level the
// school edition looks the school up in its register, the training edition writes no header.
struct Stamp {
  model::Edition edition = model::Edition::School;
  std::vector<FieldMap> fields;        // from the department table
  std::vector<FieldMap> schoolFields;  // from the register at school level
  std::vector<std::string> blank;      // a found area with one of these blank gets the missing line
  bool blankAtSchool = false;          // the blank test at school level too
  std::string missingLine;             // UTF-8; <level> the level word
  std::string schoolMissingLine;       // UTF-8, at school level
};

// Which source row gives the key code.
enum class KeyRow { First, Last };
struct Definition {
  DefKind kind = DefKind::Engine;
  std::string code;     // the summary table: zjz311
  std::string title;    // as the single-table screen lists it (UTF-8)
  std::string program;  // the generator's name: gen + code unless the file names another
  std::string labels;   // the row catalogue's table code of the captions: the code unless named
  KeyRow keyRow = KeyRow::Last;
  std::string keyTable;  // cover: the table whose first or last row gives the key code
  Stamp stamp;
  int titleIndent = 45;
  std::string titleText;  // UTF-8; <code> the summary table
  int k = 0;
  int labelSlots = kMaxSlots;
  std::vector<Source> sources;
  std::vector<Dim> dims;
  bool dimsBoth = true;  // false: column mode (the second dim chooses the column)
  std::vector<Derived> derived;
  std::vector<OutputRule> rows;
  std::string noDataLine;  // UTF-8

  int n() const { return static_cast<int>(rows.size()); }
  // Whether its rows are made by code (one per row code met) rather than by fixed buckets.
  bool byCode() const;
  const std::string& primary() const;
};

// Parses a definitions text; throws velm::Error naming the line on a malformed entry.
std::vector<Definition> parseDefinitions(std::string_view text,
                                         const std::string& name = "aggregate/summaries.txt");
// The shipped definitions (data/aggregate/summaries.txt), in generation-list order.
const std::vector<Definition>& definitions();
const Definition* findDefinition(std::string_view code);
// Another shipped generation list, data/aggregate/<list>.txt: the training edition's
// "training-school" (from the institutions' tables) and "training-county" (from the units').
const std::vector<Definition>& definitionList(std::string_view list);
const Definition* findDefinition(std::string_view list, std::string_view code);

// The entry of the single-table screen: the code left-aligned in 7, a blank, the title (UTF-8).
std::string listEntry(const Definition& d);
// A readable listing of one definition (used by the golden test of the shipped data).
std::string describe(const Definition& d);

}  // namespace velm::aggregate
