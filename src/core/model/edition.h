#pragma once
// The two editions of the program: the school edition and the training edition, and the one
// code scheme of each, which every engine reads instead of literals.
#include <cstddef>
#include <string>
#include <string_view>

namespace velm::model {

enum class Edition { School, Training };

// How an edition's codes are formed. A full code (school, institution, unit, area) has
// `codeWidth` digits; its first 2, 4 and 6 digits name the province, prefecture and county; a
// code whose last `serialWidth` digits are zeros names an area, not a school (the pick lists
// leave such codes out).
struct CodeScheme {
  Edition edition;
  std::size_t codeWidth;         // 10 or 12
  std::size_t serialWidth;       // 4 or 3
  std::string_view schoolLevel;  // the settings' level1 of a school installation: "5" or "6"
  std::string_view settings;     // the settings record: flag1 or flagzp1
  std::string_view departments;  // the department code table: xxjdm or xxjdmzp
  std::string_view selection;    // the current selection record: xxflag1 or xxflagzp1
  std::string_view unitRecord;   // the unit under work: xxdm1 or xxdmzp1
  std::string_view catalogue;    // the row catalogue of the base tables: bhzjj or bhzjjzp
  std::size_t catalogueWidth;    // its table codes, blank-padded: 7 or 6
  std::string_view checkViewer;  // the viewer of a check's message report: bxxerr1 or bxxerrzp1
  std::string_view registry;     // the school (institution) register: zjj11 or zpxj11
  std::string_view scratch;      // the set-up's school choice before OK: xxflag2 or xxflagzp2

  // Depth of a settings level: 0 country, 1 province, 2 prefecture, 3 county (and the school
  // level, which keeps its county); -1 for a level the edition does not have.
  int depthOf(std::string_view level) const;
  // True when the code (trailing blanks aside) ends in the serial's zeros.
  bool namesArea(std::string_view code) const;
  // The leading digits that name the area of a depth: 2, 4 or 6 (depths past 3 count as the
  // county); 0 for the country.
  static constexpr std::size_t areaDigits(int depth) {
    return depth <= 0 ? 0 : static_cast<std::size_t>(depth > 3 ? 3 : depth) * 2;
  }
  // The area of a code at a depth: its first 2, 4 or 6 digits padded with zeros to the full
  // width; depth 0 gives the country's all-zero code.
  std::string areaOf(std::string_view code, int depth) const;
  // The all-zero code of the country.
  std::string country() const { return std::string(codeWidth, '0'); }
};

const CodeScheme& codeScheme(Edition e);

}  // namespace velm::model
