#include "core/dbf/record_scan.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

#include "core/base/error.h"
#include "core/base/jobs.h"
#include "core/dbf/bytes.h"
#include "core/dbf/reading.h"
#include "core/dbf/table.h"

namespace velm::dbf {
namespace {

constexpr std::size_t kBlockBytes = std::size_t{256} << 10;
constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 31;  // larger files Table::open refuses

// A stretch streamed apart from the others holds at least this many bytes of records.
constexpr std::uint64_t kLeastStretchBytes = std::uint64_t{4} << 20;

// The records streamed from the file, cut into stretches of rows read side by side; false
// whenever Table::open must read it instead (the sink may have been given records by then).
bool scanStored(const fs::path& path, Io& io, int workers, const StretchSink& sink) {
  detail::settleBeforeRead(io, path, false);
  const FileInfo before = io.info(path);
  if (!before.exists || before.size > kMaxFileBytes) return false;
  std::string header = io.readPrefix(path, 32);
  if (header.size() < 32) return false;
  const auto* h = reinterpret_cast<const unsigned char*>(header.data());
  const std::uint64_t headerLen = detail::le16(h + 8), recLen = detail::le16(h + 10),
                      count = detail::le32(h + 4);
  if (headerLen < 33 || recLen == 0 || headerLen + count * recLen > before.size) return false;
  header = io.readPrefix(path, static_cast<std::size_t>(headerLen));
  if (header.size() < headerLen) return false;
  Structure s;
  bool stored = false;
  try {
    s = detail::storedLayout(std::move(header), path, stored);
  } catch (const Error&) {
    return false;
  }
  if (!stored || s.hasMemo() || static_cast<std::uint64_t>(s.recordLength()) != recLen)
    return false;
  // Only the system's files are read from several threads: another file interface (a test's)
  // sees its calls one after another.
  const std::uint64_t threads =
      &io == &systemIo() ? static_cast<std::uint64_t>(std::max(workers, 1)) : 1;
  const std::size_t stretches = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(count * recLen / kLeastStretchBytes, 1, threads));
  sink.begin(s, stretches);
  const std::size_t len = static_cast<std::size_t>(recLen);
  const std::size_t per = std::max<std::size_t>(1, kBlockBytes / len);
  std::atomic<bool> sound{true};
  runJobs(stretches, stretches, [&](std::size_t k) {
    std::unique_ptr<char[]> block(new char[per * len]);
    const std::uint64_t to = count * (k + 1) / stretches;
    for (std::uint64_t row = count * k / stretches; row < to && sound;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(per, to - row));
      if (io.readAt(path, headerLen + row * recLen, block.get(), n * len) != n * len) {
        sound = false;
        return;
      }
      for (std::size_t i = 0; i < n; ++i) {
        const char flag = block[i * len];
        if (flag != ' ' && flag != '*') {  // refused by the engine with its words
          sound = false;
          return;
        }
      }
      for (std::size_t i = 0; i < n; ++i)
        if (block[i * len] == ' ')
          sink.record(k, static_cast<std::size_t>(row) + i,
                      std::string_view(block.get() + i * len, len));
      row += n;
    }
  });
  return sound && io.info(path) == before;
}

}  // namespace

bool streamRecords(const fs::path& path, Io& io, int workers, const StretchSink& sink) {
  try {
    return scanStored(path, io, workers, sink);
  } catch (const Error&) {
    return false;  // Table::open gives the reason when the caller reads the table
  }
}

bool streamRecords(const fs::path& path, Io& io, const RecordSink& sink) {
  StretchSink one;
  one.begin = [&](const Structure& s, std::size_t) { sink.begin(s); };
  one.record = [&](std::size_t, std::size_t row, std::string_view rec) { sink.record(row, rec); };
  return streamRecords(path, io, 1, one);
}

void scanRecords(const fs::path& path, Io& io, const RecordSink& sink) {
  if (streamRecords(path, io, sink)) return;
  const Table t = Table::open(path, OpenMode::Shared, io);
  sink.begin(t.structure());
  t.forEachLive([&](std::size_t r) { sink.record(r, t.record(r)); });
}

}  // namespace velm::dbf
