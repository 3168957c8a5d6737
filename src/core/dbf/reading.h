#pragma once
// What the table reader shares with the record scan (internal).
#include <filesystem>
#include <string>

#include "core/dbf/io.h"
#include "core/dbf/structure.h"

namespace velm::dbf::detail {

// What every read of a table file does first: a group save or a commit left pending over the
// table is finished and stale temporary files are removed, under the table's lock (`locked`:
// the caller holds it; else it is taken for that moment where it can be).
void settleBeforeRead(Io& io, const fs::path& path, bool locked);

// The structure a table file's header gives (the header's bytes alone, its record count
// ignored), and whether its records are kept in memory as the file stores them (no field to
// convert, no memo). Throws velm::Error as opening the file would on a malformed header.
Structure storedLayout(std::string header, const fs::path& name, bool& stored);

}  // namespace velm::dbf::detail
