#pragma once
// Writing a generated country: a whole installation folder (made through the installer) of
// the country or of one area of it, or an area's report set as sending writes it.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "country/country.h"

namespace velm::bench {

// Level 1 country, 2 province, 3 prefecture, 4 county, 5 school; area the ten-digit division
// code ("0000000000" for the country) or, at level 5, the school code.
struct AreaChoice {
  int level = 1;
  std::string area = "0000000000";
  // The school-code prefix of the area: "", 2, 4, 6 or 10 digits.
  std::string prefix() const;
};

// Resolves --level and --area (level 0: from the code). Returns an empty text when the area
// is good, else the one-line reason.
std::string resolveArea(const CountryLayout& layout, int level, const std::string& code,
                        AreaChoice& out);

struct TableStat {
  std::string name;
  std::size_t rows = 0;
  std::uintmax_t bytes = 0;  // table file and memo file
};
struct WriteStats {
  std::size_t schools = 0;
  std::vector<TableStat> tables;
};

// The file the generator leaves in an installation it made: seed, size, level and area.
constexpr const char* kMarkerName = "bench-country.txt";

// Empty when the folder may receive the installation (absent, empty, or made by the generator
// for the same seed and size), else the reason.
std::string checkInstallationRoot(const fs::path& root, const CountryConfig& cfg);
// True when the folder holds a whole country of this seed and size made by the generator.
bool holdsCountry(const fs::path& root, const CountryConfig& cfg);
// Empty when the folder may receive a report set (absent, empty, or holding only the files of
// a report set), else the reason.
std::string checkReportSetFolder(const fs::path& dir);

WriteStats writeInstallation(const fs::path& root, const CountryLayout& layout,
                             const AreaChoice& area);
// The catalogues come from a scratch installation unless given.
WriteStats writeReportSet(const fs::path& dir, const CountryLayout& layout, const AreaChoice& area,
                          const Catalogues* cat = nullptr);

// Sets the last-update date of a table file to the generator's fixed date, so one seed gives
// the same bytes on any day.
void fixTableDate(const fs::path& table);

// The key-value pairs of a generator's marker file (empty when it cannot be read).
std::map<std::string, std::string> readMarker(const fs::path& file);

}  // namespace velm::bench
