#pragma once
// Reads a written PDF back as a user's tools would: its text by pdftotext, its page count by
// pdfinfo (poppler-utils).
#include <string>

#include "core/test_support.h"

namespace velm::app::test {

inline std::string shellQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The text of the pages (UTF-8), laid out as on the page; `tsv` gives one word a line with its
// page and position (pdftotext -tsv).
inline std::string pdfText(const std::string& pdf, bool tsv = false) {
  return velm::test::runCommand(std::string("pdftotext ") + (tsv ? "-tsv " : "-layout ") +
                                shellQuoted(pdf) + " - 2>/dev/null")
      .out;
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
