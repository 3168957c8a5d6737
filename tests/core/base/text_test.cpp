#include "core/base/text.h"

#include <gtest/gtest.h>

#include "core/test_support.h"

namespace velm::text {
namespace {

using test::gbk;

TEST(Text, RoundTripsGbkAndCountsBytes) {
  std::string g = gbk("中职学校ab");
  EXPECT_EQ(g.size(), 10u);
  EXPECT_EQ(toUtf8(g), "中职学校ab");
  EXPECT_EQ(charCount(g), 6u);
  // Full-width punctuation and the em dash are double-byte in GBK.
  EXPECT_EQ(gbk("（—）").size(), 6u);
}

TEST(Text, UnconvertibleCharactersAreReplacedNotDropped) {
  EXPECT_EQ(fromUtf8("a😀b"), "a?b");
  EXPECT_EQ(toUtf8(std::string("a\xFF") + "b"),
            "a\xEF\xBF\xBD"
            "b");
}

TEST(Text, RepresentableTellsWhatGbkCannotHold) {
  EXPECT_TRUE(representable("中职学校 ab（—）"));
  EXPECT_TRUE(representable(""));
  EXPECT_FALSE(representable("a😀b"));
  EXPECT_EQ(firstUnrepresentable("学校😀b"), "😀");
  EXPECT_EQ(firstUnrepresentable("ab\xFF"), "\xFF");  // not UTF-8 at all
  EXPECT_EQ(firstUnrepresentable("学校"), std::nullopt);
}

TEST(Text, CutNeverSplitsADoubleByteCharacter) {
  struct Case {
    const char* in;
    std::size_t width;
    const char* out;
  } cases[] = {
      {"中职学校", 4, "中职"}, {"中职学校", 5, "中职"}, {"a中职", 2, "a"},
      {"a中职", 3, "a中"},     {"abc", 10, "abc"},      {"中", 1, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::string(cut(gbk(c.in), c.width)), gbk(c.out)) << c.in << " " << c.width;
  EXPECT_EQ(padRight(gbk("中职学校"), 5), gbk("中职 "));
  EXPECT_EQ(padLeft("12", 5), "   12");
}

TEST(Text, ByteRangeIsOneBasedAndInclusive) {
  // The sponsor field holds a three-digit code and then the name: bytes 4 to 29 are the name.
  std::string v = "123" + gbk("教育部");
  EXPECT_EQ(std::string(byteRange(v, 4, 29)), gbk("教育部"));
  EXPECT_EQ(std::string(byteRange(v, 1, 3)), "123");
  EXPECT_EQ(std::string(byteRange(v, 40, 50)), "");
}

TEST(Text, TrimCompareAndPrefix) {
  EXPECT_EQ(trim("  a b  "), "a b");
  EXPECT_EQ(trimLeft("  a "), "a ");
  EXPECT_EQ(trimRight("  a "), "  a");
  EXPECT_LT(compare("01", "1 "), 0);
  EXPECT_LT(compare("1", "1 "), 0);       // a shorter text that begins the other sorts first
  EXPECT_GT(compare(gbk("中"), "z"), 0);  // bytes, not characters
  EXPECT_TRUE(prefixEquals("1101", ""));
  EXPECT_TRUE(prefixEquals("1101", "11"));
  EXPECT_FALSE(prefixEquals("11", "1101"));
}

TEST(Text, CaseChangesLeaveTrailBytesAlone) {
  // "乙" in GBK is D2 D2; "怎" is D4 F5; take a character whose trail byte is a letter: "丁" B6 A1
  // is not, so build one: 0x81 0x41 is a valid GBK character with trail byte 'A'.
  std::string s = "AB\x81\x41z";
  EXPECT_EQ(asciiLower(s), "ab\x81\x41z");
  EXPECT_EQ(asciiUpper(s), "AB\x81\x41Z");
}

}  // namespace
}  // namespace velm::text
