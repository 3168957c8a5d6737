/*
 * Small helpers around the survey year and the desktop programs the user may have installed. The
 * calculator and spreadsheet lookups both rest on findProgram, which returns the first name that
 * can be executed, or nothing.
 */
#include "core/model/tools.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "core/model/flags.h"

namespace velm::model {

// Only digits count, and the result is always four characters: "2003" gives "2004", an empty year
// gives "1" after three blanks, and "9999" wraps to "0000".
std::string followingYear(std::string_view year) {
  long n = 0;
  for (char c : year)
    if (c >= '0' && c <= '9') n = n * 10 + (c - '0');
  std::string s = std::to_string(n + 1);
  if (s.size() < 4) s.insert(0, 4 - s.size(), ' ');
  return s.substr(s.size() - 4);
}

void storeSurveyYear(const Installation& inst, std::string_view year) {
  writeFlags(inst, "year1", {{"year1", std::string(year)}, {"year2", followingYear(year)}});
}

std::optional<std::string> findProgram(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (name.empty()) continue;
    // A name with a slash is tested as a path and not searched for in PATH.
    if (name.find('/') != std::string::npos) {
      if (::access(name.c_str(), X_OK) == 0) return name;
      continue;
    }
    const char* path = std::getenv("PATH");
    std::string_view p = path ? path : "";
    while (!p.empty()) {
      std::size_t colon = p.find(':');
      std::string dir(p.substr(0, colon));
      // An empty PATH entry means the current directory, so ":/usr/bin" tries "./name" first.
      std::string full = (dir.empty() ? "." : dir) + "/" + name;
      if (::access(full.c_str(), X_OK) == 0) return full;
      if (colon == std::string_view::npos) break;
      p.remove_prefix(colon + 1);
    }
  }
  return std::nullopt;
}

std::optional<std::string> findCalculator(std::string_view setting) {
  // A configured program that can't be found yields nothing; the defaults are tried only when the
  // setting is empty.
  if (!setting.empty()) return findProgram({std::string(setting)});
  return findProgram({"gnome-calculator", "kcalc", "galculator", "xcalc"});
}

std::optional<Launch> findSpreadsheetProgram() {
  struct Candidate {
    const char* name;
    std::vector<std::string> args;
  } candidates[] = {{"libreoffice", {"--calc"}},
                    {"localc", {}},
                    {"soffice", {"--calc"}},
                    {"gnumeric", {}},
                    {"et", {}}};
  for (const Candidate& c : candidates)
    if (auto found = findProgram({c.name})) return Launch{*found, c.args};
  return std::nullopt;
}

std::string reportMailUrl() {
  // "上报数据 " with its trailing blank, percent-encoded as UTF-8.
  return "mailto:?subject=%E4%B8%8A%E6%8A%A5%E6%95%B0%E6%8D%AE%20";
}

}  // namespace velm::model
