/*
 * Feeds short literal texts to LineFile and the word splitters and compares the results with
 * literals. The table test folds the kept lines into one string, so one comparison covers their
 * number, order and text.
 */
#include "core/base/lines.h"

#include <gtest/gtest.h>

namespace velm::text {
namespace {

// Each line as "number:text", joined by '|'.
std::string shown(const LineFile& f) {
  std::string out;
  for (const Line& l : f.lines()) {
    // An entry holds at least its number and colon, so out is empty only before the first line,
    // even if a line's text is empty.
    if (!out.empty()) out += '|';
    out += std::to_string(l.number) + ":" + std::string(l.text);
  }
  return out;
}

// Numbers count the lines of the source, so dropped ones leave gaps: in the first case the blank
// and the comment take 2 and 3, and b is 4.
TEST(Lines, CommentsBlanksAndNumbers) {
  struct Case {
    const char* text;
    LineRules rules;
    const char* want;
  } cases[] = {
      {"a\n\n# note\nb", {}, "1:a|4:b"},
      {"a\r\nb\r\n", {}, "1:a|2:b"},
      // Blank-only lines and indented comments are dropped; kept lines keep their blanks.
      {"  \t\n  # note\n  a b  \n", {}, "3:  a b  "},
      {"  a b \t\n\tc", {Comments::Leading, true}, "1:a b|2:c"},
      // A '#' after text starts a comment only where the file allows it.
      {"name C 40  # why\n# all\nx", {Comments::Anywhere}, "1:name C 40  |3:x"},
      {"k\t#1", {}, "1:k\t#1"},
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(shown(LineFile(c.text, "f.txt", c.rules)), c.want);
  }
}

TEST(Lines, ErrorsNameFileAndLine) {
  // The blank first line makes "second" index 1 but number 3; the newline at the end adds no
  // fourth line.
  LineFile f("\nfirst\nsecond\n", "checks/x.txt");
  EXPECT_STREQ(f.lines()[1].error("坏了").what(), "checks/x.txt 第3行: 坏了");
  EXPECT_STREQ(f.error("缺少 end").what(), "checks/x.txt: 缺少 end");
  EXPECT_EQ(f.last().number, 3);
  // With no line kept, last() can still be called and reports number 0.
  EXPECT_EQ(LineFile("# only\n", "y.txt").last().where(), "y.txt 第0行");
}

TEST(Lines, WordsAndParts) {
  EXPECT_EQ(words("  a\tbb  c "), (std::vector<std::string>{"a", "bb", "c"}));
  EXPECT_EQ(words("a \"b c\" \"\" d", Quotes::Double),
            (std::vector<std::string>{"a", "b c", "", "d"}));
  EXPECT_EQ(words("a \"b c\"", Quotes::None), (std::vector<std::string>{"a", "\"b", "c\""}));
  EXPECT_THROW(words("a \"b", Quotes::Double), Error);
  // Blanks before the key and before the rest are dropped, but the one at the end stays.
  EXPECT_EQ(firstWord("  key  rest of it "),
            (std::pair<std::string_view, std::string_view>{"key", "rest of it "}));
  EXPECT_EQ(firstWord("key"), (std::pair<std::string_view, std::string_view>{"key", ""}));
  // Three separators give four parts, the empty ones included; an empty text is one empty part
  // here and none for splitNonEmpty.
  EXPECT_EQ(split("a||b|", '|'), (std::vector<std::string>{"a", "", "b", ""}));
  EXPECT_EQ(split("", '|'), (std::vector<std::string>{""}));
  EXPECT_EQ(splitNonEmpty("a,,b,", ','), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(splitNonEmpty("", ',').empty());
}

}  // namespace
}  // namespace velm::text
