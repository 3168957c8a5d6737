#pragma once
// The reader of the shipped text files: menus, table declarations, forms, rule sets, summary
// definitions, exchange descriptors and text tables all take their lines from here. A line
// keeps its number and the name of the file it came from, so an error names both as
// "checks/zjj24.txt 第12行: ...", a line of an included file under that file's own name.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"

namespace velm::text {

// Where a line stands: its file and its number, counted from 1.
struct Place {
  std::shared_ptr<const std::string> file;
  int number = 0;

  // "checks/zjj24.txt 第12行"
  std::string where() const;
  // The error "checks/zjj24.txt 第12行: what".
  Error error(std::string_view what) const;
};

// One line without its line break; blank and comment lines never become one.
struct Line : Place {
  std::string_view text;
};

enum class Comments {
  Leading,   // a line whose first non-blank is '#' is a comment
  Anywhere,  // '#' starts a comment wherever it stands (declarations: "name C 40  # why")
};

struct LineRules {
  Comments comments = Comments::Leading;
  bool trim = false;  // blanks and tabs off both ends; otherwise the line keeps every byte
};

// The lines of one file, in order. The texts point into `bytes`, which must outlive them.
class LineFile {
 public:
  LineFile(std::string_view bytes, std::string name, LineRules rules = {});

  const std::string& name() const { return *name_; }
  const std::vector<Line>& lines() const { return lines_; }
  // An error about the file as a whole: "summaries.txt: what".
  Error error(std::string_view what) const;
  // The place after the last line, for "end missing" faults: the last line's place.
  Place last() const;

 private:
  std::shared_ptr<const std::string> name_;
  std::vector<Line> lines_;
};

// First word (up to a blank or tab) and the rest with its leading blanks removed.
std::pair<std::string_view, std::string_view> firstWord(std::string_view s);

enum class Quotes { None, Double };
// The words of a line, split at blanks and tabs. With Quotes::Double a word "like this" keeps
// its blanks and loses its quotes; an unclosed quote is an error.
std::vector<std::string> words(std::string_view s, Quotes quotes = Quotes::None);

// The parts of s between the separators; n separators give n + 1 parts, empty ones included.
std::vector<std::string> split(std::string_view s, char sep);
// The same as views into s, for text that outlives the parts.
std::vector<std::string_view> splitViews(std::string_view s, char sep);
// The same without the empty parts ("a,,b" gives a and b; "" gives none).
std::vector<std::string> splitNonEmpty(std::string_view s, char sep);

}  // namespace velm::text
