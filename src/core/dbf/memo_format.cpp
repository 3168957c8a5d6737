#include "core/dbf/memo_format.h"

#include "core/dbf/bytes.h"

namespace velm::dbf::detail {

// A memo block pointer as the 10-byte text FoxPro and dBASE write; blank is "no memo".
bool parseBlockText(std::string_view s, std::uint32_t& block) {
  std::uint64_t v = 0;
  bool any = false;
  for (char c : s) {
    if (c == ' ' || c == '\0') continue;
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > 0xFFFFFFFFull) return false;
    any = true;
  }
  block = any ? static_cast<std::uint32_t>(v) : 0;
  return true;
}

std::string blockText(std::uint32_t block) {
  if (block == 0) return std::string(10, ' ');
  std::string s = std::to_string(block);
  return std::string(10 - s.size(), ' ') + s;
}

// Reads a memo from FoxPro .fpt bytes; false when the pointer or length runs past the file.
bool fptRead(std::string_view fpt, std::uint32_t blockSize, std::uint32_t block, std::string& out) {
  std::uint64_t at = static_cast<std::uint64_t>(block) * blockSize;
  if (block == 0 || at + 8 > fpt.size()) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(fpt.data() + at);
  std::uint64_t len = be32(p + 4);
  if (at + 8 + len > fpt.size()) return false;
  out.assign(fpt.data() + at + 8, len);
  return true;
}

// dBASE III .dbt: 512-byte blocks, text ended by 0x1A. dBASE IV: a block header
// FF FF 08 00 then the length including that header.
bool dbtRead(std::string_view dbt, bool dbase4, std::uint32_t block, std::string& out) {
  std::uint32_t blockSize = 512;
  if (dbase4 && dbt.size() >= 22) {
    std::uint16_t bs = le16(reinterpret_cast<const unsigned char*>(dbt.data() + 20));
    if (bs >= 64) blockSize = bs;
  }
  std::uint64_t at = static_cast<std::uint64_t>(block) * blockSize;
  if (block == 0 || at >= dbt.size()) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(dbt.data() + at);
  if (dbase4 && at + 8 <= dbt.size() && p[0] == 0xFF && p[1] == 0xFF && p[2] == 0x08 &&
      p[3] == 0x00) {
    std::uint64_t len = le32(p + 4);
    if (len < 8 || at + len > dbt.size()) return false;
    out.assign(dbt.data() + at + 8, len - 8);
    return true;
  }
  std::size_t end = dbt.find('\x1A', at);
  if (end == std::string_view::npos) end = dbt.size();
  out.assign(dbt.data() + at, end - at);
  return true;
}

std::string fptHeader(std::uint32_t nextFree, std::uint32_t blockSize) {
  std::string h(kFptHeader, '\0');
  putBe32(h.data(), nextFree);
  h[6] = static_cast<char>((blockSize >> 8) & 0xFF);
  h[7] = static_cast<char>(blockSize & 0xFF);
  return h;
}

// Appends one memo as FoxPro text block(s) to `out`, which starts at block `firstBlock`.
std::uint32_t fptAppend(std::string& out, std::uint32_t& nextBlock, std::uint32_t blockSize,
                        std::string_view value) {
  std::uint32_t block = nextBlock;
  char head[8];
  putBe32(head, 1);
  putBe32(head + 4, static_cast<std::uint32_t>(value.size()));
  out.append(head, 8);
  out.append(value);
  std::size_t used = 8 + value.size();
  std::size_t blocks = (used + blockSize - 1) / blockSize;
  out.append(blocks * blockSize - used, '\0');
  nextBlock += static_cast<std::uint32_t>(blocks);
  return block;
}

}  // namespace velm::dbf::detail
