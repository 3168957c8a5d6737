#pragma once
// The one restriction of records to the user's area, used by every engine: checks, pick
// lists, code editing, summaries, exchange. A blank or short area code below country level
// selects nothing, never everything.
#include <cstddef>
#include <string>
#include <string_view>

namespace velm::model {

class Installation;

class AreaFilter {
 public:
  // level: "1" country, "2" province, "3" prefecture, "4" county, "5" school; area: the code
  // of the level's own area (dist1 / dist2 / dist3), as stored.
  AreaFilter(std::string_view level, std::string_view area);
  // From a settings record ("flag1" or "flagzp1") of an installation.
  static AreaFilter fromSettings(const Installation& inst, std::string_view flagTable);

  // True when a code (school, department, area) lies in the area.
  bool selects(std::string_view code) const;
  // The code prefix of the area: empty at country level; at other levels the first 2, 4 or
  // 6 bytes, or a prefix of blanks that no code begins with when the area is blank or short.
  const std::string& prefix() const { return prefix_; }
  bool all() const { return all_; }

 private:
  std::string prefix_;
  bool all_ = false;
};

}  // namespace velm::model
