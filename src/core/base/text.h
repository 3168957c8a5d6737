#pragma once
// Text as the tables hold it: GBK (code page 936) bytes. Widths, cuts and comparisons
// are in bytes; a Chinese character counts two. Conversion to UTF-8 happens only at the
// boundaries (screens, spreadsheets, messages).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velm::text {

// GBK bytes to UTF-8. Invalid byte sequences become U+FFFD.
std::string toUtf8(std::string_view gbk);
// UTF-8 to GBK bytes. Characters GBK cannot hold become '?'.
std::string fromUtf8(std::string_view utf8);

// True when every character of the UTF-8 text has a GBK form (and the text is valid UTF-8):
// what a typed or pasted value must pass before it is stored.
bool representable(std::string_view utf8);
// The first character (UTF-8) that GBK cannot hold, or the first invalid byte; nothing when
// the whole text converts.
std::optional<std::string> firstUnrepresentable(std::string_view utf8);

// True when the bytes are GBK text other programs can read: single bytes below 0x80 and
// double-byte characters that GBK defines (no lone lead byte, no 0x80 or 0xFF alone).
bool validGbk(std::string_view gbk);

// True when byte c starts a double-byte GBK character.
inline bool isLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Length in bytes (the width a field needs).
inline std::size_t byteLength(std::string_view s) { return s.size(); }

// Cut to at most width bytes without splitting a double-byte character.
std::string_view cut(std::string_view s, std::size_t width);

// Bytes first..last, counted from 1 and inclusive, as in "bytes 4 to 29". Positions past
// the end give a shorter or empty result. The range is taken as bytes, as the stored
// fields are; a range that starts on a trail byte starts there.
std::string_view byteRange(std::string_view s, std::size_t first, std::size_t last);

std::string_view trimLeft(std::string_view s);
std::string_view trimRight(std::string_view s);
std::string_view trim(std::string_view s);
// trim as a string of its own, for values kept past their source.
inline std::string trimmed(std::string_view s) { return std::string(trim(s)); }

// Pad with blanks (or cut, at a character boundary, then pad) to exactly width bytes.
std::string padRight(std::string_view s, std::size_t width);
std::string padLeft(std::string_view s, std::size_t width);

// Byte-wise comparison: <0, 0, >0. A shorter text that is a prefix sorts first.
int compare(std::string_view a, std::string_view b);

// The prefix equality of the checks: a equals b when b is empty or a begins with b.
inline bool prefixEquals(std::string_view a, std::string_view b) {
  return a.substr(0, b.size()) == b;
}

// True when the first byte of s starts a double-byte character.
inline bool startsDoubleByte(std::string_view s) {
  return !s.empty() && isLeadByte(static_cast<unsigned char>(s[0])) && s.size() >= 2;
}

// Number of characters, a double-byte character counting once.
std::size_t charCount(std::string_view s);

// ASCII lower and upper case; other bytes unchanged.
std::string asciiLower(std::string_view s);
std::string asciiUpper(std::string_view s);

}  // namespace velm::text
