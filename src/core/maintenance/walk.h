#pragma once
// The table walks of data maintenance, as data (data/maintenance/walks.txt): which tables a
// replacement, deletion, clearing or reindexing reaches, where their files lie, which rows it
// takes and what it does to them. One walk is the steps sharing a name, in file order; each
// step is one line:
//
//   <walk> <tables> <skip> <path> <key> <rows> <change> [optional|trash]
//
//   tables  <catalogue>/<prefix>: the catalogue's rows (local\) whose tabcode begins with the
//           prefix and whose bh is "01", in stored order, each table once;
//           chosen: the tables the caller names; fixed: the one table of <path>
//   skip    table codes passed over, comma-separated, or -
//   path    data | local\p | local\gl (folder and name prefix before the table code), folder
//           (the folder the caller chose), or with fixed the table itself (local\xxjdm)
//   key     the code field (xxdm, distcode), or - for rows that take no code
//   rows    equal | notequal | begins | notbegins | blank | all, of the key against the code
//   change  setcode | prefix | fields | delete | empty | reindex
//   optional  a table missing or undeclared is passed over instead of refusing the run
//   trash     the files the step replaces go to the desktop's trash (the user's own data)
#include <string>
#include <string_view>
#include <vector>

namespace velm::maintenance {

enum class Tables { Catalogue, Chosen, Fixed };
enum class PathForm { Data, Print, Transcription, Folder, Fixed };
enum class RowRule { Equal, NotEqual, BeginsWith, NotBeginsWith, Blank, All };
enum class Change { SetCode, ReplacePrefix, SetFields, Delete, Empty, Reindex };

struct WalkStep {
  Tables tables = Tables::Catalogue;
  std::string catalogue;  // bhzjj1, bhzjjzp1, bhzjjzp
  std::string prefix;     // zjj, zjz, zpxj, zpfj, zpz
  std::vector<std::string> skip;
  PathForm path = PathForm::Data;
  std::string fixedPath;  // with Tables::Fixed: "local\xxjdm"
  std::string key;        // empty for rows that take no code
  RowRule rows = RowRule::All;
  Change change = Change::Empty;
  bool optional = false;
  bool trash = false;
};

struct Walk {
  std::string name;
  std::vector<WalkStep> steps;
};

// Parses a walk file (used for the shipped one and by tests; `name` names it in errors).
std::vector<Walk> parseWalks(std::string_view bytes, const std::string& name);
// The shipped walks.
const std::vector<Walk>& walks();
// A shipped walk by name; throws velm::Error when there is none.
const Walk& walk(std::string_view name);

}  // namespace velm::maintenance
