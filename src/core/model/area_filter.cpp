/*
 * Turns a level and an area code into a code prefix, which selects() compares with the start of
 * each code. Both the constructor and within() go through setArea(), so an area that cannot be
 * used sets none_ in one place.
 */
#include "core/model/area_filter.h"

#include "core/base/text.h"
#include "core/model/user_scope.h"

namespace velm::model {

namespace {
int depthOf(std::string_view level, Edition edition) { return codeScheme(edition).depthOf(level); }
}  // namespace

void AreaFilter::setArea(int depth, std::string_view area) {
  depth_ = depth;
  none_ = depth < 0;
  prefix_.clear();
  if (depth <= 0) return;
  const std::size_t n = CodeScheme::areaDigits(depth);
  std::string_view code = text::trim(area);
  // At depth 2, n is 4: the area "3201000000" gives the prefix "3201", while "32" selects nothing.
  if (code.size() < n) {
    none_ = true;  // a blank or short area: nothing lies in it
    return;
  }
  prefix_ = std::string(code.substr(0, n));
}

AreaFilter::AreaFilter(std::string_view level, std::string_view area, Edition edition)
    : codeWidth_(codeScheme(edition).codeWidth) {
  setArea(depthOf(level, edition), area);
}

AreaFilter AreaFilter::within(int depth, std::string_view area) {
  AreaFilter f;
  f.setArea(depth < 0 || depth > 3 ? -1 : depth, area);
  return f;
}

AreaFilter AreaFilter::fromSettings(const Installation& inst, Edition edition) {
  return UserScope::read(inst, edition).areaFilter();
}

bool AreaFilter::selects(std::string_view code) const {
  if (none_) return false;
  // The country's prefix is empty and matches every code; a code shorter than the prefix never
  // matches.
  return code.substr(0, prefix_.size()) == prefix_;
}

}  // namespace velm::model
