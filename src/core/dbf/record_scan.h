#pragma once
// Reading a table's live records once, in stored order, without holding the table: a run that
// only totals its source needs no more than one reused buffer of about 256 KB. The records are
// exactly those Table::open gives, and so is every refusal: a file the engine keeps in another
// layout (converted field types, a memo), one whose header or records are not plainly sound,
// and one changed while it is read are read by Table::open instead.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>

#include "core/dbf/io.h"
#include "core/dbf/structure.h"

namespace velm::dbf {

struct RecordSink {
  // Called with the table's structure before its first record; called again when the file has
  // to be read anew, and the sink then starts over.
  std::function<void(const Structure&)> begin;
  // Each live record's bytes (deletion flag first) with its row number in stored order.
  std::function<void(std::size_t row, std::string_view record)> record;
};

// A stream cut into stretches of rows read side by side.
struct StretchSink {
  // Called once, before any record, with the table's structure and the number of stretches.
  std::function<void(const Structure&, std::size_t stretches)> begin;
  // Each live record of stretch k, in stored order within it, with its row number; stretches
  // run on different threads at once, each stretch on one of them.
  std::function<void(std::size_t k, std::size_t row, std::string_view record)> record;
};

// Throws velm::Error as Table::open does (shared).
void scanRecords(const fs::path& path, Io& io, const RecordSink& sink);

// The streamed read alone: false, never a throw, wherever scanRecords would read the file by
// Table::open instead (records may have reached the sink by then). For a reader that has a
// cheaper way of its own to read a table the stream can't serve.
bool streamRecords(const fs::path& path, Io& io, const RecordSink& sink);
// The same, a large file cut into up to `workers` stretches of at least 4 MiB of records,
// streamed side by side when the file interface is the system's (another one, a test's, sees
// one stretch, its calls made one after another).
bool streamRecords(const fs::path& path, Io& io, int workers, const StretchSink& sink);

}  // namespace velm::dbf
