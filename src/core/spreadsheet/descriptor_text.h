#pragma once
// The line format of the spreadsheet descriptors (layouts, plain and header exports, imports):
// "<kind>\t<word>...\t<key=value>...", tab-separated, '#' lines comments.
#include <string>
#include <string_view>
#include <vector>

#include "core/base/lines.h"

namespace velm::spreadsheet {

// The parts of a text between separators ("a,b" → a, b; "" → none).
std::vector<std::string> splitOn(std::string_view s, char sep);

struct DescriptorOption {
  std::string key, value;
  bool bare = false;  // a key without "=" ("first")
};

struct DescriptorLine {
  text::Place place;
  std::vector<std::string> words;  // the fixed words after the kind
  std::vector<DescriptorOption> options;
  // The error "file 第N行: 未知的选项：key".
  Error unknown(const DescriptorOption& o) const { return place.error("未知的选项：" + o.key); }
};

// The lines of a descriptor file, each starting with `kind` and `words` fixed words. Throws
// velm::Error naming the line that does not.
std::vector<DescriptorLine> descriptorLines(std::string_view bytes, const std::string& file,
                                            std::string_view kind, std::size_t words);

}  // namespace velm::spreadsheet
