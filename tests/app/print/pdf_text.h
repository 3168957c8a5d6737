#pragma once
// Reads a written PDF back as a user's tools would: its text by pdftotext, its page count by
// pdfinfo (poppler-utils).
#include <QString>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/test_support.h"

namespace velm::app::test {

inline std::string shellQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The radicals a font's glyphs may come back as, mapped to the ideographs they stand for
// (Unicode's EquivalentUnifiedIdeograph.txt, Debian's unicode-data): "⻚" reads "页".
inline const std::map<char32_t, char32_t>& radicalIdeographs() {
  static const std::map<char32_t, char32_t> map = [] {
    std::map<char32_t, char32_t> m;
    std::ifstream in("/usr/share/unicode/EquivalentUnifiedIdeograph.txt");
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      const std::size_t semi = line.find(';');
      if (semi == std::string::npos) continue;
      const std::string left = line.substr(0, semi);
      const char32_t to = static_cast<char32_t>(std::stoul(line.substr(semi + 1), nullptr, 16));
      const std::size_t dots = left.find("..");
      const auto first = static_cast<char32_t>(std::stoul(left, nullptr, 16));
      const auto last = dots == std::string::npos ? first
                                                  : static_cast<char32_t>(std::stoul(left.substr(dots + 2), nullptr, 16));
      for (char32_t c = first; c <= last; ++c) m[c] = to;
    }
    return m;
  }();
  return map;
}

// The text of the pages (UTF-8), laid out as on the page; `tsv` gives one word a line with its
// page and position (pdftotext -tsv). Radicals are read as their ideographs.
inline std::string pdfText(const std::string& pdf, bool tsv = false) {
  const std::string raw = velm::test::runCommand(std::string("pdftotext ") + (tsv ? "-tsv " : "-layout ") +
                                                 shellQuoted(pdf) + " - 2>/dev/null")
                              .out;
  QList<uint> chars = QString::fromStdString(raw).toUcs4();
  for (uint& c : chars)
    if (auto it = radicalIdeographs().find(static_cast<char32_t>(c)); it != radicalIdeographs().end()) c = it->second;
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), chars.size()).toStdString();
}

// The words of one page in the -tsv output, in reading order (UTF-8).
inline std::vector<std::string> pdfWords(const std::string& pdf, int page) {
  std::vector<std::string> out;
  const std::string tsv = pdfText(pdf, true);
  std::size_t at = 0;
  while (at < tsv.size()) {
    std::size_t end = tsv.find('\n', at);
    if (end == std::string::npos) end = tsv.size();
    const std::string line = tsv.substr(at, end - at);
    at = end + 1;
    std::vector<std::string> cells;
    std::size_t s = 0;
    for (;;) {
      const std::size_t t = line.find('\t', s);
      cells.push_back(line.substr(s, t == std::string::npos ? std::string::npos : t - s));
      if (t == std::string::npos) break;
      s = t + 1;
    }
    // level page_num par_num block_num line_num word_num left top width height conf text
    if (cells.size() < 12 || cells[0] != "5" || cells[1] != std::to_string(page)) continue;
    out.push_back(cells[11]);
  }
  return out;
}

// The number of pages; -1 when pdfinfo cannot read the file.
inline int pdfPages(const std::string& pdf) {
  const velm::test::CommandOutput r = velm::test::runCommand("pdfinfo " + shellQuoted(pdf) + " 2>/dev/null");
  if (r.code != 0) return -1;
  const std::size_t at = r.out.find("Pages:");
  if (at == std::string::npos) return -1;
  return std::stoi(r.out.substr(at + 6));
}

}  // namespace velm::app::test
