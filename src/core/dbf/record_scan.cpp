#include "core/dbf/record_scan.h"

#include <algorithm>
#include <memory>
#include <string>

#include "core/base/error.h"
#include "core/dbf/bytes.h"
#include "core/dbf/reading.h"
#include "core/dbf/table.h"

namespace velm::dbf {
namespace {

constexpr std::size_t kBlockBytes = std::size_t{256} << 10;
constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 31;  // larger files Table::open refuses

// The records streamed from the file; false whenever Table::open must read it instead (the
// sink may have been given records by then).
bool scanStored(const fs::path& path, Io& io, const RecordSink& sink) {
  detail::settleBeforeRead(io, path, false);
  const FileInfo before = io.info(path);
  if (!before.exists || before.size > kMaxFileBytes) return false;
  std::string header = io.readPrefix(path, 32);
  if (header.size() < 32) return false;
  const auto* h = reinterpret_cast<const unsigned char*>(header.data());
  const std::uint64_t headerLen = detail::le16(h + 8), recLen = detail::le16(h + 10), count = detail::le32(h + 4);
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
  if (!stored || s.hasMemo() || static_cast<std::uint64_t>(s.recordLength()) != recLen) return false;
  sink.begin(s);
  const std::size_t len = static_cast<std::size_t>(recLen);
  const std::size_t per = std::max<std::size_t>(1, kBlockBytes / len);
  std::unique_ptr<char[]> block(new char[per * len]);
  for (std::uint64_t row = 0; row < count;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(per, count - row));
    if (io.readAt(path, headerLen + row * recLen, block.get(), n * len) != n * len) return false;
    for (std::size_t i = 0; i < n; ++i) {
      const char flag = block[i * len];
      if (flag != ' ' && flag != '*') return false;  // refused by the engine with its words
    }
    for (std::size_t i = 0; i < n; ++i)
      if (block[i * len] == ' ') sink.record(static_cast<std::size_t>(row) + i, std::string_view(block.get() + i * len, len));
    row += n;
  }
  return io.info(path) == before;
}

}  // namespace

bool streamRecords(const fs::path& path, Io& io, const RecordSink& sink) {
  try {
    return scanStored(path, io, sink);
  } catch (const Error&) {
    return false;  // Table::open gives the reason when the caller reads the table
  }
}

void scanRecords(const fs::path& path, Io& io, const RecordSink& sink) {
  if (streamRecords(path, io, sink)) return;
  const Table t = Table::open(path, OpenMode::Shared, io);
  sink.begin(t.structure());
  t.forEachLive([&](std::size_t r) { sink.record(r, t.record(r)); });
}

}  // namespace velm::dbf
