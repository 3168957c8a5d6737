#pragma once
// A table file's live records streamed once through one reused buffer, for a reader that keeps
// a few fields of some of them: no buffer for the whole table, no fresh memory per table.
#include <cstdint>
#include <functional>

#include "core/dbf/io.h"
#include "core/dbf/structure.h"

namespace velm::dbf {

// Calls `take` with each live record of the table file (deletion flag first, as a table holds
// it), in stored order, after setting `structure`. Serves only what a plain read serves alike:
// the system's file interface, a dBASE III file without memo whose records are stored as the
// engine holds them, no save of it pending, sound deletion flags, a file that does not change
// while it is read. Else false, with records perhaps taken already: the caller then drops them
// and opens the table as usual, which reads it or refuses it with the engine's message.
bool streamRecords(const fs::path& path, Io& io, Structure& structure,
                   const std::function<void(const char* record)>& take);

}  // namespace velm::dbf
