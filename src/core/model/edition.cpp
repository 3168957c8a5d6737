/*
 * Holds one constant CodeScheme for each edition and the code arithmetic that reads its widths.
 * codeScheme() returns a reference to a static object, so callers may keep it.
 */
#include "core/model/edition.h"

#include "core/base/text.h"

namespace velm::model {

int CodeScheme::depthOf(std::string_view level) const {
  level = text::trim(level);
  if (level == "1") return 0;
  if (level == "2") return 1;
  if (level == "3") return 2;
  // The school level shares depth 3 with the county: "5" gives 3 in the school edition and -1 in
  // the training edition, "6" the reverse.
  if (level == "4" || level == schoolLevel) return 3;
  return -1;
}

bool CodeScheme::namesArea(std::string_view code) const {
  code = text::trim(code);
  // A blank code stops here and names no area.
  if (code.size() < serialWidth) return false;
  return code.substr(code.size() - serialWidth) == std::string(serialWidth, '0');
}

std::string CodeScheme::areaOf(std::string_view code, int depth) const {
  const std::size_t n = areaDigits(depth);
  // In the school edition "3201021234" at depth 2 gives "3201000000"; a shorter code is filled up
  // with zeros as well.
  std::string out(code.substr(0, n < code.size() ? n : code.size()));
  out.resize(codeWidth, '0');
  return out;
}

const CodeScheme& codeScheme(Edition e) {
  // The values are matched to the members by position, so they must keep the order of the
  // declaration in CodeScheme; two swapped names would still compile.
  static const CodeScheme school{Edition::School, 10,        4,        "5",     "flag1",
                                 "xxjdm",         "xxflag1", "xxdm1",  "bhzjj", 7,
                                 "bxxerr1",       "zjj11",   "xxflag2"};
  static const CodeScheme training{Edition::Training, 12,          3,          "6",       "flagzp1",
                                   "xxjdmzp",         "xxflagzp1", "xxdmzp1",  "bhzjjzp", 6,
                                   "bxxerrzp1",       "zpxj11",    "xxflagzp2"};
  return e == Edition::Training ? training : school;
}

}  // namespace velm::model
