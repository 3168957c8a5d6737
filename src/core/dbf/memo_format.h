#pragma once
// The memo file formats (internal): FoxPro .fpt (read and written) and dBASE III/IV .dbt
// (read), and the 10-byte block pointer text of a memo field.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velm::dbf::detail {

inline constexpr std::size_t kFptHeader = 512;
inline constexpr std::uint32_t kFptBlock = 64;

// A memo block pointer as the 10-byte text FoxPro and dBASE write; blank is "no memo".
bool parseBlockText(std::string_view s, std::uint32_t& block);
std::string blockText(std::uint32_t block);
// Reads a memo from FoxPro .fpt bytes; false when the pointer or length runs past the file.
bool fptRead(std::string_view fpt, std::uint32_t blockSize, std::uint32_t block, std::string& out);
// dBASE III .dbt: 512-byte blocks, text ended by 0x1A. dBASE IV: a block header
// FF FF 08 00 then the length including that header.
bool dbtRead(std::string_view dbt, bool dbase4, std::uint32_t block, std::string& out);
// The 512-byte .fpt header: next free block, block size.
std::string fptHeader(std::uint32_t nextFree, std::uint32_t blockSize);
// Appends one memo as FoxPro text block(s) to `out`, placed at block `nextBlock`, which then
// moves past it; returns the memo's first block.
std::uint32_t fptAppend(std::string& out, std::uint32_t& nextBlock, std::uint32_t blockSize,
                        std::string_view value);

}  // namespace velm::dbf::detail
