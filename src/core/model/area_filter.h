#pragma once
// The one restriction of records to the user's area, used by every engine: checks, pick
// lists, code editing, set-up lists, summaries, exchange. An area is a code prefix of 2, 4 or
// 6 bytes (province, prefecture, county); a blank or short area code below country level
// selects nothing, never everything, and so does a level the edition does not have.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/model/edition.h"

namespace velm::model {

class Installation;

class AreaFilter {
 public:
  // level: "1" country, "2" province, "3" prefecture, "4" county, and the school level ("5"
  // in the school edition, "6" in the training edition), which keeps the county. area: the
  // code of the level's own area (dist1 / dist2 / dist3), as stored.
  AreaFilter(std::string_view level, std::string_view area, Edition edition = Edition::School);
  // From the settings record of an edition (flag1, flagzp1): level1 and its area.
  static AreaFilter fromSettings(const Installation& inst, Edition edition = Edition::School);
  // The codes inside an area of a depth: 0 the country (every code), 1 a province (2 bytes),
  // 2 a prefecture (4), 3 a county (6). A blank or short code selects nothing.
  static AreaFilter within(int depth, std::string_view area);
  static AreaFilter everything() { return within(0, {}); }

  // True when a code (school, department, area), as stored, lies in the area.
  bool selects(std::string_view code) const;

  // 0 for the country, 1 to 3 for a province, prefecture or county; -1 for an unknown level.
  int depth() const { return depth_; }
  bool all() const { return depth_ == 0; }
  // The prefix codes of the area begin with; meaningful only when a code can be selected.
  const std::string& prefix() const { return prefix_; }
  // The width of a full code of the edition: 10 in the school edition, 12 in the training
  // edition.
  std::size_t codeWidth() const { return codeWidth_; }

 private:
  AreaFilter() = default;
  void setArea(int depth, std::string_view area);

  int depth_ = -1;
  bool none_ = true;  // nothing can be selected
  std::string prefix_;
  std::size_t codeWidth_ = codeScheme(Edition::School).codeWidth;
};

}  // namespace velm::model
