/*
 * Converts text between GBK and UTF-8 with iconv, and cuts, trims, pads, compares and counts it by
 * bytes. toUtf8, fromUtf8 and firstUnrepresentable return early on pure ASCII and otherwise go
 * through convert, which borrows a converter kept per thread. validGbk asks a table of valid byte
 * pairs instead, built once and shared by the threads. The cutting and trimming functions return
 * views into their argument, so they are only good while that text lives.
 */
#include "core/base/text.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace velm::text {
namespace {

// iconv_open returns this value on failure, so a converter that could not be opened is tried again
// at the next call.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// The converters of one thread, opened on first use and kept until the thread ends: opening
// one costs more than converting a short text, and the exports convert millions of them.
struct ThreadConverters {
  iconv_t toUtf8 = kNoConverter, toGbk = kNoConverter;
  ~ThreadConverters() {
    if (toUtf8 != kNoConverter) iconv_close(toUtf8);
    if (toGbk != kNoConverter) iconv_close(toGbk);
  }
};

// This thread's converter from `from` to `to` (GBK to UTF-8 or back), in its initial state.
iconv_t converter(const char* to, const char* from) {
  thread_local ThreadConverters mine;
  // The target alone picks the slot, so converter must be called with the pair GBK and UTF-8 only.
  const bool utf8 = std::string_view(to) == "UTF-8";
  iconv_t& cd = utf8 ? mine.toUtf8 : mine.toGbk;
  if (cd == kNoConverter)
    cd = iconv_open(to, from);
  else
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  return cd;
}

// One iconv conversion; unconvertible input is replaced, never dropped silently.
std::string convert(const char* to, const char* from, std::string_view in,
                    std::string_view replacement, std::size_t* firstBad = nullptr) {
  iconv_t cd = converter(to, from);
  if (cd == kNoConverter) return std::string(in);
  std::string out;
  // Two GBK bytes usually become three in UTF-8; 100 bytes reserve 158.
  out.reserve(in.size() * 3 / 2 + 8);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char buf[4096];
  while (srcLeft > 0) {
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buf, dst - buf);
    if (r == static_cast<size_t>(-1)) {
      // The buffer is full: src and srcLeft have moved on, so the next round continues from there.
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: skip one input unit and put the replacement in.
      if (firstBad) {
        *firstBad = static_cast<std::size_t>(src - in.data());
        break;
      }
      out.append(replacement);
      size_t skip = 1;
      if (std::string_view(from) == "UTF-8") {
        unsigned char c = static_cast<unsigned char>(*src);
        // The lead byte gives the length, shortened where the text ends or a continuation byte is
        // missing: E4 41 skips E4 alone, and the 41 is still converted.
        skip = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        while (skip > 1 && skip > srcLeft) --skip;
        for (size_t i = 1; i < skip; ++i)
          if ((static_cast<unsigned char>(src[i]) & 0xC0) != 0x80) {
            skip = i;
            break;
          }
      }
      src += skip;
      srcLeft -= skip;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  char* dst = buf;
  size_t dstLeft = sizeof buf;
  // A null input makes iconv write what its state still owes the output.
  iconv(cd, nullptr, nullptr, &dst, &dstLeft);
  out.append(buf, dst - buf);
  return out;
}

bool isAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// The double-byte characters GBK defines, by their two bytes, as the converter knows them.
const std::vector<bool>& gbkPairs() {
  // The language runs this initializer once even when several threads arrive together; afterwards
  // the table is only read.
  static const std::vector<bool> pairs = [] {
    std::vector<bool> ok(65536, false);
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) return ok;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
      for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
        char in[2] = {static_cast<char>(lead), static_cast<char>(trail)}, out[8];
        char* src = in;
        char* dst = out;
        size_t srcLeft = 2, dstLeft = sizeof out;
        // The pair B0 A1 has index 0xB0A1. Pairs outside the two loops stay false, which is how
        // validGbk refuses 0x80 and 0xFF as lead bytes.
        ok[lead << 8 | trail] =
            iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1) && srcLeft == 0;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
      }
    iconv_close(cd);
    return ok;
  }();
  return pairs;
}

}  // namespace

