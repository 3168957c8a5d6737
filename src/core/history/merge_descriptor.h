#pragma once
// What the last-year merge reads, as data (data/history/merge-<name>.txt): the folders of the
// two years, the order of the presence tests, the tables giving each year's school list and
// the figure pairs. One engine serves every edition's comparison through its descriptor.
#include <string>
#include <string_view>
#include <vector>

namespace velm::history {

enum class Format { One, Two };
enum Year { ThisYear = 0, LastYear = 1 };

struct TestedTable {
  std::string table;
  bool formatOneOnly = false;  // tested late (when its figures are read) in the other formats
};

struct ListTable {
  std::string table;
  bool everyRow = false;  // every row counts, not only the head row
};

struct FigurePair {
  std::string name;  // "x1": the merged fields cx1 and hx1
  std::string table;
  std::string column;
  bool summed = false;  // the rows are added; else the row stored last stands
  std::vector<std::string> rows;
  bool formatOneOnly = false;
};

struct MergeDescriptor {
  std::string name;
  std::string folder[2];
  std::string missing[2];  // UTF-8 path templates, {t} the table
  std::string missingLate;
  std::string codeField, nameField, sponsorField, typeField;  // sponsor, type: empty when none
  bool codeOrder = true;  // the records in code order per year; else in the order first met
  std::string rowCodeField, headRow;
  int presentBytes = 5;
  std::vector<std::string> types;    // the counted types, in order
  std::vector<std::string> schools;  // the types counted as schools
  std::vector<TestedTable> tests[2];
  std::vector<ListTable> lists[2];
  std::vector<FigurePair> figures;

  // The index of a figure pair by name; throws velm::Error when there is none.
  int figure(std::string_view name) const;
};

// Parses a descriptor text; `file` names it in errors.
MergeDescriptor parseMergeDescriptor(std::string_view text, const std::string& file);
// The shipped descriptor data/history/merge-<name>.txt, parsed once.
const MergeDescriptor& mergeDescriptor(std::string_view name);

}  // namespace velm::history
