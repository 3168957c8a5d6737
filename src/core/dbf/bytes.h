/*
 * Reads and writes integers one byte at a time in either byte order, so the result depends on
 * neither the machine's byte order nor alignment. The integer helpers check no length: the caller
 * guarantees two or four bytes at the pointer.
 */
#pragma once
// Byte helpers shared by the table engine's reader, memo formats and save protocol (internal).
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/dbf/io.h"

namespace velm::dbf::detail {

inline std::uint32_t le32(const unsigned char* p) {
  // p[3] is widened before the shift, since a byte of 0x80 or more shifted by 24 would overflow
  // int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint16_t le16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t be32(const unsigned char* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
inline std::uint16_t be16(const unsigned char* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
inline void putLe32(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void putLe16(char* p, std::uint16_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>(v >> 8);
}
inline void putBe32(char* p, std::uint32_t v) {
  // 0x01020304 is stored as 01 02 03 04, top byte first.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * (3 - i))) & 0xFF);
}

inline constexpr std::uint8_t kCodePageGbk = 0x7A;

[[noreturn]] inline void malformed(const fs::path& file, const std::string& fault) {
  throw Error::atPath(file, " 不是有效的数据表：" + fault, Error::Kind::Malformed);
}

inline fs::path withSuffix(const fs::path& p, const char* suffix) {
  fs::path r = p;
  // += extends the file name itself, where / would start a new path component.
  r += suffix;
  return r;
}

// "YYYYMMDD" with a month and day in range.
bool validDate(std::string_view d);

}  // namespace velm::dbf::detail
