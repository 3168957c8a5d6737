/*
 * Turns one settings record into a value that answers who the user is. read fills the code, areas
 * and school and derives the level; depth reduces that level to a number, and ownArea and
 * areaFilter use the number to pick one of the three areas.
 */
#include "core/model/user_scope.h"

#include "core/base/text.h"
#include "core/model/flags.h"

namespace velm::model {

Level levelOf(std::string_view code, Edition edition) {
  code = text::trim(code);
  if (code == "1") return Level::Country;
  if (code == "2") return Level::Province;
  if (code == "3") return Level::Prefecture;
  if (code == "4") return Level::County;
  if (code == codeScheme(edition).schoolLevel)
    return edition == Edition::School ? Level::School : Level::Institution;
  return Level::Unknown;
}

Edition UserScope::editionOfSettings(std::string_view table) {
  // Every name but the training table's, unknown ones included, gives the school edition.
  return text::asciiLower(table) == codeScheme(Edition::Training).settings ? Edition::Training
                                                                           : Edition::School;
}

UserScope UserScope::read(const Installation& inst, Edition edition) {
  FlagRecord f(inst, codeScheme(edition).settings);
  // A field an older record lacks reads as blank; the installer adds it at the next start.
  auto field = [&](std::string_view name) {
    return f.table().findField(name) < 0 ? std::string() : f.text(name);
  };
  UserScope s;
  s.edition = edition;
  s.levelCode = std::string(text::trim(field("level1")));
  s.level = levelOf(s.levelCode, edition);
  if (edition == Edition::Training) s.kind = field("level2");
  for (int d = 0; d < 3; ++d) {
    s.areas[static_cast<std::size_t>(d)] = field("dist" + std::to_string(d + 1));
    s.areaNames[static_cast<std::size_t>(d)] = field("distna" + std::to_string(d + 1));
  }
  s.school = field("xxdm");
  return s;
}

int UserScope::depth() const {
  switch (level) {
    case Level::Country:
      return 0;
    case Level::Province:
      return 1;
    case Level::Prefecture:
      return 2;
    case Level::County:
    case Level::School:
    case Level::Institution:
      return 3;
    default:
      return -1;
  }
}

const std::string& UserScope::ownArea() const {
  // Static because the function returns a reference, which must outlive the call.
  static const std::string none;
  const int d = depth();
  // Depth 2, a prefecture, gives areas[1], which read filled from dist2.
  return atSchool() || d < 1 ? none : areas[static_cast<std::size_t>(d - 1)];
}

AreaFilter UserScope::areaFilter() const {
  const int d = depth();
  // Unlike ownArea, this keeps an area at the school levels: their depth is 3, so the county in
  // areas[2] is passed on. Depths 0 and -1 have no slot in the array and pass an empty area.
  return AreaFilter(levelCode, d >= 1 ? areas[static_cast<std::size_t>(d - 1)] : std::string(),
                    edition);
}

}  // namespace velm::model
