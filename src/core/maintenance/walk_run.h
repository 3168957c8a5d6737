#pragma once
// Runs a walk (maintenance/walk.h) all or nothing. First every table of the run is found
// (whatever the letter case of its file), its header read and checked for the fields the walk
// uses, and its lock taken: a table missing, damaged, without a field or held refuses the run
// with velm::Error naming it, and nothing has changed. Then each table in turn is loaded,
// changed in memory and handed to the run's write set; the run commits as one group, the
// register of a family renamed last. One table is in memory at a time.
//
// Codes are GBK. A code is compared with the field's whole stored bytes, padded to the field's
// width, so a blank code matches no row by equality and a shorter code never matches a longer.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/dbf/lock.h"
#include "core/maintenance/walk.h"
#include "core/model/run_context.h"

namespace velm::maintenance {

namespace fs = std::filesystem;

// Field values (GBK) written into every row a fields walk takes, in this order.
using FieldValues = std::vector<std::pair<std::string, std::string>>;

struct WalkArgs {
  // The code the rows are compared with: the old code (equal, notequal) or prefix (begins,
  // notbegins); trimmed GBK.
  std::string code;
  // setcode: the new code; prefix: the new prefix, as long as the old one.
  std::string replacement;
  // setcode: the refusal when rows of any table of the walk carry the new code already.
  std::string existsMessage;
  // prefix: the refusal of a code the walk would write (its table's entry rule), or nothing;
  // unset: every code goes.
  std::function<std::optional<std::string>(std::string_view)> refuseCode;
  FieldValues values;               // fields
  fs::path folder;                  // path folder
  std::vector<std::string> chosen;  // tables chosen
  // Moves a file a trash step replaces to the desktop's trash; false when it cannot. Unset:
  // the freedesktop trash (base/trash.h).
  std::function<bool(const fs::path&)> trash;
};

// One table of a prepared walk.
struct WalkTable {
  std::string code;  // table code, lower case
  fs::path path;
  const WalkStep* step = nullptr;
  bool last = false;  // a family's register: renamed after the others
  std::optional<dbf::TableLock> lock;
};

struct WalkPlan {
  const Walk* walk = nullptr;
  WalkArgs args;
  std::vector<WalkTable> tables;
  // Files a folder walk or an optional step did not find, in walk order; passed over.
  std::vector<fs::path> missing;
  // Lock files the run made in a chosen folder, removed when it ends.
  std::vector<fs::path> madeLocks;
};

struct WalkResult {
  std::size_t rows = 0;     // rows taken (matched, changed, removed or emptied)
  std::size_t changed = 0;  // tables handed over to be written
  std::vector<fs::path> missing;
  // Files a trash step replaced without a copy in the trash (the user is told once).
  std::size_t untrashed = 0;
};

// Finds, checks and locks every table of the walk (see above).
WalkPlan prepareWalk(model::RunContext& run, const Walk& walk, WalkArgs args);
// Changes each table of the plan in memory and hands the changed ones to run.writes(); does
// not commit. Throws velm::Error (a refused new code, a table that cannot be read or written);
// the caller then discards the run's writes.
WalkResult applyWalk(model::RunContext& run, WalkPlan& plan);
// prepareWalk, applyWalk and the commit; on any failure the run's writes are discarded. The
// old files of trash steps go to the trash once the new files and the marker are written.
WalkResult runWalk(model::RunContext& run, const Walk& walk, WalkArgs args);
// applyWalk and the commit of a prepared plan, with `follow` (when set) adding the hand-overs
// that go into the same group before it is committed.
WalkResult commitWalk(model::RunContext& run, WalkPlan& plan, const std::function<void()>& follow);
// Removes the lock files the plan made in a chosen folder (after its writes are done with).
void releaseFolder(model::RunContext& run, WalkPlan& plan);

// Rebuilds the indexes of every table of a reindexing walk, each under its lock: a pending
// group finished first, a temporary a crashed save left beside it removed, every record read
// with the engine's checks, each declared tag's key fields checked and the tag built. No row
// changes; rows marked deleted stay.
struct Reindexed {
  std::size_t tables = 0;  // tables of the walk, each once
  // One line per table that failed, "<path> 无法重新索引：<reason>"; empty for a clean run.
  std::vector<std::string> failures;
};
Reindexed reindexTables(model::RunContext& run, const Walk& walk);

// The family's tables a catalogue step reaches, trimmed and lower case, each once, in the
// catalogue's stored order, before its skips.
std::vector<std::string> catalogueTables(const model::Installation& inst,
                                         const std::string& catalogue, const std::string& prefix);

}  // namespace velm::maintenance