bool validGbk(std::string_view gbk) {
  if (isAscii(gbk)) return true;
  const std::vector<bool>& pairs = gbkPairs();
  for (std::size_t i = 0; i < gbk.size(); ++i) {
    const auto c = static_cast<unsigned char>(gbk[i]);
    if (c < 0x80) continue;
    if (i + 1 >= gbk.size() || !pairs[c << 8 | static_cast<unsigned char>(gbk[i + 1])])
      return false;
    // The trail byte may lie below 0x80 and must not be judged as a character of its own.
    ++i;
  }
  return true;
}

std::string toUtf8(std::string_view gbk) {
  if (isAscii(gbk)) return std::string(gbk);
  return convert("UTF-8", "GBK", gbk, "\xEF\xBF\xBD");
}

std::string fromUtf8(std::string_view utf8) {
  if (isAscii(utf8)) return std::string(utf8);
  return convert("GBK", "UTF-8", utf8, "?");
}

std::optional<std::string> firstUnrepresentable(std::string_view utf8) {
  if (isAscii(utf8)) return std::nullopt;
  std::size_t bad = std::string_view::npos;
  convert("GBK", "UTF-8", utf8, "?", &bad);
  if (bad == std::string_view::npos) return std::nullopt;
  // The whole character: its lead byte and the continuation bytes after it.
  std::size_t end = bad + 1;
  while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) ++end;
  return std::string(utf8.substr(bad, end - bad));
}

bool representable(std::string_view utf8) { return !firstUnrepresentable(utf8); }

std::string_view cut(std::string_view s, std::size_t width) {
  if (s.size() <= width) return s;
  std::size_t i = 0;
  while (i < width) {
    std::size_t step = isLeadByte(static_cast<unsigned char>(s[i])) ? 2 : 1;
    // With width 3 and two double-byte characters, i stops at 2, as the second would end at 4.
    if (i + step > width) break;
    i += step;
  }
  return s.substr(0, i);
}

std::string_view byteRange(std::string_view s, std::size_t first, std::size_t last) {
  if (first < 1) first = 1;
  if (last < first || first > s.size()) return {};
  // Bytes 4 to 29 are 26 bytes from index 3; substr shortens the count at the end of s.
  return s.substr(first - 1, last - first + 1);
}

std::string_view trimLeft(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\0')) ++i;
  return s.substr(i);
}

// Going backwards splits no character, because a blank or NUL is never a trail byte, these
// starting at 0x40.
std::string_view trimRight(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return s.substr(0, n);
}

std::string_view trim(std::string_view s) { return trimRight(trimLeft(s)); }

std::string padRight(std::string_view s, std::size_t width) {
  std::string out(cut(s, width));
  // cut may stop one byte short of width, and that byte becomes a blank.
  out.resize(width, ' ');
  return out;
}

std::string padLeft(std::string_view s, std::size_t width) {
  std::string_view c = cut(s, width);
  std::string out(width - c.size(), ' ');
  out.append(c);
  return out;
}

int compare(std::string_view a, std::string_view b) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Unsigned, so bytes from 0x80 up sort behind ASCII also where char is signed.
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::size_t charCount(std::string_view s) {
  // A lead byte with nothing after it counts as one character.
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++n)
    i += (isLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
  return n;
}

namespace {
// Changes ASCII letters only; the trail byte of a double-byte character is left alone even
// where it falls in the letter range.
std::string mapAscii(std::string_view s, char from, char to, int delta) {
  std::string out(s);
  for (std::size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (isLeadByte(c) && i + 1 < out.size()) {
      ++i;
    } else if (out[i] >= from && out[i] <= to) {
      out[i] = static_cast<char>(out[i] + delta);
    }
  }
  return out;
}
}  // namespace

std::string asciiLower(std::string_view s) { return mapAscii(s, 'A', 'Z', 'a' - 'A'); }
std::string asciiUpper(std::string_view s) { return mapAscii(s, 'a', 'z', 'A' - 'a'); }

}  // namespace velm::text
