#pragma once
// Byte helpers for reading stored cells quickly.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velm::dbf {

// The number of blanks a cell of n bytes begins with, eight bytes at a time: numeric cells are
// right-aligned and mostly blanks.
inline std::size_t leadingBlanks(const char* p, std::size_t n) {
  constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (std::uint64_t eight; i + 8 <= n; i += 8) {
      std::memcpy(&eight, p + i, 8);
      if (const std::uint64_t other = eight ^ kBlanks)
        return i + static_cast<std::size_t>(std::countr_zero(other) / 8);
    }
  }
  while (i < n && p[i] == ' ') ++i;
  return i;
}

}  // namespace velm::dbf
