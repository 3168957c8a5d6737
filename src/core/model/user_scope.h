#pragma once
// The user's scope: who the user is in the reporting tree, read once from the edition's
// settings record (flag1, flagzp1) at the start of a run. Every engine asks it for the level,
// the areas and the current school instead of reading the settings record's fields itself.
#include <array>
#include <string>
#include <string_view>

#include "core/model/area_filter.h"
#include "core/model/edition.h"

namespace velm::model {

class Installation;

// The levels of both editions (the settings' level1: "1" to "4", "5" a school of the school
// edition, "6" an institution of the training edition); Unknown for any other code.
enum class Level { Country, Province, Prefecture, County, School, Institution, Unknown };

// The level a stored code names in an edition ("5" is no level of the training edition, "6"
// none of the school edition).
Level levelOf(std::string_view code, Edition edition);

struct UserScope {
  Edition edition = Edition::School;
  Level level = Level::Unknown;
  std::string levelCode;             // level1, trimmed
  std::string kind;                  // level2 of the training edition ("1" county, "2" school base)
  std::array<std::string, 3> areas;  // dist1, dist2, dist3 (GBK, trailing blanks cut)
  std::array<std::string, 3> areaNames;  // distna1 to distna3
  std::string school;                    // xxdm: the current school or institution

  // Reads the settings record of the edition; throws velm::Error when it is missing or damaged.
  static UserScope read(const Installation& inst, Edition edition);
  // The edition whose settings record is `table` (flag1 or flagzp1).
  static Edition editionOfSettings(std::string_view table);

  const CodeScheme& codes() const { return codeScheme(edition); }
  // 0 country, 1 province, 2 prefecture, 3 county (the school levels keep their county), -1.
  int depth() const;
  // A school of the school edition or an institution of the training edition.
  bool atSchool() const { return level == Level::School || level == Level::Institution; }
  // The code of the level's own area (dist1 at a province, ...); empty at country level, at the
  // school levels and for an unknown level.
  const std::string& ownArea() const;
  // The records of the user's area, as every engine restricts them.
  AreaFilter areaFilter() const;
};

}  // namespace velm::model
