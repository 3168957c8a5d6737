#pragma once
// The save protocol's files (internal). A save that replaces both a table file and its memo
// file writes both beside the old ones as "<name>.tmp", then a commit marker
// "<table>.commit" listing the renames (and files to remove after them); the renames follow.
// The next open finishes a commit left pending. The marker names files relative to its own
// folder, so a folder moved or copied between the crash and the next open finishes in place.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/dbf/io.h"

namespace velm::dbf::detail {

// Creates (or truncates) a file, writes the parts and flushes it.
void writeFile(Io& io, const fs::path& p, std::initializer_list<std::string_view> parts);

fs::path markerPath(const fs::path& tablePath);

// One step of a commit: rename `from` (a new file written beside the table) over `to`, whose
// bytes are `bytes`; or, with an empty `from`, remove `to` once the renames are done.
struct CommitStep {
  fs::path from;
  fs::path to;
  std::string_view bytes;
};

// The marker's text for these steps (all in the table's folder).
std::string markerText(const std::vector<CommitStep>& steps);

// Finishes a commit left pending for the table, if there is one: the caller holds the table's
// exclusive lock. A listed new file that is neither in place nor already renamed refuses the
// open with velm::Error naming it, and the marker is kept.
void finishCommit(Io& io, const fs::path& tablePath);

// Where a group save sets a replaced file aside before the new one takes its name: the old
// file is removed once the group is committed, off the caller's path. Beside the file, or in
// `asideDir` (an installation's temp folder, where no user, sending or backup looks) as
// "<folder>.<name>.replaced".
fs::path setAsidePath(const fs::path& file, const fs::path& asideDir = {});

// Renames the new file `tmp` over `to`. The old file is first linked aside (setAsidePath) and
// removed later, off the caller's path: renamed over, the system frees its space inside the
// rename. `to` stands for the old file or the new one throughout. A link the file system
// refuses (another file system) leaves the rename to free the old file.
void replaceFile(Io& io, const fs::path& tmp, const fs::path& to, const fs::path& asideDir = {});

// Temporary files an interrupted save of the table may have left (existing ones only): new
// files not yet in place, and old ones set aside and not yet removed.
std::vector<fs::path> staleTemps(Io& io, const fs::path& tablePath);

}  // namespace velm::dbf::detail
