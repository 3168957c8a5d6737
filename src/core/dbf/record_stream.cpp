/*
 * Reads record blocks straight from a file descriptor and passes the live ones to the callback.
 * Table::readStructure fills the structure first; the raw header must then agree with it before a
 * record is taken. The file's info is compared last, so success is known only after the callback
 * has run.
 */
#include "core/dbf/record_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "core/base/error.h"
#include "core/dbf/bytes.h"
#include "core/dbf/commit.h"
#include "core/dbf/table.h"

namespace velm::dbf {

namespace {
// Closes a file descriptor when it goes.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};
}  // namespace

bool streamRecords(const fs::path& path, Io& io, Structure& structure,
                   const std::function<void(const char* record)>& take) {
  if (&io != &systemIo() || io.exists(detail::markerPath(path))) return false;
  // Taken before anything is read, so that a later change to the file shows in the final
  // comparison.
  const FileInfo before = io.info(path);
  if (!before.exists) return false;
  try {
    structure = Table::readStructure(path, io);
  } catch (const Error&) {
    return false;
  }
  const Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) return false;
  unsigned char head[32];
  if (::pread(f.fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head)) return false;
  const std::size_t headerLen = detail::le16(head + 8), recLen = detail::le16(head + 10);
  const std::uint64_t count = detail::le32(head + 4);
  // The product can't overflow: a 32-bit count times a 16-bit length fits in 64 bits.
  if ((head[0] != 0x02 && head[0] != 0x03) || recLen == 0 ||
      recLen != static_cast<std::size_t>(structure.recordLength()) || headerLen + count * recLen > before.size)
    return false;
  for (int i = 0; i < structure.fieldCount(); ++i) {
    const char t = structure.field(i).type;
    if (t != 'C' && t != 'N' && t != 'F' && t != 'L' && t != 'D') return false;
  }
  // A few hundred kilobytes at a time: they stay in the processor's cache while they are taken.
  const std::size_t perRead = std::max<std::size_t>(1, (std::size_t{256} << 10) / recLen);
  std::vector<char> buf(perRead * recLen);
  for (std::uint64_t done = 0; done < count;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(perRead, count - done));
    const std::size_t want = n * recLen;
    std::size_t got = 0;
    // pread may return less than asked, so the block is filled before its records are looked at.
    while (got < want) {
      const ssize_t r = ::pread(f.fd, buf.data() + got, want - got,
                                static_cast<off_t>(headerLen + done * recLen + got));
      if (r <= 0) return false;
      got += static_cast<std::size_t>(r);
    }
    for (std::size_t k = 0; k < n; ++k) {
      const char* rec = buf.data() + k * recLen;
      // Deleted records are skipped; another flag ends the stream, though earlier records were
      // already taken.
      if (*rec == ' ') take(rec);
      else if (*rec != '*') return false;
    }
    done += n;
  }
  return io.info(path) == before;
}

}  // namespace velm::dbf
