#pragma once
// What the code-table checks share: opening a checked table with its index tag, the
// restriction to the user's area and the records a run visits.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/table.h"
#include "model/area_filter.h"
#include "model/installation.h"
#include "model/report.h"

namespace velm::codes {

// Opens a declared table for a check. When it can't be checked, appends the one line that
// says why and returns nothing:
//   "<table path> 不存在  无法校验" when the table file is missing;
//   "<index path> 无索引 无法校验" when the file lacks the key field of the tag (a file of
//   another structure put in its place). Indexes live in memory, built from the declared
//   key, so a sound table file always has its index; the index path named is the table's
//   path with ".cdx" in place of ".dbf", as the users know it.
std::optional<dbf::Table> openChecked(const model::Installation& inst, std::string_view table,
                                      std::string_view tag, model::MessageReport& report);

// The records of one run: the live rows whose code lies in the user's area, in key
// order of the tag (rows sharing a code lie together), and the positions [first, last)
// examined: all of them, or the rows whose code (trailing blanks aside) equals the chosen
// one. The row after an examined one is rows[i + 1], which the duplicate rule compares.
struct Visit {
  std::vector<std::size_t> rows;
  std::size_t first = 0, last = 0;
};
Visit planVisit(const dbf::Table& t, std::string_view tag, int codeField,
                const model::AreaFilter& area, const std::optional<std::string>& chosen);

// How often a check reports its fraction: every this many records.
inline constexpr std::size_t kProgressEvery = 512;

// Lines are GBK; the rule texts are written in UTF-8 here and converted once.
std::string gbk(std::string_view utf8);

}  // namespace velm::codes
