/*
 * Cuts the bytes of a text file into numbered lines, and single lines into words or parts. The
 * LineFile constructor does all the reading up front; its lines share one name string and hold
 * views into the caller's bytes. The free functions keep no state and work on whatever text they
 * are given, so the views that firstWord and splitViews return live only as long as that text.
 */
#include "core/base/lines.h"

namespace velm::text {
namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view stripBlanks(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string Place::where() const {
  return (file ? *file : std::string()) + " 第" + std::to_string(number) + "行";
}

Error Place::error(std::string_view what) const {
  return Error(where() + ": " + std::string(what));
}

LineFile::LineFile(std::string_view bytes, std::string name, LineRules rules)
    : name_(std::make_shared<const std::string>(std::move(name))) {
  int number = 0;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view l = bytes.substr(pos, end - pos);
    // After a last line without '\n' this is one past the size, which also ends the loop; a final
    // '\n' yields no extra line.
    pos = end + 1;
    // Counted before the skips below, so blank and comment lines still use up a number.
    ++number;
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    if (rules.comments == Comments::Anywhere) {
      std::size_t hash = l.find('#');
      if (hash != std::string_view::npos) l = l.substr(0, hash);
    }
    std::string_view bare = stripBlanks(l);
    if (bare.empty() || bare.front() == '#') continue;
    Line line;
    line.file = name_;
    line.number = number;
    line.text = rules.trim ? bare : l;
    lines_.push_back(line);
  }
}

Error LineFile::error(std::string_view what) const {
  return Error(*name_ + ": " + std::string(what));
}

Place LineFile::last() const {
  if (!lines_.empty()) return lines_.back();
  // Number 0 marks a file without kept lines, as real ones start at 1.
  return Place{name_, 0};
}

std::pair<std::string_view, std::string_view> firstWord(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  std::size_t i = 0;
  while (i < s.size() && !blank(s[i])) ++i;
  std::string_view rest = s.substr(i);
  while (!rest.empty() && blank(rest.front())) rest.remove_prefix(1);
  return {s.substr(0, i), rest};
}

std::vector<std::string> words(std::string_view s, Quotes quotes) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && blank(s[i])) ++i;
    if (i >= s.size()) break;
    if (quotes == Quotes::Double && s[i] == '"') {
      std::size_t j = s.find('"', i + 1);
      if (j == std::string_view::npos) throw Error("引号未闭合");
      out.emplace_back(s.substr(i + 1, j - i - 1));
      // Reading goes on right behind the closing quote: "ab"cd gives ab and cd, and "" an empty
      // word.
      i = j + 1;
      continue;
    }
    std::size_t j = i;
    while (j < s.size() && !blank(s[j])) ++j;
    out.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

std::vector<std::string_view> splitViews(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  while (true) {
    std::size_t at = s.find(sep, pos);
    // For "a,,b" the parts are a, an empty one and b. An empty s gives one empty part.
    out.push_back(s.substr(pos, at == std::string_view::npos ? std::string_view::npos : at - pos));
    if (at == std::string_view::npos) break;
    pos = at + 1;
  }
  return out;
}

std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> out;
  for (std::string_view part : splitViews(s, sep)) out.emplace_back(part);
  return out;
}

std::vector<std::string> splitNonEmpty(std::string_view s, char sep) {
  std::vector<std::string> out;
  for (std::string& part : split(s, sep))
    if (!part.empty()) out.push_back(std::move(part));
  return out;
}

}  // namespace velm::text
