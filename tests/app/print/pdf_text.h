#pragma once
// Reads a written PDF back as a user's tools would: its text by pdftotext, its page count by
// pdfinfo (poppler-utils).
#include <string>
#include <vector>

#include "core/test_support.h"

namespace velm::app::test {

inline std::string shellQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The text of the pages (UTF-8), laid out as on the page; `tsv` gives one word a line with its
// page and position (pdftotext -tsv), as a user's search or copy gets it.
inline std::string pdfText(const std::string& pdf, bool tsv = false) {
  return velm::test::runCommand(std::string("pdftotext ") + (tsv ? "-tsv " : "-layout ") +
                                shellQuoted(pdf) + " - 2>/dev/null")
      .out;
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
  const velm::test::CommandOutput r =
      velm::test::runCommand("pdfinfo " + shellQuoted(pdf) + " 2>/dev/null");
  if (r.code != 0) return -1;
  const std::size_t at = r.out.find("Pages:");
  if (at == std::string::npos) return -1;
  return std::stoi(r.out.substr(at + 6));
}

}  // namespace velm::app::test
