// Feeds arbitrary bytes to the table reader: it must refuse or read them, never crash or read
// past the end. The first byte chooses whether the rest also serves as a memo file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dbf/table.h"
#include "base/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string memo;
  char kind = 0;
  if (data[0] & 1) {
    // Split: table bytes, then memo bytes after the table's own length.
    std::size_t half = bytes.size() / 2;
    memo = bytes.substr(half);
    bytes.resize(half);
    kind = (data[0] & 2) ? 'D' : 'F';
  }
  try {
    velm::dbf::Table t = velm::dbf::Table::parse(bytes, memo, "fuzz", kind);
    const auto& s = t.structure();
    for (std::size_t r = 0; r < t.size() && r < 64; ++r)
      for (int f = 0; f < s.fieldCount(); ++f) {
        try {
          switch (s.field(f).type) {
            case 'N': case 'F': (void)t.number(r, f); break;
            case 'M': (void)t.memo(r, f); break;
            default: (void)t.text(r, f);
          }
        } catch (const velm::Error&) {
        }
      }
  } catch (const velm::Error&) {
  }
  return 0;
}
