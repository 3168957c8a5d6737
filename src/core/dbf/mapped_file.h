#pragma once
// Table files mapped into memory instead of read, for runs that only read their tables: the
// records are the file system's own cached pages, with no copy and no fresh memory to fill.
//
// A map is private (a write to the records stays in this program) and read-only towards the
// file. Another program may still change the file under it: a change is told afterwards by the
// table's stamp (Table::fileUnchanged), as for a table read whole, and the reader refuses what
// it read. A file cut shorter under the map would fault on the pages past its new end; a guard
// on that fault puts zero pages there, so the reader sees zeros and then the changed stamp,
// never a crash.
#include <cstdint>

#include "core/dbf/io.h"
#include "core/dbf/record_buffer.h"

namespace velm::dbf {

// Maps the table file `path` of `size` bytes into `out`. False, leaving `out` as it was, where
// a map can't serve: another file interface than the system's (its faults must be seen), a
// file with a memo file beside it, a header that does not fit the file, a failed map.
bool mapFile(const fs::path& path, Io& io, std::uint64_t size, RecordBuffer& out);

}  // namespace velm::dbf
